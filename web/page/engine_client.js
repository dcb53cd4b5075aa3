// The playground's engine: the module's own code compiled to WebAssembly (engine.mjs), driven
// through its C entry points. Used by the page and by the audio worklet alike.
import createEngine from './engine.mjs';

export const WAVEFORMS = ['constant', 'sine', 'triangle', 'saw', 'square', 'noise'];
export const PROCESS_MODES = ['Sample Rate', 'Sample Frames'];
export const INPUT_NAMES = ['a', 'b', 'c', 'd'];

// Noise inputs draw from different seeds, so that two noise inputs are not the same signal.
export function noiseSeed(input) {
  return input + 1;
}

export class Engine {
  constructor(module) {
    this.module = module;
  }

  static async load() {
    return new Engine(await createEngine());
  }

  // The problems of a Function text: [{offset, column, message}], as module-host check finds them.
  check(text) {
    return JSON.parse(this.module.ccall('pg_check', 'string', ['string'], [text]));
  }

  // A new instance with `settings` ({text, mode, sampleRate, blockSize, inputs: [{waveform,
  // frequency, amplitude}]}), from sample 0.
  start(settings) {
    const m = this.module;
    m.ccall('pg_set_text', null, ['string'], [settings.text]);
    m._pg_set_mode(settings.mode);
    m._pg_set_timing(settings.sampleRate, settings.blockSize);
    settings.inputs.forEach((input, i) => {
      m._pg_set_input(i, WAVEFORMS.indexOf(input.waveform), input.frequency, input.amplitude,
                      input.offset ?? 0, 0, noiseSeed(i));
    });
    m._pg_start();
  }

  // Room in the module's memory for `count` samples of a..d and Y, kept for later calls.
  buffers(count) {
    if (!this.heap || this.heap.count < count) {
      if (this.heap) this.module._free(this.heap.base);
      const base = this.module._malloc(count * 4 * 5);
      this.heap = {base, count};
    }
    const {base} = this.heap;
    return [0, 1, 2, 3, 4].map((k) => base + k * count * 4);
  }

  // The next `count` samples of the running instance, as stream values (volts / 10):
  // {inputs: [a, b, c, d], y}. Copies unless `view` is set, in which case the arrays are views
  // of the module's memory, valid until the next call.
  next(count, view = false) {
    const pointers = this.buffers(count);
    this.module._pg_render(count, ...pointers);
    const heap = this.module.HEAPF32;
    const arrays = pointers.map((p) => heap.subarray(p >> 2, (p >> 2) + count));
    const out = view ? arrays : arrays.map((a) => Float32Array.from(a));
    return {inputs: out.slice(0, 4), y: out[4]};
  }

  // `count` samples from sample 0 of a new instance with `settings`.
  render(settings, count) {
    this.start(settings);
    return this.next(count);
  }
}
