// One instance of a running patch as the host drives it: its module, the values and signals that
// feed its unconnected inputs, the pin changes waiting for their samples, and its sleep.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "bound_patch.h"
#include "host/instance.h"
#include "patch_runner.h"
#include "signal_generator.h"

namespace patch {

// A pin change waiting for its sample. Changes the host makes itself carry the pin's new value,
// which the bound patch holds for the whole run (so that moving and dropping events frees
// nothing); statuses forwarded from an upstream output carry none (the buffer holds the samples).
struct PendingEvent {
    uint64_t sample;
    int32_t pin;
    host_protocol::PinStatus status;
    const InputValue* value;
};

// What hears the statuses an instance's outputs report, with their samples: the run, which
// passes them on to the inputs connected to those outputs.
class StatusReceiver {
  public:
    virtual void receive(int32_t pin, host_protocol::PinStatus status, uint64_t sample) = 0;

  protected:
    ~StatusReceiver() = default;
};

// What feeds one unconnected stream input: a constant or a generator, switched at timed changes.
// Every generator is made before the patch runs (a WAV signal reads its file then), so that a
// switch allocates, frees and reads nothing.
class StreamSource {
  public:
    StreamSource(const InputValue& value, double sampleRate);

    void scheduleChange(uint64_t sample, const InputValue& value);

    // Whether any of its signals must be drawn block after block, whether or not anything
    // reads them.
    bool drawsInOrder() const { return drawsInOrder_; }

    void fill(std::span<float> buffer, uint64_t blockStart, int32_t count);

  private:
    // The input from sample `from` on, until the next stretch.
    struct Stretch {
        uint64_t from;
        float constant = 0.0f;
        std::unique_ptr<SignalGenerator> generator;
    };

    Stretch stretch(uint64_t from, const InputValue& value);
    void write(std::span<float> out, uint64_t first, int32_t count);

    double sampleRate_;
    bool drawsInOrder_ = false;
    std::vector<Stretch> stretches_;  // by sample
    size_t current_ = 0;
};

class RunningInstance {
  public:
    // Creates the module and sets it up for the patch's rate and block size. A live run fixes
    // every room before the audio starts and times nothing (a clock read is a system call on
    // some machines); it drops what would not fit.
    RunningInstance(const BoundPatch& patch, size_t index, bool live);
    RunningInstance(const RunningInstance&) = delete;
    RunningInstance& operator=(const RunningInstance&) = delete;

    const ModuleDescription& description() const { return bound_.plugin->description(); }
    host::Instance& module() { return *module_; }
    const InstanceReport& report() const { return report_; }

    void open() { module_->open(); }
    void close();

    // Takes the host calls the module made since the last time: counts them and hands the
    // statuses to `receiver`.
    void collectCalls(StatusReceiver& receiver);

    void schedule(PendingEvent event);
    void scheduleChange(const BoundChange& change);

    // A recorded input is shown whatever the module does, so its samples are always made.
    void keepInputsWhileAsleep() { inputsRecorded_ = true; }

    // Whether the block to `blockEnd` needs the inputs' samples: a sleeping module reads none
    // unless a change due in the block wakes it. Inline, as the next, since a run asks it of
    // every instance at every block.
    bool readsInputs(uint64_t blockEnd) const {
        return !asleep() || inputsRecorded_ ||
               (!pending_.empty() && pending_.front().sample < blockEnd);
    }

    // Whether the block to `blockEnd` asks nothing of this instance: it sleeps with its outputs
    // held, no change wakes it in the block, and no input has to be made.
    bool sleepsThrough(uint64_t blockEnd) const {
        return sleep_ == Sleep::Holding && !sourcesDrawInOrder_ && !readsInputs(blockEnd);
    }

    // The block for an instance that sleepsThrough it: only the host's clock moves on.
    void skipBlock(uint64_t blockEnd) { module_->setSamplePosition(uint32_t(blockEnd)); }

    // `read` false: only the sources that must not skip a block are drawn.
    void fillUnconnectedInputs(uint64_t blockStart, int32_t count, bool read);

    // Runs one block. `receiver` hears every status the module reports.
    void runBlock(uint64_t blockStart, int32_t count, StatusReceiver& receiver);

  private:
    // Where the module stands between running and sleeping.
    enum class Sleep {
        Awake,
        // Awake, and it asked to sleep: it sleeps once its call (two-export form) or its
        // block (single-export form) has run.
        Requested,
        // Its outputs hold the values they had; their buffers may not hold them throughout yet.
        Asleep,
        // Asleep, with every output buffer holding the held values from its first sample to its
        // last: only the module writes them, so they stay so for every later block until it
        // wakes, and a sleeping module's blocks then cost nothing.
        Holding,
    };

    void reserveRoom(const BoundPatch& patch, size_t index);
    void setUpInputs(const BoundPatch& patch, size_t index);
    bool asleep() const { return sleep_ == Sleep::Asleep || sleep_ == Sleep::Holding; }

    void runTwoExportBlock(uint64_t blockEnd, StatusReceiver& receiver);
    void runSingleExportBlock(uint64_t blockEnd, StatusReceiver& receiver);
    void advance(uint64_t from, uint64_t to, StatusReceiver& receiver);
    void process(uint64_t from, uint64_t to);
    void goToSleep(uint64_t end);
    void hold(uint64_t from, uint64_t to);
    void wake(uint64_t at);
    void writeVariable(int32_t pin, const InputValue& value);
    void writeIntegerVariable(int32_t pin, int32_t value);

    const BoundInstance& bound_;
    std::unique_ptr<host::Instance> module_;
    bool twoExport_;
    bool live_;
    uint64_t droppedStatuses_ = 0;
    InstanceReport report_;
    std::vector<std::optional<StreamSource>> sources_;
    // Facts fixed before the run that keep a sleeping module's inputs made.
    bool sourcesDrawInOrder_ = false;  // some source is noise
    bool inputsRecorded_ = false;
    std::vector<PendingEvent> pending_;
    std::vector<PendingEvent> due_;      // kept from block to block, so that a block allocates none
    std::vector<host::HostCall> calls_;  // the same for the module's host calls
    uint64_t blockStart_ = 0;
    Sleep sleep_ = Sleep::Awake;
    std::vector<float> heldValues_;  // per pin, sized before the run
};

}  // namespace patch
