/*
 * Gathers what the audience sees into one plain value and turns that value into text.
 * log_facts_of() does the one search through the log; scoreboard_of() takes its result from the
 * session, so making a board costs no walk over the rows. The two text functions work on the
 * values they are given and need no session, so whatever shows the same board shows the same
 * content.
 */
#include "scoreboard.h"

#include <cstdio>

#include "integer.h"
#include "match_session.h"
#include "text.h"

namespace {

void json_string(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        // Where char is signed, the bytes of Cyrillic letters are negative and would pass for
        // control characters below; as unsigned they are 0x80 and above and go out unchanged,
        // which keeps the UTF-8 whole.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

void json_side(std::string& out, const TScoreboard::TSide& side) {
    out += "{\"name\":";
    json_string(out, side.name);
    out += ",\"short\":";
    json_string(out, side.shortname);
    out += ",\"score\":" + std::to_string(side.score) + "}";
}

}  // namespace

TLogFacts log_facts_of(const TMatch& match, const TEventLog& log) {
    // The catch and the last event are what the log's rows count, the latest of each: looked for
    // from the end, where they are.
    TLogFacts facts;
    bool last_found = false;
    for (int row = log.row_count() - 1; row >= 1; --row) {
        const std::optional<TCommand>& counted = log.counted(row);
        if (!counted) {
            continue;
        }
        // A flag rather than a test for empty text: the latest counted row may have an empty
        // description, and an earlier row must not replace it.
        if (!last_found) {
            facts.last_event = log.cell(row, log_description_column);
            last_found = true;
        }
        // The arguments are checked first because value(0) reads the first of them, the catcher's
        // id.
        if (counted->effect == TBuiltIn::snitch && !counted->args.empty()) {
            const int32_t id = counted->value(0);
            const TPlayer* catcher = find_player(match, id);
            const TTeam* team = find_team(match, team_of_player(id));
            // If the player or the team is not found, the search goes on to an earlier catch.
            // Stopping at a found one loses nothing, since last_event was taken from this row or a
            // later one.
            if (catcher != nullptr && team != nullptr) {
                facts.snitch = display_name(*catcher) + " (" + team->shortname + ")";
                break;
            }
        }
    }
    return facts;
}

TScoreboard scoreboard_of(const TMatchSession& session) {
    const TMatch& match = session.match();
    TScoreboard board;
    for (int side = 1; side <= 2; ++side) {
        // A side with no team keeps the defaults, empty names and score 0, so the board can be
        // made before a match is set up.
        if (const TTeam* team = find_team(match, team_of_side(match, side))) {
            TScoreboard::TSide& shown = side == 1 ? board.left : board.right;
            shown = {team->name, team->shortname, team->score};
        }
    }
    board.clock = session.clock_text();
    board.running = session.clock_running();
    board.timeout = session.timeout_running();
    const TLogFacts& facts = session.log_facts();
    board.last_event = facts.last_event;
    board.snitch = facts.snitch;
    board.penalties = session.penalty_box();
    return board;
}

std::string penalties_text(const std::vector<TPenaltyShown>& penalties) {
    std::string text;
    for (const TPenaltyShown& penalty : penalties) {
        // The line break goes before every penalty but the first, so the text has none at its end
        // and an empty box gives an empty text.
        text += (text.empty() ? "" : "\n") + penalty.player + " " + penalty.left;
    }
    return text;
}

std::string scoreboard_json(const TScoreboard& board) {
    std::string out = "{\"team1\":";
    json_side(out, board.left);
    out += ",\"team2\":";
    json_side(out, board.right);
    out += ",\"clock\":";
    json_string(out, board.clock);
    out += std::string(",\"running\":") + (board.running ? "true" : "false");
    out += std::string(",\"timeout\":") + (board.timeout ? "true" : "false");
    out += ",\"snitch\":";
    json_string(out, board.snitch);
    out += ",\"last_event\":";
    json_string(out, board.last_event);
    out += ",\"penalties\":[";
    for (std::size_t i = 0; i < board.penalties.size(); ++i) {
        out += i == 0 ? "{\"player\":" : ",{\"player\":";
        json_string(out, board.penalties[i].player);
        out += ",\"left\":";
        json_string(out, board.penalties[i].left);
        // Both alternatives carry the brace that closes the penalty's object.
        out += std::string(",\"over\":") + (board.penalties[i].over ? "true}" : "false}");
    }
    out += "]}\n";
    return out;
}
