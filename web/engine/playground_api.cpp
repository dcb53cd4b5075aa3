// The C entry points the page and its audio worklet call: the diagnostics of a Function text as
// JSON, and rendering through the module rig. Numbers and texts cross in the module's memory.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "expression_plugin/diagnostics/function_text_check.h"
#include "expression_plugin/diagnostics/shown_text.h"
#include "web/engine/module_rig.h"

namespace playground {
namespace {

// The settings the page writes before it starts a rig.
RigSettings pending;
std::unique_ptr<ModuleRig> rig;
std::string checkReport;

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace
}  // namespace playground

using playground::pending;

extern "C" {

// The problems of `text` as module-host check finds them: a JSON array of {offset, column,
// message}, the column counted in characters from 1. Valid until the next call.
const char* pg_check(const char* text) {
    const std::string function = text;
    std::string& report = playground::checkReport;
    report = "[";
    for (const expression_diagnostics::TextProblem& problem :
         expression_diagnostics::checkFunctionText(function)) {
        if (report.size() > 1) report += ",";
        report += "{\"offset\":" + std::to_string(problem.offset) + ",\"column\":" +
                  std::to_string(expression_diagnostics::columnOf(function, problem.offset)) +
                  ",\"message\":" + playground::jsonString(problem.message) + "}";
    }
    report += "]";
    return report.c_str();
}

void pg_set_text(const char* text) {
    pending.functionText = text;
}

void pg_set_mode(int32_t mode) {
    pending.processMode = int16_t(mode);
}

void pg_set_timing(double sampleRate, int32_t blockSize) {
    pending.sampleRate = sampleRate;
    pending.blockSize = blockSize;
}

void pg_set_input(int32_t input, int32_t waveform, double frequency, double amplitude,
                  double offset, double phase, uint32_t seed) {
    if (input < 0 || input >= 4) return;
    pending.inputs[size_t(input)] = {playground::Waveform(waveform), frequency, amplitude, offset,
                                     phase, seed};
}

// A new instance with the settings written so far, from sample 0.
void pg_start() {
    playground::rig.reset();
    playground::rig = std::make_unique<playground::ModuleRig>(pending);
}

// The next `count` samples: a to d into a..d (stream values, volts / 10), Y into y; any may be
// null.
void pg_render(int32_t count, float* a, float* b, float* c, float* d, float* y) {
    if (!playground::rig) return;
    float* const inputs[4] = {a, b, c, d};
    playground::rig->render(count, inputs, y);
}

}  // extern "C"
