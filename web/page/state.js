// The playground's whole state, its defaults, and its form in the share link (the URL hash).
import {INPUT_NAMES, PROCESS_MODES, WAVEFORMS} from './engine_client.js';

export const SAMPLE_RATE = 48000;
export const BLOCK_SIZE = 128;

export function defaultState() {
  return {
    text: 'y = a * (1 + b / 5)',
    mode: 0,
    inputs: [
      {waveform: 'sine', frequency: 220, amplitude: 5},
      {waveform: 'triangle', frequency: 2, amplitude: 5},
      {waveform: 'constant', frequency: 1, amplitude: 0},
      {waveform: 'constant', frequency: 1, amplitude: 0},
    ],
    windowMs: 20,
    sweep: {from: -10, to: 10},
    listen: {source: 'Y', volume: 0.5},
  };
}

function finiteOr(value, fallback) {
  const number = Number(value);
  return Number.isFinite(number) ? number : fallback;
}

// The state in a share link: JSON in the hash, so every part a person can set travels with it.
export function stateToHash(state) {
  return '#' + encodeURIComponent(JSON.stringify(state));
}

// The state a hash holds, each part checked and any missing or faulty part at its default.
export function stateFromHash(hash) {
  const state = defaultState();
  if (!hash || hash.length < 2) return state;
  let given;
  try {
    given = JSON.parse(decodeURIComponent(hash.slice(1)));
  } catch {
    return state;
  }
  if (typeof given.text === 'string') state.text = given.text;
  if (given.mode >= 0 && given.mode < PROCESS_MODES.length) state.mode = Math.trunc(given.mode);
  INPUT_NAMES.forEach((_, i) => {
    const input = given.inputs?.[i];
    if (!input) return;
    if (WAVEFORMS.includes(input.waveform)) state.inputs[i].waveform = input.waveform;
    state.inputs[i].frequency = finiteOr(input.frequency, state.inputs[i].frequency);
    state.inputs[i].amplitude = finiteOr(input.amplitude, state.inputs[i].amplitude);
  });
  state.windowMs = Math.min(Math.max(finiteOr(given.windowMs, state.windowMs), 0.1), 10000);
  state.sweep.from = finiteOr(given.sweep?.from, state.sweep.from);
  state.sweep.to = finiteOr(given.sweep?.to, state.sweep.to);
  if (['Y', ...INPUT_NAMES].includes(given.listen?.source)) state.listen.source = given.listen.source;
  state.listen.volume = Math.min(Math.max(finiteOr(given.listen?.volume, 0.5), 0), 1);
  return state;
}

// The engine's settings for the state's signals.
export function engineSettings(state) {
  return {
    text: state.text,
    mode: state.mode,
    sampleRate: SAMPLE_RATE,
    blockSize: BLOCK_SIZE,
    inputs: state.inputs,
  };
}
