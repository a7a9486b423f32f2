// Integers as the configuration files and event commands write them: an optional sign,
// then decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X".
// Nothing may follow; the value must fit in 32 bits (hexadecimal gives the bit pattern).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

std::optional<int32_t> parse_integer(std::string_view text);

// A number the program wrote itself (journals, companion files): an optional minus, then decimal
// digits and nothing else, in 64 bits.
std::optional<int64_t> parse_decimal(std::string_view text);
