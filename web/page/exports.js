// What the page hands out: the rendered window as a WAV file, and the module-host patch that
// renders the same samples.
import {INPUT_NAMES, PROCESS_MODES, noiseSeed} from './engine_client.js';
import {BLOCK_SIZE, SAMPLE_RATE} from './state.js';

// One channel of 32-bit float samples at the stream's own scale (1.0 = 10 V = 0 dBFS), as
// module-host writes its audio files.
export function wavFile(samples, sampleRate = SAMPLE_RATE) {
  const bytes = new ArrayBuffer(44 + samples.length * 4);
  const view = new DataView(bytes);
  const text = (at, word) => [...word].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  view.setUint32(4, 36 + samples.length * 4, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 3, true);  // IEEE float
  view.setUint16(22, 1, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 4, true);
  view.setUint16(32, 4, true);
  view.setUint16(34, 32, true);
  text(36, 'data');
  view.setUint32(40, samples.length * 4, true);
  samples.forEach((value, i) => view.setFloat32(44 + i * 4, value, true));
  return new Blob([bytes], {type: 'audio/wav'});
}

function signalValue(input, index) {
  switch (input.waveform) {
    case 'constant':
      return input.amplitude;
    case 'noise':
      return {signal: 'noise', amplitude: input.amplitude, seed: noiseSeed(index)};
    default:
      return {signal: input.waveform, frequency: input.frequency, amplitude: input.amplitude};
  }
}

// The patch that renders `sampleCount` samples of the state.
export function patchFor(state, sampleCount) {
  const pins = {Function: state.text, Process: PROCESS_MODES[state.mode]};
  state.inputs.forEach((input, i) => { pins[INPUT_NAMES[i]] = signalValue(input, i); });
  return {
    sampleRate: SAMPLE_RATE,
    blockSize: BLOCK_SIZE,
    duration: sampleCount / SAMPLE_RATE,
    instances: {expr: {plugin: 'Dalt Quorval', pins}},
    record: [...INPUT_NAMES, 'Y'].map((pin) => `expr.${pin}`),
  };
}
