// A host inside the playground's WebAssembly module: it runs one Dalt-F Quorval instance through
// its record, the way module-host renders a patch that sets the Function text, the Process mode
// and a signal or a level on each of a to d: all pins announced at sample 0, the stream buffers
// filled per block, one process call per block, and the output held while the module sleeps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expression_plugin/module/expression_module.h"
#include "expression_plugin/module/expression_pins.h"
#include "web/engine/test_signal.h"

namespace playground {

struct RigSettings {
    std::string functionText;
    int16_t processMode = 0;
    std::array<SignalSettings, 4> inputs{};
    double sampleRate = 48000.0;
    int32_t blockSize = 128;
};

class ModuleRig {
  public:
    // A new instance, opened, its pins written and announced; nothing processed yet.
    explicit ModuleRig(const RigSettings& settings);
    ~ModuleRig();
    ModuleRig(const ModuleRig&) = delete;
    ModuleRig& operator=(const ModuleRig&) = delete;

    // The next `count` samples of a to d (stream values) and of Y, each into its own array;
    // a null array is skipped. Blocks are processed whole, as the host does, whatever `count`.
    void render(int32_t count, float* const inputs[4], float* y);

    // Who calls: the instance, through its host callback.
    intptr_t answer(int32_t opcode);

  private:
    void runBlock();
    void announce(expression_module::ExpressionPin pin, bool streams);
    void* pinVariable(expression_module::ExpressionPin pin);

    RigSettings settings_;
    expression_module::ExpressionModule* module_ = nullptr;  // owned: closed by the destructor
    std::array<TestSignal, 4> signals_;
    std::array<std::vector<float>, 5> buffers_;  // a to d, then Y: the host's pin buffers
    const char* text_ = nullptr;
    uint64_t blockStart_ = 0;
    int32_t readAt_ = 0;  // position in the current block handed out next
    bool announced_ = false;
    bool sleepRequested_ = false;
    bool asleep_ = false;
};

}  // namespace playground
