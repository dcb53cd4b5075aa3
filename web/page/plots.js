// The scope and the transfer plot, drawn on canvases with volts and time (or volts) on the axes.
export const TRACE_COLOURS = {a: '#4e79a7', b: '#59a14f', c: '#b07aa1', d: '#9c755f', Y: '#e15759'};

const MARGIN = {left: 52, right: 12, top: 10, bottom: 30};

// Round steps (1, 2, 5 times a power of ten) about `count` to the span.
function ticks(low, high, count) {
  const raw = (high - low) / count;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw) ?? raw;
  const first = Math.ceil(low / step) * step;
  const marks = [];
  for (let value = first; value <= high + step * 1e-9; value += step) marks.push(value);
  return marks;
}

function label(value) {
  return Number(value.toPrecision(6)).toString();
}

// The range a set of traces spans, finite values only, widened to at least ±1 V.
function voltRange(traces) {
  let low = -1;
  let high = 1;
  for (const trace of traces) {
    for (const v of trace) {
      if (Number.isFinite(v)) {
        if (v < low) low = v;
        if (v > high) high = v;
      }
    }
  }
  const pad = (high - low) * 0.05;
  return [low - pad, high + pad];
}

function frame(canvas, xRange, yRange, xUnit, yUnit) {
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, width, height);
  const plot = {left: MARGIN.left, top: MARGIN.top, width: width - MARGIN.left - MARGIN.right,
                height: height - MARGIN.top - MARGIN.bottom};
  const x = (v) => plot.left + ((v - xRange[0]) / (xRange[1] - xRange[0])) * plot.width;
  const y = (v) => plot.top + (1 - (v - yRange[0]) / (yRange[1] - yRange[0])) * plot.height;
  g.font = '11px system-ui, sans-serif';
  g.strokeStyle = '#ddd';
  g.fillStyle = '#444';
  g.lineWidth = 1;
  g.textAlign = 'right';
  g.textBaseline = 'middle';
  for (const v of ticks(yRange[0], yRange[1], 6)) {
    g.beginPath(); g.moveTo(plot.left, y(v)); g.lineTo(plot.left + plot.width, y(v)); g.stroke();
    g.fillText(label(v), plot.left - 4, y(v));
  }
  g.textAlign = 'center';
  g.textBaseline = 'top';
  for (const v of ticks(xRange[0], xRange[1], 8)) {
    g.beginPath(); g.moveTo(x(v), plot.top); g.lineTo(x(v), plot.top + plot.height); g.stroke();
    g.fillText(label(v), x(v), plot.top + plot.height + 4);
  }
  g.fillText(xUnit, plot.left + plot.width / 2, plot.top + plot.height + 16);
  g.save();
  g.translate(12, plot.top + plot.height / 2);
  g.rotate(-Math.PI / 2);
  g.fillText(yUnit, 0, -6);
  g.restore();
  g.strokeStyle = '#888';
  if (yRange[0] < 0 && yRange[1] > 0) {
    g.beginPath(); g.moveTo(plot.left, y(0)); g.lineTo(plot.left + plot.width, y(0)); g.stroke();
  }
  g.strokeRect(plot.left, plot.top, plot.width, plot.height);
  return {g, plot, x, y};
}

// One trace; where a pixel column holds several samples it shows their lowest to highest, so an
// audio-rate signal shows its envelope. Values that are not finite are left out.
function trace(view, xs, values, colour) {
  const {g, x, y} = view;
  g.strokeStyle = colour;
  g.lineWidth = 1.25;
  g.beginPath();
  let drawing = false;
  let column = null;
  let low = 0;
  let high = 0;
  const flush = () => {
    if (column === null) return;
    if (drawing) g.lineTo(column, y(low)); else g.moveTo(column, y(low));
    if (high !== low) g.lineTo(column, y(high));
    drawing = true;
  };
  for (let i = 0; i < values.length; ++i) {
    const v = values[i];
    if (!Number.isFinite(v)) { flush(); column = null; drawing = false; continue; }
    const px = Math.round(x(xs(i)));
    if (px !== column) { flush(); column = px; low = v; high = v; continue; }
    low = Math.min(low, v);
    high = Math.max(high, v);
  }
  flush();
  g.stroke();
}

// The scope: `traces` is {name: volts[]}, sampled at `sampleRate`, shown over its whole length.
export function drawScope(canvas, traces, sampleRate) {
  const names = Object.keys(traces);
  const length = traces[names[0]].length;
  const view = frame(canvas, [0, (length / sampleRate) * 1000], voltRange(Object.values(traces)),
                     'time (ms)', 'volts');
  for (const name of names) {
    trace(view, (i) => (i / sampleRate) * 1000, traces[name], TRACE_COLOURS[name]);
  }
}

// Y (volts) against a swept from `from` to `to` volts.
export function drawTransfer(canvas, aVolts, yVolts) {
  const view = frame(canvas, [aVolts[0], aVolts[aVolts.length - 1]], voltRange([yVolts]),
                     'a (volts)', 'Y (volts)');
  trace(view, (i) => aVolts[i], yVolts, TRACE_COLOURS.Y);
}
