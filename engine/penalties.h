// The penalty box: who serves a penalty and for how long, counted on the match clock. Nothing of
// it is kept apart from the log: every counted row of an event type with a penalty time sends its
// player to the box from the whole second of match time in the row's time cell (the second the
// clock showed when the card was recorded, so that a card given at a standing clock is served at
// once, with its whole time). A penalty of a type released by a goal ends when the opposing team
// scores: each goal for the other team (an own goal of the player's team counts, since it scores
// for the other team) releases, of such penalties of the team being served at that second, the
// one with the least time left. A correction or a deletion of a row changes the penalties with it,
// and a restored or reopened match has its penalties back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "event_log.h"
#include "model.h"

struct TPenalty {
    int32_t player = 0;        // the player's id
    uint32_t start_ms = 0;     // match time of the event, at its whole second
    uint32_t end_ms = 0;       // match time the penalty is over (released: the goal's second)
    int row = 0;               // the log row it comes from
    bool releasable = false;   // an opposing goal ends it
    bool released = false;     // an opposing goal ended it (at end_ms)
    uint32_t full_end_ms = 0;  // when it would end served in full
    bool operator==(const TPenalty&) const = default;
};

// A goal for a team, as a release of penalties needs it.
struct TScore {
    int32_t team = 0;    // the team the points go to
    uint32_t at_ms = 0;  // match time, at its whole second
    int row = 0;
    bool operator==(const TScore&) const = default;
};

// A match time as the log shows it ("05:00:0", minutes:seconds:tenths), in milliseconds.
std::optional<uint32_t> parse_match_time(std::string_view text);

// The penalty a row of the log gives, if its counted command is of a type with a penalty time.
std::optional<TPenalty> penalty_of_row(const TMatch& match, const TLogRows& log, int row);

// The penalties of the log's counted rows, in row order, released by the goals that release them.
std::vector<TPenalty> penalties_of(const TMatch& match, const TLogRows& log);

// The goal a row of the log counts, when a penalty may be released by one.
std::optional<TScore> score_of_row(const TMatch& match, const TLogRows& log, int row);
// Ends the releasable penalties that the goals release (the penalties in row order; the goals any).
void release_penalties(std::vector<TPenalty>& penalties, const std::vector<TScore>& scores);

// The penalties of a log kept up to date as the log changes: it is told which rows came, went or
// changed, and looks at those rows alone when it is next read, so an event costs the same however
// long the log is. Reading it always gives what penalties_of would give.
class TPenaltyList {
public:
    void rows_inserted(int first, int last);
    void rows_removed(int first, int last);
    void row_changed(int row);
    // The teams or the event types changed: every row is looked at again.
    void recount_all() {
        stale_ = true;
        changed_.clear();
    }
    const std::vector<TPenalty>& read(const TMatch& match, const TLogRows& log);

private:
    std::vector<TPenalty> penalties_;  // in row order, as served in full
    std::vector<TScore> scores_;       // in row order: the goals, while some penalty can be released
    std::vector<TPenalty> released_;   // what read() gives: penalties_ with the goals' releases
    std::vector<int> changed_;         // rows to look at again
    bool stale_ = true;
};

// A penalty as the desk and the audience see it at a moment of the match.
struct TPenaltyShown {
    std::string player;  // "Волк (Драконы)": the player and his team's short name
    std::string left;    // the time left, "1:05", or "время вышло"
    bool over = false;   // the time is up (shown for a while, until the secretary enters the return)
    bool operator==(const TPenaltyShown&) const = default;
};

// How long a penalty stays shown once its time is up, in match time.
inline constexpr uint32_t penalty_over_shown_ms = 30000;

// At the whole second of match time `now` (the second the match clock shows): the penalties being
// served, with the time left (whole seconds, rounded up), then those whose time ran out less than
// penalty_over_shown_ms ago. A penalty that begins after that second (the clock set back past it)
// is not shown. Every view that asks within one second of the clock gets the same box, whenever it
// looks: the desk, the board and the files never differ by a second.
std::vector<TPenaltyShown> penalty_board(const TMatch& match, const std::vector<TPenalty>& penalties,
                                         uint32_t now);
