// Dalt-F Quorval: evaluates the expression typed into its Function pin over the four input
// streams a to d, in volts, and writes the value to its output stream Y, per sample ("Sample
// Rate") or once per process call ("Sample Frames"). While no input streams it processes one
// block's worth of samples after each pin change and then asks the host to let it sleep.
#pragma once

#include <array>
#include <cstdint>

#include "expression_plugin/evaluator/compiled_expression.h"
#include "expression_plugin/framework/module_base.h"
#include "host_protocol/host_callback.h"
#include "host_protocol/module_properties.h"
#include "host_protocol/pin_properties.h"

namespace expression_module {

// The inputs a to d in volts (sample × 10), as the evaluation step uses them and the change test
// keeps them.
using InputVolts = std::array<float, expression::kProgramInputCount>;
// Where the samples of a to d start for a run of positions.
using InputSamples = const float* const[expression::kProgramInputCount];

class ExpressionModule : public two_export_framework::ModuleBase {
  public:
    // Pin variables start null and the state at rest, so nothing reads garbage before the host
    // has written the pins. The base's empty process function stays installed until open.
    ExpressionModule(host_protocol::HostCallback hostCallback, void* hostData);
    ~ExpressionModule() override = default;

    // Fills name, id and about (static texts) for the export getModuleProperties.
    static bool getProperties(host_protocol::ModuleProperties* props);

    // Who calls: the framework, after the host reported a new status for an input pin. Reports
    // Y Streaming while any of a to d streams, otherwise OneShot, and installs the process
    // function for that case. The changed pin itself is not looked at.
    void pinChanged(two_export_framework::Pin* pin) override;
    // Who calls: dispatcher opcode 0. Forgets the inputs of the last evaluation, builds the pin
    // table and installs processSamples. Reports no status.
    void open() override;
    // Indices 0 to 6 (ExpressionPin); false for any other, negative ones included.
    bool getPinProperties(int32_t index, host_protocol::PinProperties* props) override;

    // Process functions, called by the host through the record for positions start to
    // start + count - 1 of every pin buffer; a count of 0 or less processes nothing.
    // Every position: change test, evaluation step when the inputs changed, Y.
    void processSamples(int32_t start, int32_t count) noexcept;
    // Change test and evaluation step at position start only; Y gets that value at every
    // position of the call.
    void processFrame(int32_t start, int32_t count) noexcept;

  private:
    // The evaluation step proper: the compiled Function text runs with a to d into `result`,
    // which it answers.
    double evaluate(const InputVolts& volts);
    // Before the evaluation steps of a process call: the compiled form of the Function text.
    // True when the text differs from the one the previous call saw: it is then evaluated at
    // the call's first position, whatever the inputs do.
    bool prepareEvaluation();
    // The evaluation steps of `count` positions whose samples of a to d start at `samples`,
    // made at once with the compiled text; y[k] gets the output value of step k.
    void evaluateSamples(const InputSamples& samples, int32_t count, float* y);

    // Pin variables, written by the host.
    int16_t processMode_ = 0;
    const float* inputs_[expression::kProgramInputCount] = {};  // a to d
    float* outY_ = nullptr;

    const char* functionText_ = nullptr;  // the Function pin's variable: the host's current text
    double result_ = 0.0;                 // value of the latest evaluation, in volts
    // Inputs in volts that the latest evaluation used; open sets them to not-a-number.
    InputVolts lastInputs_{};

    // This instance's own compiled Function text and registers: instances never see each
    // other's values.
    expression::CompiledExpression compiled_;
    bool compiledReady_ = false;  // the text of the current process call is compiled
    int32_t leadingInput_ = 0;    // the input the batch change test tries alone first
};

}  // namespace expression_module
