// The game sheet of a 200-event match (goal: made in at most a second, at most 300 KB): the
// protocol read back with its companion and the match rebuilt, laid out on A4 and written as a
// PDF, in the desk's process; and `fieldtally --sheet` as a program, launch to exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QProcess>
#include <cstdio>
#include <filesystem>
#include <map>

#include "GameSheet.h"
#include "config_loader.h"
#include "lineups.h"
#include "match_session.h"
#include "sheet_contents.h"

namespace {

namespace fs = std::filesystem;

// The process id keeps two runs at once out of each other's folder. The order of these two
// constants matters: `protocol` is built from `folder` as the program starts.
const fs::path folder = fs::temp_directory_path() / ("fieldtally-bench-sheet-" + std::to_string(::getpid()));
const fs::path protocol = folder / "logs" / "match.fty";
constexpr double goal_seconds = 1.0;
constexpr double goal_bytes = 300.0 * 1024;

// A match of the sample league's two largest squads: 200 events entered through a session as a
// secretary enters them (goals of both teams, fouls and technical fouls with reasons, cards,
// substitutions, timeouts, own goals; the catch last), the officials named, saved with its
// companion file.
void save_match() {
    fs::copy(fs::path(FIELDTALLY_SOURCE_DIR) / "config", folder, fs::copy_options::recursive);
    uint32_t now = 5000;
    // The session reads its time from `now`, so match time moves by the script below and not by
    // how long the setup takes.
    TMatchSession session([&now] { return now; });
    session.load_configuration(folder);
    session.set_up_match({5, 3}, first_seven(session.match(), {5, 3}));
    // The events go to all on the field but the seekers.
    std::vector<int> field[2], bench[2];
    // Index 0 holds team 5 and index 1 team 3, one less than the side number `pick_player` takes.
    // A player of position 2 on the field goes into neither list, so the loop below never draws
    // one.
    for (const int32_t id : {5, 3}) {
        const std::size_t side = id == 5 ? 0 : 1;
        for (const auto& player : find_team(session.match(), id)->players) {
            if (player && player->on_field != 1) {
                bench[side].push_back(number_of_player(player->id));
            } else if (player && player->position != 2) {
                field[side].push_back(number_of_player(player->id));
            }
        }
    }
    session.toggle_clock();
    // Read, changed and set back whole, so the particulars not named here keep their values.
    TMatchParticulars particulars = session.particulars();
    particulars.tournament = "Кубок Урала";
    particulars.head_referee = "Иванов Иван Иванович";
    particulars.secretary = "Смирнова Анна";
    session.set_particulars(particulars);
    // The type comes first, then the player, then the reason; a `choice` of -1 stands for an event
    // entered without one.
    auto event = [&](int type, int side, int number, int choice) {
        session.choose_event_type(type);
        session.pick_player(side, std::to_string(number));
        if (choice >= 0) {
            session.pick_choice(choice);
        }
    };
    // 199 events here and the catch after them make the 200 that `sheet_in_the_desk` checks for.
    // The clock is read after each step of `now`, before the event is entered.
    for (int k = 0; k < 199; ++k) {
        now += 12000;
        session.read_clock();
        const int first = field[0][static_cast<std::size_t>(k) % field[0].size()];
        const int second = field[1][static_cast<std::size_t>(k) % field[1].size()];
        // 199 is 24 rounds of eight and seven more, so cases 0 to 6 come 25 times each and case 7
        // comes 24 times.
        switch (k % 8) {
            case 0:
                event(0, 1, first, -1);
                break;
            case 1:
                event(1, 2, second, k % 5);
                break;
            case 2:
                event(0, 2, second, -1);
                break;
            case 3:
                event(7, 1, first, k % 4);
                break;
            // A substitution picks the player on the field, then the one from the bench. The swap
            // keeps both lists in step with the session, or later events would name a player who
            // has left. Whoever leaves at k = 4 is then first on the bench and comes back at k =
            // 12. The bench must not be empty.
            case 4:
                session.choose_event_type(3);
                session.pick_player(1, std::to_string(first));
                session.pick_player(1, std::to_string(bench[0].front()));
                std::swap(field[0][static_cast<std::size_t>(k) % field[0].size()], bench[0].front());
                break;
            case 5:
                session.choose_event_type(5);
                session.pick_team(k % 2 + 1);
                break;
            case 6:
                event(2, 2, second, k % 4);
                break;
            case 7:
                event(8, 2, second, k % 3);
                break;
        }
    }
    // One catch only, hence the break. With no such player on the field the log would stop at 199
    // events and the desk benchmark would report an error.
    for (const auto& player : find_team(session.match(), 5)->players) {
        if (player && player->position == 2 && player->on_field) {
            event(6, 1, number_of_player(player->id), -1);  // the catch
            break;
        }
    }
    fs::create_directories(protocol.parent_path());
    session.save_protocol(protocol);
}

// Reads the copied configuration, so `save_match` must have run. Only the teams, event types and
// event kinds are moved over; the rest of the match stays as constructed.
TMatch league() {
    TConfiguration read = read_configuration(folder);
    TMatch match;
    match.teams_table = std::move(read.teams);
    match.event_types = std::move(read.event_types);
    match.event_kinds = std::move(read.event_kinds);
    return match;
}

void sheet_in_the_desk(benchmark::State& state) {
    const TMatch match = league();
    const QString pdf = QString::fromStdString((folder / "sheet.pdf").string());
    for (auto _ : state) {
        // Reading and rebuilding are inside the timed loop; the league is loaded once, before it.
        const TSheetRead read = sheet_of_protocol(protocol, match);
        if (!read.sheet || read.sheet->events.size() != 200) {
            state.SkipWithError(read.problem.empty() ? "not 200 events" : read.problem.c_str());
            break;
        }
        if (const auto problem = TGameSheet(*read.sheet).write_pdf(pdf)) {
            state.SkipWithError(problem->toStdString().c_str());
            break;
        }
    }
    // The size of the last PDF written; `TGoalReporter` looks this counter up by its name.
    state.counters["bytes"] = static_cast<double>(fs::file_size(folder / "sheet.pdf"));
}
BENCHMARK(sheet_in_the_desk)->Unit(benchmark::kMillisecond)->MinTime(2);

void sheet_command(benchmark::State& state) {
    const QString pdf = QString::fromStdString((folder / "command.pdf").string());
    for (auto _ : state) {
        // A new process each round, so every launch is counted. It inherits the offscreen platform
        // set in `main`.
        QProcess process;
        process.start(QStringLiteral(FIELDTALLY_BINARY_DIR "/bin/fieldtally"),
                      {QStringLiteral("--sheet"), QString::fromStdString(protocol.string()),
                       QStringLiteral("-o"), pdf});
        // A program that fails to start or runs past 30 seconds fails the first test, before its
        // exit code is asked for.
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            state.SkipWithError(process.readAllStandardError().constData());
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(folder / "command.pdf"));
}
BENCHMARK(sheet_command)->Unit(benchmark::kMillisecond)->MinTime(2);

// Console output as usual, then each figure as a ratio to its goal.
class TGoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // The bare function name, without the minimum time the library adds to the full
                // name, so it matches the keys in `Finalize`.
                const std::string& name = run.run_name.function_name;
                // The adjusted time is per iteration in the benchmark's own unit, so both must
                // stay registered in milliseconds: 850 becomes 0.85 s.
                seconds_[name] = run.GetAdjustedRealTime() / 1000;  // milliseconds
                if (const auto bytes = run.counters.find("bytes"); bytes != run.counters.end()) {
                    bytes_[name] = bytes->second;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Runs after the last benchmark, so the ratios follow the whole table. A benchmark that was
    // filtered out or failed has no entry and prints no ratio.
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::map<std::string, const char*> labels{
            {"sheet_in_the_desk",
             "the game sheet of 200 events in the desk (read back, laid out, PDF written)"},
            {"sheet_command", "fieldtally --sheet for 200 events, launch to exit"},
        };
        for (const auto& [name, label] : labels) {
            if (seconds_.count(name) != 0) {
                std::printf("RATIO %s / 1 s: %.3f (goal <= 1; %.0f ms)\n", label,
                            seconds_[name] / goal_seconds, seconds_[name] * 1000);
            }
        }
        if (bytes_.count("sheet_in_the_desk") != 0) {
            // A PDF of 153,600 bytes would print 0.500, as the goal is 307,200.
            std::printf("RATIO its PDF / 300 KB: %.3f (goal <= 1; %.0f bytes)\n",
                        bytes_["sheet_in_the_desk"] / goal_bytes, bytes_["sheet_in_the_desk"]);
        }
    }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, double> bytes_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Both benchmarks read this protocol, so it is saved before they run, and the folder goes only
    // after the last of them. The platform is set before the application object, which picks its
    // plugin when constructed.
    save_match();
    TGoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove_all(folder);
    return 0;
}
