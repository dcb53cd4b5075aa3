// Formulas to start from, each with the inputs that show what it does.
const sine = (frequency, amplitude = 5) => ({waveform: 'sine', frequency, amplitude});
const level = (volts) => ({waveform: 'constant', frequency: 1, amplitude: volts});

export const EXAMPLES = [
  {name: 'Sum of the inputs (the module\'s default)', text: 'y = a + b + c + d',
   inputs: [sine(220), sine(330, 2), level(0), level(0)]},
  {name: 'Ring modulator', text: 'y = a * b / 5', inputs: [sine(220), sine(31), level(0), level(0)]},
  {name: 'Soft clipper: drive in b', text: 'y = 5 * tanh(a * b / 5)',
   inputs: [sine(110), level(3), level(0), level(0)]},
  {name: 'Wave folder', text: 'y = 5 * sin(a * (1 + b) / 3)',
   inputs: [sine(110), {waveform: 'triangle', frequency: 0.5, amplitude: 3}, level(0), level(0)]},
  {name: 'Quantiser to semitones (1 V per octave)', text: 'y = floor(a * 12 + 0.5) / 12',
   inputs: [{waveform: 'saw', frequency: 1, amplitude: 1}, level(0), level(0), level(0)]},
  {name: 'Full-wave rectifier', text: 'y = abs(a)', inputs: [sine(110), level(0), level(0), level(0)]},
  {name: 'Crossfade a to b by c (0..10 V)', text: 'y = a + (b - a) * c / 10',
   inputs: [sine(220), {waveform: 'square', frequency: 110, amplitude: 5},
            {waveform: 'triangle', frequency: 0.5, amplitude: 5}, level(0)]},
  {name: 'Bit crusher: steps of b volts', text: 'y = floor(a / b) * b',
   inputs: [sine(110), level(1.25), level(0), level(0)]},
  {name: 'Four-input mix', text: 'y = sin(a)*cos(b) + sqrt(abs(c))*tanh(d)',
   inputs: [sine(110), sine(55), {waveform: 'noise', frequency: 1, amplitude: 1}, sine(3)]},
];
