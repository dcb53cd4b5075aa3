// Showing texts to a person in messages: a name in quotes, a text with nothing in it that breaks
// a line, and a place in a one-line text as its column and as the text with a caret under it.
// Texts are UTF-8; control characters are shown as their pictures (U+2400 on), so that every
// character takes one column.
#pragma once

#include <cstddef>
#include <string>

namespace expression_diagnostics {

// "Freq" for Freq: a name or text as a message quotes it, unchanged.
std::string inQuotes(const std::string& text);

// The bytes of the character that begins at `offset`: a whole UTF-8 sequence, or 1 for a byte
// that begins none.
size_t utf8SequenceLength(const std::string& text, size_t offset);

// `text` with each control character replaced by its picture and each byte that begins no
// UTF-8 sequence by U+FFFD.
std::string printable(const std::string& text);

// The column, counted from 1 in characters, of the byte at `offset` (or just past the end).
size_t columnOf(const std::string& text, size_t offset);

// Two lines, each indented by `indent` and ended by a line feed: the text, or about 80 columns
// of it around a long text's place, and a caret under the place.
std::string excerptWithCaret(const std::string& text, size_t offset, const std::string& indent);

}  // namespace expression_diagnostics
