/*
 * Turns UTF-8 text into something a message can show on one line, one column per character.
 * displayedCharacters splits the text with utf8SequenceLength and swaps control bytes for their
 * pictures and stray bytes for U+FFFD. printable joins those pieces, and columnOf counts the same
 * sequences. Because of that, a column minus one indexes the vector that excerptWithCaret windows.
 */
#include "expression_plugin/diagnostics/shown_text.h"

#include <algorithm>
#include <vector>

namespace expression_diagnostics {
namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// One displayed character per entry.
std::vector<std::string> displayedCharacters(const std::string& text) {
    std::vector<std::string> characters;
    for (size_t offset = 0; offset < text.size();) {
        size_t length = utf8SequenceLength(text, offset);
        auto byte = static_cast<unsigned char>(text[offset]);
        if (byte < 0x20 || byte == 0x7F) {
            // Pictures lie in U+2400 to U+243F, so the lead byte is always E2: 0x0A gives U+240A,
            // which is E2 90 8A.
            unsigned picture = byte == 0x7F ? 0x2421 : 0x2400 + byte;
            characters.push_back(
                {char(0xE2), char(0x80 | (picture >> 6 & 0x3F)), char(0x80 | (picture & 0x3F))});
        } else if (byte >= 0x80 && length == 1) {
            characters.push_back("\xEF\xBF\xBD");
        } else {
            characters.push_back(text.substr(offset, length));
        }
        offset += length;
    }
    return characters;
}

}  // namespace

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

size_t utf8SequenceLength(const std::string& text, size_t offset) {
    auto lead = static_cast<unsigned char>(text[offset]);
    size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Bytes from F8 up begin no sequence.
    if (lead >= 0xF8) length = 1;
    for (size_t i = 1; i < length; ++i)
        if (offset + i >= text.size() ||
            !isContinuation(static_cast<unsigned char>(text[offset + i])))
            return 1;
    return length;
}

std::string printable(const std::string& text) {
    std::string result;
    for (const std::string& character : displayedCharacters(text)) result += character;
    return result;
}

size_t columnOf(const std::string& text, size_t offset) {
    size_t column = 1;
    // Counting stops at the text's end, so any offset past it gives the column just after the last
    // character.
    for (size_t at = 0; at < std::min(offset, text.size()); at += utf8SequenceLength(text, at))
        ++column;
    return column;
}

std::string excerptWithCaret(const std::string& text, size_t offset, const std::string& indent) {
    constexpr size_t kWidth = 80;
    std::vector<std::string> characters = displayedCharacters(text);
    size_t place = columnOf(text, offset) - 1;
    size_t first = 0;
    size_t last = characters.size();
    if (characters.size() > kWidth) {
        // With 200 characters and the place at 150, first is 110 and last 190. A place at 190
        // clamps first to 120, so the window never runs past the end.
        first = place > kWidth / 2 ? std::min(place - kWidth / 2, characters.size() - kWidth) : 0;
        last = first + kWidth;
    }
    std::string line = indent + (first > 0 ? "..." : "");
    for (size_t i = first; i < last; ++i) line += characters[i];
    line += last < characters.size() ? "...\n" : "\n";
    // The leading "..." takes three columns, so the caret moves right by three.
    size_t caret = place - first + (first > 0 ? 3 : 0);
    return line + indent + std::string(caret, ' ') + "^\n";
}

}  // namespace expression_diagnostics
