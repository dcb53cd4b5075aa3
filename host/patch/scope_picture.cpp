/*
 * Draws a recorded window of pins as stacked oscilloscope lanes in SVG, PDF or PNG. ScopeCapture
 * fixes the window and cuts it into at most kStretches equal stretches per traced pin, add folds
 * each recorded block into them, and write lays the page out and draws it with cairo. Each stretch
 * keeps its first, lowest, highest and last sample and whether all were finite, so memory stays
 * fixed whatever the recording's length. Drawing order matters: lane frames, then the time grid
 * over them, then traces, then change markers on top.
 */
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "expression_plugin/diagnostics/shown_text.h"
#include "number_text.h"
#include "output_files.h"

namespace patch {
namespace {

using expression_diagnostics::inQuotes;

// Page width, in pixels for PNG and in points for SVG and PDF.
constexpr double kWidth = 1200.0;
constexpr double kRight = 20.0;
constexpr double kTitleBaseline = 24.0;
constexpr double kMarkerRow = 14.0;  // the height of one row of change labels
constexpr int kMarkerRows = 3;
constexpr double kLaneHeight = 110.0;
constexpr double kLaneGap = 16.0;
constexpr double kAxisHeight = 50.0;
constexpr double kNameSize = 15.0;
constexpr double kLabelSize = 11.0;
constexpr double kVoltColumn = 70.0;  // "-10.5 V" and the gap to the plot
// Stretches per window: a few per pixel column of the widest plot.
constexpr uint64_t kStretches = 8192;

struct Colour {
    double r, g, b;
};
// Lanes take these in turn by index, so the ninth lane reuses the first colour.
constexpr Colour kColours[] = {{0.12, 0.47, 0.71}, {0.84, 0.15, 0.16}, {0.17, 0.63, 0.17},
                               {0.58, 0.40, 0.74}, {1.00, 0.50, 0.05}, {0.09, 0.75, 0.81},
                               {0.55, 0.34, 0.29}, {0.89, 0.47, 0.76}};

// A step of 1, 2 or 5 times a power of ten giving about `wanted` intervals over `span`.
double niceStep(double span, double wanted) {
    // Example: span 5.8 V, wanted 4 gives raw 1.45 and power 1; 1 is too small, 2 fits, so the
    // step is 2. Factor 10 covers raw above 5 times the power.
    double raw = span / wanted;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (raw <= factor * power) return factor * power;
    return 10.0 * power;
}

void setColour(cairo_t* cr, Colour colour) {
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
}

void setFont(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

enum class Anchor { Start, Middle, End };

// y is the baseline; the anchor moves the start left by none, half or all of the text's advance
// width.
void drawText(cairo_t* cr, double x, double y, const std::string& text, Anchor anchor) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    double shift = anchor == Anchor::Start    ? 0.0
                   : anchor == Anchor::Middle ? extents.x_advance / 2
                                              : extents.x_advance;
    cairo_move_to(cr, x - shift, y);
    cairo_show_text(cr, text.c_str());
}

// Strokes at once with whatever colour, width and dash are set.
void line(cairo_t* cr, double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}


using Stretch = ScopeCapture::Stretch;
using Trace = ScopeCapture::Trace;

// The stretches [begin, end) as one.
Stretch merged(const std::vector<Stretch>& stretches, size_t begin, size_t end) {
    // all starts unseen, so the first seen part is copied whole and gives the merged first sample;
    // later parts only update last and the extremes.
    Stretch all;
    all.seen = false;
    for (size_t i = begin; i < end; ++i) {
        const Stretch& part = stretches[i];
        if (!part.seen) continue;
        if (!all.seen) {
            all = part;
            continue;
        }
        all.finite = all.finite && part.finite;
        all.last = part.last;
        // A part whose samples were all non-finite keeps low at +inf and high at -inf, so it is
        // left out of the extremes.
        if (std::isfinite(part.low))
            all.low = std::isfinite(all.low) ? std::min(all.low, part.low) : part.low;
        if (std::isfinite(part.high))
            all.high = std::isfinite(all.high) ? std::max(all.high, part.high) : part.high;
    }
    return all;
}

// The window's extremes, padded by 8 %; the lane always shows 0 V, so that a logic signal reads
// as such. Ticks at least three, so that the outer ones label the lane's extent (a ±4 V sine
// reads -4 V and 4 V, not only 0 V).
struct VoltScale {
    double low, high, step;
};

// Starting both ends at 0 keeps 0 V inside the lane. Stretches never seen or with no finite sample
// are skipped.
VoltScale voltScale(const Trace& trace) {
    double low = 0.0, high = 0.0;
    for (const Stretch& stretch : trace.stretches) {
        if (!stretch.seen || !std::isfinite(stretch.low)) continue;
        low = std::min(low, volts(stretch.low));
        high = std::max(high, volts(stretch.high));
    }
    // A flat trace gets ±1 V so that y never divides by zero. Example, flat at 0 V: -1..1, padded
    // to -1.16..1.16; niceStep(2.32, 4) gives 1, ticks -1, 0 and 1.
    if (high - low < 1e-9) {
        low -= 1.0;
        high += 1.0;
    }
    double pad = (high - low) * 0.08;
    VoltScale scale{low - pad, high + pad, 0.0};
    auto ticks = [&](double step) {
        return std::floor(scale.high / step) - std::ceil(scale.low / step) + 1.0;
    };
    // step 0 forces a first pass; each further pass doubles wanted, so the step shrinks until at
    // least three ticks fit.
    for (double wanted = 4.0; scale.step == 0.0 || ticks(scale.step) < 3.0; wanted *= 2.0)
        scale.step = niceStep(scale.high - scale.low, wanted);
    return scale;
}

// height is the whole page: the lanes plus the time axis below them.
struct Layout {
    double top;   // where the first lane starts: below the title and the change labels
    double left;  // where the plot starts: after the longest name and the volt labels
    double plotWidth;
    double plotBottom;
    double height;
    double laneTop(size_t index) const { return top + double(index) * (kLaneHeight + kLaneGap); }
};

class Lane {
  public:
    // Keeps references to layout and trace, which must outlive the lane; in write both do.
    Lane(const Layout& layout, const Trace& trace, size_t index)
        : layout_(layout),
          trace_(trace),
          scale_(voltScale(trace)),
          top_(layout.laneTop(index)),
          colour_(kColours[index % std::size(kColours)]) {}

    // Maps scale_.high to the lane's top and scale_.low to its bottom. Example: scale -1.16..1.16,
    // 0 V lands 55 below top_. Clamping puts infinities on the edge.
    double y(double value) const {
        double clamped = std::clamp(value, scale_.low, scale_.high);
        return top_ + kLaneHeight * (scale_.high - clamped) / (scale_.high - scale_.low);
    }

    // The frame, name and volt scale; drawn before the time grid, which must show over it.
    void drawFrame(cairo_t* cr) const {
        cairo_rectangle(cr, layout_.left, top_, layout_.plotWidth, kLaneHeight);
        cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.73, 0.73, 0.73);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        setColour(cr, colour_);
        setFont(cr, kNameSize, true);
        drawText(cr, 10, top_ + kLaneHeight / 2 + 5, trace_.name, Anchor::Start);

        setFont(cr, kLabelSize, false);
        double step = scale_.step;
        // Starts at the first multiple of step at or above low.
        for (double volt = std::ceil(scale_.low / step) * step; volt <= scale_.high;
             volt += step) {
            // Adding step repeatedly can leave a tiny residue where 0 V should be; such a tick
            // counts as zero, gets the darker line and reads "0 V".
            bool zero = std::fabs(volt) < step * 1e-6;
            double grey = zero ? 0.53 : 0.87;
            cairo_set_source_rgb(cr, grey, grey, grey);
            line(cr, layout_.left, y(volt), layout_.left + layout_.plotWidth, y(volt));
            cairo_set_source_rgb(cr, 0.27, 0.27, 0.27);
            drawText(cr, layout_.left - 6, y(volt) + 4, formatNumber(zero ? 0.0 : volt) + " V",
                     Anchor::End);
        }
    }

    // Few samples: every sample as a step. Many: per pixel column the span from its lowest to
    // its highest sample, joined to the next column, so that audio-rate signals show their
    // envelope and single-sample pulses stay visible. Columns holding a sample that is not
    // finite are shaded red.
    void drawTrace(cairo_t* cr) const {
        const std::vector<Stretch>& stretches = trace_.stretches;
        size_t count = stretches.size();
        if (count == 0) return;
        bool drawing = false;
        // A NaN ends the current path, so the next point starts a new one with a move instead of
        // joining across the gap.
        auto point = [&](double x, float sample) {
            if (std::isnan(sample)) {
                drawing = false;
                return;
            }
            double value = volts(sample);
            if (drawing)
                cairo_line_to(cr, x, y(value));
            else
                cairo_move_to(cr, x, y(value));
            drawing = true;
        };
        std::vector<std::pair<double, double>> notFinite;  // from x to x
        // A span that starts within half a pixel of the previous one's end extends it, so
        // neighbouring columns shade as one rectangle.
        auto markNotFinite = [&](double x0, double x1) {
            if (!notFinite.empty() && notFinite.back().second >= x0 - 0.5)
                notFinite.back().second = x1;
            else
                notFinite.emplace_back(x0, x1);
        };
        setColour(cr, colour_);
        cairo_set_line_width(cr, 1.2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        double xPerStretch = layout_.plotWidth / double(count);
        // Up to two stretches per pixel: each is a flat step at its first sample, from its left
        // edge to the next.
        if (double(count) <= 2.0 * layout_.plotWidth) {
            for (size_t i = 0; i < count; ++i) {
                double x0 = layout_.left + double(i) * xPerStretch;
                point(x0, stretches[i].first);
                point(x0 + xPerStretch, stretches[i].first);
                if (!stretches[i].finite) markNotFinite(x0, x0 + xPerStretch);
            }
        } else {
            // Integer division spreads the stretches over the columns; example, 8192 stretches
            // over 1000 columns gives column 0 stretches 0..7 and column 1 stretches 8..15. The
            // max keeps every column at least one stretch wide.
            size_t columns = size_t(layout_.plotWidth);
            for (size_t column = 0; column < columns; ++column) {
                size_t begin = column * count / columns;
                size_t end = std::max((column + 1) * count / columns, begin + 1);
                Stretch all = merged(stretches, begin, end);
                double x = layout_.left + double(column) + 0.5;
                if (!all.finite) markNotFinite(x - 0.5, x + 0.5);
                if (!all.seen || !std::isfinite(all.low)) {
                    // A column with nothing finite breaks the line there.
                    point(x, std::nanf(""));
                    continue;
                }
                // First, low, high and last at one x draw the column's vertical span and join it
                // to its neighbours at the right levels.
                point(x, all.first);
                point(x, all.low);
                point(x, all.high);
                point(x, all.last);
            }
        }
        // The trace is stroked before the shading, so the translucent red covers it.
        cairo_stroke(cr);
        cairo_set_source_rgba(cr, 0.85, 0.1, 0.1, 0.3);
        for (auto [x0, x1] : notFinite)
            cairo_rectangle(cr, x0, top_, std::max(x1 - x0, 1.5), kLaneHeight);
        cairo_fill(cr);
    }

  private:
    const Layout& layout_;
    const Trace& trace_;
    VoltScale scale_;
    double top_;
    Colour colour_;
};

// Seconds as "m:ss" or "h:mm:ss" for long windows.
std::string clockTime(double seconds, bool hours) {
    // Example: 3725 s reads "1:02:05" with hours and "62:05" without.
    long total = std::lround(seconds);
    char text[32];
    if (hours)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

// Ticks of whole seconds, minutes or hours that read on a clock.
double clockStep(double span) {
    // The first step giving at most ten ticks; example, a 600 s span gives 60. Past ten hours the
    // step is a nice number of hours, such as 7200 for 50000 s.
    for (double step : {10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0})
        if (span / step <= 10.0) return step;
    return 3600.0 * niceStep(span / 3600.0, 10.0);
}

void drawTimeAxis(cairo_t* cr, const Layout& layout, double from, double to) {
    double span = to - from;
    // Past two minutes the time reads as minutes and seconds.
    bool clock = span >= 120.0;
    bool hours = to >= 3600.0;
    double step = clock ? clockStep(span) : niceStep(span, 10.0);
    setFont(cr, 12, false);
    cairo_set_line_width(cr, 1.0);
    // The small tolerance keeps a tick that falls exactly on `to` despite rounding.
    for (double t = std::ceil(from / step) * step; t <= to + span * 1e-9; t += step) {
        double x = layout.left + layout.plotWidth * (t - from) / span;
        cairo_set_source_rgb(cr, 0.86, 0.86, 0.86);
        line(cr, x, layout.top, x, layout.plotBottom + 5);
        cairo_set_source_rgb(cr, 0.27, 0.27, 0.27);
        std::string label = clock ? clockTime(t, hours)
                                  : formatNumber(std::fabs(t) < step * 1e-6 ? 0.0 : t);
        drawText(cr, x, layout.plotBottom + 20, label, Anchor::Middle);
    }
    setFont(cr, 13, false);
    cairo_set_source_rgb(cr, 0.13, 0.13, 0.13);
    drawText(cr, layout.left + layout.plotWidth / 2, layout.plotBottom + 40,
             clock ? (hours ? "time (h:mm:ss)" : "time (min:s)") : "time (s)", Anchor::Middle);
}

double textWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

// Each change's dashed line; its label in the first row where it clears the label before it,
// and left out when no row has room (the line still shows the change).
void drawMarkers(cairo_t* cr, const Layout& layout, const std::vector<Marker>& markers,
                 uint64_t first, uint64_t end) {
    setFont(cr, kLabelSize, false);
    const double dashes[] = {4.0, 3.0};
    // For each row, the x where its last label ends plus a gap; -1e9 marks an empty row.
    std::array<double, kMarkerRows> rowEnds;
    rowEnds.fill(-1e9);
    for (const Marker& marker : markers) {
        // Markers outside [first, end) are skipped, so an empty window divides by nothing.
        if (marker.sample < first || marker.sample >= end) continue;
        double x =
            layout.left + layout.plotWidth * double(marker.sample - first) / double(end - first);
        cairo_set_source_rgb(cr, 0.90, 0.63, 0.0);
        cairo_set_dash(cr, dashes, 2, 0.0);
        line(cr, x, layout.top - 4, x, layout.plotBottom);
        cairo_set_dash(cr, nullptr, 0, 0.0);
        auto row = std::ranges::find_if(rowEnds, [&](double rowEnd) { return rowEnd < x; });
        if (row == rowEnds.end()) continue;
        // Example: row 0 puts the baseline at 42 and row 2 at 70, inside the room that write keeps
        // above the lanes.
        double baseline = kTitleBaseline + 4.0 + kMarkerRow * double(row - rowEnds.begin() + 1);
        cairo_set_source_rgb(cr, 0.63, 0.42, 0.0);
        drawText(cr, x + 3, baseline, marker.label, Anchor::Start);
        *row = x + 3 + textWidth(cr, marker.label) + 6;
    }
}

double longestName(const std::vector<Trace>& traces) {
    // Measured on a scratch surface with the font the names are drawn in.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    setFont(cr, kNameSize, true);
    double widest = 0.0;
    for (const Trace& trace : traces) widest = std::max(widest, textWidth(cr, trace.name));
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return widest;
}

bool anyMarkerIn(const std::vector<Marker>& markers, uint64_t first, uint64_t end) {
    return std::ranges::any_of(
        markers, [&](const Marker& marker) { return marker.sample >= first && marker.sample < end; });
}

}  // namespace

ScopeCapture::ScopeCapture(const Recording& recording, const ScopeSpec& scope)
    : recording_(recording), from_(scope.from) {
    // Without an end the window runs to the recording's end.
    to_ = scope.to.value_or(double(recording.sampleCount) / recording.sampleRate);
    // first is clamped to the recording and end between first and its end, so end - first never
    // underflows.
    first_ = std::min(uint64_t(std::llround(from_ * recording.sampleRate)), recording.sampleCount);
    end_ =
        std::clamp(uint64_t(std::llround(to_ * recording.sampleRate)), first_, recording.sampleCount);
    // Stretch length rounds up so the stretch count never exceeds kStretches. Example: 441000
    // samples give length 54 and 8167 stretches; 1000 samples give length 1 and 1000 stretches.
    stretchLength_ = std::max<uint64_t>(1, (end_ - first_ + kStretches - 1) / kStretches);
    size_t stretches = size_t((end_ - first_ + stretchLength_ - 1) / stretchLength_);
    // In the order the scope names them, else in the order they are recorded.
    auto add = [&](size_t pin) {
        traces_.push_back({recording.pinNames[pin], pin, std::vector<Stretch>(stretches)});
    };
    // With no pins named, every recorded pin gets a lane; otherwise each named pin gets one for
    // every recorded pin of that name, and a name matching none adds no lane.
    if (scope.pins.empty())
        for (size_t pin = 0; pin < recording.pinNames.size(); ++pin) add(pin);
    for (const PinRef& ref : scope.pins)
        for (size_t pin = 0; pin < recording.pinNames.size(); ++pin)
            if (recording.pinNames[pin] == ref.text()) add(pin);
}

void ScopeCapture::add(const RecordedBlock& block) {
    // The block's length comes from its first pin; a block with no pins adds nothing, since end
    // then lies at or before begin.
    size_t count = block.pins.empty() ? 0 : block.pins[0].size();
    // Clips the block to the window; the sample's offset from first_ picks its stretch.
    uint64_t begin = std::max(block.start, first_);
    uint64_t end = std::min(block.start + count, end_);
    for (Trace& trace : traces_)
        for (uint64_t sample = begin; sample < end; ++sample) {
            float value = block.pins[trace.pin][sample - block.start];
            Stretch& stretch = trace.stretches[(sample - first_) / stretchLength_];
            bool finite = std::isfinite(value);
            // A stretch's first sample seeds it; a non-finite one sets low to +inf and high to
            // -inf, so the first finite sample after it takes both.
            if (!stretch.seen) {
                stretch = {value, finite ? value : INFINITY, finite ? value : -INFINITY, value,
                           finite, true};
                continue;
            }
            stretch.last = value;
            stretch.finite = stretch.finite && finite;
            if (!finite) continue;
            stretch.low = std::min(stretch.low, value);
            stretch.high = std::max(stretch.high, value);
        }
}

void ScopeCapture::write(const std::filesystem::path& file, PictureFormat format,
                         const std::string& title) const {
    Layout layout;
    // Room for the title, plus three label rows only when some marker falls in the window.
    layout.top = kTitleBaseline + 16.0 +
                 (anyMarkerIn(recording_.markers, first_, end_) ? kMarkerRow * kMarkerRows : 0.0);
    // At least 120 wide, else wide enough for the longest bold name, a gap and the volt labels.
    layout.left = std::max(120.0, 10.0 + longestName(traces_) + 12.0 + kVoltColumn);
    layout.plotWidth = kWidth - layout.left - kRight;
    layout.plotBottom =
        layout.top + double(traces_.size()) * kLaneHeight + double(traces_.size() - 1) * kLaneGap;
    layout.height = layout.plotBottom + kAxisHeight;

    std::string name = file.string();
    // SVG and PDF write to the file as they draw; PNG draws into memory and is written at the end.
    cairo_surface_t* surface = format == PictureFormat::Svg
                                   ? cairo_svg_surface_create(name.c_str(), kWidth, layout.height)
                               : format == PictureFormat::Pdf
                                   ? cairo_pdf_surface_create(name.c_str(), kWidth, layout.height)
                                   : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kWidth),
                                                                int(std::ceil(layout.height)));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    setFont(cr, kNameSize, true);
    cairo_set_source_rgb(cr, 0.13, 0.13, 0.13);
    drawText(cr, 10, kTitleBaseline, title, Anchor::Start);
    std::vector<Lane> lanes;
    for (size_t i = 0; i < traces_.size(); ++i) lanes.emplace_back(layout, traces_[i], i);
    for (const Lane& lane : lanes) lane.drawFrame(cr);
    drawTimeAxis(cr, layout, from_, to_);
    for (const Lane& lane : lanes) lane.drawTrace(cr);
    drawMarkers(cr, layout, recording_.markers, first_, end_);
    // The context's status is taken before the context is destroyed, and a failed drawing skips
    // the PNG write.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS && format == PictureFormat::Png)
        status = cairo_surface_write_to_png(surface, name.c_str());
    // Finishing flushes the vector formats to their file; the surface's status then catches a
    // failed write.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + inQuotes(name) + ": " +
                                 cairo_status_to_string(status));
}

}  // namespace patch
