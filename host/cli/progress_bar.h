// A progress line for long renders on standard error: rendered seconds, speed as a multiple of
// real time and the time left. Shown only when standard error is a terminal.
#pragma once

#include <chrono>
#include <cstdint>

namespace cli {

class ProgressBar {
  public:
    ProgressBar(uint64_t totalSamples, double sampleRate, bool wanted);
    // Erases the line, so that what follows starts on a clean one.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws the line at most ten times a second.
    void update(uint64_t renderedSamples);

  private:
    using Clock = std::chrono::steady_clock;
    uint64_t totalSamples_;
    double sampleRate_;
    bool shown_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDrawn_ = start_;
    bool drawn_ = false;
};

}  // namespace cli
