/*
 * Turns the text of an event command into a checked, typed value, and turns commands back into
 * readable lines. Reading runs as a chain of checks in a fixed order (blank text, code, numbers,
 * parameter count, then teams and players of the match), and the first failure ends it with a
 * status and a message. Describing takes either a value that was already read or raw text; raw
 * text is read first, and only when refused is it described word by word. Nothing is kept between
 * calls: event types, choice lists, teams and players are looked up in the match passed in.
 */
#include "command.h"

#include <vector>

#include "integer.h"
#include "text.h"

namespace {

// Texts with one %s go through with_value and those with two through with_values, so a change to
// the places in a text must be matched at its call in read_command.
const char* const text_empty = "Код не заполнен";
const char* const text_unknown_code = "Не существует событие с кодом %s";
const char* const text_not_a_number = "Нечисловой параметр \"%s\"";
const char* const text_too_few = "Задано недостаточно параметров для события %s";
const char* const text_team_not_playing = "На поле нет команды с ID=%s";
const char* const text_no_such_player = "В команде %s нет игрока с ID=%s";
const char* const text_cannot_swap = "Невозможно поменять игроков %s и %s - они из разных команд";
const char* const text_too_many = "Задано слишком много параметров для события %s";

// Every refusal of read_command is built here, without a command, while success sets one; callers
// can therefore tell the two apart by the optional alone.
TCommandRead refused(TCommandStatus status, std::string text) {
    return TCommandRead{std::nullopt, TValue{status, std::move(text)}};
}

// Compares the whole word and minds case: "g" is a goal, while "gx" and "G" are other. These
// letters are separate from those of param_kind, where "c" is a seeker and "t" a team.
TBuiltIn built_in(std::string_view word) {
    if (word == "g")
        return TBuiltIn::goal;
    if (word == "f")
        return TBuiltIn::foul;
    if (word == "r")
        return TBuiltIn::tech_foul;
    if (word == "c")
        return TBuiltIn::substitution;
    if (word == "a")
        return TBuiltIn::own_goal;
    if (word == "t")
        return TBuiltIn::timeout;
    if (word == "s")
        return TBuiltIn::snitch;
    return TBuiltIn::other;
}

// A player's part of a description: "Имя(О) (Кор)".
std::string described_player(const TPlayer& player, const TTeam& team) {
    return display_name(player) + "(" + role_letter(player.position) + ") (" + team.shortname + ")";
}

// Lines count from 1: value 2 gives variants[1], and a value of 0, below 0 or past the end gives
// the list's default text. The test for >= 1 matters, since 0 would pass the size comparison and 0
// - 1 would then wrap to a huge index.
std::string described_choice(const TEventKind& list, int32_t value) {
    const bool listed = value >= 1 && static_cast<std::size_t>(value) <= list.variants.size();
    return listed ? list.variants[static_cast<std::size_t>(value) - 1] : list.default_text;
}

}  // namespace

// The size test comes first, so an empty token never reaches token[0]. A choice list whose name is
// just one of the letters below cannot be reached, because the letter wins.
TParamKind param_kind(std::string_view token) {
    if (token.size() != 1) {
        return TParamKind::choice;
    }
    switch (token[0]) {
        case '*':
            return TParamKind::any_player;
        case '?':
            return TParamKind::on_field;
        case 'o':
            return TParamKind::off_field;
        case 'h':
            return TParamKind::chaser;
        case 'b':
            return TParamKind::beater;
        case 'c':
            return TParamKind::seeker;
        case 'g':
            return TParamKind::keeper;
        case 't':
            return TParamKind::team;
        default:
            return TParamKind::choice;
    }
}

// Gives a position rather than a pointer so that TCommand can store it; the position holds only
// for a match whose event_types stand in the same order.
std::optional<std::size_t> find_event_type(const TMatch& match, std::string_view code) {
    for (std::size_t i = 0; i < match.event_types.size(); ++i) {
        if (match.event_types[i].code == code) {
            return i;
        }
    }
    return std::nullopt;
}

// The pointer leads into match.event_kinds and lasts only while that container is left unchanged.
// Of two lists with the same section the first is taken.
const TEventKind* find_choice_list(const TMatch& match, std::string_view section) {
    for (const TEventKind& list : match.event_kinds) {
        if (list.section == section) {
            return &list;
        }
    }
    return nullptr;
}

// The range is tested first, so a slot of match_teams holding -1 cannot match a team_id of -1.
// Only slots 1 and 2 are compared.
bool is_match_team(const TMatch& match, int32_t team_id) {
    return team_id >= 0 && team_id <= max_team_id &&
           (team_id == match.match_teams[1] || team_id == match.match_teams[2]);
}

// "c" with 101 and 105 gives "c 101 105"; without values the code stands alone. Nothing is checked
// here.
std::string command_text(std::string_view code, const std::vector<int32_t>& values) {
    std::string text(code);
    for (const int32_t value : values) {
        text += ' ';
        text += std::to_string(value);
    }
    return text;
}

TCommandRead read_command(const TMatch& match, std::string_view text) {
    // Blank text is refused before the split because tokens[0] is used below without a test.
    if (trim_spaces(text).empty()) {
        return refused(command_empty, text_empty);
    }
    const std::vector<std::string> tokens = split_command(text);
    // One character, not one byte, so a code outside ASCII is looked up whole. From "gx 3" the
    // code is "g".
    const std::string code = utf8_prefix(tokens[0], 1);
    const auto type_index = find_event_type(match, code);
    if (!type_index) {
        return refused(command_unknown_code, with_value(text_unknown_code, code));
    }
    const TEvent& type = match.event_types[*type_index];

    // The text is stored as given, with its spaces; describe splits it again when it has to show a
    // parameter as written.
    TCommand command{std::string(text), *type_index, built_in(tokens[0]), tokens[0] == code, {}};
    command.args.reserve(tokens.size() - 1);
    // All parameters are parsed before they are counted, so a word that is no number is reported
    // ahead of a wrong count. The kind set here is a placeholder until the loop after the count
    // checks.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const auto value = parse_integer(tokens[i]);
        if (!value) {
            return refused(command_not_a_number, with_value(text_not_a_number, tokens[i]));
        }
        command.args.push_back({TParamKind::choice, *value});
    }
    // Past this test and the next, args and type.params are equally long, which is what lets the
    // loop below index type.params by i.
    if (command.args.size() < type.params.size()) {
        return refused(command_too_few_params, with_value(text_too_few, type.name));
    }
    if (command.args.size() > type.params.size()) {
        return refused(command_too_many_params, with_value(text_too_many, type.name));
    }

    // Parameter i is word i + 1 of the text, as word 0 is the code. A choice value is accepted
    // whatever its number; described_choice answers for one outside its list.
    for (std::size_t i = 0; i < command.args.size(); ++i) {
        TArgument& argument = command.args[i];
        argument.kind = param_kind(type.params[i]);
        if (argument.kind == TParamKind::team) {
            if (!is_match_team(match, argument.value)) {
                return refused(command_team_not_playing, with_value(text_team_not_playing, tokens[i + 1]));
            }
        } else if (is_player_kind(argument.kind)) {
            // The team comes from the player's id alone, before the player is looked up, so a team
            // that is not playing is reported ahead of an unknown player. The message then names
            // the derived team id, not the word typed. The null test also guards team->shortname
            // below.
            const int32_t team_id = team_of_player(argument.value);
            const TTeam* team = find_team(match, team_id);
            if (!is_match_team(match, team_id) || team == nullptr) {
                return refused(command_team_not_playing,
                               with_value(text_team_not_playing, std::to_string(team_id)));
            }
            if (find_player(match, argument.value) == nullptr) {
                return refused(
                    command_no_such_player,
                    with_values(text_no_such_player, {team->shortname, std::to_string(argument.value)}));
            }
        }
    }

    // A substitution swaps two players of one team. A type with fewer than two parameters has
    // no second player to compare, so there is nothing to refuse.
    if (code == "c" && command.args.size() >= 2 &&
        team_of_player(command.value(0)) != team_of_player(command.value(1))) {
        // The condition goes by the code, not the whole word, so "cx" is held to it as well.
        return refused(command_teams_differ, with_values(text_cannot_swap, {tokens[1], tokens[2]}));
    }
    return TCommandRead{std::move(command), TValue{command_valid, {}}};
}

// Runs the full read and drops the value, so its verdict cannot differ from that of read_command.
TValue validate_command(const TMatch& match, std::string_view command) {
    return read_command(match, command).check;
}

std::string describe(const TMatch& match, const TCommand& command) {
    // The index may come from a command read against another match; past the end, the written text
    // is shown instead.
    if (command.type >= match.event_types.size()) {
        return trim_spaces(command.text);
    }
    std::string description = match.event_types[command.type].name;
    const std::vector<std::string>& kinds = match.event_types[command.type].params;
    for (std::size_t i = 0; i < command.args.size(); ++i) {
        const TArgument& argument = command.args[i];
        description += ' ';
        // Only the lookup that fits the kind is made, and the others stay null. A player also
        // brings his team, which the branches below rely on.
        const TPlayer* player = is_player_kind(argument.kind) ? find_player(match, argument.value) : nullptr;
        const TTeam* team = argument.kind == TParamKind::team ? find_team(match, argument.value)
                            : player != nullptr ? find_team(match, team_of_player(argument.value))
                                                : nullptr;
        const TEventKind* list = argument.kind == TParamKind::choice && i < kinds.size()
                                     ? find_choice_list(match, kinds[i])
                                     : nullptr;
        // Must come before the test for a team alone: a player sets both pointers, and the other
        // order would print only his team's short name.
        if (player != nullptr && team != nullptr) {
            description += described_player(*player, *team);
        } else if (team != nullptr) {
            description += team->shortname;
        } else if (list != nullptr) {
            description += described_choice(*list, argument.value);
        } else {
            // A choice list events.ini does not have: the parameter as written.
            const std::vector<std::string> tokens = split_command(command.text);
            // Players and teams that the match does not have end here too. The number is used when
            // the text has fewer words than the command has arguments.
            description += i + 1 < tokens.size() ? tokens[i + 1] : std::to_string(argument.value);
        }
    }
    return description;
}

std::string describe_command(const TMatch& match, std::string_view command) {
    if (const TCommandRead read = read_command(match, command); read.command) {
        return describe(match, *read.command);
    }
    // What the checks refuse (the entry describes a command it completed with too few parameters,
    // or a substitution across teams) is described as far as it goes, the rest as written.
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
        // Null for a parameter beyond those the type takes; such a word is then shown as written.
        const std::string* kind = i - 1 < type.params.size() ? &type.params[i - 1] : nullptr;
        std::string part = token;  // whatever cannot be described shows as written
        // Whether a team is one of the two playing is not asked here, so one that read_command
        // refused for that reason can still be named.
        if (value && kind != nullptr) {
            const TParamKind read = param_kind(*kind);
            if (is_player_kind(read)) {
                if (const TPlayer* player = find_player(match, *value)) {
                    part = described_player(*player, *find_team(match, team_of_player(*value)));
                }
            } else if (read == TParamKind::team) {
                if (const TTeam* team = find_team(match, *value)) {
                    part = team->shortname;
                }
            } else if (const TEventKind* list = find_choice_list(match, *kind)) {
                part = described_choice(*list, *value);
            }
        }
        description += " " + part;
    }
    return description;
}
