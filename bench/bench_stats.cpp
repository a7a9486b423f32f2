// The tournament statistics over 1,000 protocols of 200 rows each on the sample league, read from
// a folder as the program reads them and written into a workbook (goal: under 2 seconds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "protocol.h"
#include "stats_cli.h"
#include "tournament.h"

namespace {

const std::filesystem::path config = std::filesystem::path(FIELDTALLY_SOURCE_DIR) / "config";
const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("fieldtally-bench-stats-" + std::to_string(::getpid()));

// 1,000 matches between the sample teams: 200 rows of goals, fouls, technical fouls, substitutions
// there and back, own goals and timeouts, the catch last; written as the program writes them.
void write_protocols() {
    TTournament league_of;
    league_of.load_configuration(config);
    TMatch match;
    for (const auto& team : league_of.league().teams_table) {
        match.teams_table.emplace_back();
        if (team) {
            match.teams_table.back() =
                std::make_unique<TTeam>(TTeam{team->name, team->shortname, team->id, {}, 0});
            for (const auto& player : team->players) {
                match.teams_table.back()->players.emplace_back(player ? std::make_unique<TPlayer>(*player)
                                                                      : nullptr);
            }
        }
    }
    std::vector<int32_t> teams;
    for (const auto& team : match.teams_table) {
        if (team) {
            teams.push_back(team->id);
        }
    }
    std::filesystem::create_directories(folder / "protocols");
    for (int game = 0; game < 1000; ++game) {
        const int32_t first = teams[static_cast<std::size_t>(game) % teams.size()];
        const int32_t second =
            teams[(static_cast<std::size_t>(game) + 1 + game / 5 % (teams.size() - 1)) % teams.size()];
        seat_teams(match, first, second);
        std::vector<std::string> lineup;
        std::vector<int32_t> on[2];
        std::vector<int32_t> bench[2];
        for (int side = 0; side < 2; ++side) {
            for (const auto& player : find_team(match, side == 0 ? first : second)->players) {
                if (player) {
                    (on[side].size() < 7 ? on[side] : bench[side]).push_back(player->id);
                }
            }
            for (const int32_t id : on[side]) {
                lineup.push_back(std::to_string(id));
            }
        }
        match.starting_lineup = lineup;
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
                            "Событие матча: игрок " + player + " (" + team + ")", command,
                            k == 0        ? "Матч " + std::to_string(game)
                            : k % 10 == 9 ? "Длился 01:00:0"
                                          : ""});
        }
        rows.push_back({});
        const std::string bytes = protocol_file(
            match, static_cast<int>(rows.size()),
            [&rows](int row, int column) -> const std::string& { return rows[row][column]; }, nullptr);
        std::ofstream(folder / "protocols" / ("match-" + std::to_string(game) + ".fty"), std::ios::binary)
            << bytes;
    }
}

void tournament_statistics(benchmark::State& state) {
    write_protocols();
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = run_stats(
            {"-c", config.string(), "-o", (folder / "stats.xlsx").string(), (folder / "protocols").string()},
            config, out, err, false);
        if (status != 0 || out.str().find("Матчей учтено: 1000; файлов пропущено: 0.") != 0 ||
            err.str().find("не учтена") != std::string::npos) {
            state.SkipWithError((out.str() + err.str()).c_str());
            break;
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(tournament_statistics)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
