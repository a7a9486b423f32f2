#include "command.h"

#include <vector>

#include "integer.h"
#include "text.h"

namespace {

const char* const text_empty = "Код не заполнен";
const char* const text_unknown_code = "Не существует событие с кодом ";
const char* const text_not_a_number = "Нечисловой параметр ";
const char* const text_too_few = "Задано недостаточно параметров для события ";
const char* const text_team_not_playing = "На поле нет команды с ID=";
const char* const text_no_player_in = "В команде ";
const char* const text_no_player_id = " нет игрока с ID=";
const char* const text_cannot_swap = "Невозможно поменять игроков ";
const char* const text_cannot_swap_and = " и ";
const char* const text_cannot_swap_end = " - они из разных команд";
const char* const text_too_many = "Задано слишком много параметров для события ";

TValue fail(TCommandStatus status, std::string text) {
    return TValue{status, std::move(text)};
}

}  // namespace

std::optional<std::size_t> find_event_type(const TMatch& match, std::string_view code) {
    for (std::size_t i = 0; i < match.event_types.size(); ++i) {
        if (match.event_types[i].code == code) {
            return i;
        }
    }
    return std::nullopt;
}

bool is_player_kind(std::string_view kind) {
    return kind == "*" || kind == "?" || kind == "o" || kind == "h" || kind == "b" || kind == "c" ||
           kind == "g";
}

bool is_team_kind(std::string_view kind) {
    return kind == "t";
}

bool is_match_team(const TMatch& match, int32_t team_id) {
    return team_id >= 0 && team_id <= max_team_id &&
           (team_id == match.match_teams[1] || team_id == match.match_teams[2]);
}

TValue validate_command(const TMatch& match, std::string_view command) {
    if (trim_spaces(command).empty()) {
        return fail(command_empty, text_empty);
    }
    const std::vector<std::string> tokens = split_command(command);
    const std::string code = utf8_prefix(tokens[0], 1);
    const auto type_index = find_event_type(match, code);
    if (!type_index) {
        return fail(command_unknown_code, text_unknown_code + code);
    }
    const TEvent& type = match.event_types[*type_index];

    std::vector<int32_t> values;
    values.reserve(tokens.size() - 1);
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const auto value = parse_integer(tokens[i]);
        if (!value) {
            return fail(command_not_a_number, text_not_a_number + ("\"" + tokens[i] + "\""));
        }
        values.push_back(*value);
    }
    if (values.size() < type.params.size()) {
        return fail(command_too_few_params, text_too_few + type.name);
    }
    if (values.size() > type.params.size()) {
        return fail(command_too_many_params, text_too_many + type.name);
    }

    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& kind = type.params[i];
        const int32_t value = values[i];
        if (is_team_kind(kind)) {
            if (!is_match_team(match, value)) {
                return fail(command_team_not_playing, text_team_not_playing + tokens[i + 1]);
            }
        } else if (is_player_kind(kind)) {
            const int32_t team_id = value / 100;
            const TTeam* team = find_team(match, team_id);
            if (!is_match_team(match, team_id) || team == nullptr) {
                return fail(command_team_not_playing, text_team_not_playing + std::to_string(team_id));
            }
            if (find_player(match, value) == nullptr) {
                return fail(command_no_such_player,
                            text_no_player_in + team->shortname + text_no_player_id + std::to_string(value));
            }
        }
    }

    // A substitution swaps two players of one team. A type with fewer than two parameters has
    // no second player to compare, so there is nothing to refuse.
    if (code == "c" && values.size() >= 2 && values[0] / 100 != values[1] / 100) {
        return fail(command_teams_differ,
                    text_cannot_swap + tokens[1] + text_cannot_swap_and + tokens[2] + text_cannot_swap_end);
    }
    return TValue{command_valid, {}};
}

std::string describe_command(const TMatch& match, std::string_view command) {
    const std::vector<std::string> tokens = split_command(command);
    if (tokens.empty()) {
        return {};
    }
    const auto type_index = find_event_type(match, utf8_prefix(tokens[0], 1));
    if (!type_index) {
        return trim_spaces(command);
    }
    const TEvent& type = match.event_types[*type_index];
    std::string description = type.name;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const auto value = parse_integer(token);
        const std::string* kind = i - 1 < type.params.size() ? &type.params[i - 1] : nullptr;
        std::string part = token;  // whatever cannot be described shows as written
        if (value && kind != nullptr) {
            if (is_player_kind(*kind)) {
                if (const TPlayer* player = find_player(match, *value)) {
                    part = display_name(*player) + "(" + role_letter(player->position) + ") (" +
                           find_team(match, *value / 100)->shortname + ")";
                }
            } else if (is_team_kind(*kind)) {
                if (const TTeam* team = find_team(match, *value)) {
                    part = team->shortname;
                }
            } else {
                for (const TEventKind& list : match.event_kinds) {
                    if (list.section == *kind) {
                        const bool listed =
                            *value >= 1 && static_cast<std::size_t>(*value) <= list.variants.size();
                        part =
                            listed ? list.variants[static_cast<std::size_t>(*value) - 1] : list.default_text;
                        break;
                    }
                }
            }
        }
        description += " " + part;
    }
    return description;
}
