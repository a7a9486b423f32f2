// The tournament program against its goals, each printed as a ratio:
//
//   latency   from a desk's key (a goal clicked on a real desk, Fieldtally's window in this process)
//             to the new score on the tournament's page in a real headless Chromium, with 8 desks
//             followed (7 simulated ones speaking the desk's routes) whose clocks all run, and 100
//             other browsers following the page: the 95th percentile against 250 ms;
//   at rest   the tournament program's CPU per wall-clock second with the same 8 running clocks,
//             nothing else happening: against 2 % of a core (also with no browser at all);
//   standings with 1,000 protocols of 200 rows collected in its folder, from the moment a desk
//             hands over the next one to the moment the page's data counts it: against 1 s.
//
// The tournament is the real program, a process of its own, so that its work is counted apart from
// the desks', the browsers' and this program's.
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QTableWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Main.h"
#include "chromium_driver.h"
#include "companion.h"
#include "follow_board.h"
#include "lineups.h"
#include "sample_protocols.h"
#include "simulated_desk.h"

namespace fs = std::filesystem;

namespace {

const fs::path programs = fs::path(FIELDTALLY_BINARY_DIR) / "bin";

// The tournament program on a port the system picks, following `desks`; its port once it serves.
class TTournamentProcess {
public:
    TTournamentProcess(const fs::path& folder, const std::vector<std::string>& desks) {
        QStringList arguments{
            "--folder", QString::fromStdString(folder.string()),  "--listen", "127.0.0.1", "--port", "0",
            "-c",       QString::fromStdString(programs.string())};
        for (const std::string& desk : desks) {
            arguments << "--desk" << QString::fromStdString(desk);
        }
        process_.start(QString::fromStdString((programs / "fieldtally-tournament").string()), arguments);
        const QString prefix = QStringLiteral("Страница турнира: http://127.0.0.1:");
        QString said;
        within(120000, [&] {
            said += QString::fromUtf8(process_.readAllStandardOutput());
            const int at = said.indexOf(prefix);
            if (at >= 0 && said.indexOf('/', at + prefix.size()) > 0) {
                port_ = static_cast<uint16_t>(said.mid(at + prefix.size()).section('/', 0, 0).toInt());
            }
            return port_ != 0 || process_.state() == QProcess::NotRunning;
        });
    }
    ~TTournamentProcess() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    uint16_t port() const { return port_; }
    // Its CPU time so far, in seconds.
    double cpu_seconds() const {
        std::ifstream stat("/proc/" + std::to_string(process_.processId()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14 || i == 15) {
                ticks += std::stol(field);
            }
        }
        return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

private:
    QProcess process_;
    uint16_t port_ = 0;
};

// Seven simulated desks whose match clocks run: each publishes its board at every tenth.
class TRunningDesks {
public:
    TRunningDesks() {
        for (int i = 0; i < 7; ++i) {
            desks_.push_back(std::make_unique<TSimulatedDesk>());
        }
        thread_ = std::thread([this] {
            int tenths = 0;
            while (going_) {
                ++tenths;
                char clock[16];
                std::snprintf(clock, sizeof clock, "%02d:%02d:%d", tenths / 600 % 60, tenths / 10 % 60,
                              tenths % 10);
                for (std::size_t i = 0; i < desks_.size(); ++i) {
                    desks_[i]->show(simulated_board("Команда " + std::to_string(2 * i + 1), 40,
                                                    "Команда " + std::to_string(2 * i + 2), 30, clock));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~TRunningDesks() {
        going_ = false;
        thread_.join();
    }
    std::vector<std::string> urls() const {
        std::vector<std::string> list;
        for (const auto& desk : desks_) {
            list.push_back(desk->url());
        }
        return list;
    }

private:
    std::vector<std::unique_ptr<TSimulatedDesk>> desks_;
    std::atomic<bool> going_{true};
    std::thread thread_;
};

// Fieldtally's window with a match of the sample league set up and its clock running, its board
// served: the real desk whose key is pressed.
std::unique_ptr<TMainForm> real_desk() {
    auto form = std::make_unique<TMainForm>(programs);
    form->show();
    TMatchSession& session = form->session();
    session.set_questions(nullptr);
    if (!session.set_up_match({1, 2}, first_seven(session.match(), {1, 2}))) {
        return nullptr;
    }
    session.toggle_clock();
    if (!form->serve_board_on(0)) {
        return nullptr;
    }
    return form;
}

double percentile(std::vector<double> values, int percent) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(percent) / 100)];
}

int latency_and_rest() {
    const fs::path folder =
        fs::temp_directory_path() / ("fieldtally-bench-tournament-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::unique_ptr<TMainForm> form = real_desk();
    if (!form) {
        std::fprintf(stderr, "the desk's board did not start\n");
        return 1;
    }
    TRunningDesks others;
    std::vector<std::string> desks{"http://127.0.0.1:" + std::to_string(form->web_board()->port())};
    for (const std::string& url : others.urls()) {
        desks.push_back(url);
    }
    auto tournament = std::make_unique<TTournamentProcess>(folder, desks);
    TChromium chromium;
    if (tournament->port() == 0 || !chromium.start()) {
        std::fprintf(stderr, "the tournament or Chromium did not start\n");
        return 1;
    }
    const pid_t browsers = follow_board(tournament->port(), 100);
    if (!chromium.open(QStringLiteral("http://127.0.0.1:%1/").arg(tournament->port()))) {
        ::kill(browsers, SIGKILL);
        return 1;
    }
    const QString score = QStringLiteral("(document.querySelector('#pitch-0 .score1') || {}).textContent");
    within(20000, [&] { return chromium.evaluate(score) == "0"; });

    auto* types = form->findChild<QListWidget*>(QStringLiteral("lbEvents"));
    auto* grid = form->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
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
        QTest::qWait(200);  // the secretary's next key comes later
    }
    std::printf(
        "from a desk's key to the tournament's page in Chromium, 8 desks with running clocks, 100 other "
        "browsers: median %.1f ms, 95th percentile %.1f ms, slowest %.1f ms\n",
        percentile(latencies, 50), percentile(latencies, 95),
        *std::max_element(latencies.begin(), latencies.end()));
    std::printf("RATIO desk's key to the tournament's page, 95th percentile / 250 ms: %.3f (goal <= 1)\n",
                percentile(latencies, 95) / 250.0);

    // At rest: the eight clocks run (this program's event loop ticks the real desk's), nothing else.
    auto rest = [&](const char* with) {
        QTest::qWait(2000);
        const double cpu = tournament->cpu_seconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(10000);
        const double share = 100.0 * (tournament->cpu_seconds() - cpu) / (wall.elapsed() / 1000.0);
        std::printf("the tournament at rest, 8 running clocks, %s: %.2f %% of a core\n", with, share);
        return share;
    };
    const double followed = rest("the page in Chromium and 100 other browsers following");
    ::kill(browsers, SIGKILL);
    ::waitpid(browsers, nullptr, 0);
    chromium.evaluate(QStringLiteral("location.href = 'about:blank'"));
    const double alone = rest("no browser");
    std::printf(
        "RATIO the tournament at rest with 8 running clocks and 101 browsers, CPU / 2 %% of a core: %.3f "
        "(goal <= 1)\n",
        followed / 2.0);
    std::printf(
        "RATIO the tournament at rest with 8 running clocks and no browser, CPU / 2 %% of a core: %.3f "
        "(goal <= 1)\n",
        alone / 2.0);
    tournament.reset();
    fs::remove_all(folder);
    return 0;
}

// Reads what has come on a push stream into `stream`, waiting at most `ms`.
void read_stream(int fd, std::string& stream, int ms) {
    pollfd readable{fd, POLLIN, 0};
    char buffer[1 << 16];
    if (::poll(&readable, 1, ms) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            stream.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

int standings_of_a_thousand() {
    const fs::path folder =
        fs::temp_directory_path() / ("fieldtally-bench-tournament-1000-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    TTournament league;
    league.load_configuration(programs);
    TSampleProtocols sample(league.league());
    // Each match saved by a desk: its companion names it, so that no two are taken for one.
    auto identity = [](int game) {
        char text[33];
        std::snprintf(text, sizeof text, "%032x", game + 1);
        return std::string(text);
    };
    for (int game = 0; game < 1000; ++game) {
        const std::string bytes = sample.protocol(game);
        const fs::path file = folder / ("match-" + std::to_string(game) + ".fty");
        std::ofstream(file, std::ios::binary) << bytes;
        std::ofstream(companion_path(file), std::ios::binary)
            << companion_file(plain_companion(identity(game), bytes, "2026-12-16 10:00:00"));
    }
    // The desk that hands over the next ones, and when it handed each over.
    TSimulatedDesk desk;
    desk.show(simulated_board("Драконы", 0, "Совы", 0));
    TTournamentProcess tournament(folder, {desk.url()});
    if (tournament.port() == 0) {
        return 1;
    }
    const int fd = connect_from("127.0.0.1", tournament.port());
    send_all(fd, "GET /events HTTP/1.1\r\nHost: t\r\n\r\n");
    std::string stream;
    // Everything read and counted first.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (stream.find("match-999.fty") == std::string::npos && std::chrono::steady_clock::now() < until) {
        read_stream(fd, stream, 100);
    }
    std::vector<double> delays;
    for (int next = 1000; next < 1010; ++next) {
        stream.clear();
        const std::string bytes = sample.protocol(next);
        const std::string name = "следующий " + std::to_string(next) + ".fty";
        desk.offer(name, bytes,
                   companion_file(plain_companion(identity(next), bytes, "2026-12-16 11:00:00")));
        // Handed over when the desk has served its bytes (and then its companion): from then on it is
        // the tournament's.
        const int served = desk.fetched() + 2;
        while (desk.fetched() < served) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto arrived = std::chrono::steady_clock::now();
        const std::string marker =
            "\"file\":" + json_string("Площадка 1 — следующий " + std::to_string(next) + ".fty");
        while (stream.find(marker) == std::string::npos &&
               std::chrono::steady_clock::now() - arrived < std::chrono::seconds(30)) {
            read_stream(fd, stream, 5);
        }
        delays.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - arrived).count());
    }
    ::close(fd);
    std::printf(
        "the standings of 1,000 collected protocols after the next one arrives: median %.0f ms, "
        "slowest %.0f ms\n",
        percentile(delays, 50), *std::max_element(delays.begin(), delays.end()));
    std::printf(
        "RATIO standings of 1,000 protocols after the next one arrives, slowest / 1 s: %.3f (goal <= 1)\n",
        *std::max_element(delays.begin(), delays.end()) / 1000.0);
    fs::remove_all(folder);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::signal(SIGPIPE, SIG_IGN);
    const std::string only = argc > 1 ? argv[1] : "";
    int status = 0;
    if (only.empty() || only == "latency") {
        status |= latency_and_rest();
    }
    if (only.empty() || only == "standings") {
        status |= standings_of_a_thousand();
    }
    return status;
}
