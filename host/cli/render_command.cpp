/*
 * Runs the render command. The patch is loaded with the command-line outputs and scope settings in
 * place of its own, and the output names are checked. The bound patch is rendered once, each block
 * going to per-pin tallies, every audio file, the scope and an optional CSV. Outputs are staged
 * and committed together only after all are finished and the strict check has passed. Warnings and
 * a human or JSON summary follow.
 */
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "audio_option.h"
#include "commands.h"
#include "expression_plugin/diagnostics/shown_text.h"
#include "function_text_report.h"
#include "host/patch/output_files.h"
#include "host/patch/patch_error.h"
#include "host/patch/patch_reader.h"
#include "host/patch/patch_runner.h"
#include "patch_loading.h"
#include "progress_bar.h"
#include "render_summary.h"
#include "staged_outputs.h"

namespace cli {
namespace {

using expression_diagnostics::inQuotes;

patch::PictureFormat pictureFormat(const std::string& name) {
    if (name == "png") return patch::PictureFormat::Png;
    if (name == "pdf") return patch::PictureFormat::Pdf;
    // Any name other than png or pdf gives SVG.
    return patch::PictureFormat::Svg;
}

// The command line's outputs and scope settings take the place of the patch's.
void applyOptions(const RenderOptions& options, patch::Patch& patch) {
    // Any --audio replaces all of the patch's outputs; without one, the patch's outputs stay.
    if (!options.audio.empty()) {
        patch.outputs.clear();
        for (const std::string& audio : options.audio)
            patch.outputs.push_back(parseAudioOption(audio));
    }
    if (options.from) patch.scope.from = *options.from;
    if (options.to) patch.scope.to = *options.to;
    if (!options.scopePins.empty()) {
        patch.scope.pins.clear();
        for (const std::string& pin : options.scopePins)
            patch.scope.pins.push_back(patch::parsePinRef(pin, "--scope-pin " + pin));
    }
    // Checked after both ends are set, since either may come from the command line.
    patch::checkScopeWindow(patch.scope, patch.duration);
    patch::recordShownPins(patch);
}

// The file names of the render, each once.
std::vector<patch::AudioOutputSpec> audioOutputs(const std::string& stem,
                                                 const patch::Patch& patch) {
    std::vector<patch::AudioOutputSpec> audio = patch.outputs;
    // A patch with no outputs gets one WAV named after the stem, recording the patch's record
    // pins.
    if (audio.empty()) audio.push_back({stem + ".wav", patch.record, {}, 0.0, false, "outputs"});
    return audio;
}

void checkTargets(const RenderOptions& options, const std::vector<std::string>& names) {
    std::set<std::string> distinct;
    for (const std::string& name : names) {
        // Two outputs with one name would have two streams writing the same target.
        if (!distinct.insert(name).second)
            throw std::runtime_error("two output files are named " + inQuotes(name));
        // As rm and cp -i do: a file made read-only is kept unless asked, whoever runs us (a
        // permission check would let the superuser through).
        std::filesystem::path target = options.outFolder / name;
        std::filesystem::file_status status = std::filesystem::status(target);
        // Only an existing regular file lacking the owner's write bit stops the render; a missing
        // target is not a regular file and passes.
        if (!options.force && std::filesystem::is_regular_file(status) &&
            (status.permissions() & std::filesystem::perms::owner_write) ==
                std::filesystem::perms::none)
            throw std::runtime_error("cannot write " + inQuotes(target.string()) +
                                     ": the file is read-only (--force replaces it)");
    }
}

// Every file is streamed to its temporary name as the render goes and put in place only when
// all are complete (see StagedOutputs).
RenderFigures renderToFiles(const RenderOptions& options, const LoadedPatch& loaded,
                            patch::RenderResult& result) {
    // A patch from standard input gets the stem "stdin".
    std::string stem = options.patch == "-" ? "stdin" : loaded.patch.file.stem().string();
    std::vector<patch::AudioOutputSpec> audio = audioOutputs(stem, loaded.patch);
    std::string scopeName = stem + "." + options.scopeFormat;
    std::string csvName = stem + ".csv";
    std::vector<std::string> names;
    for (const auto& output : audio) names.push_back(output.file);
    names.push_back(scopeName);
    if (options.writeCsv) names.push_back(csvName);
    // Runs before any folder or file is made, so a clash writes nothing.
    checkTargets(options, names);

    std::filesystem::create_directories(options.outFolder);
    StagedOutputs staged;
    patch::Recording recording = patch::recordingOf(loaded.bound);
    // One stream per audio output, in the order of `audio`, which the finishing loop indexes
    // alike.
    std::vector<std::unique_ptr<patch::AudioFileStream>> audioFiles;
    for (const auto& output : audio) {
        std::filesystem::path target = options.outFolder / output.file;
        audioFiles.push_back(std::make_unique<patch::AudioFileStream>(
            target, staged.stage(target), recording, output));
    }
    patch::ScopeCapture scope(recording, loaded.patch.scope);
    std::optional<patch::CsvStream> csv;
    if (options.writeCsv) csv.emplace(staged.stage(options.outFolder / csvName), recording);
    // One tally per recorded pin, indexed like block.pins.
    std::vector<patch::PinTally> tallies(recording.pinNames.size());
    {
        // The inner scope ends the bar before anything else prints, so its destructor has erased
        // the line first.
        ProgressBar progress(loaded.bound.sampleCount, loaded.bound.sampleRate, !options.quiet);
        result = patch::renderPatch(
            loaded.bound,
            [&](const patch::RecordedBlock& block) {
                for (size_t pin = 0; pin < tallies.size(); ++pin) tallies[pin].add(block.pins[pin]);
                for (auto& file : audioFiles) file->add(block);
                scope.add(block);
                if (csv) csv->add(block);
            },
            [&](uint64_t rendered) { progress.update(rendered); });
    }
    RenderFigures figures;
    for (size_t pin = 0; pin < tallies.size(); ++pin)
        figures.pins.push_back({recording.pinNames[pin], tallies[pin].statistics()});
    for (size_t i = 0; i < audio.size(); ++i) {
        // Each file is finished before its clipping count is read.
        audioFiles[i]->finish();
        figures.audioFiles.push_back({options.outFolder / audio[i].file, audioFiles[i]->clipped()});
    }
    if (csv) csv->finish();
    // The scope is written only after the render, from what it gathered, and is staged like the
    // other files.
    scope.write(staged.stage(options.outFolder / scopeName), pictureFormat(options.scopeFormat),
                patchName(loaded.patch));
    std::vector<std::string> warnings = sampleWarnings(figures);
    // Throwing before commit leaves every target as it was.
    if (options.strict && !warnings.empty())
        throw std::runtime_error(warnings.front() + "; --strict writes nothing");
    figures.written = staged.commit();
    return figures;
}
}  // namespace

int runRender(const RenderOptions& options, const PluginSearch& search) {
    cleanUpOnInterrupt("render of " +
                       (options.patch == "-" ? std::string("<stdin>") : inQuotes(options.patch)));
    // An error from the options is rethrown with the patch's name, so messages say which patch it
    // was.
    LoadedPatch loaded = loadPatch(options.patch, search, [&](patch::Patch& read) {
        try {
            applyOptions(options, read);
        } catch (const patch::PatchError& error) {
            throw patch::PatchError(patchName(read), error.what());
        }
    });
    std::vector<FunctionTextCheck> checks = warnAboutFunctionTexts(loaded, options.quiet);
    patch::RenderResult result;
    RenderFigures figures = renderToFiles(options, loaded, result);
    if (!options.quiet)
        for (const std::string& warning : sampleWarnings(figures))
            std::fprintf(stderr, "module-host: warning: %s\n", warning.c_str());
    // The JSON summary is printed even with --quiet; the plain summary is printed only without it.
    if (options.jsonSummary)
        printJsonSummary(stdout, loaded.bound, result, figures, checks);
    else if (!options.quiet)
        printRenderSummary(stdout, loaded.bound, result, figures);
    return 0;
}

}  // namespace cli
