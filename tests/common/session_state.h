// Everything of a match session that a rebuilt one must hold alike, one line a field, so that a
// difference reads as what differs: the teams, every player's counters, the line-up, every log row
// with what it counts, the settings.
#pragma once

#include <string>
#include <vector>

#include "match_session.h"
#include "not_covered.h"

// `with_field`: who is on the field and the ratings too (taking a substitution back sets the flags
// instead of restoring them, so a match undone and redone may differ there and only there).
NOT_COVERED inline std::string session_state(const TMatchSession& session, bool with_field = true) {
    const TMatch& match = session.match();
    std::string text =
        "teams " + std::to_string(match.match_teams[1]) + " " + std::to_string(match.match_teams[2]) + "\n";
    for (const auto& team : match.teams_table) {
        if (!team) {
            continue;
        }
        text += "team " + std::to_string(team->id) + " " + std::to_string(team->score) + "\n";
        for (const auto& p : team->players) {
            if (p) {
                text += "player " + std::to_string(p->id) + " " + std::to_string(p->position) + " " +
                        (with_field ? std::to_string(p->on_field) : "-") + " " + std::to_string(p->fouls) +
                        " " + std::to_string(p->tech_fouls) + " " + std::to_string(p->goals) + " " +
                        std::to_string(p->own_goals) + " " + (with_field ? std::to_string(p->rating) : "-") +
                        "\n";
            }
        }
    }
    for (const std::string& id : match.starting_lineup.value_or(std::vector<std::string>{})) {
        text += "lineup " + id + "\n";
    }
    const TEventLog& log = session.log();
    for (int row = 0; row < log.row_count(); ++row) {
        text += "row " + std::to_string(row);
        for (int column = 0; column < log_columns; ++column) {
            text += " | " + log.cell(row, column);
        }
        text += " | counts " + log.counted(row).value_or("-") + "\n";
    }
    const TSessionSettings& settings = session.settings();
    text += "settings " + std::to_string(settings.confirm_deletes) +
            std::to_string(settings.warn_lineup_size) + std::to_string(settings.offer_save_after_snitch) +
            "\n";
    return text;
}
