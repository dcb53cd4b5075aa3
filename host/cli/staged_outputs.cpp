#include "staged_outputs.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "expression_plugin/diagnostics/shown_text.h"
#include "interruption.h"

namespace cli {
namespace {

using expression_diagnostics::inQuotes;

// The temporary names, kept where a signal handler may read them: a handler may only call
// async-signal-safe functions, so it cannot walk a std::vector that may be growing.
constexpr int kMaxStaged = 64;
char gStagedNames[kMaxStaged][PATH_MAX];
volatile sig_atomic_t gStagedCount = 0;

// What the handler says, made before any signal can come: it may only write(2) it.
struct InterruptNotice {
    int signalNumber;
    std::string text;
};
InterruptNotice gNotices[] = {{SIGINT, {}}, {SIGTERM, {}}};

extern "C" void removeStagedAndExit(int signalNumber) {
    for (int i = 0; i < gStagedCount; ++i) unlink(gStagedNames[i]);
    for (const InterruptNotice& notice : gNotices) {
        if (notice.signalNumber != signalNumber) continue;
        [[maybe_unused]] ssize_t written =
            write(STDERR_FILENO, notice.text.data(), notice.text.size());
    }
    _exit(interruptedStatus(signalNumber));
}

sigset_t interruptSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

void cleanUpOnInterrupt(const std::string& what) {
    for (InterruptNotice& notice : gNotices)
        notice.text = "module-host: " + what + " stopped by " + signalName(notice.signalNumber) +
                      "; the previous files are untouched\n";
    struct sigaction action {};
    action.sa_handler = removeStagedAndExit;
    action.sa_mask = interruptSignals();
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

StagedOutputs::~StagedOutputs() {
    std::error_code ignored;
    for (const auto& temporary : temporaries_) std::filesystem::remove(temporary, ignored);
    gStagedCount = 0;
}

std::filesystem::path StagedOutputs::stage(const std::filesystem::path& target) {
    std::filesystem::path temporary = target.parent_path() / ("." + target.filename().string() +
                                                              ".part-" + std::to_string(getpid()));
    std::string name = temporary.string();
    if (gStagedCount >= kMaxStaged || name.size() >= PATH_MAX)
        throw std::runtime_error("cannot write " + inQuotes(target.string()) +
                                 ": too many output files or too long a path");
    // The name is complete before the count shows it to the handler.
    std::memcpy(gStagedNames[gStagedCount], name.c_str(), name.size() + 1);
    gStagedCount = gStagedCount + 1;
    targets_.push_back(target);
    temporaries_.push_back(temporary);
    // Made here, so that a folder the user may not write to is reported by the name the user
    // gave, not by the hidden one.
    int file = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0)
        throw std::runtime_error("cannot write " + inQuotes(target.string()) + ": " +
                                 std::strerror(errno));
    close(file);
    return temporary;
}

std::vector<std::filesystem::path> StagedOutputs::commit() {
    // A folder in a file's place would stop the renames halfway, with some files new and some
    // old: it is found before any is renamed.
    std::error_code ignored;
    for (const auto& target : targets_)
        if (std::filesystem::is_directory(target, ignored))
            throw std::runtime_error("cannot write " + inQuotes(target.string()) +
                                     ": a folder is there");
    sigset_t held = interruptSignals(), previous;
    sigprocmask(SIG_BLOCK, &held, &previous);
    std::error_code error;
    size_t renamed = 0;
    for (; renamed < targets_.size() && !error; ++renamed)
        std::filesystem::rename(temporaries_[renamed], targets_[renamed], error);
    if (!error) {
        temporaries_.clear();
        gStagedCount = 0;
    }
    // A signal that came meanwhile is delivered here, with nothing left to remove.
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (error)
        throw std::runtime_error("cannot write " + inQuotes(targets_[renamed - 1].string()) + ": " +
                                 error.message());
    return targets_;
}

}  // namespace cli
