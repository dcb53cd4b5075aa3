#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "expression_plugin/diagnostics/shown_text.h"
#include "module_description.h"
#include "number_text.h"
#include "output_files.h"

namespace patch {
namespace {

using expression_diagnostics::inQuotes;

constexpr double kWidth = 1200.0;
constexpr double kRight = 20.0;
constexpr double kTop = 40.0;
constexpr double kLaneHeight = 110.0;
constexpr double kLaneGap = 16.0;
constexpr double kAxisHeight = 50.0;
constexpr double kNameSize = 15.0;
constexpr double kLabelSize = 11.0;
constexpr double kVoltColumn = 70.0;  // "-10.5 V" and the gap to the plot

struct Colour {
    double r, g, b;
};
constexpr Colour kColours[] = {{0.12, 0.47, 0.71}, {0.84, 0.15, 0.16}, {0.17, 0.63, 0.17},
                               {0.58, 0.40, 0.74}, {1.00, 0.50, 0.05}, {0.09, 0.75, 0.81},
                               {0.55, 0.34, 0.29}, {0.89, 0.47, 0.76}};

// A step of 1, 2 or 5 times a power of ten giving about `wanted` intervals over `span`.
double niceStep(double span, double wanted) {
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

void drawText(cairo_t* cr, double x, double y, const std::string& text, Anchor anchor) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    double shift = anchor == Anchor::Start    ? 0.0
                   : anchor == Anchor::Middle ? extents.x_advance / 2
                                              : extents.x_advance;
    cairo_move_to(cr, x - shift, y);
    cairo_show_text(cr, text.c_str());
}

void line(cairo_t* cr, double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

// The samples one lane shows.
struct LaneData {
    const RecordedPin* pin;
    uint64_t first;
    uint64_t end;
    double value(uint64_t sample) const { return volts(pin->samples[sample]); }
};

// The lane always shows 0 V, so that a logic signal reads as such.
VoltRange laneRange(const LaneData& lane) {
    double low = 0.0, high = 0.0;
    for (uint64_t i = lane.first; i < lane.end; ++i) {
        double value = lane.value(i);
        if (!std::isfinite(value)) continue;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    if (high - low < 1e-9) {
        low -= 1.0;
        high += 1.0;
    }
    double pad = (high - low) * 0.08;
    return {low - pad, high + pad};
}

struct Layout {
    double left;  // where the plot starts: after the longest name and the volt labels
    double plotWidth;
    double plotBottom;
    double height;
    double laneTop(size_t index) const { return kTop + double(index) * (kLaneHeight + kLaneGap); }
};

class Lane {
  public:
    Lane(const Layout& layout, const LaneData& data, size_t index)
        : layout_(layout),
          data_(data),
          range_(laneRange(data)),
          top_(layout.laneTop(index)),
          colour_(kColours[index % std::size(kColours)]) {}

    double y(double value) const {
        double clamped = std::clamp(value, range_.low, range_.high);
        return top_ + kLaneHeight * (range_.high - clamped) / (range_.high - range_.low);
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
        drawText(cr, 10, top_ + kLaneHeight / 2 + 5, data_.pin->name, Anchor::Start);

        setFont(cr, kLabelSize, false);
        double step = niceStep(range_.high - range_.low, 4.0);
        for (double volt = std::ceil(range_.low / step) * step; volt <= range_.high; volt += step) {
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
    // envelope and single-sample pulses stay visible.
    void drawTrace(cairo_t* cr) const {
        uint64_t count = data_.end - data_.first;
        if (count == 0) return;
        setColour(cr, colour_);
        cairo_set_line_width(cr, 1.2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        bool drawing = false;
        auto point = [&](double x, double value) {
            if (std::isnan(value)) {
                drawing = false;
                return;
            }
            if (drawing)
                cairo_line_to(cr, x, y(value));
            else
                cairo_move_to(cr, x, y(value));
            drawing = true;
        };
        double xPerSample = layout_.plotWidth / double(count);
        if (double(count) <= 2.0 * layout_.plotWidth) {
            for (uint64_t i = 0; i < count; ++i) {
                double value = data_.value(data_.first + i);
                point(layout_.left + double(i) * xPerSample, value);
                point(layout_.left + double(i + 1) * xPerSample, value);
            }
        } else {
            int columns = int(layout_.plotWidth);
            for (int column = 0; column < columns; ++column) {
                uint64_t first = data_.first + uint64_t(double(column) / columns * double(count));
                uint64_t end = data_.first + uint64_t(double(column + 1) / columns * double(count));
                end = std::clamp(end, first + 1, data_.end);
                double low = std::numeric_limits<double>::infinity();
                double high = -low;
                for (uint64_t i = first; i < end; ++i) {
                    double value = data_.value(i);
                    if (std::isnan(value)) continue;
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
                double x = layout_.left + column + 0.5;
                if (low > high) {
                    point(x, std::nan(""));
                    continue;
                }
                point(x, data_.value(first));
                point(x, low);
                point(x, high);
                point(x, data_.value(end - 1));
            }
        }
        cairo_stroke(cr);
    }

  private:
    const Layout& layout_;
    LaneData data_;
    VoltRange range_;
    double top_;
    Colour colour_;
};

void drawTimeAxis(cairo_t* cr, const Layout& layout, double from, double to) {
    double span = to - from;
    double step = niceStep(span, 10.0);
    setFont(cr, 12, false);
    cairo_set_line_width(cr, 1.0);
    for (double t = std::ceil(from / step) * step; t <= to + span * 1e-9; t += step) {
        double x = layout.left + layout.plotWidth * (t - from) / span;
        cairo_set_source_rgb(cr, 0.86, 0.86, 0.86);
        line(cr, x, kTop, x, layout.plotBottom + 5);
        cairo_set_source_rgb(cr, 0.27, 0.27, 0.27);
        drawText(cr, x, layout.plotBottom + 20, formatNumber(std::fabs(t) < step * 1e-6 ? 0.0 : t),
                 Anchor::Middle);
    }
    setFont(cr, 13, false);
    cairo_set_source_rgb(cr, 0.13, 0.13, 0.13);
    drawText(cr, layout.left + layout.plotWidth / 2, layout.plotBottom + 40, "time (s)",
             Anchor::Middle);
}

void drawMarkers(cairo_t* cr, const Layout& layout, const Recording& recording, uint64_t first,
                 uint64_t end) {
    setFont(cr, kLabelSize, false);
    const double dashes[] = {4.0, 3.0};
    size_t shown = 0;
    for (const Marker& marker : recording.markers) {
        if (marker.sample < first || marker.sample >= end) continue;
        double x =
            layout.left + layout.plotWidth * double(marker.sample - first) / double(end - first);
        cairo_set_source_rgb(cr, 0.90, 0.63, 0.0);
        cairo_set_dash(cr, dashes, 2, 0.0);
        line(cr, x, kTop - 4, x, layout.plotBottom);
        cairo_set_dash(cr, nullptr, 0, 0.0);
        // Alternate two heights so that neighbouring labels stay readable.
        cairo_set_source_rgb(cr, 0.63, 0.42, 0.0);
        drawText(cr, x + 3, shown++ % 2 == 0 ? 16 : 30, marker.label, Anchor::Start);
    }
}

double longestName(const std::vector<LaneData>& lanes) {
    // Measured on a scratch surface with the font the names are drawn in.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    setFont(cr, kNameSize, true);
    double widest = 0.0;
    for (const LaneData& lane : lanes) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, lane.pin->name.c_str(), &extents);
        widest = std::max(widest, extents.x_advance);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return widest;
}

void draw(cairo_t* cr, const Layout& layout, const Recording& recording,
          const std::vector<LaneData>& lanes, double from, double to) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    std::vector<Lane> drawn;
    for (size_t i = 0; i < lanes.size(); ++i) drawn.emplace_back(layout, lanes[i], i);
    for (const Lane& lane : drawn) lane.drawFrame(cr);
    drawTimeAxis(cr, layout, from, to);
    for (const Lane& lane : drawn) lane.drawTrace(cr);
    if (!lanes.empty()) drawMarkers(cr, layout, recording, lanes[0].first, lanes[0].end);
}

}  // namespace

void writeScope(const std::filesystem::path& file, const Recording& recording,
                const ScopeSpec& scope, PictureFormat format) {
    double seconds = double(recording.sampleCount) / recording.sampleRate;
    double from = scope.from;
    double to = scope.to.value_or(seconds);
    uint64_t first =
        std::min(uint64_t(std::llround(from * recording.sampleRate)), recording.sampleCount);
    uint64_t end =
        std::clamp(uint64_t(std::llround(to * recording.sampleRate)), first, recording.sampleCount);
    std::vector<LaneData> lanes;
    for (const RecordedPin& pin : recording.pins) {
        bool chosen = scope.pins.empty();
        for (const PinRef& ref : scope.pins) chosen = chosen || ref.text() == pin.name;
        if (chosen) lanes.push_back({&pin, first, end});
    }

    Layout layout;
    layout.left = std::max(120.0, 10.0 + longestName(lanes) + 12.0 + kVoltColumn);
    layout.plotWidth = kWidth - layout.left - kRight;
    layout.plotBottom =
        kTop + double(lanes.size()) * kLaneHeight + double(lanes.size() - 1) * kLaneGap;
    layout.height = layout.plotBottom + kAxisHeight;

    std::string name = file.string();
    cairo_surface_t* surface = format == PictureFormat::Svg
                                   ? cairo_svg_surface_create(name.c_str(), kWidth, layout.height)
                               : format == PictureFormat::Pdf
                                   ? cairo_pdf_surface_create(name.c_str(), kWidth, layout.height)
                                   : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kWidth),
                                                                int(std::ceil(layout.height)));
    cairo_t* cr = cairo_create(surface);
    draw(cr, layout, recording, lanes, from, to);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS && format == PictureFormat::Png)
        status = cairo_surface_write_to_png(surface, name.c_str());
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + inQuotes(name) + ": " +
                                 cairo_status_to_string(status));
}

}  // namespace patch
