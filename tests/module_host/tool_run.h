// Runs module-host as a user does: a separate process with its own arguments, its output
// captured, in a scratch folder of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace module_host_test {

struct ToolRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs the module-host program of this build with `arguments`, in `folder`, with
// `standardInput` as its standard input.
ToolRun runModuleHost(const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, const std::string& standardInput = "");

// The same, sending `signalNumber` to the program `after` it has started; answers its exit
// status, -1 when the signal killed it.
ToolRun runModuleHostInterrupted(const std::vector<std::string>& arguments,
                                 const std::filesystem::path& folder, int signalNumber,
                                 std::chrono::milliseconds after);

// The same in two steps, for a run the test acts on while it goes: starts module-host with
// `environment` ("NAME=value" entries) put before the test's own, and waits for it to end.
pid_t startModuleHost(const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder,
                      const std::vector<std::string>& environment,
                      const std::string& standardInput = "");
ToolRun finishModuleHost(pid_t child, const std::filesystem::path& folder);

// Runs `program` (a copy of module-host placed elsewhere) as runModuleHost runs this build's,
// with `environment` put before the test's own.
ToolRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder,
                   const std::vector<std::string>& environment);

// The whole file, byte for byte (empty when it cannot be read).
std::string readFile(const std::filesystem::path& file);

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `text` into a file of that name in the folder and answers its path.
    std::filesystem::path write(const std::string& name, const std::string& text) const;
    // The names of the files in `subfolder`, or none when it does not exist.
    std::vector<std::string> filesIn(const std::string& subfolder) const;

  private:
    std::filesystem::path path_;
};

// The cells of the summary row whose first cell is `first` (cells are separated by two or more
// spaces), or none when there is no such row.
std::vector<std::string> summaryRow(const std::string& summary, const std::string& first);

// Every channel of a WAV file, as float samples.
std::vector<std::vector<float>> readWavChannels(const std::filesystem::path& file);

}  // namespace module_host_test
