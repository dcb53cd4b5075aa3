#include "expression_plugin/module/expression_module.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <string_view>

#include "expression_plugin/framework/process_function.h"
#include "expression_plugin/module/expression_identity.h"
#include "expression_plugin/module/expression_pins.h"
#include "module_common/module_identity.h"
#include "module_common/pin_description.h"

namespace expression_module {

using host_protocol::ModuleProperties;
using host_protocol::PinDataType;
using host_protocol::PinDirection;
using host_protocol::PinProperties;
using host_protocol::PinStatus;
using two_export_framework::Pin;
using two_export_framework::processTrampoline;

namespace {

constexpr int32_t kInputCount = expression::kProgramInputCount;
// The input pins carry the names the Function text knows them by.
constexpr bool pinsNamedAsInputs() {
    if (std::size(kInputNames) != kInputCount) return false;
    for (int32_t i = 0; i < kInputCount; ++i) {
        if (std::string_view(kInputNames[i]) != expression::kProgramInputNames[i]) return false;
    }
    return true;
}
static_assert(pinsNamedAsInputs());

// Kept inputs after open: against it every input that is a number counts as changed, so the
// first processed sample evaluates unless all four inputs are not a number.
constexpr float kForgottenInput = std::numeric_limits<float>::quiet_NaN();

const char kAboutText[] =
    "Dalt-F Quorval v1.0\n"
    "\n"
    "Valid operands\n"
    "+, -, *, /, %, ^, =, (, )\n"
    "\n"
    "Valid functions\n"
    "sin, asin, sinh, cos, acos, cosh, tan, atan, tanh, exp, log, log10, sqrt, floor, ceil, abs, "
    "hypot, rad, deg, sgn";

// Indexed by ExpressionPin.
constexpr std::array<module_common::PinDescription, kExpressionPinCount> kPinDescriptions = {{
    {"Function", PinDirection::Input, PinDataType::Text, "y = a + b + c + d", nullptr},
    {"Process", PinDirection::Input, PinDataType::Enumeration, "0",
     "Sample Rate=0,Sample Frames=1"},
    {kInputNames[0], PinDirection::Input, PinDataType::Stream, "0", nullptr},
    {kInputNames[1], PinDirection::Input, PinDataType::Stream, "0", nullptr},
    {kInputNames[2], PinDirection::Input, PinDataType::Stream, "0", nullptr},
    {kInputNames[3], PinDirection::Input, PinDataType::Stream, "0", nullptr},
    {"Y", PinDirection::Output, PinDataType::Stream, nullptr, nullptr},
}};

constexpr ExpressionPin kInputStreamPins[] = {ExpressionPin::A, ExpressionPin::B, ExpressionPin::C,
                                              ExpressionPin::D};
static_assert(std::size(kInputStreamPins) == kInputCount);

constexpr int32_t pinIndex(ExpressionPin pin) {
    return static_cast<int32_t>(pin);
}

// An input buffer as the process loops read it; a pin the host left without a buffer reads as
// silence rather than through a null pointer.
const float kSilence = 0.0f;

struct InputStream {
    const float* samples;
    int32_t step;

    float at(int32_t offset) const { return samples[offset * step]; }
};

InputStream inputStream(const float* buffer, int32_t start) {
    return buffer != nullptr ? InputStream{buffer + start, 1} : InputStream{&kSilence, 0};
}

using InputStreams = std::array<InputStream, kInputCount>;

InputStreams inputStreams(const float* const (&buffers)[kInputCount], int32_t start) {
    InputStreams streams;
    for (int32_t i = 0; i < kInputCount; ++i) streams[i] = inputStream(buffers[i], start);
    return streams;
}

// The inputs at `offset` of each stream, in volts.
InputVolts voltsAt(const InputStreams& streams, int32_t offset) {
    InputVolts volts;
    for (int32_t i = 0; i < kInputCount; ++i) volts[i] = streams[i].at(offset) * kVoltsPerUnit;
    return volts;
}

// The change test of one input, in volts on both sides: the evaluation sees only the volts, so
// the volts decide. An input that is not a number counts as unchanged (it keeps the latest
// value); any other input counts as changed against a kept not-a-number. Written as plain
// compares, so that it runs as vector code.
int32_t changedFrom(float kept, float volts) {
    return (volts == volts) & (volts != kept);
}

bool inputsChanged(const InputVolts& kept, const InputVolts& volts) {
    int32_t changed = 0;
    for (int32_t i = 0; i < kInputCount; ++i) changed |= changedFrom(kept[i], volts[i]);
    return changed != 0;
}

// The product is formed in double precision, then narrowed to the stream's single precision.
float outputValue(double volts) {
    return static_cast<float>(volts * static_cast<double>(kUnitsPerVolt));
}

// The change test at `count` positions as if each of them were evaluated: true when every one
// counts as changed against its predecessor (the first against `kept`), and `kept` then holds
// the inputs of the last one in volts. False, with `kept` unchanged, when some position keeps
// the held value. An input that streams a changing signal changes at every position by itself,
// so `leadingInput` is tried alone first, which settles the usual case at a quarter of the
// cost, in the kernels' vector code; when it does not, the next input leads in the next batch.
bool changedThroughout(const expression::BatchKernels& kernels, const InputSamples& samples,
                       int32_t count, InputVolts& kept, int32_t& leadingInput) {
    InputStreams streams;
    for (int32_t i = 0; i < kInputCount; ++i) streams[i] = {samples[i], 1};
    bool changed =
        kernels.changesAtEveryStep(samples[leadingInput], count, kept[leadingInput], kVoltsPerUnit);
    if (!changed) {
        leadingInput = (leadingInput + 1) % kInputCount;
        int32_t unchanged = inputsChanged(kept, voltsAt(streams, 0)) ? 0 : 1;
        for (int32_t k = 1; k < count; ++k) {
            unchanged += inputsChanged(voltsAt(streams, k - 1), voltsAt(streams, k)) ? 0 : 1;
        }
        changed = unchanged == 0;
    }
    if (!changed) return false;
    kept = voltsAt(streams, count - 1);
    return true;
}

}  // namespace

ExpressionModule::ExpressionModule(host_protocol::HostCallback hostCallback, void* hostData)
    : ModuleBase(hostCallback, hostData) {}

bool ExpressionModule::getProperties(ModuleProperties* props) {
    return module_common::fillModuleProperties({kModuleName, kModuleId, kAboutText}, props);
}

bool ExpressionModule::getPinProperties(int32_t index, PinProperties* props) {
    return module_common::fillPinProperties(kPinDescriptions, index, props, &functionText_,
                                            &processMode_, &inputs_[0], &inputs_[1], &inputs_[2],
                                            &inputs_[3], &outY_);
}

void ExpressionModule::open() {
    lastInputs_.fill(kForgottenInput);
    ModuleBase::open();
    setProcessFunction(processTrampoline<&ExpressionModule::processSamples>);
}

void ExpressionModule::pinChanged(Pin*) {
    // A pin the host does not keep counts as Static.
    const bool streaming = std::any_of(
        std::begin(kInputStreamPins), std::end(kInputStreamPins), [this](ExpressionPin input) {
            const Pin* pin = getPin(pinIndex(input));
            return pin != nullptr && pin->status() > static_cast<int32_t>(PinStatus::OneShot);
        });
    const PinStatus outputStatus = streaming ? PinStatus::Streaming : PinStatus::OneShot;
    if (Pin* output = getPin(pinIndex(ExpressionPin::Y))) {
        output->transmitStatus(sampleClock(), static_cast<int32_t>(outputStatus));
    }

    if (!streaming) {
        setProcessFunctionUntilSleep<&ExpressionModule::processSamples>();
        return;
    }
    switch (static_cast<ProcessMode>(processMode_)) {
        case ProcessMode::SampleRate:
            setProcessFunction(processTrampoline<&ExpressionModule::processSamples>);
            break;
        case ProcessMode::SampleFrames:
            setProcessFunction(processTrampoline<&ExpressionModule::processFrame>);
            break;
        default:
            // A value the Process list does not offer keeps the current process function.
            break;
    }
}

void ExpressionModule::processSamples(int32_t start, int32_t count) noexcept {
    if (count <= 0) return;
    const InputStreams streams = inputStreams(inputs_, start);
    // Without an output buffer the module still evaluates, so its state stays the same.
    float discarded = 0.0f;
    float* const y = outY_ != nullptr ? outY_ + start : &discarded;
    const int32_t yStep = outY_ != nullptr ? 1 : 0;

    InputVolts kept = lastInputs_;
    float output = outputValue(result_);
    // A new text is taken up at the first position, whatever the inputs do.
    bool due = prepareEvaluation();
    // A run of positions that all count as changed is evaluated as one batch; any other run
    // goes position by position.
    const bool batches =
        compiledReady_ && outY_ != nullptr &&
        std::find(std::begin(inputs_), std::end(inputs_), nullptr) == std::end(inputs_);
    for (int32_t i = 0; i < count;) {
        const int32_t run = std::min(count - i, compiled_.batchSize());
        if (batches && !due) {
            const int32_t at = start + i;
            const float* samples[kInputCount];
            for (int32_t input = 0; input < kInputCount; ++input)
                samples[input] = inputs_[input] + at;
            if (changedThroughout(compiled_.kernels(), samples, run, kept, leadingInput_)) {
                evaluateSamples(samples, run, outY_ + at);
                output = outputValue(result_);
                i += run;
                continue;
            }
        }
        for (const int32_t end = i + run; i < end; ++i) {
            const InputVolts volts = voltsAt(streams, i);
            if (due || inputsChanged(kept, volts)) {
                due = false;
                kept = volts;
                output = outputValue(evaluate(kept));
            }
            y[i * yStep] = output;
        }
    }
    lastInputs_ = kept;
}

void ExpressionModule::processFrame(int32_t start, int32_t count) noexcept {
    if (count <= 0) return;
    const bool newText = prepareEvaluation();
    const InputVolts volts = voltsAt(inputStreams(inputs_, start), 0);
    if (newText || inputsChanged(lastInputs_, volts)) {
        lastInputs_ = volts;
        evaluate(volts);
    }
    // Every position of the call: positions left alone would replay an earlier block's samples.
    if (outY_ != nullptr) std::fill_n(outY_ + start, count, outputValue(result_));
}

// The text cannot change during a process call, so it is compared (and compiled when new) once
// per call. A new text is compiled on this thread, in the instance's own fixed storage.
bool ExpressionModule::prepareEvaluation() {
    compiledReady_ = compiled_.prepare(functionText_);
    return compiled_.replacedText();
}

// An erroneous text is not reported: `result` keeps the running value the step ended with.
double ExpressionModule::evaluate(const InputVolts& volts) {
    if (compiledReady_) {
        expression::StepInputs inputs;
        std::copy(volts.begin(), volts.end(), std::begin(inputs));
        compiled_.evaluate(inputs, result_);
    }
    return result_;
}

void ExpressionModule::evaluateSamples(const InputSamples& samples, int32_t count, float* y) {
    // The outputs are written in the same run, as outputValue gives them.
    if (const double* results = compiled_.evaluateSamples(samples, kVoltsPerUnit, count, y,
                                                          static_cast<double>(kUnitsPerVolt))) {
        result_ = results[count - 1];
        return;
    }
    // Some step divides by zero: each goes alone, so each gets its own running value.
    for (int32_t k = 0; k < count; ++k) {
        compiled_.evaluateColumn(k, result_);
        y[k] = outputValue(result_);
    }
}

}  // namespace expression_module
