// When the module evaluates anew. An input counts as changed when its volts (sample × 10) differ
// from those the latest evaluation used, so Y follows every step, a tenfold one too; an input
// that is not a number counts as unchanged. The first processed sample after open is evaluated
// unless every input is not a number, and a new Function text is taken up at the next processed
// sample whatever the inputs do. Every case runs in both Process modes: "Sample Rate" over one
// call, "Sample Frames" with a call per sample (or per group of samples for the texts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/expression_module/expression_rig.h"

namespace expression_test {
namespace {

using host_protocol::PinStatus;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

enum class Mode : int16_t { SampleRate = 0, SampleFrames = 1 };

std::string modeName(Mode mode) {
    return mode == Mode::SampleRate ? "SampleRate" : "SampleFrames";
}

const auto kBothModes = testing::Values(Mode::SampleRate, Mode::SampleFrames);

// Names a case of a suite over (case, Mode) after both.
template <class Case>
std::string caseAndMode(const testing::TestParamInfo<std::tuple<Case, Mode>>& parameter) {
    return std::string(std::get<0>(parameter.param).name) + "_" +
           modeName(std::get<1>(parameter.param));
}

// A rig whose input `streaming` streams, so that the Process value chooses the process function.
void chooseMode(ExpressionRig& rig, Mode mode, ExpressionPin streaming) {
    rig.setProcessMode(static_cast<int16_t>(mode));
    rig.sendStatus(streaming, PinStatus::Streaming);
}

// Y at positions 0 to count - 1: one call over all of them at "Sample Rate", one call per
// position at "Sample Frames" (which evaluates at a call's first position only).
std::vector<float> processPositions(ExpressionRig& rig, Mode mode, int32_t count) {
    if (mode == Mode::SampleRate) return rig.processY(0, count);
    std::vector<float> y;
    for (int32_t i = 0; i < count; ++i) y.push_back(rig.processY(i, 1)[0]);
    return y;
}

// Equal, a not-a-number matching a not-a-number.
bool sameSamples(const std::vector<float>& actual, const std::vector<float>& expected) {
    return std::equal(actual.begin(), actual.end(), expected.begin(), expected.end(),
                      [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

// One input steps through `samples` while the other three stay at `others`.
struct StepCase {
    const char* name;
    const char* text;
    ExpressionPin input;
    std::vector<float> samples;
    std::vector<float> expectedY;
    float others = 0.0f;
    friend void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }
};

// With "y = a + b + c + d" and the others at 0, Y is the stepping input's sample: x × 10 V
// × 0.1 rounds back to x for every sample used here.
const std::vector<float> kTenfoldSteps = {0.1f, 0.1f, 1.0f, 1.0f, 0.5f, 5.0f, 0.5f};

const StepCase kStepCases[] = {
    {"TenfoldStepOfA", "y = a + b + c + d", ExpressionPin::A, kTenfoldSteps, kTenfoldSteps},
    {"TenfoldStepOfB", "y = a + b + c + d", ExpressionPin::B, kTenfoldSteps, kTenfoldSteps},
    {"TenfoldStepOfC", "y = a + b + c + d", ExpressionPin::C, kTenfoldSteps, kTenfoldSteps},
    {"TenfoldStepOfD", "y = a + b + c + d", ExpressionPin::D, kTenfoldSteps, kTenfoldSteps},
    {"TenfoldStepDown", "a", ExpressionPin::A, {1.0f, 1.0f, 0.1f}, {1.0f, 1.0f, 0.1f}},
    {"OtherSteps",
     "a",
     ExpressionPin::A,
     {0.25f, 0.5f, 0.125f, 0.0f, 0.75f, -0.75f},
     {0.25f, 0.5f, 0.125f, 0.0f, 0.75f, -0.75f}},
    // 0.25 V + 3 × 1.25 V: the held inputs take part in every evaluation.
    {"StepWhileOthersHoldAwayFromZero",
     "y = a + b + c + d",
     ExpressionPin::A,
     {0.025f, 0.25f, 0.25f},
     {0.4f, 0.625f, 0.625f},
     0.125f},
    {"NotANumberKeepsTheLatestValue",
     "a",
     ExpressionPin::A,
     {0.25f, kNaN, kNaN, 0.5f, kNaN},
     {0.25f, 0.25f, 0.25f, 0.5f, 0.5f}},
    // The first sample is evaluated with a not a number (b, c and d are numbers); the next
    // number of a is a change against it.
    {"ANumberAfterAnEvaluationWithNotANumber",
     "a",
     ExpressionPin::A,
     {kNaN, 0.5f, 0.5f},
     {kNaN, 0.5f, 0.5f}},
};

class StepTest : public testing::TestWithParam<std::tuple<StepCase, Mode>> {};

TEST_P(StepTest, YFollowsTheInputs) {
    const auto& [test, mode] = GetParam();
    ExpressionRig rig;
    rig.setFunction(test.text);
    rig.setInputs(test.others, test.others, test.others, test.others);
    rig.setSamples(test.input, test.samples);
    chooseMode(rig, mode, test.input);

    const std::vector<float> y =
        processPositions(rig, mode, static_cast<int32_t>(test.samples.size()));

    EXPECT_TRUE(sameSamples(y, test.expectedY))
        << testing::PrintToString(y) << " instead of " << testing::PrintToString(test.expectedY);
}

INSTANTIATE_TEST_SUITE_P(Inputs, StepTest,
                         testing::Combine(testing::ValuesIn(kStepCases), kBothModes),
                         caseAndMode<StepCase>);

// The first processed sample after open, with the inputs held, for the text "y = 5": evaluated
// (Y 0.5) unless every input is not a number (Y 0, nothing evaluated yet).
struct FirstSampleCase {
    const char* name;
    std::vector<float> inputs;  // a, b, c, d
    float expectedY;
    friend void PrintTo(const FirstSampleCase& c, std::ostream* out) { *out << c.name; }
};

const FirstSampleCase kFirstSampleCases[] = {
    {"AllZero", {0.0f, 0.0f, 0.0f, 0.0f}, 0.5f},
    {"AllNotANumber", {kNaN, kNaN, kNaN, kNaN}, 0.0f},
    {"OneNumberAmongNotANumbers", {kNaN, kNaN, -0.25f, kNaN}, 0.5f},
    // -99.9 V on every input: the value the kept inputs started at before.
    {"MinusNinetyNinePointNineVolts", {-9.99f, -9.99f, -9.99f, -9.99f}, 0.5f},
};

class FirstSampleTest : public testing::TestWithParam<std::tuple<FirstSampleCase, Mode>> {};

TEST_P(FirstSampleTest, EvaluatedUnlessEveryInputIsNotANumber) {
    const auto& [test, mode] = GetParam();
    ExpressionRig rig;
    rig.setFunction("y = 5");
    rig.setInputs(test.inputs[0], test.inputs[1], test.inputs[2], test.inputs[3]);
    chooseMode(rig, mode, ExpressionPin::A);

    EXPECT_EQ(processPositions(rig, mode, 4), std::vector<float>(4, test.expectedY));
}

INSTANTIATE_TEST_SUITE_P(Inputs, FirstSampleTest,
                         testing::Combine(testing::ValuesIn(kFirstSampleCases), kBothModes),
                         caseAndMode<FirstSampleCase>);

// A new Function text is taken up at the next processed sample, whatever the inputs hold:
// at rest at 0, held away from 0, or not a number (which alone would never count as changed).
struct NewTextCase {
    const char* name;
    float inputs;
    float firstY;  // Y under the first text, "y = 5"
    friend void PrintTo(const NewTextCase& c, std::ostream* out) { *out << c.name; }
};

const NewTextCase kNewTextCases[] = {
    {"InputsAtZero", 0.0f, 0.5f},
    {"InputsHeldAwayFromZero", 0.05f, 0.5f},
    {"InputsNotANumber", kNaN, 0.0f},
};

class NewTextTest : public testing::TestWithParam<std::tuple<NewTextCase, Mode>> {};

TEST_P(NewTextTest, TakenUpAtTheNextProcessedSample) {
    const auto& [test, mode] = GetParam();
    ExpressionRig rig;
    rig.setInputs(test.inputs, test.inputs, test.inputs, test.inputs);
    rig.setFunction("y = 5");
    chooseMode(rig, mode, ExpressionPin::C);
    EXPECT_EQ(rig.processY(0, 16), std::vector<float>(16, test.firstY));

    rig.setFunction("y = 7");
    EXPECT_EQ(rig.processY(0, 16), std::vector<float>(16, 0.7f));
    EXPECT_EQ(rig.processY(16, 16), std::vector<float>(16, 0.7f));

    rig.setFunction("Y = 3");
    EXPECT_EQ(rig.processY(32, 16), std::vector<float>(16, 0.3f));
}

INSTANTIATE_TEST_SUITE_P(Texts, NewTextTest,
                         testing::Combine(testing::ValuesIn(kNewTextCases), kBothModes),
                         caseAndMode<NewTextCase>);

}  // namespace
}  // namespace expression_test
