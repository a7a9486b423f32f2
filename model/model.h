// The match data: teams and their players, event types, auxiliary choice lists,
// the result record of a check or a choice, and the match-wide state.
// Plain data holders only; all text is UTF-8 (the files are converted at their boundary).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TPlayer {
    std::string fio;   // at most 50 characters
    std::string nick;  // at most 50 characters; may be empty
    int32_t id = 0;    // team id * 100 + player number
    uint8_t rolecode = 0;
    uint8_t position = 0;  // 0..3, set when a match assigns it
    int32_t fouls = 0;
    int32_t tech_fouls = 0;
    int32_t goals = 0;
    int32_t own_goals = 0;
    uint8_t on_field = 0;  // 0 or 1
    int32_t rating = 0;
};

struct TTeam {
    std::string name;
    std::string shortname;
    int32_t id = 0;                                 // equal to its index in teams_table
    std::vector<std::unique_ptr<TPlayer>> players;  // index = player number; empty entries allowed
    int32_t score = 0;
};

struct TEvent {
    int32_t number = 0;  // N of its section "eventN"; index in event_types + 1
    std::string name;
    std::string code;                 // exactly one character (UTF-8)
    std::vector<std::string> params;  // parameter kinds in entry order
    std::string key;                  // the key chosen for it in the configuration (optional "key")
    // Time in the penalty box, in milliseconds of match time (optional "penalty"): the k-th for the
    // k-th choice of its first choice list, the last for any choice beyond them; one time for
    // every choice. Empty: the event sends nobody to the box.
    std::vector<uint32_t> penalty_ms;
    // Its penalty ends when the opposing team scores (optional "release=goal"): a one-minute card in
    // quidditch, not a red one, whose time is served in full.
    bool release_on_goal = false;
    // It stops the match clock at the moment it happened (optional "clock=stop"): a stoppage of play.
    bool stops_clock = false;
};

struct TEventKind {
    std::string section;  // compared with a parameter kind by exact equality
    std::string hint;
    std::string default_text;
    std::vector<std::string> variants;
};

struct TValue {
    int32_t status = 0;
    std::string text;
};

// Where and when a match was played and who ran it: what its game sheet names besides the teams and
// the log. An empty field is a line the referees fill in by hand.
struct TMatchParticulars {
    std::string tournament;
    std::string place;
    std::string pitch;
    std::string kickoff;  // "09:47": the local time the match clock was first started
    std::string head_referee;
    std::string assistant_referees;
    std::string snitch_referee;
    std::string secretary;
    std::string timekeeper;
    bool operator==(const TMatchParticulars&) const = default;
};

// The particulars' fields by the names the match journal and the companion file write them under,
// as "name=value" each.
struct TParticularsField {
    const char* name;
    std::string TMatchParticulars::*field;
};
extern const std::array<TParticularsField, 9> particulars_fields;
// "name=value" for every field, in the order above.
std::vector<std::string> particulars_pairs(const TMatchParticulars& particulars);
// Reads such pairs; a name this version does not know is passed over, a field not named stays empty.
// Nothing when a pair has no "=".
std::optional<TMatchParticulars> read_particulars_pairs(const std::vector<std::string>& pairs);

// Positions and role bits share one numbering.
inline constexpr int role_count = 4;
extern const std::array<std::string, role_count> role_names;

// The names of the roles a role code allows, in role order: what a player with several is asked.
std::vector<std::string> role_choices(uint8_t rolecode);
// The position a role's name stands for; a chaser for a name that is none.
uint8_t role_position(const std::string& name);
// The position of a player who has one role at most (a chaser without any role bit).
inline uint8_t only_position(const std::vector<std::string>& choices) {
    return choices.empty() ? 0 : role_position(choices.front());
}

// The largest team id and player number that the tables hold.
inline constexpr int32_t max_team_id = 255;
inline constexpr int32_t max_player_number = 99;

// A player's id is his team's id times 100 plus his number; these are the only places that say so.
// Division truncates towards zero, so a negative id names no team's player.
constexpr int32_t player_id(int32_t team_id, int32_t number) {
    return team_id * 100 + number;
}
constexpr int32_t team_of_player(int32_t id) {
    return id / 100;
}
constexpr int32_t number_of_player(int32_t id) {
    return id % 100;
}

// Everything one run keeps about the match. The session owns it and is the only one to write it;
// what a dialog works with while it is open is the dialog's own.
struct TMatch {
    std::vector<std::unique_ptr<TTeam>> teams_table;  // index = team id; empty entries allowed
    std::array<int32_t, 3> match_teams{-1, -1, -1};   // entries 1 and 2 are used; -1 = no team
    std::vector<TEvent> event_types;
    std::vector<TEventKind> event_kinds;
    std::vector<std::string> param_queue;
    std::optional<std::vector<std::string>> starting_lineup;  // absent until the first match
    // The match's own identity (32 hex digits), made when it is set up: kept by its journal and
    // beside each of its saved protocols, so that saves of one match are known as one match
    // whatever was corrected between them. Empty before a match.
    std::string identity;
    TMatchParticulars particulars;  // the match's place, its start and its officials
    std::string last_choice;
    uint32_t clock_accumulated = 0;
    uint32_t clock_start_tick = 0;
    bool clock_running = false;
};

// nick when it is not empty (blanks count as a nickname), otherwise fio.
const std::string& display_name(const TPlayer& player);

// The first letter of the role name of a position; empty for a position outside 0..3.
std::string role_letter(int position);

// The two teams of a match, as the team selection answers: side 1, then side 2.
struct TMatchTeams {
    int32_t first = -1;
    int32_t second = -1;
    bool operator==(const TMatchTeams&) const = default;
};

// The two teams of the match by their ids, side 1 first (-1: no team there). Only the parts that own
// a match call it: the session, and what rebuilds a match from a file.
void seat_teams(TMatch& match, int32_t first, int32_t second);

// The team of a side (1 or 2); -1 for no team or any other side.
int32_t team_of_side(const TMatch& match, int side);

// Lookups that are safe for any value: nullptr where the table has no entry.
TTeam* find_team(const TMatch& match, int32_t team_id);
TPlayer* find_player(const TMatch& match, int32_t player_id);

// Every team's score and every player's position, field flag and counters back to nothing, as
// before a match; the names, ids and roles stay.
void reset_counters(TMatch& match);
