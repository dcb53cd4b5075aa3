// The audio worklet: the same WebAssembly engine as the page, rendering one render quantum at a
// time, then the volume and the safety limiter on the way to the speakers.
import {Engine, INPUT_NAMES} from './engine_client.js';
import {speakerSample} from './limiter.js';

class FormulaProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.engine = null;
    this.volume = 0.5;
    this.source = 4;  // Y
    // Further instances' worth of samples rendered and discarded per quantum: the benchmark's load.
    this.extraInstances = options.processorOptions?.extraInstances ?? 0;
    this.busyMs = 0;
    this.quanta = 0;
    this.limitedQuanta = 0;
    this.port.onmessage = (event) => this.receive(event.data);
    Engine.load().then((engine) => {
      this.engine = engine;
      if (this.settings) engine.start(this.settings);
      this.port.postMessage({ready: true});
    });
  }

  receive(message) {
    if (message.settings) {
      this.settings = message.settings;
      this.engine?.start(message.settings);
    }
    if (message.volume !== undefined) this.volume = message.volume;
    if (message.source !== undefined) {
      this.source = message.source === 'Y' ? 4 : INPUT_NAMES.indexOf(message.source);
    }
  }

  process(_inputs, outputs) {
    const out = outputs[0][0];
    if (!this.engine || !this.settings) return true;
    const started = Date.now();
    const rendered = this.engine.next(out.length, true);
    const stream = this.source === 4 ? rendered.y : rendered.inputs[this.source];
    let limited = false;
    for (let i = 0; i < out.length; ++i) {
      const speaker = speakerSample(stream[i], this.volume);
      out[i] = speaker.sample;
      limited ||= speaker.limited;
    }
    for (let k = 0; k < this.extraInstances; ++k) this.engine.next(out.length, true);
    this.busyMs += Date.now() - started;
    this.quanta += 1;
    if (limited) this.limitedQuanta += 1;
    // About ten reports a second: the limiter light and the time spent.
    if (this.quanta % 37 === 0) {
      this.port.postMessage({limiting: this.limitedQuanta > 0, busyMs: this.busyMs,
                             quanta: this.quanta});
      this.limitedQuanta = 0;
    }
    return true;
  }
}

registerProcessor('formula-processor', FormulaProcessor);
