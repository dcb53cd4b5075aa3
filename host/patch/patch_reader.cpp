/*
 * Turns patch text into a Patch. parseJson parses it with a callback that tracks the current place
 * and refuses repeated keys. readPatch then walks the root object and reads timing, instances,
 * connections, changes, outputs and scope through small readers, each of which checks type, range
 * and allowed keys. Every reader gets `where`, the dotted or indexed place of its value, and
 * throws PatchError there at the first fault, so reading stops at the first problem. parsePatch
 * and readPatchFile put the file name at the head of any message, and relative signal-file paths
 * are resolved against the patch file's folder.
 */
#include "patch_reader.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <sstream>
#include <system_error>
#include <vector>

#include "expression_plugin/diagnostics/closest_names.h"
#include "expression_plugin/diagnostics/shown_text.h"
#include "patch_error.h"

namespace patch {
namespace {

using expression_diagnostics::inQuotes;
using Json = nlohmann::ordered_json;

// Host sample positions are 32-bit and every recorded pin is held in memory: a patch longer
// than this is refused rather than left to exhaust memory.
constexpr double kMaxSamples = 9007199254740992.0;
// Upper bound for "blockSize", passed to readInteger as the top of its allowed range.
constexpr int32_t kMaxBlockSize = 65536;
// Upper bound for "sampleRate" in hertz, compared against the double read from the patch.
constexpr int64_t kMaxSampleRate = 1000000;

std::string member(const std::string& where, const std::string& key) {
    // The root passes an empty `where`, so a top-level key reads "duration" rather than
    // ".duration"; below it the key is joined with a dot, as in "instances.clk".
    return where.empty() ? key : where + "." + key;
}

std::string element(const std::string& where, size_t index) {
    // Appends the index in brackets, e.g. element("changes", 2) gives "changes[2]".
    return where + "[" + std::to_string(index) + "]";
}

void requireObject(const Json& value, const std::string& where) {
    if (!value.is_object()) throw PatchError(where, "expected an object");
}

void requireArray(const Json& value, const std::string& where) {
    if (!value.is_array()) throw PatchError(where, "expected an array");
}

// A misspelt key would otherwise be ignored silently and the patch run with a default.
void rejectUnknownKeys(const Json& object, const std::string& where,
                       const std::vector<const char*>& known) {
    // Each key of the object is compared case-sensitively with every name in `known`, and the
    // first unmatched key throws at its own place, with didYouMean's closest-name suggestion added
    // to the message.
    for (const auto& item : object.items()) {
        bool found = false;
        for (const char* key : known) found = found || item.key() == key;
        if (!found)
            throw PatchError(member(where, item.key()),
                             "unknown key" + expression_diagnostics::didYouMean(
                                                 item.key(), std::vector<std::string>(
                                                                 known.begin(), known.end())));
    }
}

const Json& required(const Json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    // A missing key is reported at the place it would have had, e.g. "instances.clk.plugin".
    if (it == object.end()) throw PatchError(member(where, key), "missing");
    return *it;
}

double readNumber(const Json& value, const std::string& where) {
    if (!value.is_number()) throw PatchError(where, "expected a number");
    double number = value.get<double>();
    // Integer JSON numbers pass too and are converted to double; non-finite values are refused so
    // that later arithmetic never sees infinity or NaN.
    if (!std::isfinite(number)) throw PatchError(where, "expected a finite number");
    return number;
}

double readPositive(const Json& value, const std::string& where) {
    double number = readNumber(value, where);
    // Zero is refused as well as negatives.
    if (number <= 0.0) throw PatchError(where, "must be greater than 0");
    return number;
}

std::string readString(const Json& value, const std::string& where) {
    if (!value.is_string()) throw PatchError(where, "expected a text");
    return value.get<std::string>();
}

int64_t readInteger(const Json& value, const std::string& where, int64_t low, int64_t high) {
    // Only integer JSON numbers pass, so 2.0 is refused because it is stored as a floating number.
    if (!value.is_number_integer()) throw PatchError(where, "expected a whole number");
    int64_t number = value.get<int64_t>();
    // An unsigned value above `high` may not fit int64_t and could wrap negative in get<int64_t>.
    // Setting it to high + 1 makes the range test below refuse it; e.g. seed 2^64-1 with high
    // 0xFFFFFFFF becomes 4294967296 and fails.
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(high)) number = high + 1;
    if (number < low || number > high)
        throw PatchError(
            where, "must lie between " + std::to_string(low) + " and " + std::to_string(high));
    return number;
}

PinRef readPinRef(const Json& value, const std::string& where) {
    return parsePinRef(readString(value, where), where);
}

// "a, b or c".
std::string alternatives(std::span<const char* const> names) {
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    return list;
}

Waveform readWaveform(const Json& value, const std::string& where) {
    std::string name = readString(value, where);
    // Matched ignoring case. The index in kWaveformNames becomes the Waveform value, so that
    // table's order must follow the enum's order.
    for (size_t i = 0; i < kWaveformNames.size(); ++i)
        if (expression_diagnostics::sameIgnoringCase(name, kWaveformNames[i])) return Waveform(i);
    throw PatchError(
        where, "unknown signal " + inQuotes(name) + " (" + alternatives(kWaveformNames) + ")");
}

// The keys each signal takes beside "signal": any other is refused rather than ignored.
std::vector<const char*> generatorKeys(Waveform waveform) {
    // WavFile breaks out of the switch to the final return, which also serves any value outside
    // the listed cases.
    switch (waveform) {
        case Waveform::Constant:
            return {"signal", "amplitude", "offset"};
        case Waveform::Sine:
        case Waveform::Square:
        case Waveform::Saw:
        case Waveform::Triangle:
            return {"signal", "frequency", "amplitude", "offset", "phase"};
        case Waveform::Pulse:
            return {"signal", "frequency", "amplitude", "offset", "phase", "width"};
        case Waveform::Noise:
            return {"signal", "amplitude", "offset", "seed"};
        case Waveform::WavFile:
            break;
    }
    return {"signal", "file", "channel", "offset"};
}

GeneratorSpec readGenerator(const Json& object, const std::string& where,
                            const std::filesystem::path& baseDir) {
    GeneratorSpec generator;
    // The signal is read first because it decides which other keys are allowed.
    generator.waveform = readWaveform(required(object, "signal", where), member(where, "signal"));
    rejectUnknownKeys(object, where, generatorKeys(generator.waveform));
    // A constant's amplitude is its level, which stays at 0 V unless given.
    if (generator.waveform == Waveform::Constant) generator.amplitude = 0.0;
    // Sets `field` only when the key is present and otherwise leaves the GeneratorSpec default.
    // Keys this waveform does not take were refused above, so a Constant never reaches a
    // "frequency" read.
    auto optionalNumber = [&](const char* key, double& field) {
        if (auto it = object.find(key); it != object.end())
            field = readNumber(*it, member(where, key));
    };
    optionalNumber("frequency", generator.frequency);
    optionalNumber("amplitude", generator.amplitude);
    optionalNumber("offset", generator.offset);
    optionalNumber("phase", generator.phase);
    optionalNumber("width", generator.width);
    // Checked even when "width" was absent, so the default width must itself lie between 0 and 1.
    if (generator.width < 0.0 || generator.width > 1.0)
        throw PatchError(member(where, "width"), "must lie between 0 and 1");
    if (auto it = object.find("seed"); it != object.end())
        generator.seed = uint32_t(readInteger(*it, member(where, "seed"), 0, 0xFFFFFFFF));
    if (auto it = object.find("channel"); it != object.end())
        generator.channel = int(readInteger(*it, member(where, "channel"), 0, 255));
    // Constant, Noise and WavFile have no period. Every other waveform must give "frequency"
    // explicitly, even though optionalNumber has already left a default in place.
    bool periodic = generator.waveform != Waveform::Constant &&
                    generator.waveform != Waveform::Noise &&
                    generator.waveform != Waveform::WavFile;
    if (periodic && object.find("frequency") == object.end())
        throw PatchError(member(where, "frequency"), "missing");
    if (generator.waveform == Waveform::WavFile) {
        std::filesystem::path file =
            readString(required(object, "file", where), member(where, "file"));
        // A relative file name is taken from the patch file's folder, not from the working
        // directory.
        generator.file = file.is_absolute() ? file : baseDir / file;
    }
    return generator;
}

PinValue readPinValue(const Json& value, const std::string& where,
                      const std::filesystem::path& baseDir) {
    // The JSON type chooses the kind of value: numbers become a double, strings are kept as text
    // unparsed, and objects are read as generators. Arrays, booleans and null are refused.
    if (value.is_number()) return readNumber(value, where);
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object()) return readGenerator(value, where, baseDir);
    throw PatchError(where, "expected a number, a text or a signal object");
}

InstanceSpec readInstance(const std::string& name, const Json& object, const std::string& where,
                          const std::filesystem::path& baseDir) {
    requireObject(object, where);
    rejectUnknownKeys(object, where, {"plugin", "pins"});
    InstanceSpec instance{
        name, readString(required(object, "plugin", where), member(where, "plugin")), {}, where};
    // parsePinRef splits at the first dot, so a dot in an instance name would make "instance.pin"
    // references split in the wrong place.
    if (name.find('.') != std::string::npos)
        throw PatchError(where, "an instance name cannot contain '.'");
    if (auto pins = object.find("pins"); pins != object.end()) {
        std::string pinsWhere = member(where, "pins");
        requireObject(*pins, pinsWhere);
        // Pin settings keep their order from the file, because ordered_json preserves insertion
        // order.
        for (const auto& item : pins->items()) {
            std::string pinWhere = member(pinsWhere, item.key());
            instance.settings.push_back(
                {item.key(), readPinValue(item.value(), pinWhere, baseDir), pinWhere});
        }
    }
    return instance;
}

ConnectionSpec readConnection(const Json& object, const std::string& where) {
    requireObject(object, where);
    rejectUnknownKeys(object, where, {"from", "to"});
    return ConnectionSpec{readPinRef(required(object, "from", where), member(where, "from")),
                          readPinRef(required(object, "to", where), member(where, "to")), where};
}

ChangeSpec readChange(const Json& object, const std::string& where,
                      const std::filesystem::path& baseDir) {
    requireObject(object, where);
    rejectUnknownKeys(object, where, {"at", "pin", "value"});
    ChangeSpec change;
    change.where = where;
    change.at = readNumber(required(object, "at", where), member(where, "at"));
    // Negative times are refused and zero is allowed.
    if (change.at < 0.0) throw PatchError(member(where, "at"), "must not be negative");
    change.pin = readPinRef(required(object, "pin", where), member(where, "pin"));
    change.value = readPinValue(required(object, "value", where), member(where, "value"), baseDir);
    return change;
}

SampleFormat readSampleFormat(const Json& value, const std::string& where) {
    std::string name = readString(value, where);
    for (size_t i = 0; i < kSampleFormatNames.size(); ++i)
        if (expression_diagnostics::sameIgnoringCase(name, kSampleFormatNames[i]))
            return SampleFormat(i);
    throw PatchError(where, "unknown sample format " + inQuotes(name) + " (" +
                                alternatives(kSampleFormatNames) + ")");
}

std::vector<PinRef> readPinList(const Json& value, const std::string& where) {
    requireArray(value, where);
    // An empty list is refused, so every list read here names at least one pin.
    if (value.empty()) throw PatchError(where, "names no pin");
    std::vector<PinRef> pins;
    for (size_t i = 0; i < value.size(); ++i)
        pins.push_back(readPinRef(value[i], element(where, i)));
    return pins;
}

// A list of pins each recorded or shown once (an audio file may repeat a pin in two channels).
std::vector<PinRef> readDistinctPins(const Json& value, const std::string& where) {
    std::vector<PinRef> pins = readPinList(value, where);
    // Compares every pair of pins by text and reports at the second occurrence's place, e.g.
    // "record[3]".
    for (size_t i = 0; i < pins.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (pins[j].text() == pins[i].text())
                throw PatchError(pins[i].where, inQuotes(pins[i].text()) + " is named twice");
    return pins;
}

ScopeSpec readScope(const Json& object, const std::string& where) {
    requireObject(object, where);
    rejectUnknownKeys(object, where, {"from", "to", "pins"});
    ScopeSpec scope;
    // Both bounds are optional. Their fit against the duration is checked afterwards in readPatch,
    // by checkScopeWindow.
    if (auto it = object.find("from"); it != object.end())
        scope.from = readNumber(*it, member(where, "from"));
    if (auto it = object.find("to"); it != object.end())
        scope.to = readNumber(*it, member(where, "to"));
    if (auto it = object.find("pins"); it != object.end())
        scope.pins = readDistinctPins(*it, member(where, "pins"));
    return scope;
}

bool sameNames(const PinRef& a, const PinRef& b) {
    // Compares names only and ignores `where`, so one pin named at two places counts once.
    return a.instance == b.instance && a.pin == b.pin;
}

// Where the parser stands, as a place in the patch ("instances.clk.pins.Freq", "changes[2].at"),
// followed through the parser's events: a fault that nlohmann reports without a position (a
// number too large) is then still named by its place.
class JsonPlace {
  public:
    // Opening a container pushes a level, and a key sets that level's current key and adds it to
    // the level's seen keys. Closing a container pops its level and then, like a plain value,
    // advances the enclosing array's index.
    void follow(nlohmann::json::parse_event_t event, const Json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                levels_.push_back({event == Event::array_start, "", 0});
                break;
            case Event::key:
                levels_.back().key = parsed.get<std::string>();
                // nlohmann keeps the last of two equal keys; the first would be lost unseen.
                if (!levels_.back().keys.insert(levels_.back().key).second)
                    throw PatchError(text(), "the key appears twice in this object");
                break;
            case Event::object_end:
            case Event::array_end:
                levels_.pop_back();
                [[fallthrough]];
            case Event::value:
                // The index moves only after an element is finished, so while element i is being
                // read the level still shows i.
                if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
                break;
        }
    }

    // Each open level adds its current key or index, outermost first, giving e.g. "changes[2].at".
    std::string text() const {
        std::string place;
        for (const Level& level : levels_)
            place = level.array ? element(place, level.index) : member(place, level.key);
        return place;
    }

  private:
    struct Level {
        // True for an array level, which uses `index`; false for an object level, which uses `key`
        // and `keys`.
        bool array;
        std::string key;                  // in an object: the key of the value being read
        size_t index;                     // in an array: the index of the value being read
        std::set<std::string> keys = {};  // in an object: the keys read so far
    };
    // One level for each container currently open, outermost first.
    std::vector<Level> levels_;
};

// "line 3, column 7" for a byte offset, counted the way an editor shows it.
std::string lineAndColumn(const std::string& text, size_t byte) {
    // Offsets past the end of the text are clamped to its end.
    size_t end = std::min(byte, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// nlohmann's message without its exception tag and position prefix.
std::string parseDetail(const nlohmann::json::parse_error& error) {
    std::string text = error.what();
    // Keeps what follows the first ": " after "parse error", or after the start when that phrase
    // is absent. With no colon at all, the whole message is kept.
    auto position = text.find("parse error");
    auto colon = text.find(": ", position == std::string::npos ? 0 : position);
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

// The JSON of a patch. Its faults of form are named by line and column, or by their place where
// nlohmann gives no position.
Json parseJson(const std::string& text, const std::string& name) {
    JsonPlace place;
    try {
        // The callback keeps every value by returning true. It only tracks the place, and it may
        // throw PatchError for a repeated key, which is caught below.
        return Json::parse(text, [&](int, nlohmann::json::parse_event_t event, Json& parsed) {
            place.follow(event, parsed);
            return true;
        });
    } catch (const nlohmann::json::parse_error& error) {
        // Syntax faults carry a byte offset, which is turned into line and column at the head of
        // the message.
        throw PatchError(name + ": " + lineAndColumn(text, error.byte),
                         "malformed JSON: " + parseDetail(error));
    } catch (const PatchError& error) {
        // A repeated key found by JsonPlace, thrown again under the file name.
        throw PatchError(name, error.what());
    } catch (const nlohmann::json::out_of_range& error) {
        // The one such fault of parsing: a number beyond the range of a double.
        throw PatchError(name + (place.text().empty() ? "" : ": " + place.text()),
                         "a number too large for a double (beyond ±1.8e308)");
    }
}

void readTiming(const Json& root, Patch& patch) {
    if (auto it = root.find("sampleRate"); it != root.end()) {
        // Optional. When absent, the Patch default rate stays in place.
        patch.sampleRate = readPositive(*it, "sampleRate");
        if (patch.sampleRate > double(kMaxSampleRate))
            throw PatchError("sampleRate", "must not exceed " + std::to_string(kMaxSampleRate));
        // Audio files hold the rate in whole hertz.
        if (patch.sampleRate != std::floor(patch.sampleRate))
            throw PatchError("sampleRate", "must be a whole number of hertz");
    }
    if (auto it = root.find("blockSize"); it != root.end())
        patch.blockSize = int32_t(readInteger(*it, "blockSize", 1, kMaxBlockSize));
    // Read after sampleRate so that the sample-count limit below uses the final rate. At 48000 Hz,
    // for example, the longest duration allowed is 2^53 / 48000, about 187649984473 s.
    patch.duration = readPositive(required(root, "duration", ""), "duration");
    // Sample numbers are counted exactly as doubles too (times, progress): up to 2^53.
    if (patch.duration * patch.sampleRate > kMaxSamples)
        throw PatchError("duration", "too long: at most " +
                                         std::to_string(uint64_t(kMaxSamples / patch.sampleRate)) +
                                         " s at this sample rate");
}

// Each element of the array `key`, when the patch has one, read by `read` into `items`.
template <class Item, class Read>
void readArray(const Json& root, const char* key, std::vector<Item>& items, Read read) {
    // A missing key leaves `items` untouched, so every array read this way is optional; a key that
    // is present must hold an array.
    auto it = root.find(key);
    if (it == root.end()) return;
    requireArray(*it, key);
    // Each element is read at a place such as "connections[0]".
    for (size_t i = 0; i < it->size(); ++i) items.push_back(read((*it)[i], element(key, i)));
}

Patch readPatch(const Json& root, const std::filesystem::path& file) {
    // The root must be an object; its place is the empty string, so its keys are named bare.
    requireObject(root, "");
    rejectUnknownKeys(root, "",
                      {"sampleRate", "blockSize", "duration", "instances", "connections", "changes",
                       "record", "outputs", "scope"});
    std::filesystem::path baseDir = file.parent_path();
    Patch patch;
    patch.file = file;
    // Timing is read first, because checkScopeWindow below needs the duration.
    readTiming(root, patch);

    const Json& instances = required(root, "instances", "");
    requireObject(instances, "instances");
    // At least one instance is required, and instances keep their order from the file.
    if (instances.empty()) throw PatchError("instances", "the patch has no instance");
    for (const auto& item : instances.items())
        patch.instances.push_back(
            readInstance(item.key(), item.value(), member("instances", item.key()), baseDir));
    readArray(root, "connections", patch.connections, readConnection);
    readArray(root, "changes", patch.changes, [&](const Json& change, const std::string& where) {
        return readChange(change, where, baseDir);
    });
    readArray(root, "outputs", patch.outputs, readAudioOutput);
    if (auto it = root.find("scope"); it != root.end()) patch.scope = readScope(*it, "scope");
    // Runs even when the patch has no "scope" key, so the default ScopeSpec is checked against the
    // duration too.
    checkScopeWindow(patch.scope, patch.duration);
    // Outputs name the pins they record, so a patch with outputs needs no record list.
    auto record = root.find("record");
    if (record == root.end() && patch.outputs.empty()) throw PatchError("record", "missing");
    // Read before recordShownPins, so the file's own record order comes first and pins from
    // outputs and scope are appended after it.
    if (record != root.end()) patch.record = readDistinctPins(*record, "record");
    recordShownPins(patch);
    return patch;
}

}  // namespace

PinRef parsePinRef(const std::string& text, const std::string& where) {
    auto dot = text.find('.');
    // Splits at the first dot and refuses text with no dot or an empty side. "osc.Out" gives
    // instance "osc" and pin "Out", and "a.b.c" gives pin "b.c".
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
        throw PatchError(where, "expected \"instance.pin\", found " + inQuotes(text));
    return PinRef{text.substr(0, dot), text.substr(dot + 1), where};
}

AudioOutputSpec readAudioOutput(const Json& object, const std::string& where) {
    requireObject(object, where);
    rejectUnknownKeys(object, where, {"file", "pins", "format", "gain"});
    AudioOutputSpec output;
    output.where = where;
    output.file = readString(required(object, "file", where), member(where, "file"));
    // Written into the out folder and nowhere else.
    std::filesystem::path name(output.file);
    // A name with a folder part has a different filename(), e.g. "sub/x.wav" gives "x.wav". "."
    // and ".." equal their own filename, so they are refused separately.
    if (output.file.empty() || name.filename() != name || output.file == "." || output.file == "..")
        throw PatchError(member(where, "file"),
                         "expected a file name without a folder, found " + inQuotes(output.file));
    // Read with readPinList, not readDistinctPins, so one pin may fill several channels.
    output.pins = readPinList(required(object, "pins", where), member(where, "pins"));
    if (auto it = object.find("format"); it != object.end())
        output.format = readSampleFormat(*it, member(where, "format"));
    if (auto it = object.find("gain"); it != object.end()) {
        // "gain" is either the exact text "normalize" or a number of decibels; any other text, or
        // any other type, falls through to the error.
        if (it->is_string() && it->get<std::string>() == "normalize")
            output.normalize = true;
        else if (it->is_number())
            output.gainDb = readNumber(*it, member(where, "gain"));
        else
            throw PatchError(member(where, "gain"), "expected decibels or \"normalize\"");
    }
    return output;
}

void checkScopeWindow(const ScopeSpec& scope, double duration) {
    // `from` must lie in [0, duration): with duration 2 it may be 0 up to just below 2.
    if (scope.from < 0.0 || scope.from >= duration)
        throw PatchError("scope.from",
                         "must lie from 0 up to the duration, " + std::to_string(duration) + " s");
    // `to` is optional; when given, it must lie in (from, duration].
    if (scope.to && (*scope.to <= scope.from || *scope.to > duration))
        throw PatchError("scope.to", "must lie after scope.from and within the duration, " +
                                         std::to_string(duration) + " s");
}

void recordShownPins(Patch& patch) {
    // Searches by names, so each pin is added once even when it is named both in an output and in
    // the scope. Added pins follow the file's record list, outputs first and then scope pins.
    auto add = [&](const PinRef& pin) {
        for (const PinRef& recorded : patch.record)
            if (sameNames(recorded, pin)) return;
        patch.record.push_back(pin);
    };
    for (const AudioOutputSpec& output : patch.outputs)
        for (const PinRef& pin : output.pins) add(pin);
    for (const PinRef& pin : patch.scope.pins) add(pin);
}

Patch parsePatch(const std::string& text, const std::filesystem::path& file) {
    // Only the file name, not the full path, heads the messages.
    std::string name = file.filename().string();
    // Called outside the try because parseJson's errors already carry the name, which would
    // otherwise appear twice.
    Json root = parseJson(text, name);
    try {
        return readPatch(root, file);
    } catch (const PatchError& error) {
        throw PatchError(name, error.what());
    }
}

Patch readPatchFile(const std::filesystem::path& file) {
    std::error_code error;
    // The error_code form stops a failed check from throwing; the stream open below then reports a
    // file it cannot read.
    if (std::filesystem::is_directory(file, error))
        throw PatchError(file.string(), "a folder, not a patch file");
    // Binary mode keeps the bytes as they are, so the offsets in parse errors match the text that
    // lineAndColumn counts.
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw PatchError(file.string(), "cannot open the patch file");
    std::ostringstream text;
    text << stream.rdbuf();
    return parsePatch(text.str(), file);
}

}  // namespace patch
