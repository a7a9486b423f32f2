// Protocols of the sample league for the benchmarks, as the desk writes them: matches between the
// sample teams, 200 rows each of goals, fouls, technical fouls, substitutions there and back, own
// goals and timeouts, the catch last. Each match's rows are its own (the game's number is in every
// description), so that none is taken for another's earlier save.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "protocol.h"
#include "tournament.h"

class TSampleProtocols {
public:
    explicit TSampleProtocols(const TMatch& league) {
        for (const auto& team : league.teams_table) {
            match_.teams_table.emplace_back();
            if (team) {
                match_.teams_table.back() =
                    std::make_unique<TTeam>(TTeam{team->name, team->shortname, team->id, {}, 0});
                for (const auto& player : team->players) {
                    match_.teams_table.back()->players.emplace_back(
                        player ? std::make_unique<TPlayer>(*player) : nullptr);
                }
                teams_.push_back(team->id);
            }
        }
    }

    // The bytes of the `game`-th match: each game its own pair of teams in turn, and its own comment.
    std::string protocol(int game) {
        const int32_t first = teams_[static_cast<std::size_t>(game) % teams_.size()];
        const int32_t second =
            teams_[(static_cast<std::size_t>(game) + 1 + game / 5 % (teams_.size() - 1)) % teams_.size()];
        seat_teams(match_, first, second);
        std::vector<std::string> lineup;
        std::vector<int32_t> on[2];
        std::vector<int32_t> bench[2];
        for (int side = 0; side < 2; ++side) {
            for (const auto& player : find_team(match_, side == 0 ? first : second)->players) {
                if (player) {
                    (on[side].size() < 7 ? on[side] : bench[side]).push_back(player->id);
                }
            }
            for (const int32_t id : on[side]) {
                lineup.push_back(std::to_string(id));
            }
        }
        match_.starting_lineup = lineup;
        std::vector<std::array<std::string, 4>> rows{{"Время", "Описание события", "Код", "Комментарий"}};
        for (int k = 0; k < 200; ++k) {
            const int side = k / 10 % 2;
            const std::string team = std::to_string(side == 0 ? first : second);
            const std::string player = std::to_string(on[side][static_cast<std::size_t>(k) % 7]);
            const std::string in = std::to_string(bench[side].empty() ? on[side][1] : bench[side][0]);
            const std::string out = std::to_string(on[side][0]);
            const std::string commands[] = {"g " + player,         "g " + player,
                                            "g " + player,         "f " + player + " 1",
                                            "r " + player + " 1",  "c " + out + " " + in,
                                            "c " + in + " " + out, "a " + player,
                                            "g " + player,         "t " + team};
            const std::string& command = k == 199 ? "s " + std::to_string(on[0][5]) : commands[k % 10];
            rows.push_back({"00:" + std::to_string(10 + k % 50) + ":" + std::to_string(k % 10),
                            "Событие матча " + std::to_string(game) + ": игрок " + player + " (" + team + ")",
                            command,
                            k == 0        ? "Матч " + std::to_string(game)
                            : k % 10 == 9 ? "Длился 01:00:0"
                                          : ""});
        }
        rows.push_back({});
        return protocol_file(
            match_, static_cast<int>(rows.size()),
            [&rows](int row, int column) -> const std::string& { return rows[row][column]; }, nullptr);
    }

private:
    TMatch match_;
    std::vector<int32_t> teams_;
};
