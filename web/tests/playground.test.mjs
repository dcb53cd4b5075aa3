// The formula playground in Debian's Chromium: diagnostics as typed, the scope's data as the
// inputs change, the engine's and the audio worklet's samples against module-host render, the
// math golden table in the browser's WebAssembly engine, and no console error anywhere.
//   PLAYGROUND_DIR  the built page (web/build.sh --tests)
//   MODULE_HOST     the module-host program, with the plug-ins where it finds them
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {chromiumPresent, launch, openPlayground, serve} from './browser.mjs';

const pageDir = process.env.PLAYGROUND_DIR;
const moduleHost = process.env.MODULE_HOST;
const work = mkdtempSync(join(tmpdir(), 'playground-test-'));
const skip = chromiumPresent() ? false : 'chromium is not installed (scripts/install-deps installs it)';

let server;
let context;
before(async () => {
  if (skip) return;
  server = await serve(pageDir);
  context = await launch(join(work, 'profile'));
});
after(async () => {
  await context?.close();
  server?.close();
  rmSync(work, {recursive: true, force: true});
});

const sine = (frequency, amplitude = 5) => ({waveform: 'sine', frequency, amplitude});
const level = (volts) => ({waveform: 'constant', frequency: 1, amplitude: volts});
const hashOf = (state) => '#' + encodeURIComponent(JSON.stringify(state));

// A page opened on `state`; fails the test on any console error once `body` has run.
async function withPage(state, body) {
  const {page, errors} = await openPlayground(context, server.url, state ? hashOf(state) : '');
  try {
    await body(page);
    assert.deepEqual(errors, [], 'console errors');
  } finally {
    await page.close();
  }
}

// Types into a control and waits for the redraw it causes.
async function typeInto(page, selector, value) {
  const renders = Number(await page.getAttribute('body', 'data-renders'));
  await page.fill(selector, String(value));
  await page.waitForFunction((before) => Number(document.body.dataset.renders) > before, renders);
}

// The module's rules: a stream value times 10 in single precision gives the volts the text sees;
// Y's volts times 0.1 (single precision's 0.1, in double) narrowed to single precision.
const inputVolts = (stream) => Math.fround(stream * Math.fround(10));
const outputStream = (volts) => Math.fround(volts * Math.fround(0.1));

const scopeOf = (page) => page.evaluate(() => window.__playground.scope);

describe('diagnostics as typed', {skip}, () => {
  const cases = [
    {name: 'a misspelt function, with the names meant', text: 'y = sine(a)', column: 5,
     includes: ['sine', 'did you mean', '"sin"']},
    {name: 'text the module stops reading', text: 'y = a + b )', column: 11,
     includes: ['the rest is not read']},
    {name: 'a name that stands for nothing', text: 'y = a + q', column: 9,
     includes: ['Unknown variable "q"']},
    {name: 'a non-ASCII character counted as one column', text: 'y = ä + b', column: 5,
     includes: ['Syntax error']},
    {name: 'the end of the text', text: 'y = a +', column: 8, includes: ['the end of the text']},
    {name: 'a chain of powers, with the way to write it', text: 'y = 2^3^2 * a', column: 8,
     includes: ['write 2^(3^2)']},
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await withPage(null, async (page) => {
        await typeInto(page, '#function-text', c.text);
        const shown = await page.$$eval('.problem', (items) =>
          items.map((item) => ({column: Number(item.dataset.column), text: item.textContent})));
        assert.ok(shown.length >= 1, `no problem shown for ${c.text}`);
        assert.equal(shown[0].column, c.column);
        for (const part of c.includes) assert.ok(shown[0].text.includes(part), shown[0].text);
        // The caret stands under the column, below the text.
        const caret = await page.$eval('.problem .caret', (caret) => caret.textContent);
        assert.equal(caret, ' '.repeat(c.column - 1) + '^');
      });
    });
  }

  test('a valid text shows no problem', async () => {
    await withPage(null, async (page) => {
      await typeInto(page, '#function-text', 'y = sin(a) * b');
      assert.equal(await page.$$eval('.problem', (items) => items.length), 0);
      assert.match(await page.textContent('#diagnostics'), /No problems/);
    });
  });
});

describe('the scope follows the inputs', {skip}, () => {
  test('levels typed into a and b reach Y through the text', async () => {
    const state = {text: 'y = a * b', inputs: [level(1), level(1), level(0), level(0)], windowMs: 5};
    await withPage(state, async (page) => {
      await typeInto(page, '#a-amplitude', 2.5);
      await typeInto(page, '#b-amplitude', -2);
      const {streams} = await scopeOf(page);
      assert.equal(streams.Y.length, 240);
      assert.ok(streams.a.every((v) => v === Math.fround(0.25)));
      assert.ok(streams.b.every((v) => v === Math.fround(-0.2)));
      const y = outputStream(inputVolts(Math.fround(0.25)) * inputVolts(Math.fround(-0.2)));
      assert.ok(streams.Y.every((v) => v === y), String(streams.Y[0]));
    });
  });

  test('a new signal and window redraw the scope', async () => {
    await withPage({text: 'y = a', inputs: [sine(100), level(0), level(0), level(0)], windowMs: 10},
                   async (page) => {
      await page.selectOption('#a-waveform', 'square');
      await page.waitForFunction(() => window.__playground.scope.a[300] < 0);
      await typeInto(page, '#a-frequency', 50);
      await typeInto(page, '#window-ms', 40);
      const scope = await scopeOf(page);
      assert.equal(scope.a.length, 1920);
      // 50 Hz square: +5 V for the first 480 samples, -5 V for the next 480.
      assert.equal(scope.a[0], 5);
      assert.ok(scope.a[479] > 0 && scope.a[480] < 0 && scope.a[959] < 0 && scope.a[960] > 0);
      assert.deepEqual(scope.Y, scope.a);
    });
  });

  test('Sample Frames holds Y through each 128-sample block', async () => {
    await withPage({text: 'y = a', inputs: [sine(440), level(0), level(0), level(0)], windowMs: 10},
                   async (page) => {
      await page.selectOption('#process-mode', '1');
      await page.waitForFunction(() => window.__playground.scope.Y[1] === window.__playground.scope.Y[0]);
      const {streams} = await scopeOf(page);
      for (let k = 0; k < streams.Y.length; ++k) {
        assert.equal(streams.Y[k], outputStream(inputVolts(streams.a[k - (k % 128)])), `sample ${k}`);
      }
    });
  });

  test('the share link brings the same state and the same scope back', async () => {
    const state = {text: 'y = tanh(a * b)', mode: 0,
                   inputs: [sine(110), {waveform: 'saw', frequency: 3, amplitude: 2}, level(0),
                            {waveform: 'noise', frequency: 1, amplitude: 1}], windowMs: 15};
    let first;
    let link;
    await withPage(state, async (page) => {
      first = await scopeOf(page);
      link = new URL(page.url()).hash;
    });
    await withPage(null, async (page) => {
      await page.goto(server.url + 'index.html' + link);
      await page.waitForSelector('body[data-ready="true"]');
      assert.equal(await page.inputValue('#function-text'), state.text);
      assert.equal(await page.inputValue('#b-waveform'), 'saw');
      assert.deepEqual(await scopeOf(page), first);
    });
  });
});

// The patch the page offers, rendered by module-host to CSV: {a, b, c, d, Y} as the CSV's texts.
function moduleHostRender(patch, name) {
  const file = join(work, `${name}.json`);
  writeFileSync(file, JSON.stringify(patch));
  execFileSync(moduleHost, ['render', file, '--csv', '--quiet', '--out', join(work, name)]);
  const [header, ...rows] = readFileSync(join(work, name, `${name}.csv`), 'utf8').trim().split('\n');
  const columns = header.split(',');
  const column = (pin) => rows.map((row) => row.split(',')[columns.indexOf(`expr.${pin} V`)]);
  return {a: column('a'), b: column('b'), c: column('c'), d: column('d'), Y: column('Y')};
}

// As the CSV writes a stream value: its volts to nine significant digits.
const csvText = (volts) => Number(volts.toPrecision(9));

describe('the same samples as module-host render', {skip}, () => {
  const cases = [
    {name: 'a triangle through a folder', text: 'y = 5 * sin(a * (1 + b) / 3)',
     inputs: [{waveform: 'triangle', frequency: 110, amplitude: 5}, level(0.5), level(0), level(0)]},
    {name: 'sine and saw through a product', text: 'y = a * b / 5',
     inputs: [sine(1000), {waveform: 'saw', frequency: 300, amplitude: 4}, level(0), level(0)]},
    {name: 'the math functions over noise and a square',
     text: 'y = sin(a)*cos(b) + sqrt(abs(c))*tanh(d) + hypot(a, c) - log(abs(b) + 1) + a^2 % 3',
     inputs: [sine(97, 8), {waveform: 'square', frequency: 40, amplitude: 3},
              {waveform: 'noise', frequency: 1, amplitude: 5}, sine(5, 2)]},
    {name: 'division by zero keeps the running value', text: 'y = 1 / floor(a)',
     inputs: [sine(50, 2), level(1), level(0), level(0)]},
    {name: 'Sample Frames', text: 'y = exp(a / 3) - b', mode: 1,
     inputs: [sine(300), {waveform: 'noise', frequency: 1, amplitude: 1}, level(0), level(0)]},
    {name: 'levels only: one evaluation, then sleep', text: 'y = a * 3 + b', inputs: [level(1.5), level(-0.25), level(0), level(0)]},
    {name: 'a faulty text read up to the fault', text: 'y = 2^3^2 * a', inputs: [sine(20), level(0), level(0), level(0)]},
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const state = {text: c.text, mode: c.mode ?? 0, inputs: c.inputs, windowMs: 50};
      await withPage(state, async (page) => {
        const {scope, patch} = await page.evaluate(async () => {
          const {patchFor} = await import('./exports.js');
          const shown = window.__playground;
          return {scope: shown.scope, patch: patchFor(shown.state, shown.scope.Y.length)};
        });
        const expected = moduleHostRender(patch, c.name.replace(/\W+/g, '-'));
        for (const pin of ['a', 'b', 'c', 'd', 'Y']) {
          assert.equal(expected[pin].length, scope[pin].length, pin);
          const mismatch = scope[pin].findIndex((v, k) => csvText(v) !== Number(expected[pin][k]));
          assert.equal(mismatch, -1, `${pin} at sample ${mismatch}: ${scope[pin][mismatch]} against ${expected[pin][mismatch]}`);
        }
        // The audio worklet, per render quantum, gives the same Y at full volume.
        const worklet = await page.evaluate((n) => window.__playground.renderOffline(n), scope.Y.length);
        const limited = (v) => Math.min(Math.max(v, -1), 1);
        const off = worklet.samples.findIndex((v, k) => v !== limited(scope.streams.Y[k]));
        assert.equal(off, -1, `worklet sample ${off}`);
      });
    });
  }
});

describe('listening is safe', {skip}, () => {
  const cases = [
    {name: 'not-a-number is silence', text: 'y = sqrt(0 - 1 - a*a)', expected: () => 0},
    {name: 'huge values and infinities are clamped to full scale', text: 'y = 10^300 * a',
     expected: (a) => Math.sign(a)},
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await withPage({text: c.text, inputs: [sine(100), level(0), level(0), level(0)], windowMs: 10},
                     async (page) => {
        const {samples} = await page.evaluate(() => window.__playground.renderOffline(480));
        const {a} = await scopeOf(page);
        // (|| 0: a zero sample of either sign is silence.)
        samples.forEach((v, k) => assert.equal(v || 0, c.expected(a[k]) || 0, `sample ${k}`));
      });
    });
  }
});

describe('the math library in the browser', {skip}, () => {
  test('reproduces the golden table bit for bit', async () => {
    await withPage(null, async (page) => {
      const {rows, mismatches} = await page.evaluate(async () => {
        const {default: createGoldenCheck} = await import('./golden.mjs');
        const check = await createGoldenCheck();
        return {rows: check._pg_golden_row_count(),
                mismatches: check.UTF8ToString(check._pg_golden_mismatches())};
      });
      assert.ok(rows > 0);
      assert.equal(mismatches, '');
    });
  });
});
