// The patch the live tests play: three modules, a signal generator and timed changes of every kind
// away from block edges (a level, a number, a choice, a Function text longer than the first and
// one shorter); and a fourth module that sleeps, is woken inside a block and sleeps again. The
// expression's output is not 0 at sample 0, so that the first sample of the patch can be found in a
// capture. 48 kHz in 256-sample blocks, as the tests' JACK server runs.
#pragma once

namespace module_host_test {

inline const char* const kLivePatch = R"json({
    "sampleRate": 48000, "blockSize": 256, "duration": 0.5,
    "instances": {
        "clk": { "plugin": "Kesh Clock", "pins": { "Freq": 40, "Cycles": 3, "Mode": "Hz" } },
        "rnd": { "plugin": "Kesh-Rnd", "pins": { "Level": 2, "Seed": 77 } },
        "idle": { "plugin": "Kesh-Rnd", "pins": { "Level": 2, "Seed": 5 } },
        "expr": { "plugin": "Dalt Quorval", "pins": {
            "Function": "y = a + sin(b * 3) + 1",
            "b": { "signal": "sine", "frequency": 110, "amplitude": 2 } } }
    },
    "connections": [
        { "from": "clk.Clock", "to": "rnd.Gate" },
        { "from": "rnd.Output", "to": "expr.a" }
    ],
    "changes": [
        { "at": 0.1001, "pin": "clk.Reset", "value": 5 },
        { "at": 0.11, "pin": "clk.Reset", "value": 0 },
        { "at": 0.2207, "pin": "idle.Plant", "value": 5 },
        { "at": 0.2503, "pin": "clk.Freq", "value": 55 },
        { "at": 0.3001, "pin": "clk.Mode", "value": "BPM" },
        { "at": 0.3337, "pin": "expr.Function",
          "value": "y = sin(a * 3) * hypot(b, 1) - floor(b) + 1" },
        { "at": 0.4203, "pin": "expr.Function", "value": "y = a - b" }
    ],
    "record": ["expr.Y", "clk.Clock", "clk.Impulse", "rnd.Output"]
})json";

}  // namespace module_host_test
