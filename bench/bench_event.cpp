// One event with 10,000 rows in the log against 10: applying a command with its table refresh,
// a hand edit committed through the log, and the whole entry through the window (a click on the
// event type, a click on the player, the row appended and described). No cost may grow with the
// match.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "EventLogModel.h"
#include "Main.h"
#include "ScoreboardUnit.h"
#include "commands.h"
#include "lineups.h"
#include "loopback_client.h"
#include "ratio_reporter.h"
#include "scoreboard.h"

namespace {

// A window with a match of the sample league set up and `rows` events in its log.
std::unique_ptr<TMainForm> window_with_log(int rows) {
    auto form = std::make_unique<TMainForm>(std::filesystem::path(FIELDTALLY_BINARY_DIR) / "bin");
    TMatchSession& session = form->session();
    // Only what an event costs is measured: no journal is written (its cost is bench_journal's).
    const std::filesystem::path logs = std::filesystem::temp_directory_path() / "fieldtally-bench-event";
    session.set_folders(logs, logs);
    TMatchQuestions* const desk = session.questions();
    session.set_questions(nullptr);  // the positions as the session picks them unasked
    session.set_up_match({1, 2}, first_seven(session.match(), {1, 2}));
    session.set_questions(desk);
    session.end_journal("bench");
    std::filesystem::remove_all(logs);
    for (int row = 0; row < rows; ++row) {
        form->log_model().append_row();
        const int last = form->log_model().row_count() - 2;
        form->log_model().set_cell(last, 0, "00:00:0");
        form->log_model().set_cell(last, 1, "Жёлтая карточка");
        form->log_model().set_cell(last, 2, "y 101 1");
    }
    form->refresh_team_grids();
    return form;
}

void apply_event(benchmark::State& state) {
    auto form = window_with_log(static_cast<int>(state.range(0)));
    const int row = form->log_model().row_count() - 2;
    bool scored = false;
    for (auto _ : state) {
        // A goal, then a card: every round applies an event and redraws the tables and scores.
        form->engine().apply_event(scored ? "y 101 1" : "g 101", row);
        form->refresh_team_grids();
        form->refresh_score_labels();
        scored = !scored;
    }
}

void hand_edit(benchmark::State& state) {
    auto form = window_with_log(static_cast<int>(state.range(0)));
    const int row = form->log_model().row_count() - 2;
    TMatchSession& session = form->session();
    const char* codes[] = {"g 101", "g 102"};
    int next = 0;
    form->log_model().set_cell(row, 2, codes[1]);
    form->engine().apply_event(codes[1], row);
    form->log_model().set_counted(row, command_of(session.match(), codes[1]));
    for (auto _ : state) {
        // The editor opens on the code cell, the new command is typed, Enter commits it and the
        // window redraws.
        session.cell_loaded(2, row, form->log_model().cell(row, 2), true);
        session.cell_edited(2, row, codes[next], false);
        session.key_down(TLogKey::enter);
        next = 1 - next;
    }
}

void entry_path(benchmark::State& state) {
    auto form = window_with_log(static_cast<int>(state.range(0)));
    form->show();
    QApplication::processEvents();
    auto* types = form->findChild<QListWidget*>(QStringLiteral("lbEvents"));
    types->setEnabled(true);
    auto* grid = form->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    const QPoint goal = types->visualItemRect(types->item(0)).center();
    const QPoint scorer = grid->visualItemRect(grid->item(0, 0)).center();  // number 1, on the field
    const int rows = form->log_model().row_count();
    for (auto _ : state) {
        QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, goal);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, scorer);
        if (std::getenv("PAINT")) {
            QApplication::processEvents();
        }
        state.PauseTiming();
        if (form->log_model().row_count() != rows + 1 || form->log_model().cell(rows - 1, 2) != "g 101") {
            state.SkipWithError("the entry did not record the goal");
            break;
        }
        form->log_model().remove_log_row(rows - 1);  // the log keeps its length from round to round
        state.ResumeTiming();
    }
}

void keyboard_entry(benchmark::State& state) {
    auto form = window_with_log(static_cast<int>(state.range(0)));
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) {
        state.SkipWithError("the window is not active");
        return;
    }
    auto* types = form->findChild<QListWidget*>(QStringLiteral("lbEvents"));
    types->setEnabled(true);
    types->setFocus();
    const int rows = form->log_model().row_count();
    for (auto _ : state) {
        // A goal of number 1 (only the left team has one): G, 1, Enter.
        QTest::keyClick(types, Qt::Key_G);
        QTest::keyClick(types, Qt::Key_1);
        QTest::keyClick(types, Qt::Key_Return);
        state.PauseTiming();
        if (form->log_model().row_count() != rows + 1 || form->log_model().cell(rows - 1, 2) != "g 101") {
            state.SkipWithError("the keys did not record the goal");
            break;
        }
        form->log_model().remove_log_row(rows - 1);
        state.ResumeTiming();
    }
}

// A goal clicked as the secretary enters it (the event type, the player) and shown, again and again;
// the row goes again between rounds, untimed, and `between` does what else must happen then.
void time_clicked_entries(benchmark::State& state, TMainForm& form, const std::function<void()>& between) {
    form.activateWindow();  // the secretary works at the desk
    if (!QTest::qWaitForWindowActive(&form)) {
        state.SkipWithError("the window is not active");
        return;
    }
    QApplication::processEvents();
    auto* types = form.findChild<QListWidget*>(QStringLiteral("lbEvents"));
    types->setEnabled(true);
    auto* grid = form.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    const QPoint goal = types->visualItemRect(types->item(0)).center();
    const QPoint scorer = grid->visualItemRect(grid->item(0, 0)).center();
    const int rows = form.log_model().row_count();
    for (auto _ : state) {
        QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, goal);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, scorer);
        QApplication::processEvents();  // shown (and sent to every browser following)
        state.PauseTiming();
        between();
        form.log_model().remove_log_row(rows - 1);
        QApplication::processEvents();
        between();
        state.ResumeTiming();
    }
}

// An event entered and shown (the windows repainted), with the audience's scoreboard open (1) or
// not (0).
void entry_with_scoreboard(benchmark::State& state) {
    auto form = window_with_log(10);
    form->show();
    std::unique_ptr<TScoreboardForm> board;
    if (state.range(0) == 1) {
        board = std::make_unique<TScoreboardForm>(form->session());
        board->show();
    }
    time_clicked_entries(state, *form, [] {});
}

// What the audience's board, the live files and the board for browsers make at every reading of the
// clock, with `rows` counted events in the log: the board's data and its JSON.
void board_reading(benchmark::State& state) {
    auto form = window_with_log(static_cast<int>(state.range(0)));
    TMatchSession& session = form->session();
    const TCommand goal = command_of(session.match(), "g 101");  // no penalty: the box stays empty
    for (int row = 1; row + 1 < session.log().row_count(); ++row) {
        session.log().set_counted(row, goal);
    }
    uint32_t now = 0;
    session.set_tick_source([&now] { return now; });
    if (!session.clock_running()) {
        session.toggle_clock();
    }
    for (auto _ : state) {
        now += 100;
        session.read_clock();
        benchmark::DoNotOptimize(scoreboard_json(scoreboard_of(session)));
    }
}

// An event entered and shown with the board served to `clients` browsers, each following the
// push channel (their reading is not timed: they are other machines).
void entry_with_web(benchmark::State& state) {
    auto form = window_with_log(10);
    form->show();
    const int clients = static_cast<int>(state.range(0));
    std::vector<int> sockets;
    if (clients > 0) {
        if (!form->serve_board_on(0)) {  // a port of the system's choosing
            state.SkipWithError("the board could not be served");
            return;
        }
        const uint16_t port = form->web_board()->port();
        for (int i = 0; i < clients; ++i) {
            // Fifty browsers a machine: the board serves only so many connections from one address.
            const int fd = connect_from(loopback_machine(i / 50), port, SOCK_NONBLOCK);
            sockets.push_back(fd);
            QApplication::processEvents();
        }
        QApplication::processEvents();
        const char request[] = "GET /events HTTP/1.1\r\nHost: desk\r\n\r\n";
        for (const int fd : sockets) {
            ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        }
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(2);
        }
        if (form->web_board()->push_clients() != static_cast<std::size_t>(clients)) {
            state.SkipWithError("not every client is following");
            return;
        }
    }
    // After an entry (every other call: the row's going again is not told to the board) each
    // browser reads the entry's message, so the board's thread has finished sending before the next
    // round is timed.
    bool after_entry = false;
    auto drain = [&sockets, &after_entry] {
        after_entry = !after_entry;
        char buffer[65536];
        for (const int fd : sockets) {
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, after_entry ? 1000 : 0);
            while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
        }
    };
    time_clicked_entries(state, *form, drain);  // what the browsers read is theirs, not timed
    for (const int fd : sockets) {
        ::close(fd);
    }
}

BENCHMARK(apply_event)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(board_reading)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(entry_with_web)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(entry_with_scoreboard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(keyboard_entry)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(entry_path)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(hand_edit)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter(
        {{"apply_event 10000 rows / 10 rows", "apply_event/10000", "apply_event/10", "<= 1.2"},
         {"hand edit 10000 rows / 10 rows", "hand_edit/10000", "hand_edit/10", "<= 1.2"},
         {"entry through the window 10000 rows / 10 rows", "entry_path/10000", "entry_path/10", "<= 1.2"},
         {"keyboard entry 10000 rows / 10 rows", "keyboard_entry/10000", "keyboard_entry/10", "<= 1.2"},
         {"an event shown with the scoreboard open / closed", "entry_with_scoreboard/1",
          "entry_with_scoreboard/0", "<= 1.2"},
         {"the board's data per clock reading, 10000 rows / 10 rows", "board_reading/10000",
          "board_reading/10", "<= 1.1"},
         {"an event shown with 200 browsers following / the board not served", "entry_with_web/200",
          "entry_with_web/0", "<= 1.2"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
