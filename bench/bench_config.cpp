// Reading a league of 255 team files of 100 players each (about 2.5 MB of text), as start-up does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "config_loader.h"

namespace {

// The process id keeps two runs at the same time out of each other's folder.
const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("fieldtally-bench-league-" + std::to_string(::getpid()));

void write_league() {
    std::filesystem::create_directories(folder / "teams");
    for (int team = 1; team <= 255; ++team) {
        // Binary mode writes the \r\n endings exactly as given.
        std::ofstream file(folder / "teams" / ("team" + std::to_string(team) + ".ini"), std::ios::binary);
        file << "[General]\r\nid=" << team << "\r\nname=Команда номер " << team << "\r\nshortname=К" << team
             << "\r\n";
        for (int player = 0; player < 100; ++player) {
            // Sections count from 1 but ids from 0. The role code cycles through 1, 2, 4 and 8:
            // player 5 gets 1 << 1, that is 2.
            file << "[Player" << player + 1 << "]\r\nid=" << player << "\r\nfio=Игрок " << player
                 << " команды " << team << "\r\nnick=Ник" << player << "\r\nrolecode=" << (1 << (player % 4))
                 << "\r\n";
        }
    }
}

void load_large_league(benchmark::State& state) {
    // Written before the timed loop, so only loading is measured. The library may call this
    // function several times; each call writes the league afresh and removes it at the end.
    write_league();
    for (auto _ : state) {
        std::vector<TLoadIssue> skipped;
        const auto teams = load_teams(folder / "teams", skipped);
        // A whole load gives 256 entries for the 255 files.
        if (teams.size() != 256 || !skipped.empty()) {
            state.SkipWithError("the league did not load whole");
            break;
        }
        benchmark::DoNotOptimize(teams.data());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(load_large_league)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
