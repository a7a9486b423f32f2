/*
 * Reads the two clocks in whole milliseconds; the steady count passes through uint64_t, so that
 * the cut keeps its low 32 bits.
 */
#include "tick.h"

#include <chrono>

uint32_t steady_tick() {
    const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

int64_t system_wall_ms() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
}
