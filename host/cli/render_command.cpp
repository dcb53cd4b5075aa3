#include <cstdio>
#include <filesystem>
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
    return patch::PictureFormat::Svg;
}

// The command line's outputs and scope settings take the place of the patch's.
void applyOptions(const RenderOptions& options, patch::Patch& patch) {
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
    patch::checkScopeWindow(patch.scope, patch.duration);
    patch::recordShownPins(patch);
}

// Every file is complete before any is put in place (see StagedOutputs).
std::vector<std::filesystem::path> writeOutputs(const RenderOptions& options,
                                                const std::string& stem, const patch::Patch& patch,
                                                const patch::Recording& recording) {
    std::vector<patch::AudioOutputSpec> audio = patch.outputs;
    if (audio.empty()) audio.push_back({stem + ".wav", patch.record, {}, 0.0, false, "outputs"});
    std::vector<std::string> names;
    for (const auto& output : audio) names.push_back(output.file);
    names.push_back(stem + "." + options.scopeFormat);
    if (options.writeCsv) names.push_back(stem + ".csv");
    std::set<std::string> distinct;
    for (const std::string& name : names)
        if (!distinct.insert(name).second)
            throw std::runtime_error("two output files are named " + inQuotes(name));

    std::filesystem::create_directories(options.outFolder);
    StagedOutputs staged;
    for (const auto& output : audio)
        patch::writeAudio(staged.stage(options.outFolder / output.file), recording, output);
    patch::writeScope(staged.stage(options.outFolder / (stem + "." + options.scopeFormat)),
                      recording, patch.scope, pictureFormat(options.scopeFormat));
    if (options.writeCsv)
        patch::writeCsv(staged.stage(options.outFolder / (stem + ".csv")), recording);
    return staged.commit();
}

}  // namespace

int runRender(const RenderOptions& options, const PluginSearch& search) {
    cleanUpOnInterrupt("render of " +
                       (options.patch == "-" ? std::string("<stdin>") : inQuotes(options.patch)));
    LoadedPatch loaded = loadPatch(options.patch, search, [&](patch::Patch& read) {
        try {
            applyOptions(options, read);
        } catch (const patch::PatchError& error) {
            throw patch::PatchError(patchName(read), error.what());
        }
    });
    std::vector<FunctionTextCheck> checks = warnAboutFunctionTexts(loaded, options.quiet);
    patch::RenderResult result;
    {
        ProgressBar progress(loaded.bound.sampleCount, loaded.bound.sampleRate, !options.quiet);
        result =
            patch::renderPatch(loaded.bound, [&](uint64_t rendered) { progress.update(rendered); });
    }
    std::string stem = options.patch == "-" ? "stdin" : loaded.patch.file.stem().string();
    std::vector<std::filesystem::path> written =
        writeOutputs(options, stem, loaded.patch, result.recording);
    if (options.jsonSummary)
        printJsonSummary(stdout, loaded.bound, result, written, checks);
    else if (!options.quiet)
        printRenderSummary(stdout, loaded.bound, result, written);
    return 0;
}

}  // namespace cli
