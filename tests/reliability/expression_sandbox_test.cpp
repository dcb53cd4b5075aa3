// The expression module's process paths allocate nothing and make no system call, the
// compilation of a new Function text on the audio thread included, with each instruction set's
// batch loops in turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "expression_plugin/reference/instruction_set_paths.h"
#include "host/two_export_host.h"
#include "host_protocol/pin_properties.h"
#include "tests/reliability/process_sandbox.h"
#include "tests/support/case_name.h"
#include "tests/support/libraries.h"

namespace {

using expression_reference::InstructionSetPath;
using host_protocol::PinStatus;

constexpr int32_t kBlockLength = 256;
constexpr int32_t kFunctionPin = 0;
constexpr int32_t kFirstInputPin = 2;

// Texts the sandboxed child switches to by pointing the Function pin's variable at them, which
// costs the host nothing.
const char* const kDefaultText = "y = a + b + c + d";
const char* const kNewText = "sin(a * pi) * b + hypot(c, d) - floor(d * 3) % 2";
const char* const kDividingText = "(x = a / b) + x % c";
// Every function of the language, the trigonometric ones at huge arguments (their long argument
// reduction), and the power and remainder behind ^ and %.
const char* const kEveryFunctionText =
    "sin(a * 10 ^ 300) + cos(b * 10 ^ 22) + tan(c * 10 ^ 18) + asin(a / 10) + acos(b / 10) + "
    "atan(c)"
    " + sinh(a) + cosh(b) + tanh(c) + exp(d) + log(abs(a) + 1) + log10(abs(b) + 1)"
    " + sqrt(abs(c)) + ceil(d) + hypot(a, b) + floor(c) + abs(a) ^ b + d % 3";
// Many distinct constants: a program near the register file's limit.
std::string manyConstants() {
    std::string text = "a";
    for (int32_t n = 1; n <= 60; ++n) text += "+" + std::to_string(n);
    return text;
}

class ProcessSandbox : public testing::TestWithParam<InstructionSetPath> {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_PROCESS_SANDBOX();
        SKIP_WITHOUT_INSTRUCTION_SET(GetParam());
        {
            const expression_reference::ForcedInstructionSet forced(GetParam());
            instance_ = test_support::daltQuorval().create(
                host::InstanceOptions{.bufferCapacity = kBlockLength});
        }
        instance_->setBlockSize(kBlockLength);
        instance_->open();
        for (int32_t input = 0; input < 4; ++input) {
            instance_->sendStatus(kFirstInputPin + input, PinStatus::Streaming);
        }
        functionVariable_ = instance_->describedPins()[kFunctionPin].variable;
        streaming();
        // Everything the paths call is bound and touched once before the sandbox.
        for (const char* text : {kDefaultText, kNewText, kDividingText, kEveryFunctionText,
                                 longText_.c_str(), failingLongText_.c_str()}) {
            setText(text);
            instance_->process(0, kBlockLength);
        }
        setText(kDefaultText);
        instance_->process(0, kBlockLength);
    }

    void setText(const char* text) { std::memcpy(functionVariable_, &text, sizeof text); }

    // Values that change at every sample, with some zeros so that divisions fail in places.
    void streaming() {
        for (int32_t input = 0; input < 4; ++input) {
            const std::span<float> buffer = instance_->buffer(kFirstInputPin + input);
            for (int32_t i = 0; i < kBlockLength; ++i) {
                buffer[i] = (i % 7 == input) ? 0.0f : 0.01f * static_cast<float>(i + input + 1);
            }
        }
    }
    void held() {
        for (int32_t input = 0; input < 4; ++input) instance_->fill(kFirstInputPin + input, 0.0f);
    }

    template <class Paths>
    testing::AssertionResult inSandbox(Paths paths) {
        return reliability::inProcessSandbox(paths);
    }

    std::unique_ptr<host::TwoExportInstance> instance_;
    void* functionVariable_ = nullptr;
    const std::string longText_ = manyConstants();
    // Ended by an error met while parsing: the parser's jump back to the start of the parse.
    const std::string failingLongText_ = manyConstants() + " / 0";
};

INSTANTIATE_TEST_SUITE_P(InstructionSets, ProcessSandbox,
                         testing::ValuesIn(expression_reference::kInstructionSetPaths),
                         test_support::CaseName());

TEST_P(ProcessSandbox, StreamingBatchesAndANewTextCompiledOnTheAudioThread) {
    EXPECT_TRUE(inSandbox([this] {
        instance_->process(0, kBlockLength);
        setText(kNewText);
        instance_->process(0, kBlockLength);
        setText(kDividingText);
        instance_->process(0, kBlockLength);
        instance_->process(3, 100);
        setText(kEveryFunctionText);
        instance_->process(0, kBlockLength);
    }));
}

TEST_P(ProcessSandbox, HeldInputsAndLongTextsEndingInErrors) {
    held();
    EXPECT_TRUE(inSandbox([this] {
        instance_->process(0, kBlockLength);
        setText(longText_.c_str());
        streaming();
        instance_->process(0, kBlockLength);
        setText(failingLongText_.c_str());
        instance_->process(0, kBlockLength);
        setText(kDefaultText);
        instance_->process(0, kBlockLength);
    }));
}

// The check itself: an allocation in the child is seen.
TEST(ProcessSandboxCheck, AnAllocationIsSeen) {
    SKIP_WITHOUT_PROCESS_SANDBOX();
    auto allocates = [] {
        void* volatile block = std::malloc(16);
        std::free(block);
    };
    EXPECT_FALSE(reliability::inProcessSandbox(allocates));
}

// A release alone is seen too.
TEST(ProcessSandboxCheck, AReleaseIsSeen) {
    SKIP_WITHOUT_PROCESS_SANDBOX();
    void* block = std::malloc(16);
    auto releases = [block] { std::free(block); };
    EXPECT_FALSE(reliability::inProcessSandbox(releases));
    std::free(block);
}

}  // namespace
