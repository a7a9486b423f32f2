// The tournament statistics over 1,000 protocols of 200 rows each on the sample league, read from
// a folder as the program reads them and written into a workbook (goal: under 2 seconds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sample_protocols.h"
#include "stats_cli.h"
#include "tournament.h"

namespace {

const std::filesystem::path config = std::filesystem::path(FIELDTALLY_SOURCE_DIR) / "config";
const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("fieldtally-bench-stats-" + std::to_string(::getpid()));

// 1,000 matches between the sample teams, written as the program writes them.
void write_protocols() {
    TTournament league_of;
    league_of.load_configuration(config);
    TSampleProtocols sample(league_of.league());
    std::filesystem::create_directories(folder / "protocols");
    for (int game = 0; game < 1000; ++game) {
        std::ofstream(folder / "protocols" / ("match-" + std::to_string(game) + ".fty"), std::ios::binary)
            << sample.protocol(game);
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
