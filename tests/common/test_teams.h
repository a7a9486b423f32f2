// A team built in memory for tests: the given player numbers, each player named "P" and his id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model.h"

inline std::unique_ptr<TTeam> test_team(int id, std::string name, std::string shortname,
                                        std::vector<int> numbers) {
    auto result = std::make_unique<TTeam>();
    result->id = id;
    result->name = std::move(name);
    result->shortname = std::move(shortname);
    for (int number : numbers) {
        if (result->players.size() <= static_cast<std::size_t>(number)) {
            result->players.resize(static_cast<std::size_t>(number) + 1);
        }
        auto player = std::make_unique<TPlayer>();
        player->id = id * 100 + number;
        player->fio = "P" + std::to_string(player->id);
        result->players[static_cast<std::size_t>(number)] = std::move(player);
    }
    return result;
}
