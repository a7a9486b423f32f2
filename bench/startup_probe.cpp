// For the whole-process figures on a platform without a real X server (where tools/bench.sh watches
// the program itself): starts Fieldtally on a given configuration as the program does, waits until
// its main window is on screen, and ends (the empty window and the design in plain Qt are
// plain_window's, a program that links the toolkit alone). With "idle" it keeps Fieldtally running
// with the match clock going and prints its CPU time per wall-clock second.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QLabel>
#include <QWindow>

#include "Fieldtally.h"
#include "Main.h"
#include "ScoreboardUnit.h"
#include "command.h"
#include "design_window.h"
#include "follow_board.h"
#include "lineups.h"
#include "live_files.h"
#include "shown.h"
#include "ui_common.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Leaves the process once the desk's main window is exposed, printing the peak resident memory first
// when asked: the desk started by run_fieldtally, as the program starts it, is watched from here.
class TLeaveWhenShown : public QObject {
public:
    explicit TLeaveWhenShown(bool peak) : peak_(peak) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (qobject_cast<TMainForm*>(top) != nullptr && top->windowHandle() == watched &&
                    top->windowHandle()->isExposed()) {
                    if (peak_) {
                        rusage usage{};
                        getrusage(RUSAGE_SELF, &usage);
                        std::printf("%ld\n", usage.ru_maxrss);
                    }
                    std::fflush(stdout);
                    std::_Exit(0);  // start-up ends with the window on screen, not with the tearing down
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool peak_;
};

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: startup_probe fieldtally DIR | peak DIR | phases DIR | idle-design SECONDS | "
                     "idle DIR SECONDS [scoreboard | stopped | penalties | web]\n");
        return 2;
    }
    QElapsedTimer phases;
    phases.start();
    QApplication app(argc, argv);
    const std::string mode = argv[1];
    const qint64 app_ready = phases.nsecsElapsed();
    if (mode == "fieldtally" || mode == "peak") {
        // "peak": the resident memory at its highest once the window is on screen, in KiB.
        TLeaveWhenShown leave(mode == "peak");
        app.installEventFilter(&leave);
        install_russian_translation(app);
        return run_fieldtally(app, argv[2]);
    }
    if (mode == "idle-design" && argc >= 3) {
        // The floor of idle work for this window: the design in plain Qt with its two clock labels
        // changed as the desk changes them (the match clock each tenth, the time of day each second).
        QMainWindow window;
        build_design(window);
        window.show();
        if (!wait_until_exposed(window)) {
            return 1;
        }
        QLabel* match_clock = nullptr;
        QLabel* time_of_day = nullptr;
        for (QLabel* label : window.findChildren<QLabel*>()) {
            match_clock = label->text() == QStringLiteral("00:00:0") ? label : match_clock;
            time_of_day = label->text().startsWith(QStringLiteral("Время: ")) ? label : time_of_day;
        }
        int tenths = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            ++tenths;
            match_clock->setText(
                QString::asprintf("%02d:%02d:%d", tenths / 600, tenths / 10 % 60, tenths % 10));
            if (tenths % 10 == 0) {
                time_of_day->setText(
                    QStringLiteral("Время: 12:00:%1").arg(tenths / 10 % 60, 2, 10, QLatin1Char('0')));
            }
        });
        ticks.start(100);
        const double cpu_before = cpu_seconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(std::atoi(argv[2]) * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        std::printf(
            "idle CPU per wall-clock second of the design in plain Qt, its clocks ticking: %.2f%% of a "
            "core\n",
            100.0 * (cpu_seconds() - cpu_before) / (wall.elapsed() / 1000.0));
        return 0;
    }
    if (mode != "phases" && (mode != "idle" || argc < 4)) {
        return 2;
    }
    TMainForm form(argv[2]);
    const qint64 form_ready = phases.nsecsElapsed();
    form.show();
    if (!wait_until_exposed(form)) {
        return 1;
    }
    if (mode == "phases") {
        // Where the start-up goes: the application object, the window built on its configuration,
        // the window shown (laid out, polished, painted).
        std::printf("application %.2f ms, window built %.2f ms, shown %.2f ms\n", app_ready / 1e6,
                    (form_ready - app_ready) / 1e6, (phases.nsecsElapsed() - form_ready) / 1e6);
    }
    if (mode != "idle") {
        std::fflush(stdout);
        std::_Exit(0);  // start-up ends with the window on screen: the team files may still be arriving
    }
    if (mode == "idle" && argc >= 4) {
        // With "scoreboard": the audience's board open and the live files written as well.
        const bool audience = argc >= 5 && std::strcmp(argv[4], "scoreboard") == 0;
        std::unique_ptr<TScoreboardForm> board;
        std::unique_ptr<TLiveFiles> live;
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("fieldtally-live-" + std::to_string(::getpid()));
        if (audience) {
            std::filesystem::create_directories(folder);
            board = std::make_unique<TScoreboardForm>(form.session());
            board->show();
            live = std::make_unique<TLiveFiles>(form.session(), folder);
        }
        // With "web": the board served to 20 browsers following its push channel (another process
        // reads for them: its work is theirs, not the desk's).
        const bool web = argc >= 5 && std::strcmp(argv[4], "web") == 0;
        pid_t browsers = -1;
        if (web) {
            if (!form.serve_board_on(0)) {
                return 1;
            }
            browsers = follow_board(form.web_board()->port(), 20);
        }
        // With "stopped": the match clock stands, only the time of day goes on.
        const bool stopped = argc >= 5 && std::strcmp(argv[argc - 1], "stopped") == 0;
        if (!stopped) {
            form.btControlTimeClick();
        }
        // With "penalties": a match of the first two teams with three yellow cards being served.
        const bool penalties = argc >= 5 && std::strcmp(argv[argc - 1], "penalties") == 0;
        if (penalties) {
            TMatchSession& session = form.session();
            session.set_questions(nullptr);  // the positions as the session picks them unasked
            session.set_up_match({1, 2}, first_seven(session.match(), {1, 2}));
            const auto card = find_event_type(session.match(), "y");
            for (const char* number : {"1", "2", "3"}) {
                session.choose_event_type(static_cast<int>(card.value_or(0)));
                session.pick_player(1, number);
                session.pick_choice(0);
            }
            if (session.penalty_box().size() != 3) {
                std::fprintf(stderr, "the three cards are not in the penalty box\n");
                return 1;
            }
        }
        const double cpu_before = cpu_seconds();
        QElapsedTimer wall;
        wall.start();
        // A plain event loop: QTest::qWait would wake the process every 10 ms by itself.
        QEventLoop loop;
        QTimer::singleShot(std::atoi(argv[3]) * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = cpu_seconds() - cpu_before;
        std::printf("RATIO idle CPU per wall-clock second, match clock %s%s: %.2f%% of a core (goal <= %s)\n",
                    stopped ? "stopped" : "running",
                    audience    ? ", scoreboard and live files"
                    : penalties ? ", three penalties served"
                    : web       ? ", the board served to 20 browsers"
                                : "",
                    100.0 * cpu / (wall.elapsed() / 1000.0), audience || web ? "2%" : "0.5%");
        if (browsers > 0) {
            ::kill(browsers, SIGKILL);
            ::waitpid(browsers, nullptr, 0);
        }
        live.reset();
        board.reset();
        std::filesystem::remove_all(folder);
    }
    return 0;
}
