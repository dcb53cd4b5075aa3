/*
 * Implements the rig over one host instance. The constructor configures and opens the instance.
 * The buffer helpers write and read the host-owned pin buffers directly, and the instance's call
 * log answers the sleep and status queries, so a test sets inputs and queues events, processes,
 * then inspects the log.
 */
#include "tests/trigger_modules/trigger_rig.h"

#include <algorithm>

namespace trigger_test {

using host_protocol::HostOpcode;

TriggerRig::TriggerRig(const host::SingleExportPlugin& plugin, int32_t blockSize, float sampleRate,
                       uint32_t startPosition)
    : instance_(plugin.create(host::InstanceOptions{.bufferCapacity = blockSize})),
      blockSize_(blockSize) {
    // Rate, block size and start position are all set before open(), so they are in place when the
    // module opens.
    instance_->setSampleRate(sampleRate);
    instance_->setBlockSize(blockSize);
    instance_->setSamplePosition(startPosition);
    instance_->open();
}

void TriggerRig::setSamples(int32_t pin, const std::vector<float>& samples) {
    std::span<float> buffer = instance_->buffer(pin);
    // Zeroing first leaves zeros after a short vector, as in {1, 0, 1} on Gate; a vector longer
    // than the buffer is cut to the buffer's size.
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    std::copy_n(samples.begin(), std::min(samples.size(), buffer.size()), buffer.begin());
}

void TriggerRig::sendStatusAt(int32_t pin, host_protocol::PinStatus status, uint32_t offset,
                              int32_t value) {
    // The offset counts from the host's current position: opened at 1000, an offset of 10 queues
    // the event at 1010.
    instance_->sendStatus(pin, status, value, instance_->samplePosition() + offset);
}

std::vector<float> TriggerRig::processBlock(int32_t pin, int32_t count) {
    process(count);
    return samples(pin, count);
}

std::vector<float> TriggerRig::samples(int32_t pin, int32_t count) {
    std::span<float> buffer = instance_->buffer(pin);
    return {buffer.begin(), buffer.begin() + count};
}

std::size_t TriggerRig::sleepRequests() const {
    return instance_->calls().count(HostOpcode::SleepRequest);
}

std::vector<host::HostCall> TriggerRig::reportedStatuses() const {
    return instance_->calls().with(HostOpcode::TransmitStatus);
}

}  // namespace trigger_test
