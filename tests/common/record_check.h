// The invariant every change keeps: what the log shows and what the counters hold are the same
// match. A check replays the commands the log's rows count, in log order, on a copy of the match
// as it was set up, and compares the counters with the live ones wherever the rules make them
// equal: score, goals, own goals, fouls and technical fouls always (they are sums); who is on the
// field while the counted substitutions have only ever been added at the end of the log (taking
// one back sets flags instead of restoring them, and a substitution entered above another applies
// in another order than the log's); ratings never (a take-back rates the players on the field at
// that moment). Shared by the fuzz target and the window tests; no toolkit.
#pragma once

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "command.h"
#include "event_log.h"
#include "match_engine.h"
#include "model.h"
#include "not_covered.h"
#include "text.h"

// A copy of a match's teams and players and configuration (nothing of the log or the clock).
NOT_COVERED inline TMatch clone_match(const TMatch& match) {
    TMatch copy;
    for (const auto& team : match.teams_table) {
        if (!team) {
            copy.teams_table.emplace_back();
            continue;
        }
        auto team_copy = std::make_unique<TTeam>();
        team_copy->name = team->name;
        team_copy->shortname = team->shortname;
        team_copy->id = team->id;
        team_copy->score = team->score;
        for (const auto& player : team->players) {
            team_copy->players.push_back(player ? std::make_unique<TPlayer>(*player) : nullptr);
        }
        copy.teams_table.push_back(std::move(team_copy));
    }
    seat_teams(copy, match.match_teams[1], match.match_teams[2]);
    copy.event_types = match.event_types;
    copy.event_kinds = match.event_kinds;
    return copy;
}

// The team ids a match's teams table holds.
NOT_COVERED inline std::vector<std::size_t> team_ids(const TMatch& match) {
    std::vector<std::size_t> ids;
    for (std::size_t id = 0; id < match.teams_table.size(); ++id) {
        if (match.teams_table[id]) {
            ids.push_back(id);
        }
    }
    return ids;
}

// The teams `ids` of `copy` (a clone_match of `source`) made equal to `source` again, in place:
// no allocation for a check that runs after every step.
NOT_COVERED inline void restore_clone(TMatch& copy, const TMatch& source,
                                      const std::vector<std::size_t>& ids) {
    for (const std::size_t t : ids) {
        const auto& team = source.teams_table[t];
        if (!team) {
            continue;
        }
        TTeam& into = *copy.teams_table[t];
        into.score = team->score;
        for (std::size_t p = 0; p < team->players.size(); ++p) {
            if (const auto& player = team->players[p]) {
                TPlayer& same = *into.players[p];
                same.position = player->position;
                same.on_field = player->on_field;
                same.fouls = player->fouls;
                same.tech_fouls = player->tech_fouls;
                same.goals = player->goals;
                same.own_goals = player->own_goals;
                same.rating = player->rating;
            }
        }
    }
    seat_teams(copy, source.match_teams[1], source.match_teams[2]);
    copy.param_queue.clear();
}

class TRecordCheck {
public:
    // `start` is the match as it was set up, before its first event. With `validity_fixed` (no new
    // match is set up meanwhile, so a command's validity never changes) a row's command must
    // count exactly when it is valid. What is being typed is the editor's, never the log's: every
    // row shows exactly what it counts, also while a correction is being typed.
    explicit TRecordCheck(const TMatch& start, bool validity_fixed = true)
        : start_(clone_match(start)),
          replayed_(clone_match(start)),
          engine_(replayed_, quiet_),
          validity_fixed_(validity_fixed) {}
    TRecordCheck(const TRecordCheck&) = delete;  // its engine works on its own copy
    TRecordCheck& operator=(const TRecordCheck&) = delete;

    // Checks a new match from now on; `start` has the teams and players of the one given first
    // (the fuzz targets set the same league up again for each input rather than copy it).
    NOT_COVERED void reset(const TMatch& start) {
        restore_clone(start_, start, team_ids(start));
        playing_.clear();
        header_.clear();
        substitutions_.clear();
        substitutions_in_order_ = true;
        // What the last input's texts were: kept, they would be allocations the next input never
        // frees, and libFuzzer runs every such input twice looking for a leak.
        validity_.clear();
        row_validity_.clear();
        replayed_commands_.clear();
        replayed_teams_ = std::size_t(-1);  // the next check replays from the start
    }

    // Empty when the record is true; otherwise what differs, one finding per line.
    NOT_COVERED std::string check(const TMatch& live, const TLogRows& log, const TLogEditState& edit) {
        std::ostringstream& found = found_;  // one stream for every check: it runs after each step
        found.str({});
        found.clear();
        check_rows(live, log, edit, found);
        // Only the teams that have played since the start can count anything: the others are
        // neither replayed nor compared.
        for (const int32_t id : {live.match_teams[1], live.match_teams[2]}) {
            const auto team = static_cast<std::size_t>(id);
            if (id >= 0 && team < start_.teams_table.size() && start_.teams_table[team] &&
                std::find(playing_.begin(), playing_.end(), team) == playing_.end()) {
                playing_.push_back(team);
            }
        }
        commands_.clear();
        for (int row = 1; row < log.row_count(); ++row) {
            if (const std::optional<TCommand>& counted = log.counted(row)) {
                commands_.push_back(&counted->text);
            }
        }
        replay(commands_);
        // The substitutions seen last time must still stand first, in their order: only appended
        // since, they were applied in the log's order.
        std::size_t seen = 0;
        for (const std::string* counted : commands_) {
            if (!is_substitution(*counted)) {
                continue;
            }
            if (seen < substitutions_.size()) {
                substitutions_in_order_ = substitutions_in_order_ && substitutions_[seen] == *counted;
                substitutions_[seen] = *counted;
            } else {
                substitutions_.push_back(*counted);
            }
            ++seen;
        }
        if (seen < substitutions_.size()) {
            substitutions_in_order_ = false;
            substitutions_.resize(seen);
        }
        compare(live, replayed_, found);
        return found.str();
    }

    bool compares_on_field() const { return substitutions_in_order_; }

private:
    // The counters `commands` give, in `replayed_`. A replay is the same whether it goes through
    // the commands in one pass or stops and goes on: when the commands replayed so far are still
    // the first ones and no other team has come into play, only the rest are replayed (most steps
    // change nothing the log counts, or add a row at its end); otherwise all of them, from the
    // start.
    NOT_COVERED void replay(const std::vector<const std::string*>& commands) {
        bool going_on = replayed_teams_ == playing_.size() && replayed_commands_.size() <= commands.size();
        for (std::size_t i = 0; going_on && i < replayed_commands_.size(); ++i) {
            going_on = replayed_commands_[i] == *commands[i];
        }
        if (!going_on) {
            restore_clone(replayed_, start_, playing_);
            replayed_commands_.clear();
            replayed_teams_ = playing_.size();
        }
        for (std::size_t i = replayed_commands_.size(); i < commands.size(); ++i) {
            // Read afresh against the copy: the check takes nothing of the live match on trust.
            if (const TCommandRead read = read_command(replayed_, *commands[i]); read.command) {
                engine_.effect(*read.command, false);
            }
            replayed_commands_.push_back(*commands[i]);
        }
    }

    // Whether a counted command's first word is the substitution's code (as split_command would
    // cut it, without building the words for every row at every step).
    NOT_COVERED static bool is_substitution(std::string_view command) {
        const std::size_t first = command.find_first_not_of(' ');
        return first != std::string_view::npos && command[first] == 'c' &&
               (first + 1 == command.size() || command[first + 1] == ' ');
    }

    NOT_COVERED void check_rows(const TMatch& live, const TLogRows& log, const TLogEditState& /*edit*/,
                                std::ostringstream& found) {
        const int rows = log.row_count();
        if (rows < 2) {
            found << "the log lost its header or its trailing row\n";
            return;
        }
        for (int column = 0; column < log_columns; ++column) {
            if (header_.size() < log_columns) {
                header_.push_back(log.cell(0, column));
            } else if (log.cell(0, column) != header_[static_cast<std::size_t>(column)]) {
                found << "the header changed in column " << column << "\n";
            }
        }
        if (!log.cell(rows - 1, log_code_column).empty() || log.counted(rows - 1)) {
            found << "the last row is no empty trailing row\n";
        }
        for (int row = 1; row < rows - 1; ++row) {
            const std::string& code = log.cell(row, log_code_column);
            const std::optional<TCommand>& counted = log.counted(row);
            if (counted && counted->text != code) {
                found << "row " << row << " shows '" << code << "' but counts '" << counted->text << "'\n";
            }
            if (validity_fixed_ && !counted && valid(live, row, code)) {
                found << "row " << row << " shows the valid command '" << code << "' but counts nothing\n";
            }
        }
    }

    // Whether `code` is a valid command. With validity fixed the answer never changes, so each text
    // is asked of the match once: a row that counts nothing stays in the log step after step, and
    // asking again for every row at every step was most of what a long input cost. A row's text
    // is mostly the one it had at the last step: that is compared first, before any lookup.
    NOT_COVERED bool valid(const TMatch& live, int row, const std::string& code) {
        const auto at = static_cast<std::size_t>(row);
        if (at < row_validity_.size() && row_validity_[at].first == code) {
            return row_validity_[at].second;
        }
        bool answer;
        if (const auto known = validity_.find(code); known != validity_.end()) {
            answer = known->second;
        } else {
            answer = validate_command(live, code).status == command_valid;
            validity_.emplace(code, answer);
        }
        if (at >= row_validity_.size()) {
            row_validity_.resize(at + 1);
        }
        row_validity_[at] = {code, answer};
        return answer;
    }

    NOT_COVERED void compare(const TMatch& live, const TMatch& replayed, std::ostringstream& found) const {
        for (const std::size_t id : playing_) {
            if (id >= live.teams_table.size() || id >= replayed.teams_table.size()) {
                continue;
            }
            const TTeam* team = live.teams_table[id].get();
            const TTeam* again = replayed.teams_table[id].get();
            if (team == nullptr || again == nullptr) {
                continue;
            }
            if (team->score != again->score) {
                found << "team " << id << " has " << team->score << " points, the log gives " << again->score
                      << "\n";
            }
            for (std::size_t number = 0; number < team->players.size(); ++number) {
                const TPlayer* player = team->players[number].get();
                const TPlayer* other =
                    number < again->players.size() ? again->players[number].get() : nullptr;
                if (player == nullptr || other == nullptr) {
                    continue;
                }
                const bool same = player->goals == other->goals && player->own_goals == other->own_goals &&
                                  player->fouls == other->fouls && player->tech_fouls == other->tech_fouls &&
                                  (!substitutions_in_order_ || player->on_field == other->on_field);
                if (!same) {
                    found << "player " << player->id << " holds " << player->goals << "/" << player->own_goals
                          << "/" << player->fouls << "/" << player->tech_fouls << "/" << int(player->on_field)
                          << ", the log gives " << other->goals << "/" << other->own_goals << "/"
                          << other->fouls << "/" << other->tech_fouls << "/" << int(other->on_field) << "\n";
                }
            }
        }
    }

    TMatch start_;
    TMatch replayed_;  // the counters the rows give, brought up to date at every check
    std::vector<std::string> replayed_commands_;    // what replayed_ counts, in order
    std::size_t replayed_teams_ = std::size_t(-1);  // how many teams were playing when it started
    std::vector<const std::string*> commands_;      // what the log counts, in row order
    TReplayHost quiet_;
    TMatchEngine engine_;
    bool validity_fixed_;
    std::vector<std::size_t> playing_;  // every team that has been one of the two playing
    std::vector<std::string> header_;
    std::vector<std::string> substitutions_;
    bool substitutions_in_order_ = true;
    std::unordered_map<std::string, bool> validity_;          // what validate_command said of each text
    std::vector<std::pair<std::string, bool>> row_validity_;  // the last text looked up at each row
    std::ostringstream found_;
};
