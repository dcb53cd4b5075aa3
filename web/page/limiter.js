// The safety limiter between the engine and the speakers.

// What reaches the speakers from one stream value (1.0 = 10 V = 0 dBFS): not-a-number is silence,
// and after the volume every sample, infinities included, is clamped to ±1.
export function speakerSample(value, volume) {
  const scaled = value * volume;
  // An infinity at volume 0 is silence too, and nothing to limit.
  if (Number.isNaN(scaled)) return {sample: 0, limited: Number.isNaN(value)};
  if (scaled > 1) return {sample: 1, limited: true};
  if (scaled < -1) return {sample: -1, limited: true};
  return {sample: scaled, limited: false};
}
