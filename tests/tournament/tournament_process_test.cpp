// A tournament day on the loopback, every part a process of its own: two real desks (Fieldtally's
// window offscreen, driven as the secretary drives it), one of which is killed and comes back, a
// third "desk" that answers garbage, and fieldtally-tournament following them; the page in a real
// headless Chromium shows the pitches as they play, the results and the standings as the desks save
// their protocols (a protocol saved twice counted once), and the tournament killed and started again
// has lost nothing it collected.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <filesystem>
#include <string>

#include "chromium_driver.h"
#include "json.h"
#include "loopback_client.h"
#include "simulated_desk.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// A program of the test's, read line by line.
class TProgram {
public:
    TProgram(const QString& program, const QStringList& arguments) {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.start();
    }
    ~TProgram() { kill(); }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // The rest of the next line that begins with `prefix` (lines before it passed over); nothing when
    // none comes within `ms`.
    std::optional<std::string> line_after(const std::string& prefix, int ms = 30000) {
        std::optional<std::string> found;
        within(ms, [&] {
            said_ += process_.readAllStandardOutput().toStdString();
            for (std::size_t end = said_.find('\n'); end != std::string::npos && !found;
                 end = said_.find('\n')) {
                const std::string line = said_.substr(0, end);
                said_.erase(0, end + 1);
                heard_ += line + "\n";
                if (line.starts_with(prefix)) {
                    found = line.substr(prefix.size());
                }
            }
            return found.has_value() || process_.state() == QProcess::NotRunning;
        });
        return found;
    }
    // A command to a desk, and its answer.
    std::string command(const std::string& line) {
        process_.write(QByteArray::fromStdString(line + "\n"));
        return line_after("").value_or("no answer");
    }
    void kill() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
            process_.waitForFinished(10000);
        }
    }
    // Everything it said so far, for a failure's message.
    const std::string& heard() const { return heard_; }

private:
    QProcess process_;
    std::string said_;
    std::string heard_;
};

// GET `path` of the server on 127.0.0.1:`port`: the body, or "" when it cannot be had.
std::string fetch(uint16_t port, const std::string& path) {
    const int fd = connect_from("127.0.0.1", port);
    if (fd < 0) {
        return {};
    }
    send_all(fd, "GET " + path + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    std::string answer;
    char buffer[65536];
    pollfd readable{fd, POLLIN, 0};
    while (::poll(&readable, 1, 5000) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const std::size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

QString text_of(const QString& selector) {
    return QStringLiteral("(document.querySelector('%1') || {}).textContent").arg(selector);
}
QString count_of(const QString& selector) {
    return QStringLiteral("String(document.querySelectorAll('%1').length)").arg(selector);
}
QString offline(int pitch) {
    return QStringLiteral("String(document.querySelector('#pitch-%1').classList.contains('offline'))")
        .arg(pitch);
}

class TournamentDay : public testing::Test {
protected:
    void SetUp() override {
        for (const char* desk : {"desk A", "desk B"}) {
            fs::copy(fs::path(FIELDTALLY_SOURCE_DIR) / "config", folder.path() / desk,
                     fs::copy_options::recursive);
        }
        fs::create_directories(folder.path() / "day");
    }
    // A desk on `port` (0: one the system picks); its port in `port`.
    std::unique_ptr<TProgram> start_desk(const char* name, uint16_t& port) {
        auto desk = std::make_unique<TProgram>(
            QStringLiteral(DESK_PROBE),
            QStringList{QString::fromStdString((folder.path() / name).string()), QString::number(port)});
        const std::optional<std::string> served = desk->line_after("port ");
        EXPECT_TRUE(served.has_value()) << desk->heard();
        port = served ? static_cast<uint16_t>(std::stoi(*served)) : 0;
        return desk;
    }
    std::unique_ptr<TProgram> start_tournament(const QStringList& desks, uint16_t& port) {
        QStringList arguments{"--folder", QString::fromStdString((folder.path() / "day").string()),
                              "--listen", "127.0.0.1",
                              "--port",   QString::number(port),
                              "-c",       QStringLiteral(FIELDTALLY_SOURCE_DIR "/config")};
        for (const QString& desk : desks) {
            arguments << "--desk" << desk;
        }
        auto tournament = std::make_unique<TProgram>(QStringLiteral(TOURNAMENT_PROGRAM), arguments);
        const std::optional<std::string> page = tournament->line_after("Страница турнира: http://127.0.0.1:");
        EXPECT_TRUE(page.has_value()) << tournament->heard();
        port = page ? static_cast<uint16_t>(std::stoi(*page)) : 0;
        return tournament;
    }
    // The matches of /state.json, "team1 score1:score2 team2" each.
    std::vector<std::string> matches(uint16_t port) {
        std::vector<std::string> lines;
        const TJsonRead read = read_json(fetch(port, "/state.json"));
        if (read.value && read.value->find("matches") && read.value->find("matches")->items()) {
            for (const TJson& match : *read.value->find("matches")->items()) {
                lines.push_back(*match.find("short1")->string() + " " +
                                std::to_string(*match.find("score1")->integer()) + ":" +
                                std::to_string(*match.find("score2")->integer()) + " " +
                                *match.find("short2")->string());
            }
        }
        return lines;
    }
    std::vector<std::string> collected() {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder.path() / "day")) {
            if (entry.path().extension() == ".fty") {
                files.push_back(entry.path().filename().string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    TTempFolder folder;
};

TEST_F(TournamentDay, EveryPitchOnOnePageAndTheResultsByThemselves) {
    TChromium chromium;
    if (!chromium.start()) {
        GTEST_SKIP() << "Chromium is not installed here (the test command installs it)";
    }
    uint16_t port_a = 0;
    uint16_t port_b = 0;
    std::unique_ptr<TProgram> a = start_desk("desk A", port_a);
    std::unique_ptr<TProgram> b = start_desk("desk B", port_b);
    ASSERT_NE(port_a, 0);
    ASSERT_NE(port_b, 0);
    // The third "desk" answers every request with a push channel of what no board sends.
    TRawDesk garbage([](int fd, const std::string&, const std::function<bool()>&) {
        send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\ndata: <b>{\"team1\":\n\n");
    });
    // The first desk by its name in tournament.ini; the others from the command line.
    folder.write("day/tournament.ini",
                 "[Desk1]\nurl=http://127.0.0.1:" + std::to_string(port_a) + "\nname=Поле «Север»\n");
    uint16_t port = 0;
    std::unique_ptr<TProgram> tournament = start_tournament(
        {QStringLiteral("http://127.0.0.1:%1").arg(port_b), QString::fromStdString(garbage.url())}, port);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(chromium.open(QStringLiteral("http://127.0.0.1:%1/").arg(port)));

    // Every pitch, as it plays.
    EXPECT_TRUE(chromium.shows(text_of("#pitch-0 .desk-name"), QStringLiteral("Поле «Север»"), 15000));
    EXPECT_TRUE(chromium.shows(text_of("#pitch-1 .desk-name"), QStringLiteral("Площадка 2")));
    EXPECT_TRUE(chromium.shows(text_of("#pitch-2 .desk-name"), QStringLiteral("Площадка 3")));
    ASSERT_EQ(a->command("match 1 2"), "ok");
    ASSERT_EQ(b->command("match 3 4"), "ok");
    EXPECT_TRUE(chromium.shows(text_of("#pitch-0 .team1"), QStringLiteral("Драконы Подмосковья")));
    EXPECT_TRUE(chromium.shows(text_of("#pitch-0 .team2"), QStringLiteral("Полярные совы Мурманска")));
    EXPECT_TRUE(chromium.shows(text_of("#pitch-1 .team2"), QStringLiteral("Волжские гарпии")));
    ASSERT_EQ(a->command("goal 1"), "ok");
    EXPECT_TRUE(chromium.shows(text_of("#pitch-0 .score1"), QStringLiteral("10")));
    ASSERT_EQ(a->command("clock"), "ok");
    EXPECT_TRUE(chromium.shows(text_of("#pitch-0 .state"), QString()));
    EXPECT_TRUE(chromium.shows(text_of("#pitch-1 .state"), QStringLiteral("Часы остановлены")));
    ASSERT_EQ(b->command("goal 1"), "ok");
    EXPECT_TRUE(chromium.shows(text_of("#pitch-1 .score1"), QStringLiteral("10")));
    // The desk that answers garbage is said to, and nothing of it is shown as a board.
    EXPECT_TRUE(chromium.shows(offline(2), QStringLiteral("true")));
    EXPECT_TRUE(chromium.shows(QStringLiteral("String(%1.startsWith('присылает не данные табло'))")
                                   .arg(text_of("#pitch-2 .problem")),
                               QStringLiteral("true")));
    EXPECT_EQ(chromium.evaluate(count_of("#pitch-2 b")), QStringLiteral("0"));

    // The second desk is killed: «нет связи» with the time it was last seen, its last state kept.
    b->kill();
    EXPECT_TRUE(chromium.shows(offline(1), QStringLiteral("true"), 15000));
    EXPECT_TRUE(chromium.evaluate(text_of("#pitch-1 .status")).startsWith(QStringLiteral("нет связи с ")))
        << chromium.evaluate(text_of("#pitch-1 .status")).toStdString();
    EXPECT_EQ(chromium.evaluate(text_of("#pitch-1 .score1")), QStringLiteral("10"));
    EXPECT_EQ(chromium.evaluate(text_of("#pitch-1 .team1")).isEmpty(), false);
    // The other desk is followed meanwhile.
    ASSERT_EQ(a->command("goal 2"), "ok");
    EXPECT_TRUE(chromium.shows(text_of("#pitch-0 .score2"), QStringLiteral("10")));
    // It comes back on its port: followed again.
    b = start_desk("desk B", port_b);
    ASSERT_EQ(b->command("match 3 4"), "ok");
    ASSERT_EQ(b->command("goal 2"), "ok");
    EXPECT_TRUE(chromium.shows(offline(1), QStringLiteral("false"), 15000));
    EXPECT_TRUE(chromium.shows(text_of("#pitch-1 .score2"), QStringLiteral("10")));

    // Both matches end and are saved at their desks: the results and the standings by themselves.
    ASSERT_EQ(a->command("catch 1"), "ok");
    ASSERT_EQ(
        a->command("save " + (folder.path() / "desk A" / "Драконы - Совы.fty").string()).rfind("saved", 0),
        0u);
    ASSERT_EQ(b->command("catch 2"), "ok");
    ASSERT_EQ(
        b->command("save " + (folder.path() / "desk B" / "Грифоны - Гарпии.fty").string()).rfind("saved", 0),
        0u);
    EXPECT_TRUE(chromium.shows(count_of("#matches li"), QStringLiteral("2"), 15000));
    EXPECT_TRUE(chromium.shows(count_of("#standings tbody tr"), QStringLiteral("4")));
    // One win each (the catch is worth 50 here): Гарпии by the better difference, 60:0 against 60:10.
    EXPECT_TRUE(chromium.shows(text_of("#standings tbody tr:first-child td.name"),
                               QStringLiteral("Волжские гарпии")));
    EXPECT_TRUE(chromium.evaluate(text_of("#matches")).contains(QStringLiteral("60 : 10")))
        << chromium.evaluate(text_of("#matches")).toStdString();
    EXPECT_TRUE(chromium.evaluate(text_of("#scorers tbody")).contains(QStringLiteral("Драконы")));
    EXPECT_EQ(chromium.evaluate(QStringLiteral("String(document.getElementById('book').hidden)")),
              QStringLiteral("false"));

    // The first match saved again after a correction: one match still, as its latest save says.
    ASSERT_EQ(a->command("goal 1"), "ok");
    ASSERT_EQ(
        a->command("save " + (folder.path() / "desk A" / "Драконы - Совы.fty").string()).rfind("saved", 0),
        0u);
    EXPECT_TRUE(chromium.shows(QStringLiteral("String(%1.includes('70 : 10'))").arg(text_of("#matches")),
                               QStringLiteral("true"), 15000));
    EXPECT_EQ(chromium.evaluate(count_of("#matches li")), QStringLiteral("2"));
    // Level with Гарпии in wins and difference now (70:10 against 60:0): more points scored decide.
    EXPECT_TRUE(chromium.shows(text_of("#standings tbody tr:first-child td.name"),
                               QStringLiteral("Драконы Подмосковья")));
    EXPECT_EQ(chromium.evaluate(text_of("#standings tbody tr:first-child td:nth-child(3)")),
              QStringLiteral("1"));
    const std::vector<std::string> files = {"Площадка 2 — Грифоны - Гарпии.fty",
                                            "Поле «Север» — Драконы - Совы (2).fty",
                                            "Поле «Север» — Драконы - Совы.fty"};
    EXPECT_EQ(collected(), files);
    EXPECT_EQ(fetch(port, "/stats.xlsx").substr(0, 2), "PK");

    // The tournament killed and started again: every protocol is there and counts as it did.
    const std::vector<std::string> before = matches(port);
    ASSERT_EQ(before.size(), 2u);
    tournament->kill();
    EXPECT_TRUE(chromium.shows(QStringLiteral("String(document.body.classList.contains('lost'))"),
                               QStringLiteral("true"), 15000));
    tournament = start_tournament(
        {QStringLiteral("http://127.0.0.1:%1").arg(port_b), QString::fromStdString(garbage.url())}, port);
    EXPECT_EQ(matches(port), before);
    EXPECT_EQ(collected(), files);
    EXPECT_TRUE(chromium.shows(QStringLiteral("String(document.body.classList.contains('lost'))"),
                               QStringLiteral("false"), 15000));
    EXPECT_TRUE(chromium.shows(count_of("#matches li"), QStringLiteral("2")));
    EXPECT_TRUE(chromium.shows(offline(0), QStringLiteral("false")));
    ASSERT_EQ(a->command("goal 2"), "ok");
    EXPECT_TRUE(chromium.shows(text_of("#pitch-0 .score2"), QStringLiteral("20")));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
