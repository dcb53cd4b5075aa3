// Prints the playground's figures in headless Chromium: checking a Function text plus rendering a
// one-second scope window at 48 kHz (what typing costs before the scope redraws), and the audio
// worklet running E4 for 64 instances' worth of samples per render quantum, against real time.
//   node playground_bench.mjs PAGE_DIR    (the page built by web/build.sh)
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {launch, openPlayground, serve} from '../tests/browser.mjs';

const E4 = 'y = sqrt(abs(a*b)) + exp(-c*c) - log10(abs(d)+1)';
const INSTANCES = 64;
const REPEATS = 15;
const sine = (frequency) => ({waveform: 'sine', frequency, amplitude: 5});
const state = {text: E4, inputs: [sine(110), sine(220), sine(330), sine(440)], windowMs: 1000};

const median = (values) => [...values].sort((x, y) => x - y)[Math.floor(values.length / 2)];

const work = mkdtempSync(join(tmpdir(), 'playground-bench-'));
const server = await serve(process.argv[2]);
const context = await launch(join(work, 'profile'));
try {
  const {page} = await openPlayground(context, server.url,
                                      '#' + encodeURIComponent(JSON.stringify(state)));
  const typing = await page.evaluate(({text, repeats}) => {
    const shown = window.__playground;
    const times = [];
    for (let k = 0; k < repeats; ++k) {
      // A text not seen before each time, as typing makes.
      const typed = `${text} + ${k}`;
      const started = performance.now();
      shown.engine.check(typed);
      shown.engine.render({text: typed, mode: 0, sampleRate: 48000, blockSize: 128,
                           inputs: shown.state.inputs}, 48000);
      times.push(performance.now() - started);
    }
    return times;
  }, {text: E4, repeats: REPEATS});
  console.log(`check + 1 s window at 48 kHz (E4, 4 sines): median ${median(typing).toFixed(2)} ms, ` +
              `min ${Math.min(...typing).toFixed(2)} ms over ${REPEATS} texts`);

  const seconds = 10;
  for (const instances of [1, INSTANCES]) {
    const {ms} = await page.evaluate(({n, extra}) => window.__playground.renderOffline(n, extra),
                                     {n: seconds * 48000, extra: instances - 1});
    const perQuantum = ms / (seconds * 48000 / 128);
    console.log(`audio worklet, E4 x ${instances} instance(s): ${seconds} s rendered in ` +
                `${ms.toFixed(0)} ms (${(seconds * 1000 / ms).toFixed(1)}x real time; ` +
                `${perQuantum.toFixed(3)} ms of the 2.667 ms a 128-sample quantum lasts)`);
  }
} finally {
  await context.close();
  server.close();
  rmSync(work, {recursive: true, force: true});
}
