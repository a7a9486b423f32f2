// Everything of a match session that a rebuilt one must hold alike, one line a field, so that a
// difference reads as what differs: the teams, every player's counters, the line-up, every log row
// with what it counts (and what it was entered with, where a hand edit changed it), the settings,
// the particulars of the match.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "match_session.h"
#include "not_covered.h"

// The text is gathered a line at a time in a buffer of its own and written out whole: the log
// editing fuzz target asks for it twice at every undo, and there every call into the string class
// is an instrumented function of the program (std::to_chars too), once for every number and cell.
class TStateText {
public:
    NOT_COVERED TStateText() { text_.reserve(16384); }
    NOT_COVERED TStateText& operator<<(std::string_view part) {
        if (used_ + part.size() > sizeof line_) {
            end_line();
            text_.append(part);
            return *this;
        }
        for (const char c : part) {
            line_[used_++] = c;
        }
        return *this;
    }
    NOT_COVERED TStateText& operator<<(char c) { return *this << std::string_view(&c, 1); }
    NOT_COVERED TStateText& operator<<(long long value) {
        char digits[24];
        std::size_t at = sizeof digits;
        unsigned long long rest = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
        do {
            digits[--at] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (value < 0) {
            digits[--at] = '-';
        }
        return *this << std::string_view(digits + at, sizeof digits - at);
    }
    NOT_COVERED void end_line() {
        text_.append(line_, used_);
        used_ = 0;
    }
    NOT_COVERED std::string take() {
        end_line();
        return std::move(text_);
    }

private:
    std::string text_;
    char line_[512];
    std::size_t used_ = 0;
};

// `with_field`: who is on the field and the ratings too (taking a substitution back sets the flags
// instead of restoring them, so a match undone and redone may differ there and only there).
NOT_COVERED inline std::string session_state(const TMatchSession& session, bool with_field = true) {
    TStateText text;
    const TMatch& match = session.match();
    text << "teams " << static_cast<long long>(match.match_teams[1]) << ' '
         << static_cast<long long>(match.match_teams[2]) << '\n';
    for (const auto& team : match.teams_table) {
        if (!team) {
            continue;
        }
        text << "team " << static_cast<long long>(team->id) << ' ' << static_cast<long long>(team->score)
             << '\n';
        for (const auto& p : team->players) {
            if (!p) {
                continue;
            }
            text << "player " << static_cast<long long>(p->id);
            for (const auto& [value, shown] : {std::pair<long long, bool>{p->position, true},
                                               {p->on_field, with_field},
                                               {p->fouls, true},
                                               {p->tech_fouls, true},
                                               {p->goals, true},
                                               {p->own_goals, true},
                                               {p->rating, with_field}}) {
                text << ' ';
                if (shown) {
                    text << value;
                } else {
                    text << '-';
                }
            }
            text << '\n';
            text.end_line();
        }
    }
    if (match.starting_lineup) {
        for (const std::string& id : *match.starting_lineup) {
            text << "lineup " << id << '\n';
        }
    }
    const TEventLog& log = session.log();
    for (int row = 0; row < log.row_count(); ++row) {
        text << "row " << static_cast<long long>(row);
        for (int column = 0; column < log_columns; ++column) {
            text << " | " << log.cell(row, column);
        }
        const std::optional<TCommand>& counted = log.counted(row);
        text << " | counts " << (counted ? std::string_view(counted->text) : std::string_view("-"));
        if (log.corrected(row)) {
            text << " | corrected from " << *log.entered(row);
        }
        text << '\n';
        text.end_line();
    }
    const TSessionSettings& settings = session.settings();
    text << "settings ";
    for (const TSettingInfo& setting : setting_table) {
        text << static_cast<long long>(settings.get(setting.which));
    }
    text << '\n';
    // Like the settings, no change of the log: undo leaves them as they are.
    for (const auto& [name, field] : particulars_fields) {
        if (!(match.particulars.*field).empty()) {
            text << "particulars " << name << ' ' << match.particulars.*field << '\n';
        }
    }
    return text.take();
}

// The state without the particulars, which a protocol read back without its companion cannot have.
NOT_COVERED inline std::string without_particulars(const std::string& state) {
    std::string kept;
    for (std::size_t at = 0; at < state.size();) {
        const std::size_t end = std::min(state.find('\n', at), state.size() - 1) + 1;
        if (state.compare(at, 12, "particulars ") != 0) {
            kept.append(state, at, end - at);
        }
        at = end;
    }
    return kept;
}
