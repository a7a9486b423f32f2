// For the whole-process figures: starts, shows one main window (Fieldtally's on a given
// configuration, or an empty one), waits until it is on screen, and ends. With "idle" it keeps
// Fieldtally running with the match clock going and prints its CPU time per wall-clock second.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "Main.h"
#include "ScoreboardUnit.h"
#include "live_files.h"

#include <unistd.h>
#include <filesystem>
#include <memory>

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: startup_probe empty | peak | fieldtally DIR | peak DIR | phases DIR | idle DIR SECONDS "
            "[scoreboard | stopped]\n");
        return 2;
    }
    QElapsedTimer phases;
    phases.start();
    QApplication app(argc, argv);
    const std::string mode = argv[1];
    const qint64 app_ready = phases.nsecsElapsed();
    // "peak": the resident memory at its highest once the window is on screen, in KiB.
    auto print_peak = [&mode] {
        if (mode == "peak") {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("%ld\n", usage.ru_maxrss);
        }
    };
    if (mode == "empty" || (mode == "peak" && argc < 3)) {
        QMainWindow window;
        window.show();
        const bool shown = QTest::qWaitForWindowExposed(&window);
        print_peak();
        return shown ? 0 : 1;
    }
    if (argc < 3) {
        return 2;
    }
    TMainForm form(argv[2]);
    const qint64 form_ready = phases.nsecsElapsed();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        return 1;
    }
    print_peak();
    if (mode == "phases") {
        // Where the start-up goes: the application object, the window built on its configuration,
        // the window shown (laid out, polished, painted).
        std::printf("application %.2f ms, window built %.2f ms, shown %.2f ms\n", app_ready / 1e6,
                    (form_ready - app_ready) / 1e6, (phases.nsecsElapsed() - form_ready) / 1e6);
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
        // With "stopped": the match clock stands, only the time of day goes on.
        const bool stopped = argc >= 5 && std::strcmp(argv[argc - 1], "stopped") == 0;
        if (!stopped) {
            form.btControlTimeClick();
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
                    stopped ? "stopped" : "running", audience ? ", scoreboard and live files" : "",
                    100.0 * cpu / (wall.elapsed() / 1000.0), audience ? "2%" : "0.5%");
        live.reset();
        board.reset();
        std::filesystem::remove_all(folder);
    }
    return 0;
}
