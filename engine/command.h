// Event commands: a code character followed by space-separated integer parameters, one per
// parameter kind of its event type. Checking a command against the match and describing it
// for the event log; neither changes the match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Index of the first event type whose code is `code` (one character, case-sensitive).
std::optional<std::size_t> find_event_type(const TMatch& match, std::string_view code);

// Whether a parameter kind names players ("*", "?", "o", "h", "b", "c", "g"), a team ("t"),
// or else an auxiliary choice list.
bool is_player_kind(std::string_view kind);
bool is_team_kind(std::string_view kind);

// Only ids 0..255 can be teams of the match, and -1 (no team) never is.
bool is_match_team(const TMatch& match, int32_t team_id);

TValue validate_command(const TMatch& match, std::string_view command);

// The event type's name, then each parameter as a player, a team or a chosen variant.
// Safe for any text: what the checks would reject is described as written.
std::string describe_command(const TMatch& match, std::string_view command);
