/*
 * Turns log rows into timed penalties and into the lines that show them. One row's counted command
 * and time cell yield a penalty or a goal, and release_penalties then lets the goals shorten the
 * penalties. penalties_of does this over the whole log in one pass, while TPenaltyList keeps the
 * per-row results between reads and derives again just the rows it was told about. It holds
 * penalties as served in full apart from the released ones, because a changed row can alter which
 * goal releases which penalty. penalty_board takes a finished list and a clock time and picks what
 * is visible.
 */
#include "penalties.h"

#include <algorithm>
#include <charconv>

#include "command.h"
#include "integer.h"
#include "text.h"

// Cuts at the first two colons and takes the rest as tenths. Each part must be digits to its very
// end, so "5:00", "5::0" and "5:00:0:1" all give nothing.
std::optional<uint32_t> parse_match_time(std::string_view text) {
    uint32_t parts[3] = {0, 0, 0};
    for (int part = 0; part < 3; ++part) {
        const std::size_t end = part < 2 ? text.find(':') : text.size();
        if (end == std::string_view::npos || end == 0) {
            return std::nullopt;
        }
        const std::string_view digits = text.substr(0, end);
        const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parts[part]);
        if (error != std::errc() || at != digits.data() + digits.size()) {
            return std::nullopt;
        }
        text.remove_prefix(part < 2 ? end + 1 : end);
    }
    // The limit on minutes keeps the result within 32 bits: 60000:59:9 gives 3600059900, below the
    // maximum of 4294967295. An ordinary "05:12:3" gives 312300.
    if (parts[0] > 60000 || parts[1] > 59 || parts[2] > 9) {
        return std::nullopt;
    }
    return (parts[0] * 60 + parts[1]) * 1000 + parts[2] * 100;
}

namespace {

bool any_penalty_type(const TMatch& match) {
    return std::any_of(match.event_types.begin(), match.event_types.end(),
                       [](const TEvent& type) { return !type.penalty_ms.empty(); });
}

// Goals are gathered only when this holds, since without a releasable type they could not change
// any penalty.
bool any_releasable_type(const TMatch& match) {
    return std::any_of(match.event_types.begin(), match.event_types.end(),
                       [](const TEvent& type) { return !type.penalty_ms.empty() && type.release_on_goal; });
}

std::optional<TPenalty> row_penalty(const TMatch& match, const TLogRows& log, int row) {
    const std::optional<TCommand>& counted = log.counted(row);
    // The type index is checked against the current event types before it is used to look one up.
    if (!counted || !counted->exact_code || counted->type >= match.event_types.size()) {
        return std::nullopt;
    }
    const TEvent& type = match.event_types[counted->type];
    if (type.penalty_ms.empty()) {
        return std::nullopt;
    }
    // The player is the first player parameter; the length is chosen by the first choice.
    std::optional<int32_t> player;
    std::optional<int32_t> choice;
    for (const TArgument& argument : counted->args) {
        if (is_player_kind(argument.kind)) {
            player = player ? player : argument.value;
        } else if (argument.kind == TParamKind::choice) {
            choice = choice ? choice : argument.value;
        }
    }
    const auto start = parse_match_time(log.cell(row, log_time_column));
    if (!player || !start) {
        return std::nullopt;
    }
    const std::vector<uint32_t>& times = type.penalty_ms;
    // Choices count from 1, and a missing, too small or too large one falls back to the last
    // length. With lengths {120000, 300000}, choice 1 gives 120000, while choice 5 or no choice
    // gives 300000. The list was found non-empty above, so the index stays in range.
    const std::size_t which = choice && *choice >= 1 ? static_cast<std::size_t>(*choice) : times.size();
    const uint32_t length = times[std::min(which, times.size()) - 1];
    if (length == 0) {
        return std::nullopt;
    }
    // Tenths are dropped from the start, so a card at 312300 with a length of 120000 runs from
    // 312000 to 432000. The full end is stored a second time because a release overwrites end_ms.
    const uint32_t second = *start / 1000 * 1000;
    return TPenalty{*player, second, second + length, row, type.release_on_goal, false, second + length};
}

std::optional<TScore> row_score(const TMatch& match, const TLogRows& log, int row) {
    const std::optional<TCommand>& counted = log.counted(row);
    if (!counted || (counted->effect != TBuiltIn::goal && counted->effect != TBuiltIn::own_goal) ||
        counted->args.empty()) {
        return std::nullopt;  // only a goal or an own goal scores
    }
    const int32_t team = team_of_player(counted->value(0));
    const auto at = parse_match_time(log.cell(row, log_time_column));
    // The XOR below finds the opponent only if the team is one of the two playing: with teams 3
    // and 7, an own goal by 3 gives 3 ^ 3 ^ 7 = 7.
    if (!at || !is_match_team(match, team)) {
        return std::nullopt;
    }
    // An own goal scores for the other team of the match.
    const int32_t scoring =
        counted->effect == TBuiltIn::goal ? team : team ^ match.match_teams[1] ^ match.match_teams[2];
    return TScore{scoring, *at / 1000 * 1000, row};
}

}  // namespace

std::optional<TPenalty> penalty_of_row(const TMatch& match, const TLogRows& log, int row) {
    return any_penalty_type(match) ? row_penalty(match, log, row) : std::nullopt;
}

std::optional<TScore> score_of_row(const TMatch& match, const TLogRows& log, int row) {
    return any_releasable_type(match) ? row_score(match, log, row) : std::nullopt;
}

// Edits the penalties in place, so a caller that needs the unreleased ones must pass a copy.
void release_penalties(std::vector<TPenalty>& penalties, const std::vector<TScore>& scores) {
    if (std::none_of(penalties.begin(), penalties.end(),
                     [](const TPenalty& penalty) { return penalty.releasable; })) {
        return;
    }
    // The goals in the order they were scored (their second, then their row).
    std::vector<const TScore*> ordered;
    for (const TScore& score : scores) {
        ordered.push_back(&score);
    }
    std::sort(ordered.begin(), ordered.end(), [](const TScore* a, const TScore* b) {
        return a->at_ms != b->at_ms ? a->at_ms < b->at_ms : a->row < b->row;
    });
    // Each goal ends at most one penalty, and goals go in time order because an earlier release
    // decides what is left for the next goal.
    for (const TScore* score : ordered) {
        TPenalty* released = nullptr;
        // The end is exclusive, and the row settles a tie within one second: for a goal at 300000
        // in row 8, a card at 300000 in row 7 is being served, but one in row 9 is not.
        for (TPenalty& penalty : penalties) {
            // Served at that second (a card recorded after the goal in the same second is not), by a
            // player of the team that did not score.
            const bool serving = penalty.start_ms <= score->at_ms && score->at_ms < penalty.end_ms &&
                                 (penalty.start_ms < score->at_ms || penalty.row < score->row);
            if (!penalty.releasable || penalty.released || !serving ||
                team_of_player(penalty.player) == score->team) {
                continue;
            }
            // The strict comparison keeps the first of equal ends, which is the earlier row only
            // because the penalties come in row order.
            if (released == nullptr || penalty.end_ms < released->end_ms) {
                released = &penalty;  // the least time left; of equals the one carded first
            }
        }
        if (released != nullptr) {
            released->end_ms = score->at_ms;
            released->released = true;
        }
    }
}

std::vector<TPenalty> penalties_of(const TMatch& match, const TLogRows& log) {
    std::vector<TPenalty> penalties;
    if (!any_penalty_type(match)) {
        return penalties;  // a configuration without penalties: nothing to look for
    }
    std::vector<TScore> scores;
    const bool releases = any_releasable_type(match);
    // Row 0 is the header. A row that gives a penalty is not looked at as a goal.
    for (int row = 1; row < log.row_count(); ++row) {
        if (auto penalty = row_penalty(match, log, row)) {
            penalties.push_back(*penalty);
        } else if (auto score = releases ? row_score(match, log, row) : std::nullopt) {
            scores.push_back(*score);
        }
    }
    release_penalties(penalties, scores);
    return penalties;
}

// Rows changed and never read back would pile up; past this many a whole recount is cheaper.
static constexpr std::size_t changed_rows_kept = 1024;

// The range is where the new rows now stand. After inserting 3 to 4, a penalty from row 3 moves to
// row 5 and one from row 2 stays.
void TPenaltyList::rows_inserted(int first, int last) {
    const int count = last - first + 1;
    if (stale_ || count <= 0) {
        return;
    }
    for (TPenalty& penalty : penalties_) {
        penalty.row += penalty.row >= first ? count : 0;
    }
    for (TScore& score : scores_) {
        score.row += score.row >= first ? count : 0;
    }
    for (int& row : changed_) {
        row += row >= first ? count : 0;
    }
    // Noted only after the shift above, or the new rows' own numbers would be moved too. If the
    // limit is reached midway, the list turns stale and the remaining calls do nothing.
    for (int row = first; row <= last; ++row) {
        row_changed(row);
    }
}

// Entries of the removed rows are dropped before the later ones move up: removing 3 to 4 turns row
// 5 into row 3, which could otherwise be mistaken for a removed one.
void TPenaltyList::rows_removed(int first, int last) {
    const int count = last - first + 1;
    if (stale_ || count <= 0) {
        return;
    }
    const auto gone = [first, last](int row) { return row >= first && row <= last; };
    std::erase_if(penalties_, [&gone](const TPenalty& penalty) { return gone(penalty.row); });
    std::erase_if(scores_, [&gone](const TScore& score) { return gone(score.row); });
    std::erase_if(changed_, gone);
    for (TPenalty& penalty : penalties_) {
        penalty.row -= penalty.row > last ? count : 0;
    }
    for (TScore& score : scores_) {
        score.row -= score.row > last ? count : 0;
    }
    // The releases are worked out again at the next read.
    changed_.push_back(0);
    // The 0 just added names no event row. It keeps the list non-empty, so that read() does not
    // return early with releases by goals that are gone.
    for (int& row : changed_) {
        row -= row > last ? count : 0;
    }
}

void TPenaltyList::row_changed(int row) {
    if (stale_) {
        return;
    }
    if (changed_.size() >= changed_rows_kept) {
        recount_all();
        return;
    }
    changed_.push_back(row);
}

// The reference is to a member that a later read may rewrite. Cached rows depend on the event
// types and teams as well, so a change to those has to go through recount_all first.
const std::vector<TPenalty>& TPenaltyList::read(const TMatch& match, const TLogRows& log) {
    if (stale_) {
        penalties_.clear();
        scores_.clear();
        if (any_penalty_type(match)) {
            const bool releases = any_releasable_type(match);
            for (int row = 1; row < log.row_count(); ++row) {
                if (auto penalty = row_penalty(match, log, row)) {
                    penalties_.push_back(*penalty);
                } else if (auto score = releases ? row_score(match, log, row) : std::nullopt) {
                    scores_.push_back(*score);
                }
            }
        }
        changed_.clear();
        stale_ = false;
        // Releases are applied to a copy, leaving penalties_ with full ends for the next
        // recalculation.
        released_ = penalties_;
        release_penalties(released_, scores_);
        return released_;
    }
    if (changed_.empty()) {
        return released_;
    }
    // Sorting and removing duplicates means a row reported several times is derived once.
    std::sort(changed_.begin(), changed_.end());
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    for (const int row : changed_) {
        if (row < 1) {
            continue;  // only the releases to work out again
        }
        // The old result goes first, so a row that no longer gives anything simply disappears. A
        // new result is inserted by binary search, which relies on both lists staying in row
        // order.
        std::erase_if(penalties_, [row](const TPenalty& penalty) { return penalty.row == row; });
        std::erase_if(scores_, [row](const TScore& score) { return score.row == row; });
        if (auto penalty = penalty_of_row(match, log, row)) {
            penalties_.insert(std::lower_bound(penalties_.begin(), penalties_.end(), row,
                                               [](const TPenalty& kept, int at) { return kept.row < at; }),
                              *penalty);
        } else if (auto score = score_of_row(match, log, row)) {
            scores_.insert(std::lower_bound(scores_.begin(), scores_.end(), row,
                                            [](const TScore& kept, int at) { return kept.row < at; }),
                           *score);
        }
    }
    changed_.clear();
    released_ = penalties_;
    release_penalties(released_, scores_);
    return released_;
}

std::vector<TPenaltyShown> penalty_board(const TMatch& match, const std::vector<TPenalty>& penalties,
                                         uint32_t exact_now) {
    // Both sides of the comparison use whole seconds: a clock at 65400 counts as 65000.
    const uint32_t now = exact_now / 1000 * 1000;
    std::vector<TPenaltyShown> serving;
    std::vector<TPenaltyShown> over;
    for (const TPenalty& penalty : penalties) {
        // A penalty ending at 120000 is listed as over from 120000 and is gone at 150000. A
        // released one vanishes at its end, with no such period.
        if (penalty.start_ms > now || now >= penalty.end_ms + penalty_over_shown_ms ||
            (penalty.released && now >= penalty.end_ms)) {
            continue;  // not yet, long over, or back in play through a goal
        }
        const TPlayer* player = find_player(match, penalty.player);
        const TTeam* team = find_team(match, team_of_player(penalty.player));
        // A player who is not found is shown by his id, and an unknown team leaves out the
        // brackets.
        const std::string who = (player != nullptr ? display_name(*player) : std::to_string(penalty.player)) +
                                (team != nullptr ? " (" + team->shortname + ")" : std::string());
        if (now >= penalty.end_ms) {
            over.push_back({who, "время вышло", true});
            continue;
        }
        // Adding 999 rounds up, so 500 ms left still shows "0:01" and zero is not shown while
        // serving. With 65000 ms left the text is "1:05", the extra "0" padding the seconds.
        const uint32_t seconds = (penalty.end_ms - now + 999) / 1000;
        const std::string tens = seconds % 60 < 10 ? "0" : "";
        serving.push_back(
            {who, std::to_string(seconds / 60) + ":" + tens + std::to_string(seconds % 60), false});
    }
    serving.insert(serving.end(), over.begin(), over.end());
    return serving;
}
