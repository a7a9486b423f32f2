// Everything of a match session that a rebuilt one must hold alike, one line a field, so that a
// difference reads as what differs: the teams, every player's counters, the line-up, every log row
// with what it counts, the settings.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "match_session.h"
#include "not_covered.h"

// `with_field`: who is on the field and the ratings too (taking a substitution back sets the flags
// instead of restoring them, so a match undone and redone may differ there and only there).
// Built by appending into one string: the log editing fuzz target asks for it twice at every undo,
// and a temporary string for every number and cell was a fifth of what a long input cost.
NOT_COVERED inline std::string session_state(const TMatchSession& session, bool with_field = true) {
    std::string text;
    text.reserve(16384);
    const auto number = [&text](long long value) {
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    };
    const TMatch& match = session.match();
    text += "teams ";
    number(match.match_teams[1]);
    text += " ";
    number(match.match_teams[2]);
    text += "\n";
    for (const auto& team : match.teams_table) {
        if (!team) {
            continue;
        }
        text += "team ";
        number(team->id);
        text += " ";
        number(team->score);
        text += "\n";
        for (const auto& p : team->players) {
            if (!p) {
                continue;
            }
            text += "player ";
            number(p->id);
            const auto field = [&](long long value, bool shown) {
                text += ' ';
                if (shown) {
                    number(value);
                } else {
                    text += '-';
                }
            };
            field(p->position, true);
            field(p->on_field, with_field);
            field(p->fouls, true);
            field(p->tech_fouls, true);
            field(p->goals, true);
            field(p->own_goals, true);
            field(p->rating, with_field);
            text += "\n";
        }
    }
    if (match.starting_lineup) {
        for (const std::string& id : *match.starting_lineup) {
            text += "lineup ";
            text += id;
            text += "\n";
        }
    }
    const TEventLog& log = session.log();
    for (int row = 0; row < log.row_count(); ++row) {
        text += "row ";
        number(row);
        for (int column = 0; column < log_columns; ++column) {
            text += " | ";
            text += log.cell(row, column);
        }
        text += " | counts ";
        const std::optional<std::string>& counted = log.counted(row);
        text += counted ? std::string_view(*counted) : std::string_view("-");
        text += "\n";
    }
    const TSessionSettings& settings = session.settings();
    text += "settings ";
    for (const bool setting :
         {settings.confirm_deletes, settings.warn_lineup_size, settings.offer_save_after_snitch}) {
        number(setting);
    }
    text += "\n";
    return text;
}
