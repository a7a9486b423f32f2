#include "protocol_rebuild.h"

#include <algorithm>
#include <array>

#include "command.h"
#include "encoding.h"
#include "integer.h"
#include "text.h"

namespace {
const char* const position_question_text =
    "Игрок %s из команды \"%s\" имеет %s амплуа. На какой позиции он(а) играет в этом матче?";
const char* const row_place = "строка журнала %s (%s«%s»): %s";
const char* const foreign_text = "строка %s: в протоколе «%s», в загруженной лиге %s%s — «%s»";

// The position a row's description shows for the player, where one does: "Имя(Л) (Кор)".
std::optional<int> shown_position(const TProtocol& protocol, const TPlayer& player, const TTeam& team) {
    // Each way of showing the player written once, not once per row.
    std::array<std::string, role_count> shown;
    const std::string name = display_name(player);
    for (int position = 0; position < role_count; ++position) {
        shown[static_cast<std::size_t>(position)] =
            name + "(" + role_letter(position) + ") (" + team.shortname + ")";
    }
    for (const auto& row : protocol.rows) {
        const std::string& description = row[log_description_column];
        for (int position = 0; position < role_count; ++position) {
            if (description.find(shown[static_cast<std::size_t>(position)]) != std::string::npos) {
                return position;
            }
        }
    }
    return std::nullopt;
}

// A name as a description saved to the protocol's encoding holds it.
std::string as_saved(std::string_view name) {
    return cp1251_to_utf8(utf8_to_cp1251(name));
}

bool has_word(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool starts = at == 0 || text[at - 1] == ' ';
        const bool ends = at + word.size() == text.size() || text[at + word.size()] == ' ';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

// What the description of row `index` names differently from the league, if anything.
std::optional<std::string> foreign_name(const TProtocol& protocol, std::size_t index, const TMatch& league) {
    const auto& row = protocol.rows[index];
    const std::string& description = row[log_description_column];
    const std::string& command = row[log_code_column];
    // Only a description that names a player the way the desk writes one ("Имя(Л) (Команда)") is
    // compared: one typed by hand, empty or the command itself names nobody.
    if (description.find(") (") == std::string::npos) {
        return std::nullopt;
    }
    const std::vector<std::string> tokens = split_command(command);
    const auto type_index =
        tokens.empty() ? std::nullopt : find_event_type(league, utf8_prefix(tokens[0], 1));
    if (!type_index) {
        return std::nullopt;
    }
    const TEvent& type = league.event_types[*type_index];
    for (std::size_t i = 1; i < tokens.size() && i - 1 < type.params.size(); ++i) {
        const auto id = parse_integer(tokens[i]);
        // A number the description shows as typed named nobody when the row was written.
        if (!id || has_word(description, tokens[i])) {
            continue;
        }
        std::string what;
        std::string name;
        bool same = true;
        const TParamKind kind = param_kind(type.params[i - 1]);
        if (is_player_kind(kind)) {
            const TPlayer* player = find_player(league, *id);
            if (player == nullptr) {
                continue;
            }
            const TTeam& team = *find_team(league, team_of_player(*id));
            what = "игрок ";
            name = display_name(*player) + " (" + team.shortname + ")";
            same = description.find(as_saved(display_name(*player)) + "(") != std::string::npos &&
                   description.find(") (" + as_saved(team.shortname) + ")") != std::string::npos;
        } else if (kind == TParamKind::team) {
            const TTeam* team = find_team(league, *id);
            if (team == nullptr) {
                continue;
            }
            what = "команда ";
            name = team->shortname;
            same = description.find(as_saved(team->shortname)) != std::string::npos;
        }
        if (!same) {
            const int line = index < protocol.row_lines.size() ? protocol.row_lines[index] + 1 : 0;
            return with_values(foreign_text, {std::to_string(line), description, what, tokens[i], name});
        }
    }
    return std::nullopt;
}
}  // namespace

TProtocolRead read_league_protocol(std::string_view bytes, const TMatch& league) {
    TProtocolRead read = read_protocol(bytes, league);
    if (read.protocol) {
        for (std::size_t index = 0; index < read.protocol->rows.size(); ++index) {
            if (auto problem = foreign_name(*read.protocol, index, league)) {
                read.protocol.reset();
                read.problem = std::move(*problem);
                break;
            }
        }
    }
    return read;
}

std::string position_question(const TPlayer& player, const TTeam& team, std::size_t roles) {
    return with_values(position_question_text, {display_name(player), team.name, std::to_string(roles)});
}

std::vector<std::string> rebuild_from_protocol(TMatch& match, TLogRows& log, TMatchEngine& engine,
                                               const TProtocol& protocol, const TPositionQuestion& ask,
                                               const TRowApplied& applied) {
    std::vector<std::string> problems;
    reset_counters(match);
    seat_teams(match, protocol.team1, protocol.team2);
    match.param_queue.clear();
    for (const int32_t id : {protocol.team1, protocol.team2}) {
        TTeam& team = *find_team(match, id);
        for (const auto& player : team.players) {
            if (!player) {
                continue;
            }
            const std::vector<std::string> names = role_choices(player->rolecode);
            if (names.size() < 2) {
                player->position = only_position(names);
            } else if (const auto shown = shown_position(protocol, *player, team)) {
                player->position = static_cast<uint8_t>(*shown);
            } else {
                player->position = role_position(ask(*player, team, names).text);
            }
        }
    }
    match.starting_lineup = protocol.lineup;
    for (const std::string& id : protocol.lineup) {
        // The reader let only numbers of the two teams' players through.
        if (TPlayer* player = find_player(match, parse_integer(id).value_or(-1))) {
            player->on_field = 1;
        }
    }
    // The rows as saved.
    const auto& rows = protocol.rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        while (log.row_count() <= row) {
            log.append_row();
        }
        for (int column = 0; column < log_columns; ++column) {
            log.set_cell(row, column, rows[i][static_cast<std::size_t>(column)]);
        }
        const std::string& code = rows[i][log_code_column];
        if (trim_spaces(code).empty() || protocol.uncounted.contains(row)) {
            continue;
        }
        const std::string& time = rows[i][log_time_column];
        auto problem = [&](const std::string& what) {
            problems.push_back(
                with_values(row_place, {std::to_string(row), time.empty() ? "" : time + ", ", code, what}));
        };
        const TCommandRead read = read_command(match, code);
        if (!read.command) {
            problem(read.check.text);
            continue;
        }
        const TEffect done = engine.effect(*read.command, false);
        log.set_counted(row, read.command);
        if (applied) {
            applied(*read.command, done);
        }
        if (!done.rejection.empty()) {
            problem(done.rejection);
        }
    }
    // The last row as saved is the trailing row, a refused command in it included (as it stood in
    // the match); only one that counts gets an empty row after it, or the next event would go over it.
    if (log.counted(log.trailing_row())) {
        log.append_row();
    }
    return problems;
}
