// Line-ups as the line-up dialog answers them: the ids of the players of a match's two teams who
// start on the field.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model.h"

// Of the two teams, in table order, every player `starts` takes (given the player and his place
// among his team's players, from 0).
inline std::vector<int32_t> lineup_where(const TMatch& match, TMatchTeams teams,
                                         const std::function<bool(const TPlayer&, int place)>& starts) {
    std::vector<int32_t> ids;
    for (const int32_t id : {teams.first, teams.second}) {
        if (const TTeam* team = find_team(match, id)) {
            int place = 0;
            for (const auto& player : team->players) {
                if (player && starts(*player, place++)) {
                    ids.push_back(player->id);
                }
            }
        }
    }
    return ids;
}

// The first seven players of each team.
inline std::vector<int32_t> first_seven(const TMatch& match, TMatchTeams teams) {
    return lineup_where(match, teams, [](const TPlayer&, int place) { return place < 7; });
}

// The players of each team numbered up to `last`.
inline std::vector<int32_t> numbers_up_to(const TMatch& match, TMatchTeams teams, int32_t last) {
    return lineup_where(match, teams,
                        [last](const TPlayer& player, int) { return number_of_player(player.id) <= last; });
}
