// From the click that records a goal to the new score in a real browser's page (headless Chromium),
// with 100 other browsers following the board: the 95th percentile against the goal of 100 ms. The
// browser is asked for the score over its DevTools protocol as fast as it answers, so the figure
// includes that round trip as well.
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Main.h"
#include "chromium_driver.h"
#include "command.h"
#include "follow_board.h"
#include "lineups.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TMainForm form(std::filesystem::path(FIELDTALLY_BINARY_DIR) / "bin");
    form.show();
    TMatchSession& session = form.session();
    session.set_questions(nullptr);  // the positions as the session picks them unasked
    session.set_up_match({1, 2}, first_seven(session.match(), {1, 2}));
    if (!form.serve_board_on(0)) {
        return 1;
    }
    const uint16_t port = form.web_board()->port();
    const pid_t others = follow_board(port, 100);
    TChromium chromium;
    if (!chromium.start() || !chromium.open(QStringLiteral("http://127.0.0.1:%1/").arg(port))) {
        std::fprintf(stderr, "Chromium did not start\n");
        ::kill(others, SIGKILL);
        return 1;
    }
    const QString score = QStringLiteral("document.getElementById('score1').textContent");
    within(15000, [&] { return form.web_board()->push_clients() == 101 && chromium.evaluate(score) == "0"; });

    auto* types = form.findChild<QListWidget*>(QStringLiteral("lbEvents"));
    auto* grid = form.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    const QPoint goal = types->visualItemRect(types->item(0)).center();
    const QPoint scorer = grid->visualItemRect(grid->item(0, 0)).center();
    std::vector<double> latencies;
    for (int round = 0; round < 40; ++round) {
        const QString before = chromium.evaluate(score);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, goal);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, scorer);
        while (chromium.evaluate(score) == before && clock.elapsed() < 5000) {
        }
        latencies.push_back(clock.nsecsElapsed() / 1e6);
        QTest::qWait(50);  // the secretary's next event comes later
    }
    ::kill(others, SIGKILL);
    ::waitpid(others, nullptr, 0);
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];
    const double p95 = latencies[latencies.size() * 95 / 100];
    std::printf(
        "from the click to the new score in Chromium, 100 other browsers following: median %.1f ms, "
        "95th percentile %.1f ms, slowest %.1f ms\n",
        median, p95, latencies.back());
    std::printf("RATIO click to score in a browser, 95th percentile / 100 ms: %.3f (goal <= 1)\n",
                p95 / 100.0);
    return 0;
}
