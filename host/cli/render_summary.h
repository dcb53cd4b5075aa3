// The short report module-host render prints: per recorded pin its range, mean, rising edges and
// the samples that were not finite; per audio file the samples it clipped; per instance its
// status reports, sleep requests and processing cost. As a table for a person, or as JSON for a
// program; the samples that were not finite or clipped also as warnings.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "function_text_report.h"
#include "host/patch/bound_patch.h"
#include "host/patch/patch_runner.h"
#include "host/patch/pin_statistics.h"

namespace cli {

struct PinFigures {
    std::string name;
    patch::PinStatistics statistics;
};

struct AudioFileFigures {
    std::filesystem::path file;
    uint64_t clipped = 0;
};

struct RenderFigures {
    std::vector<PinFigures> pins;
    std::vector<AudioFileFigures> audioFiles;
    std::vector<std::filesystem::path> written;
};

// One line per pin with samples that were not finite and per audio file that clipped, each
// saying what the audio files hold instead; nothing when all is well.
std::vector<std::string> sampleWarnings(const RenderFigures& figures);

void printRenderSummary(FILE* out, const patch::BoundPatch& patch,
                        const patch::RenderResult& result, const RenderFigures& figures);

// The same figures, the files written and the Function texts' problems ("warnings").
void printJsonSummary(FILE* out, const patch::BoundPatch& patch, const patch::RenderResult& result,
                      const RenderFigures& figures, const std::vector<FunctionTextCheck>& checks);

}  // namespace cli
