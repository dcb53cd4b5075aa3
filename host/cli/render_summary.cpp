/*
 * Turns a bound patch, its render result and the gathered figures into a report on the given
 * stream, either as aligned text tables (printRenderSummary, through printTable) or as one
 * indented JSON document (printJsonSummary). Both derive the duration as sampleCount / sampleRate
 * and each instance's cost through nanosecondsPerSample. sampleWarnings builds the messages about
 * samples that were not finite or were clipped. printJsonSummary appends them to the "warnings"
 * array after the Function text problems.
 */
#include "render_summary.h"

#include <nlohmann/json.hpp>
#include <string>

#include "expression_plugin/diagnostics/shown_text.h"
#include "host/patch/pin_statistics.h"
#include "text_table.h"

namespace cli {
namespace {

// Formats with exactly `decimals` digits after the point, e.g. fixed(0.5, 4) gives "0.5000";
// snprintf never writes past the 48 bytes and cuts a longer text short.
std::string fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Average wall time per processed sample, e.g. 0.002 s over 96000 samples gives 0.002 * 1e9 /
// 96000 ≈ 20.8 ns; an instance that processed nothing reports 0 rather than dividing by zero.
double nanosecondsPerSample(const patch::InstanceReport& report) {
    return report.processedSamples == 0
               ? 0.0
               : report.processSeconds * 1e9 / double(report.processedSamples);
}

}  // namespace

std::vector<std::string> sampleWarnings(const RenderFigures& figures) {
    // Order of the lines: for each pin its not-a-number line, then its infinite line, then the
    // audio files in their own order; empty when every count is 0.
    std::vector<std::string> warnings;
    for (const PinFigures& pin : figures.pins) {
        const patch::PinStatistics& statistics = pin.statistics;
        if (statistics.notANumber > 0)
            warnings.push_back(pin.name + ": " + std::to_string(statistics.notANumber) +
                               " samples are not a number (audio files hold 0 there)");
        if (statistics.infinite > 0)
            warnings.push_back(pin.name + ": " + std::to_string(statistics.infinite) +
                               " samples are infinite (audio files hold full scale there, "
                               "with the sign)");
    }
    // Only the file name is shown here, while the JSON "audioFiles" entries carry the full path.
    for (const AudioFileFigures& file : figures.audioFiles)
        if (file.clipped > 0)
            warnings.push_back(file.file.filename().string() + ": " +
                               std::to_string(file.clipped) +
                               " samples lie beyond full scale and were clipped");
    return warnings;
}

void printRenderSummary(FILE* out, const patch::BoundPatch& patch,
                        const patch::RenderResult& result, const RenderFigures& figures) {
    // The duration uses %g, so 48000 samples at 48000 Hz print as "1 s" and 24000 as "0.5 s".
    std::fprintf(out, "Rendered %llu samples (%g s at %g Hz) in blocks of %d\n",
                 static_cast<unsigned long long>(patch.sampleCount),
                 double(patch.sampleCount) / patch.sampleRate, patch.sampleRate, patch.blockSize);
    for (const auto& file : figures.written)
        std::fprintf(out, "Wrote %s\n", file.string().c_str());

    std::fprintf(out, "\nRecorded pins:\n");
    // The first row is the heading; printTable pads it like any other row, so heading and figures
    // share the column widths.
    std::vector<std::vector<std::string>> pins = {
        {"pin", "min V", "max V", "mean V", "rising edges", "not a number", "infinite"}};
    for (const PinFigures& pin : figures.pins) {
        const patch::PinStatistics& statistics = pin.statistics;
        pins.push_back({pin.name, fixed(statistics.minVolts, 4), fixed(statistics.maxVolts, 4),
                        fixed(statistics.meanVolts, 4), std::to_string(statistics.risingEdges),
                        std::to_string(statistics.notANumber),
                        std::to_string(statistics.infinite)});
    }
    // FiguresRight keeps the pin names left and right-aligns every figure, so decimal points of
    // the four-decimal columns line up.
    printTable(out, pins, "  ", Alignment::FiguresRight);

    std::fprintf(out, "\nInstances (in processing order):\n");
    std::vector<std::vector<std::string>> instances = {{"instance", "module", "status reports",
                                                        "sleep requests", "processed samples",
                                                        "asleep at end", "ns/sample"}};
    // Rows follow result.instances as given, which the heading states is the processing order.
    for (const patch::InstanceReport& report : result.instances)
        instances.push_back(
            {report.name, report.moduleName, std::to_string(report.statusReports),
             std::to_string(report.sleepRequests), std::to_string(report.processedSamples),
             report.asleepAtEnd ? "yes" : "no", fixed(nanosecondsPerSample(report), 1)});
    printTable(out, instances, "  ", Alignment::FiguresRight);
}

void printJsonSummary(FILE* out, const patch::BoundPatch& patch, const patch::RenderResult& result,
                      const RenderFigures& figures, const std::vector<FunctionTextCheck>& checks) {
    using Json = nlohmann::ordered_json;
    // ordered_json keeps keys in insertion order, so the document lists them as written here.
    // Every array is created empty, so each key appears even when there is nothing to list.
    Json json = {
        {"samples", patch.sampleCount},   {"seconds", double(patch.sampleCount) / patch.sampleRate},
        {"sampleRate", patch.sampleRate}, {"blockSize", patch.blockSize},
        {"files", Json::array()},         {"audioFiles", Json::array()},
        {"pins", Json::array()},          {"instances", Json::array()},
        {"warnings", Json::array()}};
    for (const auto& file : figures.written) json["files"].push_back(file.string());
    for (const AudioFileFigures& file : figures.audioFiles)
        json["audioFiles"].push_back({{"file", file.file.string()}, {"clipped", file.clipped}});
    for (const PinFigures& pin : figures.pins) {
        const patch::PinStatistics& statistics = pin.statistics;
        json["pins"].push_back({{"pin", pin.name},
                                {"minVolts", statistics.minVolts},
                                {"maxVolts", statistics.maxVolts},
                                {"meanVolts", statistics.meanVolts},
                                {"risingEdges", statistics.risingEdges},
                                {"notANumber", statistics.notANumber},
                                {"infinite", statistics.infinite}});
    }
    for (const patch::InstanceReport& report : result.instances)
        json["instances"].push_back({{"instance", report.name},
                                     {"module", report.moduleName},
                                     {"statusReports", report.statusReports},
                                     {"sleepRequests", report.sleepRequests},
                                     {"processedSamples", report.processedSamples},
                                     {"asleepAtEnd", report.asleepAtEnd},
                                     {"nsPerSample", nanosecondsPerSample(report)}});
    // Each Function text problem becomes one warning, with the column computed by columnOf from
    // the problem's offset within that check's text.
    for (const FunctionTextCheck& check : checks)
        for (const expression_diagnostics::TextProblem& problem : check.problems)
            json["warnings"].push_back(
                {{"where", check.where},
                 {"column", expression_diagnostics::columnOf(check.text, problem.offset)},
                 {"message", problem.message}});
    // Sample warnings carry only a message, with no "where" or "column".
    for (const std::string& warning : sampleWarnings(figures))
        json["warnings"].push_back({{"message", warning}});
    // dump(2) indents nested values by two spaces.
    std::fprintf(out, "%s\n", json.dump(2).c_str());
}

}  // namespace cli
