// The match clock's arithmetic: a stopwatch over the 32-bit millisecond tick, kept in the
// match state (clock_accumulated, clock_start_tick, clock_running).
#pragma once

#include <cstdint>
#include <string>

#include "model.h"

// The decimal digits of n with a "0" in front when n is 9 or less.
std::string two_digits(int64_t n);

// mm:ss:t; minutes go on past 59 (three digits from 100 on).
std::string format_match_time(uint32_t ms);

// "Время: hh:mm:ss" for the wall clock.
std::string wall_clock_text(int hours, int minutes, int seconds);

// The counted match time at tick `now`, across a wrap of the counter.
uint32_t match_time(const TMatch& match, uint32_t now);

void start_clock(TMatch& match, uint32_t now);
void stop_clock(TMatch& match, uint32_t now);
// Counts from zero again; running or stopped stays as it was.
void reset_clock(TMatch& match, uint32_t now);
