/*
 * Runs one expression module instance through its record, as a host would. The constructor sets
 * the sample rate and block size, opens the instance, then writes each pin variable by copying a
 * value into the address the pin's properties give. render() hands samples out of whole blocks.
 * runBlock() fills the input buffers, announces every pin once, then processes the block, or holds
 * Y once the instance has asked to sleep. answer() replies to the instance's host callback, and a
 * sleep request seen there stops processing from the next block on.
 */
#include "web/engine/module_rig.h"

#include <algorithm>
#include <cstring>

#include "expression_plugin/module/expression_pins.h"
#include "host_protocol/dispatcher_opcodes.h"
#include "host_protocol/host_callback.h"
#include "host_protocol/module_event.h"
#include "host_protocol/pin_properties.h"

namespace playground {
namespace {

using expression_module::ExpressionPin;
using host_protocol::DispatcherOpcode;
using host_protocol::HostOpcode;
using host_protocol::PinStatus;

// Order matches buffers_: a to d at 0 to 3, Y at 4, which is why kYBuffer is 4.
constexpr ExpressionPin kStreamPins[] = {ExpressionPin::A, ExpressionPin::B, ExpressionPin::C,
                                         ExpressionPin::D, ExpressionPin::Y};
constexpr size_t kYBuffer = 4;

// hostData is taken to be the rig passed as `this` to the module's constructor; the other callback
// arguments are ignored.
intptr_t PROTOCOL_CALL hostCallback(void* record, int32_t opcode, int32_t, int32_t, int32_t,
                                    float) {
    auto* const moduleRecord = static_cast<host_protocol::two_export::ModuleRecord*>(record);
    return static_cast<ModuleRig*>(moduleRecord->hostData)->answer(opcode);
}

int32_t pinIndex(ExpressionPin pin) {
    return static_cast<int32_t>(pin);
}

}  // namespace

ModuleRig::ModuleRig(const RigSettings& settings) : settings_(settings) {
    module_ = new expression_module::ExpressionModule(&hostCallback, this);
    host_protocol::two_export::ModuleRecord* record = module_->moduleRecord();
    record->dispatcher(record, int32_t(DispatcherOpcode::SetSampleRate), 0, 0, nullptr,
                       float(settings_.sampleRate));
    record->dispatcher(record, int32_t(DispatcherOpcode::SetBlockSize), 0, settings_.blockSize,
                       nullptr, 0.0f);
    record->dispatcher(record, int32_t(DispatcherOpcode::Open), 0, 0, nullptr, 0.0f);
    for (size_t i = 0; i < buffers_.size(); ++i) {
        buffers_[i].assign(size_t(settings_.blockSize), 0.0f);
        float* address = buffers_[i].data();
        // The pin variable receives the buffer's address itself, so each vector's storage must not
        // be reallocated while the instance runs.
        std::memcpy(pinVariable(kStreamPins[i]), &address, sizeof(address));
    }
    for (size_t i = 0; i < signals_.size(); ++i)
        signals_[i] = TestSignal(settings_.inputs[i], settings_.sampleRate);
    // The Function pin holds a pointer into settings_.functionText, so that string must stay
    // unchanged for the rig's lifetime.
    text_ = settings_.functionText.c_str();
    std::memcpy(pinVariable(ExpressionPin::Function), &text_, sizeof(text_));
    std::memcpy(pinVariable(ExpressionPin::Process), &settings_.processMode,
                sizeof(settings_.processMode));
    // Starting at the block's end makes the first render() call run a block before it copies
    // anything out.
    readAt_ = settings_.blockSize;
}

ModuleRig::~ModuleRig() {
    host_protocol::two_export::ModuleRecord* record = module_->moduleRecord();
    record->dispatcher(record, int32_t(DispatcherOpcode::Close), 0, 0, nullptr, 0.0f);
}

intptr_t ModuleRig::answer(int32_t opcode) {
    switch (static_cast<HostOpcode>(opcode)) {
        case HostOpcode::PinCount:
            return expression_module::kExpressionPinCount;
        case HostOpcode::SampleClock:
            // Only the low 32 bits of the block's first sample are reported.
            return intptr_t(uint32_t(blockStart_));
        case HostOpcode::SleepRequest:
            sleepRequested_ = true;
            return 0;
        default:
            return 0;
    }
}

void* ModuleRig::pinVariable(ExpressionPin pin) {
    host_protocol::PinProperties props{};
    module_->getPinProperties(pinIndex(pin), &props);
    return props.variable;
}

// A status event at the host's current position, as module-host sends it when a patch loads.
void ModuleRig::announce(ExpressionPin pin, bool streams) {
    host_protocol::ModuleEvent event{};
    event.time = uint32_t(blockStart_);
    event.type = int32_t(host_protocol::EventType::PinStatus);
    event.data1 = int32_t(streams ? PinStatus::Streaming : PinStatus::OneShot);
    event.data3 = pinIndex(pin);
    host_protocol::two_export::ModuleRecord* record = module_->moduleRecord();
    record->eventHandler(record->instance, &event);
}

void ModuleRig::runBlock() {
    const int32_t count = settings_.blockSize;
    for (size_t i = 0; i < signals_.size(); ++i)
        signals_[i].fill(buffers_[i].data(), blockStart_, count);
    // Announcements happen on the first block only, after the inputs are filled, so they carry
    // time 0.
    if (!announced_) {
        announced_ = true;
        announce(ExpressionPin::Function, false);
        announce(ExpressionPin::Process, false);
        for (size_t i = 0; i < signals_.size(); ++i) announce(kStreamPins[i], signals_[i].streams());
    }
    // Inputs are still generated while asleep, so noise keeps drawing in order and the a to d
    // arrays stay correct.
    if (asleep_) {
        // The output holds the last sample written before the module slept.
        std::fill(buffers_[kYBuffer].begin(), buffers_[kYBuffer].end(), buffers_[kYBuffer].back());
        return;
    }
    host_protocol::two_export::ModuleRecord* record = module_->moduleRecord();
    record->process(record->instance, 0, count);
    // Nothing shown clears sleepRequested_, so once set, every later block is held.
    asleep_ = sleepRequested_;
}

void ModuleRig::render(int32_t count, float* const inputs[4], float* y) {
    for (int32_t done = 0; done < count;) {
        if (readAt_ == settings_.blockSize) {
            // blockStart_ advances only after the first block, so blocks start at 0, 128, 256 for
            // a block size of 128.
            if (announced_) blockStart_ += uint64_t(settings_.blockSize);
            runBlock();
            readAt_ = 0;
        }
        // Example: count 200, block size 128, readAt_ 100 gives runs of 28, then 128 after a new
        // block, then 44 from a third block.
        const int32_t run = std::min(count - done, settings_.blockSize - readAt_);
        for (size_t i = 0; i < signals_.size(); ++i)
            if (inputs[i] != nullptr)
                std::copy_n(buffers_[i].data() + readAt_, run, inputs[i] + done);
        if (y != nullptr) std::copy_n(buffers_[kYBuffer].data() + readAt_, run, y + done);
        readAt_ += run;
        done += run;
    }
}

}  // namespace playground
