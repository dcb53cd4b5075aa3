// Runs a bound patch as the host application does: sets sample rate and block size, opens every
// instance, processes the instances in connection order block by block, delivers timed pin
// changes at their exact samples, forwards each output's reported status to the inputs connected
// to it, lets modules that asked to sleep sleep, and closes every instance at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bound_patch.h"
#include "recording.h"

namespace patch {

struct InstanceReport {
    std::string name;
    std::string moduleName;
    uint64_t statusReports = 0;     // host opcode 0
    uint64_t sleepRequests = 0;     // host opcode 10
    uint64_t processedSamples = 0;  // samples the module computed itself (not held while asleep)
    double processSeconds = 0.0;    // time spent in the module's process entry
    bool asleepAtEnd = false;
    uint64_t droppedReports = 0;  // live only: host calls and statuses beyond the fixed room
};

struct RenderResult {
    std::vector<InstanceReport> instances;  // in processing order
};

using BlockConsumer = std::function<void(const RecordedBlock&)>;

// What a render of `patch` records, before any sample is made.
Recording recordingOf(const BoundPatch& patch);

// Throws host::LoadError when a plug-in refuses to create an instance, PatchError when a signal
// file cannot be read, and passes on what `consume` throws.
// `progress`, when given, hears the number of samples rendered after every block.
RenderResult renderPatch(const BoundPatch& patch, const BlockConsumer& consume,
                         const std::function<void(uint64_t)>& progress = nullptr);

class PatchRun;

// The same run driven block by block from outside, for a live audio callback: the caller asks
// for each block and gets the recorded pins' samples instead of a recording.
class PatchPlayer {
  public:
    // Creates every instance. Throws as renderPatch does.
    explicit PatchPlayer(const BoundPatch& patch);
    ~PatchPlayer();
    PatchPlayer(const PatchPlayer&) = delete;
    PatchPlayer& operator=(const PatchPlayer&) = delete;

    // Opens every instance. Before the first block.
    void open();

    // Runs the next samples, at most `count` and the block size, and copies recorded pin r's
    // samples to outputs[r]. Returns how many samples ran: 0 once the patch has ended. Allocates
    // nothing for the samples; called from the audio thread.
    int32_t runBlock(std::span<float* const> outputs, int32_t count);

    uint64_t position() const { return position_; }

    // Closes every instance; their reports in processing order.
    std::vector<InstanceReport> close();

  private:
    const BoundPatch& patch_;
    std::unique_ptr<PatchRun> run_;
    uint64_t position_ = 0;
};

}  // namespace patch
