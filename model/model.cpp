/*
 * Implements the lookups and conversions over the match's plain data. Sides lead to team ids
 * through match_teams, and ids lead to teams and players through tables indexed by id and number,
 * in which entries may be empty. find_player builds on find_team, so a bad id ends in nullptr at
 * either level. Two constant tables, one for roles and one for particulars, drive the conversions
 * between stored values and text.
 */
#include "model.h"

#include <algorithm>

#include "text.h"

// The index is both the position and the bit number in a role code, so reordering the names would
// change what existing codes mean.
const std::array<std::string, role_count> role_names = {"Охотник", "Загонщик", "Ловец", "Вратарь"};

// Writing and reading both walk this table, so a field needs one row here to take part in both.
const std::array<TParticularsField, 9> particulars_fields{{
    {"tournament", &TMatchParticulars::tournament},
    {"place", &TMatchParticulars::place},
    {"pitch", &TMatchParticulars::pitch},
    {"kickoff", &TMatchParticulars::kickoff},
    {"head_referee", &TMatchParticulars::head_referee},
    {"assistant_referees", &TMatchParticulars::assistant_referees},
    {"snitch_referee", &TMatchParticulars::snitch_referee},
    {"secretary", &TMatchParticulars::secretary},
    {"timekeeper", &TMatchParticulars::timekeeper},
}};

std::vector<std::string> particulars_pairs(const TMatchParticulars& particulars) {
    std::vector<std::string> pairs;
    for (const auto& [name, field] : particulars_fields) {
        pairs.push_back(std::string(name) + "=" + particulars.*field);
    }
    return pairs;
}

std::optional<TMatchParticulars> read_particulars_pairs(const std::vector<std::string>& pairs) {
    TMatchParticulars read;
    for (const std::string& pair : pairs) {
        // Only the first "=" separates, so a value may contain more: "place=A=B" gives "A=B". When
        // a name is repeated, the last pair wins.
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            return std::nullopt;
        }
        for (const auto& [name, field] : particulars_fields) {
            if (pair.compare(0, equals, name) == 0 && std::char_traits<char>::length(name) == equals) {
                read.*field = pair.substr(equals + 1);
            }
        }
    }
    return read;
}

const std::string& display_name(const TPlayer& player) {
    return player.nick.empty() ? player.fio : player.nick;
}

std::vector<std::string> role_choices(uint8_t rolecode) {
    std::vector<std::string> names;
    for (int role = 0; role < role_count; ++role) {
        // Code 5 has bits 0 and 2 set and gives the first and third names; bits above 3 are
        // ignored.
        if (rolecode & (1 << role)) {
            names.push_back(role_names[role]);
        }
    }
    return names;
}

uint8_t role_position(const std::string& name) {
    const auto found = std::find(role_names.begin(), role_names.end(), name);
    return static_cast<uint8_t>(found != role_names.end() ? found - role_names.begin() : 0);
}

std::string role_letter(int position) {
    if (position < 0 || position >= role_count) {
        return {};
    }
    // The names are Cyrillic, two bytes a letter in UTF-8, so taking the first byte would not give
    // a letter.
    return utf8_prefix(role_names[position], 1);
}

void seat_teams(TMatch& match, int32_t first, int32_t second) {
    // Entry 0 stays -1, so a side number indexes the array directly.
    match.match_teams = {-1, first, second};
}

int32_t team_of_side(const TMatch& match, int side) {
    if (side != 1 && side != 2) {
        return -1;
    }
    return match.match_teams[side];
}

TTeam* find_team(const TMatch& match, int32_t team_id) {
    if (team_id < 0 || static_cast<std::size_t>(team_id) >= match.teams_table.size()) {
        return nullptr;
    }
    // An empty entry gives nullptr as well. The table keeps ownership; the team can be changed
    // through the pointer although the match is const.
    return match.teams_table[static_cast<std::size_t>(team_id)].get();
}

TPlayer* find_player(const TMatch& match, int32_t id) {
    // Division truncates towards zero, so a negative id never names a player.
    if (id < 0) {
        return nullptr;
    }
    // Id 1203 is number 3 of team 12.
    const TTeam* team = find_team(match, team_of_player(id));
    const int32_t number = number_of_player(id);
    if (team == nullptr || static_cast<std::size_t>(number) >= team->players.size()) {
        return nullptr;
    }
    return team->players[static_cast<std::size_t>(number)].get();
}

void reset_counters(TMatch& match) {
    for (const auto& team : match.teams_table) {
        // Both tables may have gaps, so teams and players are tested before use.
        if (!team) {
            continue;
        }
        team->score = 0;
        for (const auto& player : team->players) {
            if (player) {  // in place: the names are not copied
                player->position = 0;
                player->on_field = 0;
                player->fouls = player->tech_fouls = player->goals = player->own_goals = player->rating = 0;
            }
        }
    }
}
