// Saving a protocol of 10,000 log rows against writing the same bytes with a plain flushed
// write (the file and its folder flushed, as the save flushes them): the safe save should keep at
// least half the plain speed. A save as the session makes it, one row changed since the last one;
// and the first save of a run, every row encoded.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "atomic_file.h"
#include "protocol.h"
#include "ratio_reporter.h"

namespace {

using TEventLogRows = std::vector<std::array<std::string, 4>>;

const std::filesystem::path folder = std::filesystem::temp_directory_path();

TMatch two_teams() {
    TMatch match;
    match.teams_table.resize(3);
    for (int id : {1, 2}) {
        match.teams_table[static_cast<std::size_t>(id)] = std::make_unique<TTeam>();
        match.teams_table[static_cast<std::size_t>(id)]->id = id;
    }
    seat_teams(match, 1, 2);
    match.starting_lineup = std::vector<std::string>{"101", "102", "103", "104", "105", "106", "107",
                                                     "201", "202", "203", "204", "205", "206", "207"};
    return match;
}

// A log of 10,000 events as the window keeps it.
TEventLogRows& log_rows() {
    static TEventLogRows rows = [] {
        TEventLogRows made(10001);
        for (int row = 1; row <= 10000; ++row) {
            made[row] = {"12:34:5", "Фол Полина Сергеевна Лодкина(О) (Гарпии) Захват соперника",
                         "f " + std::to_string(200 + row % 10) + " 2",
                         row % 5 == 0 ? "Длился 00:45:3 (травма)" : ""};
        }
        return made;
    }();
    return rows;
}

const std::string& cell(int row, int column) {
    return log_rows()[row][column];
}

void save_protocol(benchmark::State& state) {
    const TMatch match = two_teams();
    const auto target = folder / "fieldtally-bench.fty";
    TProtocolWriter writer;  // the session's, kept from save to save
    int changed = 0;
    for (auto _ : state) {
        // A correction since the last save: one row's comment.
        changed = changed % 10000 + 1;
        log_rows()[changed][3] = log_rows()[changed][3].empty() ? "исправлено" : "";
        std::size_t replaced = 0;
        if (write_file_atomically(target, writer.file(match, 10001, cell, &replaced))) {
            state.SkipWithError("save failed");
        }
    }
    std::filesystem::remove(target);
}

void first_save(benchmark::State& state) {
    const TMatch match = two_teams();
    const auto target = folder / "fieldtally-bench.fty";
    for (auto _ : state) {
        std::size_t replaced = 0;
        if (write_file_atomically(target, protocol_file(match, 10001, cell, &replaced))) {
            state.SkipWithError("save failed");
        }
    }
    std::filesystem::remove(target);
}

void plain_write(benchmark::State& state) {
    const TMatch match = two_teams();
    std::size_t replaced = 0;
    const std::string bytes = protocol_file(match, 10001, cell, &replaced);
    const auto target = folder / "fieldtally-bench-plain.fty";
    for (auto _ : state) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0) {
            state.SkipWithError("write failed");
        }
        ::close(fd);
        // The save flushes the folder after its rename; the same flush on this side.
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (dir < 0 || ::fsync(dir) != 0) {
            state.SkipWithError("folder flush failed");
        }
        ::close(dir);
    }
    std::filesystem::remove(target);
}

BENCHMARK(save_protocol)->Unit(benchmark::kMillisecond);
BENCHMARK(first_save)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_write)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter(
        {{"save time / plain flushed write time", "save_protocol", "plain_write", "<= 2.0"},
         {"first save of a run / plain flushed write time", "first_save", "plain_write",
          "none, for information"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
