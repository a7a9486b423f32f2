/*
 * Turns millisecond ticks into match time and its text: TMatch holds the start tick and the
 * accumulated total, and the stretch now running is added in only when the time is read or the
 * clock stops.
 */
#include "match_clock.h"

std::string two_digits(int64_t n) {
    return (n <= 9 ? "0" : "") + std::to_string(n);
}

std::string format_match_time(uint32_t ms) {
    const uint32_t minutes = ms / 60000;
    const uint32_t seconds = (ms / 1000) % 60;
    const uint32_t tenths = (ms % 1000) / 100;
    return two_digits(minutes) + ":" + two_digits(seconds) + ":" + std::to_string(tenths);
}

std::string wall_clock_text(int hours, int minutes, int seconds) {
    return "Время: " + two_digits(hours) + ":" + two_digits(minutes) + ":" + two_digits(seconds);
}

uint32_t match_time(const TMatch& match, uint32_t now) {
    // Unsigned arithmetic carries this across a wrap: started at tick 4294967000 with nothing
    // accumulated, tick 704 gives 1000 ms.
    return match.clock_running ? now + match.clock_accumulated - match.clock_start_tick
                               : match.clock_accumulated;
}

void start_clock(TMatch& match, uint32_t now) {
    match.clock_start_tick = now;
    match.clock_running = true;
}

void stop_clock(TMatch& match, uint32_t now) {
    match.clock_accumulated = now + match.clock_accumulated - match.clock_start_tick;
    match.clock_start_tick = 0;
    match.clock_running = false;
}

void reset_clock(TMatch& match, uint32_t now) {
    match.clock_accumulated = 0;
    match.clock_start_tick = now;
}
