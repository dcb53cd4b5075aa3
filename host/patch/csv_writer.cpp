/*
 * Streams a recording into a CSV file block by block: the constructor opens the file and writes
 * the header row, each add appends one row per frame, and finish checks for write errors and
 * closes the file, so it comes last.
 */
#include <cmath>
#include <stdexcept>
#include <string>

#include "expression_plugin/diagnostics/shown_text.h"
#include "output_files.h"

namespace patch {
namespace {

using expression_diagnostics::inQuotes;

// A header field, quoted when an instance name holds a comma or a quote.
std::string csvField(const std::string& text) {
    // Quoting is needed only for a comma, a quote or a newline; a pin named a,b gets the header
    // field "a,b V".
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string field = "\"";
    for (char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
    return field + "\"";
}

}  // namespace

CsvStream::CsvStream(const std::filesystem::path& file, const Recording& recording)
    : file_(file),
      sampleRate_(recording.sampleRate),
      out_(std::fopen(file.string().c_str(), "w"), std::fclose) {
    if (!out_) throw std::runtime_error("cannot write " + inQuotes(file.string()));
    std::fputs("sample,time_s", out_.get());
    for (const std::string& name : recording.pinNames)
        std::fprintf(out_.get(), ",%s", csvField(name + " V").c_str());
    std::fputc('\n', out_.get());
}

void CsvStream::add(const RecordedBlock& block) {
    // The first pin's length sets the row count; a block with no pins writes nothing.
    size_t count = block.pins.empty() ? 0 : block.pins[0].size();
    for (size_t i = 0; i < count; ++i) {
        uint64_t sample = block.start + i;
        // block.start keeps the index running across blocks; sample 48000 at 48000 Hz is printed
        // as time 1.
        std::fprintf(out_.get(), "%llu,%.9g", static_cast<unsigned long long>(sample),
                     double(sample) / sampleRate_);
        // Nine significant digits give every single-precision sample back exactly; printf
        // writes the infinities as "inf" and "-inf".
        for (std::span<const float> pin : block.pins)
            if (std::isnan(pin[i]))
                std::fputs(",nan", out_.get());
            else
                std::fprintf(out_.get(), ",%.9g", volts(pin[i]));
        std::fputc('\n', out_.get());
    }
}

void CsvStream::finish() {
    // ferror reports any earlier print that failed, and the flush reports buffered rows that could
    // not be written.
    if (std::ferror(out_.get()) || std::fflush(out_.get()) != 0)
        throw std::runtime_error("cannot write " + inQuotes(file_.string()));
    out_.reset();
}

}  // namespace patch
