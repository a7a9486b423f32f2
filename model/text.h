// Small text operations shared by the loaders, the engine and the window.
// All text is UTF-8; "characters" are Unicode code points.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Drops leading and trailing space characters (0x20 only; tabs stay).
std::string trim_spaces(std::string_view text);

// Trims, then cuts at every single space: two spaces in a row give an empty token
// between them. An empty trimmed text gives an empty list.
std::vector<std::string> split_command(std::string_view text);

// Number of characters in UTF-8 text (a stray byte counts as one character).
std::size_t utf8_length(std::string_view text);

// The first `count` characters of UTF-8 text.
std::string utf8_prefix(std::string_view text, std::size_t count);

// A message with its values put in: each "%s" of `text` in turn gets the next value (a value's own
// "%s" stays as it is). Messages are written whole, so that each reads as one sentence.
std::string with_values(std::string_view text, std::initializer_list<std::string_view> values);
inline std::string with_value(std::string_view text, std::string_view value) {
    return with_values(text, {value});
}

// Lower-case form used to compare section and key names without regard to case,
// Cyrillic included.
std::string fold_case(std::string_view text);

// The text with every line break (CR LF, CR, LF, and the Unicode line and paragraph separators)
// turned into one space: a log cell is one line of the protocol file.
std::string one_line(std::string_view text);
// Whether `text` holds anything one_line would change.
bool has_line_break(std::string_view text);
// The text for a terminal: every control character (C0, DEL and, encoded in UTF-8, C1) shown as
// '?', so that a name taken from the network can neither move the cursor nor start a line of its own.
std::string printable(std::string_view text);
