#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "commands.h"
#include "function_text_report.h"
#include "host/patch/function_text_check.h"
#include "host/patch/output_files.h"
#include "host/patch/patch_runner.h"
#include "patch_loading.h"
#include "render_summary.h"

namespace cli {
namespace {

// Writes every output or none: a file already written is removed again when a later one fails.
std::vector<std::filesystem::path> writeOutputs(const RenderOptions& options,
                                                const std::string& stem,
                                                const patch::Recording& recording) {
    std::filesystem::create_directories(options.outFolder);
    std::vector<std::filesystem::path> written;
    try {
        written.push_back(options.outFolder / (stem + ".wav"));
        patch::writeWav(written.back(), recording);
        written.push_back(options.outFolder / (stem + ".svg"));
        patch::writeScopeSvg(written.back(), recording);
        if (options.writeCsv) {
            written.push_back(options.outFolder / (stem + ".csv"));
            patch::writeCsv(written.back(), recording);
        }
    } catch (...) {
        std::error_code ignored;
        for (const auto& file : written) std::filesystem::remove(file, ignored);
        throw;
    }
    return written;
}

}  // namespace

int runRender(const RenderOptions& options, const PluginSearch& search) {
    LoadedPatch loaded = loadPatch(options.patch, search);
    std::vector<patch::FunctionTextCheck> checks = warnAboutFunctionTexts(loaded, options.quiet);
    patch::RenderResult result = patch::renderPatch(loaded.bound);
    std::string stem = options.patch == "-" ? "stdin" : loaded.patch.file.stem().string();
    std::vector<std::filesystem::path> written = writeOutputs(options, stem, result.recording);
    if (options.jsonSummary)
        printJsonSummary(stdout, loaded.bound, result, written, checks);
    else if (!options.quiet)
        printRenderSummary(stdout, loaded.bound, result, written);
    return 0;
}

}  // namespace cli
