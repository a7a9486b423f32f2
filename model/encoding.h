// Text at the file boundaries: the configuration and the protocol are Windows-1251
// on disk, everything inside the program is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t cp);

// The code point of one complete, valid UTF-8 sequence.
char32_t decode_utf8_char(std::string_view sequence);

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

std::string cp1251_to_utf8(std::string_view bytes);

// Characters that Windows-1251 cannot hold become '?'; `replaced` (if given)
// receives how many there were.
std::string utf8_to_cp1251(std::string_view text, std::size_t* replaced = nullptr);
// The same appended to `out`, the '?' written counted into `unmappable`; with `one_line`, every
// line break (CR LF, CR, LF, next line, the line and paragraph separators) written as one space.
void append_cp1251(std::string& out, std::string_view text, std::size_t& unmappable, bool one_line = false);

// A configuration file's bytes as UTF-8 text: a file with the UTF-8 byte-order mark,
// or one that is valid UTF-8 with at least one multi-byte character, is UTF-8 (the
// mark is dropped); anything else is Windows-1251.
std::string decode_config_text(std::string_view bytes);
