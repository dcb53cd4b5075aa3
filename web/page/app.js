// The page: the Function text with its diagnostics, the inputs, the scope, the transfer plot,
// listening, the share link and the downloads, all redrawn from one state.
import {Engine, INPUT_NAMES, PROCESS_MODES, WAVEFORMS} from './engine_client.js';
import {EXAMPLES} from './examples.js';
import {patchFor, wavFile} from './exports.js';
import {Listener, formulaNode} from './listen.js';
import {TRACE_COLOURS, drawScope, drawTransfer} from './plots.js';
import {SAMPLE_RATE, engineSettings, stateFromHash, stateToHash} from './state.js';

const TRANSFER_POINTS = 512;
const $ = (id) => document.getElementById(id);

// What the page shows, kept where the tests read it.
const shown = {state: null, problems: [], scope: null, transfer: null, timing: null};
window.__playground = shown;

const toVolts = (streamValues) => Array.from(streamValues, (v) => v * 10);

function showDiagnostics(text, problems) {
  const box = $('diagnostics');
  box.replaceChildren();
  if (problems.length === 0) {
    box.innerHTML = '<span class="ok">No problems: the module reads the whole text.</span>';
    return;
  }
  for (const problem of problems) {
    const item = document.createElement('div');
    item.className = 'problem';
    item.dataset.column = problem.column;
    const message = document.createElement('div');
    message.textContent = `column ${problem.column}: ${problem.message}`;
    const excerpt = document.createElement('pre');
    const caret = document.createElement('span');
    caret.className = 'caret';
    caret.textContent = ' '.repeat(problem.column - 1) + '^';
    excerpt.append(text + '\n', caret);
    item.append(message, excerpt);
    box.append(item);
  }
}

// The scope's window from sample 0, and how long checking and rendering took.
function renderScope(engine, state) {
  const count = Math.max(1, Math.round((state.windowMs / 1000) * SAMPLE_RATE));
  const started = performance.now();
  const rendered = engine.render(engineSettings(state), count);
  const renderMs = performance.now() - started;
  // In volts by name, and the stream values themselves (1.0 = 10 V) under `streams`.
  const scope = {sampleRate: SAMPLE_RATE, Y: toVolts(rendered.y), streams: {Y: Array.from(rendered.y)}};
  INPUT_NAMES.forEach((name, i) => {
    scope[name] = toVolts(rendered.inputs[i]);
    scope.streams[name] = Array.from(rendered.inputs[i]);
  });
  return {scope, renderMs};
}

// Y against a swept over the range, b..d held at their first values in the scope, per sample.
function renderTransfer(engine, state, scope) {
  const {from, to} = state.sweep;
  const held = (name) => ({waveform: 'constant', frequency: 1, amplitude: scope[name][0]});
  const settings = engineSettings({
    ...state,
    mode: 0,
    inputs: [{waveform: 'saw', frequency: SAMPLE_RATE / TRANSFER_POINTS, amplitude: (to - from) / 2,
              offset: (from + to) / 2}, held('b'), held('c'), held('d')],
  });
  const rendered = engine.render(settings, TRANSFER_POINTS);
  return {a: toVolts(rendered.inputs[0]), Y: toVolts(rendered.y),
          held: {b: scope.b[0], c: scope.c[0], d: scope.d[0]}};
}

function redraw(engine, listener, settingsChanged) {
  const state = shown.state;
  const checkStarted = performance.now();
  shown.problems = engine.check(state.text);
  const checkMs = performance.now() - checkStarted;
  showDiagnostics(state.text, shown.problems);
  const {scope, renderMs} = renderScope(engine, state);
  shown.scope = scope;
  const traces = Object.fromEntries([...INPUT_NAMES, 'Y'].map((name) => [name, scope[name]]));
  drawScope($('scope'), traces, SAMPLE_RATE);
  shown.transfer = renderTransfer(engine, state, scope);
  drawTransfer($('transfer'), shown.transfer.a, shown.transfer.Y);
  const held = shown.transfer.held;
  $('held').textContent = `b, c, d held at ${[held.b, held.c, held.d].map((v) => +v.toPrecision(4)).join(', ')} V`;
  shown.timing = {checkMs, renderMs, samples: scope.Y.length};
  $('timing').textContent = `checked in ${checkMs.toFixed(2)} ms, ${scope.Y.length} samples in ${renderMs.toFixed(2)} ms`;
  history.replaceState(null, '', stateToHash(state));
  listener.update(settingsChanged ? engineSettings(state) : null, state.listen);
  document.body.dataset.renders = String(Number(document.body.dataset.renders ?? 0) + 1);
}

function inputRow(index, onChange) {
  const row = document.createElement('tr');
  const input = shown.state.inputs[index];
  const name = INPUT_NAMES[index];
  row.innerHTML = `<td><span class="swatch" style="background:${TRACE_COLOURS[name]}"></span>${name}</td>
    <td><select id="${name}-waveform">${WAVEFORMS.map((w) => `<option>${w}</option>`).join('')}</select></td>
    <td><input id="${name}-frequency" type="number" step="any" min="0"></td>
    <td><input id="${name}-amplitude" type="number" step="any"></td>`;
  const [waveform, frequency, amplitude] = ['waveform', 'frequency', 'amplitude']
    .map((part) => row.querySelector(`#${name}-${part}`));
  waveform.value = input.waveform;
  frequency.value = input.frequency;
  amplitude.value = input.amplitude;
  const update = () => {
    input.waveform = waveform.value;
    if (Number.isFinite(frequency.valueAsNumber)) input.frequency = frequency.valueAsNumber;
    if (Number.isFinite(amplitude.valueAsNumber)) input.amplitude = amplitude.valueAsNumber;
    frequency.disabled = input.waveform === 'constant' || input.waveform === 'noise';
    onChange(true);
  };
  frequency.disabled = input.waveform === 'constant' || input.waveform === 'noise';
  for (const control of [waveform, frequency, amplitude]) control.addEventListener('input', update);
  return row;
}

function fillControls() {
  const state = shown.state;
  $('function-text').value = state.text;
  $('process-mode').value = String(state.mode);
  $('window-ms').value = state.windowMs;
  $('sweep-from').value = state.sweep.from;
  $('sweep-to').value = state.sweep.to;
  $('listen-source').value = state.listen.source;
  $('volume').value = state.listen.volume;
}

function buildControls(onChange) {
  $('process-mode').innerHTML = PROCESS_MODES.map((m, i) => `<option value="${i}">${m}</option>`).join('');
  $('listen-source').innerHTML = ['Y', ...INPUT_NAMES].map((s) => `<option>${s}</option>`).join('');
  $('examples').innerHTML += EXAMPLES.map((e, i) => `<option value="${i}">${e.name}</option>`).join('');
  $('legend').innerHTML = [...INPUT_NAMES, 'Y'].map((name) =>
    `<span><span class="swatch" style="background:${TRACE_COLOURS[name]}"></span>${name}</span>`).join('');
  $('input-rows').replaceChildren(...INPUT_NAMES.map((_, i) => inputRow(i, onChange)));
  fillControls();
}

function bindControls(onChange) {
  const state = () => shown.state;
  const number = (id, set) => $(id).addEventListener('input', () => {
    if (Number.isFinite($(id).valueAsNumber)) { set($(id).valueAsNumber); onChange(false); }
  });
  $('function-text').addEventListener('input', () => { state().text = $('function-text').value; onChange(true); });
  $('process-mode').addEventListener('change', () => { state().mode = Number($('process-mode').value); onChange(true); });
  number('window-ms', (v) => { state().windowMs = Math.min(Math.max(v, 0.1), 10000); });
  number('sweep-from', (v) => { state().sweep.from = v; });
  number('sweep-to', (v) => { state().sweep.to = v; });
  $('listen-source').addEventListener('change', () => { state().listen.source = $('listen-source').value; onChange(false); });
  $('volume').addEventListener('input', () => { state().listen.volume = $('volume').valueAsNumber; onChange(false); });
  $('examples').addEventListener('change', () => {
    const example = EXAMPLES[Number($('examples').value)];
    if (!example) return;
    state().text = example.text;
    state().inputs = example.inputs.map((input) => ({...input}));
    $('input-rows').replaceChildren(...INPUT_NAMES.map((_, i) => inputRow(i, onChange)));
    fillControls();
    onChange(true);
  });
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

function bindSharing(listener) {
  $('copy-link').addEventListener('click', async () => {
    const link = location.href.split('#')[0] + stateToHash(shown.state);
    try {
      await navigator.clipboard.writeText(link);
      $('share-note').textContent = 'Link copied.';
    } catch {
      $('share-note').textContent = 'The address bar holds the link.';
    }
  });
  $('download-wav').addEventListener('click', () => download(wavFile(shown.scope.streams.Y), 'playground.wav'));
  $('download-patch').addEventListener('click', () => {
    const patch = patchFor(shown.state, shown.scope.Y.length);
    download(new Blob([JSON.stringify(patch, null, 2) + '\n'], {type: 'application/json'}), 'playground.json');
  });
  $('listen').addEventListener('click', async () => {
    if (listener.playing) {
      await listener.stop();
      $('listen').textContent = 'Listen';
      $('limiting').classList.remove('on');
      return;
    }
    await listener.start(engineSettings(shown.state), shown.state.listen);
    $('listen').textContent = 'Stop';
  });
}

// Y of the current state through the audio worklet at full volume, in an offline context, with
// `extraInstances` more instances' worth of samples rendered per quantum; and the time it took.
async function renderOffline(sampleCount, extraInstances = 0) {
  const context = new OfflineAudioContext(1, sampleCount, SAMPLE_RATE);
  await formulaNode(context, engineSettings(shown.state), {volume: 1, source: 'Y'}, extraInstances);
  const started = performance.now();
  const rendered = await context.startRendering();
  return {samples: Array.from(rendered.getChannelData(0)), ms: performance.now() - started};
}

async function main() {
  const engine = await Engine.load();
  shown.engine = engine;
  shown.renderOffline = renderOffline;
  shown.state = stateFromHash(location.hash);
  const listener = new Listener((report) => {
    if (report.limiting !== undefined) $('limiting').classList.toggle('on', report.limiting);
  });
  let pending = null;
  // Redrawn once per frame at most, however fast the typing.
  const onChange = (settingsChanged) => {
    if (pending) { pending.settingsChanged ||= settingsChanged; return; }
    pending = {settingsChanged};
    requestAnimationFrame(() => {
      const changed = pending.settingsChanged;
      pending = null;
      redraw(engine, listener, changed);
    });
  };
  buildControls(onChange);
  bindControls(onChange);
  bindSharing(listener);
  redraw(engine, listener, true);
  document.body.dataset.ready = 'true';
}

main();
