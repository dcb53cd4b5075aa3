// A test-only module over the framework, built once with each PinRepeat rule: it describes the
// pins its configuration asks for and logs every call the framework makes into it.
#pragma once

#include <cstring>

#include "host_protocol/host_callback.h"
#include "host_protocol/pin_properties.h"
#include "tests/single_export_framework/probe_protocol.h"
#include "trigger_plugins/framework/module_base.h"
#include "trigger_plugins/framework/module_main.h"

namespace probe {

using single_export_framework::ModuleBase;
using single_export_framework::Pin;
using single_export_framework::PinRepeat;

// Every framework call is logged through record, which writes nothing until answerQuery4 has
// stored a configuration. Rule is passed straight to ModuleBase, so the same code serves both
// pin-table rules.
template <PinRepeat Rule>
class ProbeModule : public ModuleBase {
  public:
    explicit ProbeModule(host_protocol::HostCallback callback) : ModuleBase(callback, Rule) {
        // Installing processFirst here means Process entries carry routine 0 until a pin change
        // switches routines.
        setProcessFunction(&ProbeModule::processFirst);
    }

    // This entry is written into the test's Log, which outlives the instance, so it can be read
    // after close.
    ~ProbeModule() override { record(Kind::Destroyed); }

    bool answerQuery4(void* ptr) override {
        // A null pointer leaves config_ null and answers false. After that, getPinProperties
        // describes nothing and record logs nothing.
        config_ = static_cast<const Config*>(ptr);
        return config_ != nullptr;
    }

    bool getPinProperties(int32_t index, host_protocol::PinProperties* props) override {
        // Only indices 0 through describedPins - 1 are described. Any other index, or a missing
        // configuration, returns false with props untouched.
        if (config_ == nullptr || index < 0 || index >= config_->describedPins) {
            return false;
        }
        const PinDescription& pin = config_->pins[index];
        props->dataType = pin.dataType;
        props->flags = pin.flags;
        // A pin without a variable leaves the field as it finds it, so the record's previous
        // contents show through where the framework does not clear it.
        if (pin.withVariable) {
            props->variable = &variables_[index];
        }
        return true;
    }

    void open() override {
        ModuleBase::open();
        // After the base builds the table, one PinBinding is logged per place pinCount reports,
        // including places no description reached.
        for (int32_t place = 0; place < pinCount(); ++place) {
            const Pin* pin = getPin(place);
            const int32_t variable = variableNumber(pin->variable());
            intptr_t own = 0;
            if (variable == kOwnValue) {
                // A kOwnValue variable lies outside variables_, so its first word is logged for
                // comparison with the host's buffer address.
                std::memcpy(&own, pin->variable(), sizeof own);
            }
            record(Kind::PinBinding, place, pin->dataType(), variable, 0, own);
        }
    }

    void pinChanged(Pin* pin) override {
        intptr_t word = 0;
        const int32_t value = readValue(*pin, word);
        record(Kind::PinChanged, pin->index(), pin->status(), value, 0, word);
        // Toggling after the log entry makes the first change install processSecond and the second
        // restore processFirst.
        if (config_ != nullptr && config_->switchRoutineOnChange) {
            usingFirst_ = !usingFirst_;
            if (usingFirst_) {
                setProcessFunction(&ProbeModule::processFirst);
            } else {
                setProcessFunction(&ProbeModule::processSecond);
            }
        }
    }

    void onDataEvent(int32_t time, int32_t data1, int16_t data2) override {
        record(Kind::DataEvent, time, data1, data2);
    }

  private:
    void processFirst(int32_t start, int32_t count) { recordProcess(start, count, 0); }
    void processSecond(int32_t start, int32_t count) { recordProcess(start, count, 1); }

    void recordProcess(int32_t start, int32_t count, int32_t routine) {
        const Pin* first = getPin(0);
        // getPin(0) can be null, either before open or with an empty table, and then -1 is logged
        // as the status.
        record(Kind::Process, start, count, routine, first != nullptr ? first->status() : -1);
    }

    int32_t variableNumber(const void* variable) const {
        if (variable == nullptr) {
            return kNoVariable;
        }
        for (int32_t i = 0; i < kMaxPins; ++i) {
            if (variable == &variables_[i]) {
                return i;
            }
        }
        return kOwnValue;
    }

    static int32_t readValue(const Pin& pin, intptr_t& word) {
        using host_protocol::PinDataType;
        const void* variable = pin.variable();
        // Stream pins are read through currentSample even when they have no variable. Other types
        // return 0 without a variable.
        if (pin.dataType() == static_cast<int32_t>(PinDataType::Stream)) {
            const float sample = pin.currentSample();
            int32_t bits = 0;
            std::memcpy(&bits, &sample, sizeof bits);
            return bits;
        }
        if (variable == nullptr) {
            return 0;
        }
        switch (static_cast<PinDataType>(pin.dataType())) {
            case PinDataType::Enumeration: {
                int16_t choice = 0;
                // Only the first two bytes are read, as a signed value, and a Boolean reads only
                // its first byte.
                std::memcpy(&choice, variable, sizeof choice);
                return choice;
            }
            case PinDataType::Boolean: {
                uint8_t flag = 0;
                std::memcpy(&flag, variable, sizeof flag);
                return flag;
            }
            case PinDataType::Integer: {
                int32_t number = 0;
                std::memcpy(&number, variable, sizeof number);
                return number;
            }
            default:
                // Any other type, such as Text, copies a whole word into word and reports value 0.
                std::memcpy(&word, variable, sizeof word);
                return 0;
        }
    }

    void record(Kind kind, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0,
                intptr_t word = 0) {
        // Entries past kMaxEntries (256) are dropped, so a full log stops growing instead of
        // overflowing.
        if (config_ == nullptr || config_->log == nullptr || config_->log->count >= kMaxEntries) {
            return;
        }
        // Each entry is stamped with the module's sampleClock at the moment of logging.
        config_->log->entries[config_->log->count++] = Entry{kind, a, b, c, d, sampleClock(), word};
    }

    const Config* config_ = nullptr;
    // One variable per describable pin, wide enough for any data type's value.
    alignas(8) intptr_t variables_[kMaxPins] = {};
    // This field tracks which routine is installed, so pinChanged can alternate between them.
    bool usingFirst_ = true;
};

}  // namespace probe
