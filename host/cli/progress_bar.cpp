/*
 * Draws one progress line on standard error, redrawn in place with a carriage return and
 * erase-to-end, at most every 100 ms, and erases it on destruction if it was ever drawn.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace cli {
namespace {

constexpr double kMeasuredBeforeEstimate = 1.0;  // seconds

}  // namespace

ProgressBar::ProgressBar(uint64_t totalSamples, double sampleRate, bool wanted)
    : totalSamples_(totalSamples), sampleRate_(sampleRate), shown_(wanted && isatty(2) == 1) {}

ProgressBar::~ProgressBar() {
    if (drawn_) std::fputs("\r\033[K", stderr);
}

void ProgressBar::update(uint64_t renderedSamples) {
    // A total of zero would divide by zero below.
    if (!shown_ || totalSamples_ == 0) return;
    Clock::time_point now = Clock::now();
    // lastDrawn_ starts at start_, so the first draw comes at least 100 ms in.
    if (now - lastDrawn_ < std::chrono::milliseconds(100)) return;
    lastDrawn_ = now;
    drawn_ = true;
    constexpr int kWidth = 30;
    double fraction = double(renderedSamples) / double(totalSamples_);
    double elapsed = std::chrono::duration<double>(now - start_).count();
    double rendered = double(renderedSamples) / sampleRate_;
    double speed = elapsed > 0.0 ? rendered / elapsed : 0.0;
    // Half done fills 15 of 30 columns with '#'; resize pads the rest with spaces.
    std::string bar(size_t(fraction * kWidth), '#');
    bar.resize(kWidth, ' ');
    // The first moments (loading, caches) say little about the speed: no time left until a
    // second of rendering has been measured.
    std::string left;
    if (elapsed >= kMeasuredBeforeEstimate && speed > 0.0)
        left =
            "  " +
            std::to_string(std::lround((double(totalSamples_) / sampleRate_ - rendered) / speed)) +
            " s left";
    std::fprintf(stderr, "\r[%s] %.1f / %.1f s  %.1fx real time%s\033[K", bar.c_str(), rendered,
                 double(totalSamples_) / sampleRate_, speed, left.c_str());
    std::fflush(stderr);
}

}  // namespace cli
