// The short report module-host render prints: per recorded pin its range, mean and rising
// edges; per instance its status reports, sleep requests and processing cost. As a table for a
// person, or as JSON for a program.
#pragma once

#include <cstdio>
#include <filesystem>
#include <vector>

#include "function_text_report.h"
#include "host/patch/bound_patch.h"
#include "host/patch/patch_runner.h"

namespace cli {

void printRenderSummary(FILE* out, const patch::BoundPatch& patch,
                        const patch::RenderResult& result,
                        const std::vector<std::filesystem::path>& written);

// The same figures, the files written and the Function texts' problems ("warnings").
void printJsonSummary(FILE* out, const patch::BoundPatch& patch, const patch::RenderResult& result,
                      const std::vector<std::filesystem::path>& written,
                      const std::vector<FunctionTextCheck>& checks);

}  // namespace cli
