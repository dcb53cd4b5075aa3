// The files of one render, each written under a temporary name in its own folder and put in
// place only when every one of them is complete: a failed or interrupted render leaves no partial
// file and the previous files as they were.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

// From here on SIGINT and SIGTERM remove the temporary files staged so far, say that `what`
// ("render of demo.json") was stopped and the previous files are untouched, and end the program
// with status 130 or 143.
void cleanUpOnInterrupt(const std::string& what);

class StagedOutputs {
  public:
    StagedOutputs() = default;
    // Removes every temporary file that was not put in place.
    ~StagedOutputs();
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;

    // The temporary name to write `target` to: a hidden name in the same folder, so that the
    // final rename stays within one file system.
    std::filesystem::path stage(const std::filesystem::path& target);

    // Renames every staged file to its target, with SIGINT and SIGTERM held back meanwhile so
    // that a signal cannot stop it halfway; answers the targets.
    std::vector<std::filesystem::path> commit();

  private:
    std::vector<std::filesystem::path> targets_;
    std::vector<std::filesystem::path> temporaries_;
};

}  // namespace cli
