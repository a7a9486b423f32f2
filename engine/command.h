// Event commands: a code character followed by space-separated integer parameters, one per
// parameter kind of its event type. A command's text is read once, where it enters (the entry, a
// hand edit of the log, a journal, a protocol file), into a TCommand: its type, the built-in effect
// its first word names, and each parameter as a typed value. Everything after that (the engine, the
// undo of an event, the penalty box, the board, the history, the tournament figures) takes the
// value and never looks at the text again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

// Status numbers of validate_command.
enum TCommandStatus : int32_t {
    command_valid = 0,
    command_empty = 1,
    command_unknown_code = 2,
    command_not_a_number = 3,
    command_too_few_params = 4,
    command_team_not_playing = 5,
    command_no_such_player = 6,
    command_teams_differ = 7,
    command_too_many_params = 8,
};

// What a parameter of an event type asks for. The configuration writes each as a token: one of the
// seven player kinds, "t" for a team, and any other token for the choice list of that name.
enum class TParamKind : uint8_t {
    any_player,  // "*"
    on_field,    // "?"
    off_field,   // "o"
    chaser,      // "h"
    beater,      // "b"
    seeker,      // "c"
    keeper,      // "g"
    team,        // "t"
    choice,      // any other token: a line of the choice list the token names
};

// The kind a token of an event type's `params` stands for; the one place that reads the letters.
TParamKind param_kind(std::string_view token);
inline bool is_player_kind(TParamKind kind) {
    return kind != TParamKind::team && kind != TParamKind::choice;
}
inline bool is_player_kind(std::string_view token) {
    return is_player_kind(param_kind(token));
}
inline bool is_team_kind(std::string_view token) {
    return param_kind(token) == TParamKind::team;
}

// What the engine does for a command: named by the command's whole first word, so that a word of
// several letters that begins with a built-in code is of that code's type and yet has no effect.
enum class TBuiltIn : uint8_t { goal, foul, tech_foul, substitution, own_goal, timeout, snitch, other };

// One parameter of a command: the value as the kind reads it.
struct TArgument {
    TParamKind kind = TParamKind::any_player;
    int32_t value = 0;  // a player's id, a team's id, or the line of a choice list (1 the first)
    bool operator==(const TArgument&) const = default;
};

// A command that passed the checks against the match it was read for.
struct TCommand {
    std::string text;                   // as written: what the log's cell and the files hold
    std::size_t type = 0;               // its event type (the first with its code character)
    TBuiltIn effect = TBuiltIn::other;  // by its whole first word
    // Its first word is its code alone. A longer word ("gx") is of the type of its first letter,
    // yet takes none of the type's effects: neither a built-in one nor the configuration's (a
    // penalty, a stop of the clock).
    bool exact_code = true;
    std::vector<TArgument> args;  // one per parameter kind of its type, in order

    // The value of the i-th parameter; 0 where there is none.
    int32_t value(std::size_t i) const { return i < args.size() ? args[i].value : 0; }
    bool operator==(const TCommand&) const = default;
};

// A command read from its text: the value, or why there is none (the status and message of
// validate_command).
struct TCommandRead {
    std::optional<TCommand> command;
    TValue check;
};
TCommandRead read_command(const TMatch& match, std::string_view text);

// The text the entry writes for a code and its values: the code, then each value after one space.
std::string command_text(std::string_view code, const std::vector<int32_t>& values);

// Index of the first event type whose code is `code` (one character, case-sensitive).
std::optional<std::size_t> find_event_type(const TMatch& match, std::string_view code);
// The choice list a kind token names; nothing when events.ini has no such section.
const TEventKind* find_choice_list(const TMatch& match, std::string_view section);

// Only ids 0..255 can be teams of the match, and -1 (no team) never is.
bool is_match_team(const TMatch& match, int32_t team_id);

TValue validate_command(const TMatch& match, std::string_view command);

// The event type's name, then each parameter as a player, a team or a chosen variant.
std::string describe(const TMatch& match, const TCommand& command);
// The same for any text: what the checks would reject is described as written.
std::string describe_command(const TMatch& match, std::string_view command);
