/*
 * Turns a parsed Patch into a BoundPatch. Each instance's plug-in is loaded and every pin is
 * filled with its default and then the patch's settings. Connections are checked and recorded, and
 * instances are reordered so that each comes after the instances feeding it. Timed changes and
 * recorded pins are bound last. The order matters: setPlaces_ keys use file-order indices, so
 * connections must be bound before ordering, while changes and records resolve through
 * indexByName_, which ordering remaps. Every check throws PatchError carrying its place in the
 * patch file.
 */
#include "patch_binding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

#include "expression_plugin/diagnostics/closest_names.h"
#include "expression_plugin/diagnostics/shown_text.h"
#include "host/plugin_library.h"
#include "number_text.h"
#include "patch_error.h"
#include "signal_generator.h"

namespace patch {
namespace {

using expression_diagnostics::didYouMean;
using expression_diagnostics::inQuotes;
using host_protocol::PinDataType;

// Each choice as its quoted name and its number in parentheses, comma-separated, for error
// messages.
std::string choiceList(const std::vector<Choice>& choices) {
    std::string list;
    for (const Choice& choice : choices)
        list += (list.empty() ? "" : ", ") + inQuotes(choice.name) + " (" +
                std::to_string(choice.value) + ")";
    return list;
}

// Accepts only integral values whose magnitude is at most 2147483647: 3.0 gives 3, while 2.5, NaN
// and infinities give nothing, as does -2147483648.
std::optional<int64_t> wholeNumber(double value) {
    if (std::floor(value) != value || std::fabs(value) > 2147483647.0) return std::nullopt;
    return int64_t(value);
}

InputValue choiceValue(const PinValue& value, const PinDescription& pin, const std::string& where) {
    std::vector<Choice> choices = parseChoices(pin.listText.value_or(""));
    // Names match ignoring case, and the result carries the listed spelling.
    if (const auto* name = std::get_if<std::string>(&value)) {
        for (const Choice& choice : choices)
            if (expression_diagnostics::sameIgnoringCase(choice.name, *name))
                return ChoiceValue{int16_t(choice.value), choice.name};
        throw PatchError(where, inQuotes(*name) + " is not a choice of " + inQuotes(pin.name) +
                                    "; its choices are " + choiceList(choices));
    }
    if (const auto* number = std::get_if<double>(&value)) {
        std::optional<int64_t> whole = wholeNumber(*number);
        // A fractional number matches no choice and ends at the error below.
        for (const Choice& choice : choices)
            if (whole && *whole == choice.value)
                return ChoiceValue{int16_t(choice.value), choice.name};
        throw PatchError(where, formatNumber(*number) + " is not a choice of " +
                                    inQuotes(pin.name) + "; its choices are " +
                                    choiceList(choices));
    }
    throw PatchError(where, inQuotes(pin.name) + " takes a choice name or number");
}

// Picks the accepted PinValue alternatives by the pin's data type. Any other alternative throws a
// message saying what the pin takes.
InputValue inputValue(const PinValue& value, const PinDescription& pin, double sampleRate,
                      const std::string& where) {
    switch (pin.dataType) {
        case PinDataType::Stream:
            if (const auto* number = std::get_if<double>(&value)) return StreamVolts{*number};
            // The trial generator is discarded; only the spec itself is stored.
            if (const auto* generator = std::get_if<GeneratorSpec>(&value)) {
                // Reading a WAV file now reports a missing file before anything runs.
                SignalGenerator check(*generator, sampleRate, where);
                return *generator;
            }
            throw PatchError(where, inQuotes(pin.name) + " is a stream: give volts or a signal");
        case PinDataType::Text:
            if (const auto* text = std::get_if<std::string>(&value)) return TextValue{*text};
            throw PatchError(where, inQuotes(pin.name) + " takes a text");
        case PinDataType::Enumeration:
            return choiceValue(value, pin, where);
        case PinDataType::Integer:
        case PinDataType::Boolean:
            if (const auto* number = std::get_if<double>(&value))
                if (std::optional<int64_t> whole = wholeNumber(*number))
                    return IntegerValue{
                        // A Boolean takes any whole number, stored as 1 if nonzero: 5 gives 1, 0
                        // gives 0, and 2.5 is refused.
                        int32_t(pin.dataType == PinDataType::Boolean ? *whole != 0 : *whole)};
            throw PatchError(where, inQuotes(pin.name) + " takes a whole number");
        case PinDataType::Word:
            // Word pins, and any value outside the listed types, reach the error below, which
            // names the type by its number.
            break;
    }
    throw PatchError(where,
                     "pins of data type " + std::to_string(int(pin.dataType)) + " cannot be set");
}

// What the host sets a pin to when the patch leaves it alone: its default text.
InputValue defaultValue(const PinDescription& pin) {
    std::string text = pin.defaultValue.value_or("");
    switch (pin.dataType) {
        case PinDataType::Text:
            return TextValue{text};
        case PinDataType::Enumeration: {
            // atoi reads the leading digits; a value missing from the list keeps its number as its
            // name, so a default of "3" with no choice 3 shows as "3".
            int16_t value = int16_t(std::atoi(text.c_str()));
            for (const Choice& choice : parseChoices(pin.listText.value_or("")))
                if (choice.value == value) return ChoiceValue{value, choice.name};
            return ChoiceValue{value, std::to_string(value)};
        }
        case PinDataType::Integer:
        case PinDataType::Boolean:
            return IntegerValue{int32_t(std::atoi(text.c_str()))};
        // Stream pins and all other types read the default as volts; strtod gives 0.0 for text
        // that does not start with a number.
        default:
            return StreamVolts{std::strtod(text.c_str(), nullptr)};
    }
}

// A short label for a change: "5 V", "pulse 2 Hz, width 0.25", or "wav" plus the file name without
// its folder.
std::string describeValue(const InputValue& value) {
    struct {
        std::string operator()(const StreamVolts& v) { return formatNumber(v.volts) + " V"; }
        std::string operator()(const GeneratorSpec& g) {
            std::string name = kWaveformNames[size_t(g.waveform)];
            if (g.waveform == Waveform::WavFile) return name + " " + g.file.filename().string();
            if (g.waveform == Waveform::Constant || g.waveform == Waveform::Noise) return name;
            std::string said = name + " " + formatNumber(g.frequency) + " Hz";
            if (g.waveform == Waveform::Pulse) said += ", width " + formatNumber(g.width);
            return said;
        }
        std::string operator()(const TextValue& t) { return inQuotes(t.text); }
        std::string operator()(const ChoiceValue& c) { return c.name; }
        std::string operator()(const IntegerValue& i) { return std::to_string(i.value); }
    } visitor;
    return std::visit(visitor, value);
}

// Holds the state of one binding. bind() moves its result out, and bindPatch makes a fresh Binder
// for each call.
class Binder {
  public:
    Binder(const Patch& patch, const PluginLoader& loadPlugin)
        : patch_(patch), loadPlugin_(loadPlugin) {}

    BoundPatch bind() {
        bound_.sampleRate = patch_.sampleRate;
        bound_.blockSize = patch_.blockSize;
        // llround rounds halves away from zero: 2 s at 44100 Hz gives 88200 samples, and 0.00001 s
        // gives 0.441, which rounds to 0 and is refused.
        bound_.sampleCount = uint64_t(std::llround(patch_.duration * patch_.sampleRate));
        if (bound_.sampleCount == 0) throw PatchError("duration", "shorter than one sample");
        // Connections need every instance to be bound first, and ordering needs every connection.
        for (const InstanceSpec& entry : patch_.instances) bindInstance(entry);
        for (const ConnectionSpec& connection : patch_.connections) bindConnection(connection);
        // From here on, instance indices are positions in the ordered list; changes and records
        // resolve through the remapped indexByName_.
        orderInstances();
        for (const ChangeSpec& change : patch_.changes) bindChange(change);
        // Changes at the same sample keep their file order.
        std::stable_sort(
            bound_.changes.begin(), bound_.changes.end(),
            [](const BoundChange& a, const BoundChange& b) { return a.sample < b.sample; });
        for (const PinRef& ref : patch_.record) bindRecord(ref);
        return std::move(bound_);
    }

  private:
    std::shared_ptr<const LoadedPlugin> plugin(const InstanceSpec& entry) {
        // Cached by the exact plug-in text, so instances naming the same text share one loaded
        // plug-in.
        auto cached = plugins_.find(entry.plugin);
        if (cached != plugins_.end()) return cached->second;
        std::string where = entry.where + ".plugin";
        try {
            // Both kinds of load failure are rethrown with the place "<instance>.plugin" and the
            // loader's message.
            return plugins_[entry.plugin] = loadPlugin_(entry.plugin);
        } catch (const PatchError& error) {
            throw PatchError(where, error.what());
        } catch (const host::LoadError& error) {
            throw PatchError(where, error.what());
        }
    }

    void bindInstance(const InstanceSpec& entry) {
        // Instance names must be unique, because connections, changes and records find instances
        // by name.
        if (indexByName_.contains(entry.name))
            throw PatchError(entry.where, "a second instance named " + inQuotes(entry.name));
        BoundInstance instance;
        instance.name = entry.name;
        instance.plugin = plugin(entry);
        const ModuleDescription& module = instance.plugin->description();
        // Every pin starts from its default, so unset inputs and outputs alike hold a value.
        for (const PinDescription& pin : module.pins)
            instance.initialValues.push_back(defaultValue(pin));
        // One flag per pin, set by bindConnection; it moves with the instance when instances are
        // reordered.
        instance.connected.assign(module.pins.size(), false);
        for (const PinSetting& setting : entry.settings) {
            const PinDescription& pin = describedPin(module, setting.pin, setting.where);
            if (!pin.isInput())
                throw PatchError(setting.where,
                                 inQuotes(pin.name) + " is an output and cannot be set");
            // If a pin is set twice, the later setting wins, and its place is the one remembered.
            instance.initialValues[size_t(pin.index)] =
                inputValue(setting.value, pin, patch_.sampleRate, setting.where);
            // The key uses the instance's file-order index, which is valid only until
            // orderInstances runs.
            setPlaces_[{bound_.instances.size(), pin.index}] = setting.where;
        }
        indexByName_[entry.name] = bound_.instances.size();
        bound_.instances.push_back(std::move(instance));
    }

    // On a miss, the error suggests close names and lists every pin of the module.
    const PinDescription& describedPin(const ModuleDescription& module, const std::string& name,
                                       const std::string& where) {
        const PinDescription* pin = module.findPin(name);
        if (pin == nullptr) {
            std::vector<std::string> names;
            for (const PinDescription& described : module.pins) names.push_back(described.name);
            throw PatchError(where, "the module " + inQuotes(module.name) + " has no pin " +
                                        inQuotes(name) + didYouMean(name, names) +
                                        "; its pins are " + module.pinNames());
        }
        return *pin;
    }

    BoundPin resolve(const PinRef& ref) {
        auto found = indexByName_.find(ref.instance);
        if (found == indexByName_.end()) {
            std::vector<std::string> names;
            // Suggestions are drawn from the map, in alphabetical order of instance names.
            for (const auto& [name, index] : indexByName_) names.push_back(name);
            throw PatchError(ref.where, "no instance named " + inQuotes(ref.instance) +
                                            didYouMean(ref.instance, names));
        }
        const ModuleDescription& module = bound_.instances[found->second].plugin->description();
        return BoundPin{found->second, describedPin(module, ref.pin, ref.where).index};
    }

    // Assumes each described pin's index is its position in pins, as initialValues and connected
    // also assume.
    const PinDescription& pinOf(const BoundPin& pin) const {
        return bound_.instances[pin.instance].plugin->description().pins[size_t(pin.pin)];
    }

    void bindConnection(const ConnectionSpec& entry) {
        BoundPin from = resolve(entry.from);
        BoundPin to = resolve(entry.to);
        const PinDescription& source = pinOf(from);
        const PinDescription& target = pinOf(to);
        // One output may feed any number of inputs; each input takes at most one connection and no
        // setting.
        if (source.isInput())
            throw PatchError(entry.from.where,
                             entry.from.text() + " is an input; a connection starts at an output");
        if (!target.isInput())
            throw PatchError(entry.to.where,
                             entry.to.text() + " is an output; a connection must end at an input");
        if (!source.isStream() || !target.isStream())
            throw PatchError(entry.where, "only stream pins can be connected");
        BoundInstance& instance = bound_.instances[to.instance];
        // An input given a value in the patch cannot also be connected.
        if (auto set = setPlaces_.find({to.instance, to.pin}); set != setPlaces_.end())
            throw PatchError(entry.to.where, entry.to.text() + " is already set at " + set->second +
                                                 "; an input takes a value or a connection");
        if (instance.connected[size_t(to.pin)])
            throw PatchError(entry.to.where, entry.to.text() + " is already connected");
        instance.connected[size_t(to.pin)] = true;
        bound_.connections.push_back({from, to});
        // Kept at the same index as its connection; ordering remaps indices without reordering
        // connections, so throwCycle can find each connection's place.
        connectionPlaces_.push_back(entry.where);
    }

    // Upstream before downstream; among instances free to go, the order of the file.
    void orderInstances() {
        size_t count = bound_.instances.size();
        // Counts incoming connections, so an instance fed twice by one source waits for both, and
        // both are counted down when that source is placed.
        std::vector<int> waitingFor(count, 0);
        for (const BoundConnection& connection : bound_.connections)
            ++waitingFor[connection.to.instance];
        std::vector<size_t> order;
        std::vector<bool> placed(count, false);
        while (order.size() < count) {
            size_t next = count;
            // Takes the lowest file index that is free. For file order A, B, C with a connection
            // from C to A, the result is B, C, A.
            for (size_t i = 0; i < count && next == count; ++i)
                if (!placed[i] && waitingFor[i] == 0) next = i;
            // No free instance left means every unplaced instance waits on another unplaced one,
            // including an instance connected to itself.
            if (next == count) reportCycle(placed);
            placed[next] = true;
            order.push_back(next);
            for (const BoundConnection& connection : bound_.connections)
                if (connection.from.instance == next) --waitingFor[connection.to.instance];
        }
        // newIndex maps each old position to its new one, so the connections and the name map can
        // be rewritten.
        std::vector<size_t> newIndex(count);
        for (size_t position = 0; position < count; ++position)
            newIndex[order[position]] = position;
        std::vector<BoundInstance> ordered;
        for (size_t old : order) ordered.push_back(std::move(bound_.instances[old]));
        bound_.instances = std::move(ordered);
        for (BoundConnection& connection : bound_.connections) {
            connection.from.instance = newIndex[connection.from.instance];
            connection.to.instance = newIndex[connection.to.instance];
        }
        for (auto& [name, index] : indexByName_) index = newIndex[index];
    }

    // Follows connections among the instances that could not be ordered until one leads back;
    // names that connection and the ring it closes.
    [[noreturn]] void reportCycle(const std::vector<bool>& placed) {
        size_t count = bound_.instances.size();
        // A depth-first walk over unplaced instances: reaching an instance still on the path
        // (state 1) means the last connection closes a ring.
        std::vector<int> state(count, 0);  // 0 unvisited, 1 on the path, 2 done
        std::vector<size_t> pathEdges;
        std::function<void(size_t)> visit = [&](size_t node) {
            state[node] = 1;
            for (size_t edge = 0; edge < bound_.connections.size(); ++edge) {
                const BoundConnection& connection = bound_.connections[edge];
                if (connection.from.instance != node || placed[connection.to.instance]) continue;
                // The closing connection is pushed before the test, so pathEdges ends with it when
                // throwCycle reads it.
                pathEdges.push_back(edge);
                if (state[connection.to.instance] == 1)
                    throwCycle(pathEdges, connection.to.instance);
                if (state[connection.to.instance] == 0) visit(connection.to.instance);
                pathEdges.pop_back();
            }
            state[node] = 2;
        };
        for (size_t node = 0; node < count; ++node)
            if (!placed[node] && state[node] == 0) visit(node);
        throw PatchError("connections", "the connections form a cycle");
    }

    [[noreturn]] void throwCycle(const std::vector<size_t>& pathEdges, size_t ringStart) {
        // Steps back from the closing connection to the first one leaving ringStart. Path edges
        // X→A, A→B, B→A with ringStart A give the ring A→B, B→A, leaving out the approach X→A.
        size_t first = pathEdges.size() - 1;
        while (bound_.connections[pathEdges[first]].from.instance != ringStart) --first;
        std::string ring;
        for (size_t i = first; i < pathEdges.size(); ++i) {
            const BoundConnection& connection = bound_.connections[pathEdges[i]];
            ring += (ring.empty() ? "" : ", ") + pinName(connection.from) + " -> " +
                    pinName(connection.to);
        }
        // The error sits at the patch-file place of the connection that closes the ring.
        throw PatchError(connectionPlaces_[pathEdges.back()],
                         "this connection closes a cycle: " + ring);
    }

    // Uses the module's spelling of the pin name, not the user's.
    std::string pinName(const BoundPin& pin) const {
        return bound_.instances[pin.instance].name + "." + pinOf(pin).name;
    }

    void bindChange(const ChangeSpec& entry) {
        BoundPin target = resolve(entry.pin);
        const PinDescription& pin = pinOf(target);
        if (!pin.isInput())
            throw PatchError(entry.pin.where,
                             entry.pin.text() + " is an output and cannot be changed");
        // Only connected inputs are refused; an input given a value in the patch may still be
        // changed.
        if (bound_.instances[target.instance].connected[size_t(pin.index)])
            throw PatchError(entry.pin.where,
                             entry.pin.text() + " is driven by a connection and cannot be changed");
        // Rounded like the duration. At 1 s and 44100 Hz there are 44100 samples, so a change at
        // 0.99999 s rounds to sample 44100 and fails the first check below, while one at 1.0 s
        // fails the second.
        auto sample = uint64_t(std::llround(entry.at * patch_.sampleRate));
        if (sample >= bound_.sampleCount && entry.at < patch_.duration)
            throw PatchError(entry.where + ".at", "at " + formatNumber(entry.at, 10) +
                                                      " s rounds to sample " +
                                                      std::to_string(sample) +
                                                      ", the end of the patch (its last "
                                                      "sample is " +
                                                      std::to_string(bound_.sampleCount - 1) + ")");
        if (sample >= bound_.sampleCount)
            throw PatchError(entry.where + ".at", "lies at or after the end of the patch (" +
                                                      formatNumber(patch_.duration) + " s)");
        // A bad value is reported at the place "<change>.value".
        InputValue value = inputValue(entry.value, pin, patch_.sampleRate, entry.where + ".value");
        // Pairs the pin as the user wrote it with describeValue, e.g. "clk.Rate = sine 2 Hz".
        std::string label = entry.pin.text() + " = " + describeValue(value);
        bound_.changes.push_back({sample, target, std::move(value), label, entry.where});
    }

    void bindRecord(const PinRef& ref) {
        BoundPin pin = resolve(ref);
        // Inputs and outputs alike may be recorded if they are streams; a pin listed twice is
        // recorded twice.
        if (!pinOf(pin).isStream())
            throw PatchError(ref.where, ref.text() + " is not a stream and cannot be recorded");
        bound_.record.push_back({pin, ref.text()});
    }

    const Patch& patch_;
    const PluginLoader& loadPlugin_;
    BoundPatch bound_;
    std::map<std::string, std::shared_ptr<const LoadedPlugin>> plugins_;
    // Holds each instance's current position; orderInstances rewrites it.
    std::map<std::string, size_t> indexByName_;
    // Where each input was given a value; only connections, bound before ordering, look here.
    std::map<std::pair<size_t, int32_t>, std::string> setPlaces_;
    std::vector<std::string> connectionPlaces_;
};

}  // namespace

BoundPatch bindPatch(const Patch& patch, const PluginLoader& loadPlugin) {
    std::string name = patch.file.filename().string();
    try {
        // Any PatchError is rethrown with the patch file's name as its place and the original
        // message; other exceptions pass through unchanged.
        return Binder(patch, loadPlugin).bind();
    } catch (const PatchError& error) {
        throw PatchError(name, error.what());
    }
}

}  // namespace patch
