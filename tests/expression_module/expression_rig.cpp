/*
 * Implements the rig's actions as calls on one host instance. Pin indices come from pinIndex, and
 * texts and enumerations go through the instance's write calls. Buffer addresses and the Function
 * text pointer are copied as raw pointer bytes into and out of each pin's described variable. The
 * constructor sizes the buffers and opens the instance that every other method uses.
 */
#include "tests/expression_module/expression_rig.h"

#include <algorithm>
#include <cstring>

namespace expression_test {

using host_protocol::DispatcherOpcode;
using host_protocol::HostOpcode;

// Buffer capacity and block size both take blockSize, so each buffer holds exactly one block. A
// pin count, when given, is set before opening.
ExpressionRig::ExpressionRig(const RigOptions& options)
    : instance_(daltQuorval().create(host::InstanceOptions{.bufferCapacity = options.blockSize})) {
    instance_->setBlockSize(options.blockSize);
    if (options.hostPins) instance_->setPinCount(*options.hostPins);
    if (options.writePins) {
        instance_->open();
    } else {
        // Fetches the described pins and dispatches Open directly, without the pin writes open()
        // makes. Every pin variable stays unset.
        instance_->describedPins();
        instance_->dispatch(DispatcherOpcode::Open);
    }
}

void ExpressionRig::setFunction(const std::string& text) {
    instance_->writeText(pinIndex(ExpressionPin::Function), text);
}

std::string ExpressionRig::functionText() {
    const char* text = nullptr;
    // The Function pin's variable holds a char pointer. Its bytes are copied out, and a null
    // pointer, the never-written case, reads as empty text.
    std::memcpy(&text, pinVariable(ExpressionPin::Function), sizeof(text));
    return text != nullptr ? text : "";
}

void ExpressionRig::setProcessMode(int16_t mode) {
    instance_->writeEnumeration(pinIndex(ExpressionPin::Process), mode);
}

void ExpressionRig::setInputs(float a, float b, float c, float d) {
    fill(ExpressionPin::A, a);
    fill(ExpressionPin::B, b);
    fill(ExpressionPin::C, c);
    fill(ExpressionPin::D, d);
}

void ExpressionRig::setSamples(ExpressionPin pin, const std::vector<float>& samples) {
    std::span<float> samplesOfPin = buffer(pin);
    // Copies no more than the buffer holds. With 64 positions, 70 samples fill it, and 10 samples
    // leave positions 10 to 63 as they were.
    std::copy_n(samples.begin(), std::min(samples.size(), samplesOfPin.size()),
                samplesOfPin.begin());
}

void ExpressionRig::connect(ExpressionPin pin) {
    float* address = buffer(pin).data();
    std::memcpy(pinVariable(pin), &address, sizeof(address));
}

void ExpressionRig::disconnect(ExpressionPin pin) {
    float* address = nullptr;
    std::memcpy(pinVariable(pin), &address, sizeof(address));
}

void ExpressionRig::sendStatus(ExpressionPin pin, host_protocol::PinStatus status) {
    instance_->sendStatus(pinIndex(pin), status);
}

std::vector<float> ExpressionRig::processY(int32_t start, int32_t count) {
    process(start, count);
    // start + count must stay within the block size. The answer is a copy, so later processing
    // does not change it.
    std::span<float> y =
        buffer(ExpressionPin::Y)
            .subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
    return {y.begin(), y.end()};
}

std::size_t ExpressionRig::sleepRequests() const {
    return instance_->calls().count(HostOpcode::SleepRequest);
}

std::vector<host::HostCall> ExpressionRig::reportedStatuses() const {
    return instance_->calls().with(HostOpcode::TransmitStatus);
}

void* ExpressionRig::pinVariable(ExpressionPin pin) {
    // at() throws for a pin index beyond the described pins.
    return instance_->describedPins().at(static_cast<std::size_t>(pinIndex(pin))).variable;
}

}  // namespace expression_test
