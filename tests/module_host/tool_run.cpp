/*
 * Runs a program as a child process inside a given folder, with standard input read from a file
 * and standard output and error written to files there, then waits for it and gathers its exit
 * status and both outputs into a ToolRun. Starting and finishing are split so a caller can act on
 * the running child in between, as runModuleHostInterrupted does by sending a signal.
 * finishModuleHost must get the same folder as the start, since the three files are found by that
 * folder, and it deletes them. ScratchFolder gives each test a fresh temporary folder, removed
 * with its contents on destruction. The remaining helpers read files, WAV channels and rows of a
 * summary table.
 */
#include "tool_run.h"

#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace module_host_test {

namespace {

pid_t startProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, const std::vector<std::string>& environment,
                   const std::string& standardInput) {
    std::filesystem::path inFile = folder / ".module-host.in";
    std::filesystem::path outFile = folder / ".module-host.out";
    std::filesystem::path errFile = folder / ".module-host.err";
    // The input is written before the spawn so the child can open it read-only as descriptor 0; an
    // empty string gives an empty input.
    std::ofstream(inFile, std::ios::binary) << standardInput;
    std::vector<std::string> argv = {program.string()};

    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argp;
    // argp points into the strings of argv, so argv must stay alive and unchanged until
    // posix_spawn has used it.
    for (std::string& argument : argv) argp.push_back(argument.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order added, so the opens below happen after the change of folder; a
    // relative folder would be looked up again from inside itself.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The caller's variables come before the inherited ones, so a lookup that scans from the
    // front, as getenv does, finds the caller's value for a duplicated name.
    std::vector<std::string> variables = environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.push_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn does no PATH search, so the program must be given as a path.
    int spawned = posix_spawn(&child, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
    return child;
}

}  // namespace

ToolRun runModuleHost(const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, const std::string& standardInput) {
    return finishModuleHost(startModuleHost(arguments, folder, {}, standardInput), folder);
}

ToolRun runModuleHostInterrupted(const std::vector<std::string>& arguments,
                                 const std::filesystem::path& folder, int signalNumber,
                                 std::chrono::milliseconds after) {
    pid_t child = startModuleHost(arguments, folder, {});
    std::this_thread::sleep_for(after);
    kill(child, signalNumber);
    return finishModuleHost(child, folder);
}

pid_t startModuleHost(const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder,
                      const std::vector<std::string>& environment,
                      const std::string& standardInput) {
    return startProgram(MODULE_HOST_CLI_PATH, arguments, folder, environment, standardInput);
}

ToolRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder,
                   const std::vector<std::string>& environment) {
    return finishModuleHost(startProgram(program, arguments, folder, environment, ""), folder);
}

ToolRun finishModuleHost(pid_t child, const std::filesystem::path& folder) {
    std::filesystem::path inFile = folder / ".module-host.in";
    std::filesystem::path outFile = folder / ".module-host.out";
    std::filesystem::path errFile = folder / ".module-host.err";
    int status = 0;
    waitpid(child, &status, 0);
    ToolRun run;
    // A child ended by a signal it did not handle gives -1; one that catches SIGINT and exits with
    // 130 gives 130.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(outFile);
    run.err = readFile(errFile);
    // Removing the three files keeps them out of folder listings such as filesIn.
    std::filesystem::remove(inFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return run;
}

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the six Xs in place, so pattern becomes the path of the folder it made.
    std::string pattern = (std::filesystem::temp_directory_path() / "module-host-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write(const std::string& name, const std::string& text) const {
    std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

std::vector<std::string> ScratchFolder::filesIn(const std::string& subfolder) const {
    std::vector<std::string> names;
    std::error_code error;
    // With an error code, a missing subfolder gives an empty list rather than an exception; the
    // order of names is unspecified, so callers sort.
    for (const auto& entry : std::filesystem::directory_iterator(path_ / subfolder, error))
        names.push_back(entry.path().filename().string());
    return names;
}

// Cells are separated by two or more spaces, so single spaces stay inside a cell: "  clk  Kesh
// Clock  3" gives {"clk", "Kesh Clock", "3"}. Returns the first row whose first cell equals first,
// or an empty list.
std::vector<std::string> summaryRow(const std::string& summary, const std::string& first) {
    std::istringstream lines(summary);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        size_t position = line.find_first_not_of(' ');
        while (position != std::string::npos) {
            size_t end = line.find("  ", position);
            cells.push_back(line.substr(position, end - position));
            position = end == std::string::npos ? end : line.find_first_not_of(' ', end);
        }
        if (!cells.empty() && cells.front() == first) return cells;
    }
    return {};
}

std::vector<std::vector<float>> readWavChannels(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* wav = sf_open(file.c_str(), SFM_READ, &info);
    if (wav == nullptr) throw std::runtime_error("cannot read " + file.string());
    // libsndfile interleaves frames: with 2 channels, sample c of frame f lies at f * 2 + c.
    std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(wav, frames.data(), info.frames);
    sf_close(wav);
    std::vector<std::vector<float>> channels(size_t(info.channels),
                                             std::vector<float>(size_t(info.frames)));
    for (size_t frame = 0; frame < size_t(info.frames); ++frame)
        for (size_t channel = 0; channel < channels.size(); ++channel)
            channels[channel][frame] = frames[frame * channels.size() + channel];
    return channels;
}

std::string readFile(const std::filesystem::path& file) {
    // A file that cannot be opened yields no characters, so the result is an empty string.
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

}  // namespace module_host_test
