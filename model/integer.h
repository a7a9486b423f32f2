// The program's two integer forms, each read in this one place.
//
// Integers as the configuration files and event commands write them: an optional sign,
// then decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X".
// Nothing may follow; the value must fit in 32 bits (hexadecimal gives the bit pattern).
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

std::optional<int32_t> parse_integer(std::string_view text);

// A number the program wrote itself (journals, companion files, protocols) or an option on the
// command line: an optional minus, then decimal digits and nothing else, within the range of
// `TNumber`.
template <class TNumber = int64_t>
std::optional<TNumber> parse_decimal(std::string_view text) {
    TNumber value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}
