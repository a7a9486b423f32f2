/*
 * Checks the match clock's arithmetic and the event log's row layout, with tick values passed in
 * as plain numbers so that no test waits for real time. The clock tests drive a TMatch through
 * start, stop and reset, then read it back with match_time, which works from the state kept in the
 * match. The log tests count rows from the header at 0, through the events, to an empty trailing
 * row.
 */
#include <gtest/gtest.h>

#include "event_log.h"
#include "match_clock.h"
#include "tick.h"

namespace {

TEST(MatchClock, FormatsMinutesSecondsAndTenths) {
    struct TCase {
        uint32_t ms;
        const char* text;
    };
    // Tenths are cut, not rounded: 61234 ms is 1 min 1.234 s and shows 2. Minutes never fold into
    // hours, so UINT32_MAX, which is 71582 min and 47295 ms, still prints as minutes.
    for (const TCase& c : {TCase{0, "00:00:0"}, TCase{61234, "01:01:2"}, TCase{3599999, "59:59:9"},
                           TCase{3600000, "60:00:0"}, TCase{5999999, "99:59:9"}, TCase{6000000, "100:00:0"},
                           TCase{999, "00:00:9"}, TCase{UINT32_MAX, "71582:47:2"}}) {
        EXPECT_EQ(format_match_time(c.ms), c.text) << c.ms;
    }
    EXPECT_EQ(two_digits(0), "00");
    EXPECT_EQ(two_digits(9), "09");
    EXPECT_EQ(two_digits(10), "10");
    EXPECT_EQ(two_digits(-5), "0-5");  // a signed comparison, as the old code had it
    EXPECT_EQ(wall_clock_text(9, 5, 7), "Время: 09:05:07");
}

TEST(MatchClock, StartsStopsAndResumesFromTheFrozenValue) {
    TMatch match;
    // A clock that was never started reads zero whatever the tick.
    EXPECT_EQ(match_time(match, 123456), 0u);
    start_clock(match, 1000);
    EXPECT_EQ(match_time(match, 3350), 2350u);
    stop_clock(match, 3350);
    EXPECT_FALSE(match.clock_running);
    EXPECT_EQ(match.clock_start_tick, 0u);
    EXPECT_EQ(format_match_time(match_time(match, 99999)), "00:02:3");  // frozen
    start_clock(match, 50000);
    // The 2350 ms frozen at the stop plus 1000 ms since tick 50000.
    EXPECT_EQ(match_time(match, 51000), 3350u);  // resumes, not from zero
}

TEST(MatchClock, ResetCountsFromZeroAndKeepsRunningOrStopped) {
    TMatch match;
    start_clock(match, 0);
    reset_clock(match, 5000);
    EXPECT_TRUE(match.clock_running);
    EXPECT_EQ(match_time(match, 5000), 0u);
    EXPECT_EQ(match_time(match, 5400), 400u);
    stop_clock(match, 6000);
    // A reset of a stopped clock must drop the 1000 ms gathered between 5000 and 6000 without
    // starting it.
    reset_clock(match, 7000);
    EXPECT_FALSE(match.clock_running);
    EXPECT_EQ(match_time(match, 9000), 0u);
}

TEST(MatchClock, AWrapOfTheTickCounterIsHarmless) {
    TMatch match;
    start_clock(match, UINT32_MAX - 999);  // one second before the wrap
    // 1000 ticks up to the wrap and 1500 after it; unsigned subtraction gives the sum without a
    // special case.
    EXPECT_EQ(match_time(match, 1500), 2500u);
    stop_clock(match, 1500);
    EXPECT_EQ(match.clock_accumulated, 2500u);
    EXPECT_EQ(ticks_between(UINT32_MAX - 9, 10), 20u);
}

TEST(EventLog, RowOperationsKeepTheLayout) {
    TEventLog log;
    EXPECT_EQ(log.row_count(), 2);  // the header and the trailing row
    EXPECT_EQ(log.last_event_row(), std::nullopt);
    log.append_row();
    EXPECT_EQ(log.row_count(), 3);
    EXPECT_EQ(log.last_event_row(), 1);
    EXPECT_EQ(log.trailing_row(), 2);
    // Row 1 exists already, so only rows 2 and 3 are appended. Each cell holds "row.column", which
    // later shows where a moved cell came from.
    for (int row = 1; row <= 3; ++row) {
        if (row > 1) {
            log.append_row();
        }
        for (int column = 0; column < log_columns; ++column) {
            log.set_cell(row, column, std::to_string(row) + "." + std::to_string(column));
        }
    }
    ASSERT_EQ(log.row_count(), 5);
    // Removing in the middle moves every cell of the rows below up by one.
    EXPECT_TRUE(log.remove_log_row(2));
    ASSERT_EQ(log.row_count(), 4);
    EXPECT_EQ(log.cell(1, 3), "1.3");
    EXPECT_EQ(log.cell(2, 0), "3.0");
    EXPECT_EQ(log.cell(2, 3), "3.3");
    // The trailing row moved up from 4 to 3 and is still empty.
    EXPECT_EQ(log.cell(3, 0), "");
    // A row appended after a removal is empty, whatever the removed rows held.
    log.append_row();
    for (int column = 0; column < log_columns; ++column) {
        EXPECT_EQ(log.cell(4, column), "");
    }
    // Neither the header nor rows outside the log can be removed or written.
    EXPECT_FALSE(log.remove_log_row(0));
    // The log has five rows again, so 5 is the first index past the end.
    EXPECT_FALSE(log.remove_log_row(5));
    EXPECT_FALSE(log.remove_log_row(-1));
    log.set_cell(9, 0, "x");
    EXPECT_EQ(log.cell(9, 0), "");
    EXPECT_EQ(log.cell(1, 7), "");
}

TEST(EventLog, DiscardingThePendingEditEmptiesBothCodes) {
    TLogEditState state;
    state.edit_old_code = "g 701";
    state.edit_new_code = "g 702";
    state.edit_row = 3;
    state.discard_pending_edit();
    EXPECT_EQ(state.edit_old_code, "");
    EXPECT_EQ(state.edit_new_code, "");
    EXPECT_EQ(state.edit_row, 3);
}

}  // namespace
