// The 32-bit millisecond tick that the match clock and the timeout stopwatch count in.
// It wraps after about 49.7 days; every difference is taken modulo 2^32, so a wrap
// between two readings is harmless. Tests inject their own source to jump and wrap time.
#pragma once

#include <cstdint>
#include <functional>

using TTickSource = std::function<uint32_t()>;

// Milliseconds of a monotonic clock, cut to 32 bits.
uint32_t steady_tick();

// Milliseconds since the epoch on the system's calendar clock: the date and time of day that
// journals are stamped with. Tests inject their own.
using TWallClock = std::function<int64_t()>;
int64_t system_wall_ms();

// Milliseconds from `start` to `now`, across a wrap of the counter.
constexpr uint32_t ticks_between(uint32_t start, uint32_t now) {
    return now - start;
}
