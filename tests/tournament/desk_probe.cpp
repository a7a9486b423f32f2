// A real desk for the tournament's tests and benchmarks: Fieldtally's main window on the offscreen
// platform, its configuration and journals in FOLDER, its board served on PORT (0: one the system
// picks), driven line by line from its standard input the way the secretary drives it, through the
// session's operations the window's clicks call:
//
//   desk_probe FOLDER PORT           prints "port N" once its board is served, then "ok" after each
//                                    command (or "error …"):
//   match T1 T2                      a new match of teams T1 and T2, the first seven of each on the field
//   goal SIDE                        a goal of the first player of side 1 or 2 on the field
//   catch SIDE                       the snitch caught by the seeker of side 1 or 2 on the field
//   clock                            the match clock started or stopped
//   save PATH                        the protocol saved at PATH; prints "saved SHA256"
//   quit
#include <QApplication>
#include <QSettings>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Main.h"
#include "board_module.h"
#include "lineups.h"
#include "sha256.h"

namespace {

int event_type(const TMatch& match, const std::string& code) {
    for (std::size_t i = 0; i < match.event_types.size(); ++i) {
        if (match.event_types[i].code == code) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// One command; what to print after it.
std::string run(TMainForm& form, const std::string& line) {
    TMatchSession& session = form.session();
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "match") {
        int32_t first = 0;
        int32_t second = 0;
        words >> first >> second;
        session.start_over();  // as «Новый матч» does: nothing of the last match stays on the board
        const TMatchTeams teams{first, second};
        if (!session.set_up_match(teams, first_seven(session.match(), teams))) {
            return "error no such teams";
        }
        return "ok";
    }
    if (command == "goal") {
        int side = 1;
        words >> side;
        const TTeam* team = find_team(session.match(), session.match().match_teams[side]);
        for (const auto& player : team->players) {
            if (player && player->on_field == 1) {
                session.choose_event_type(event_type(session.match(), "g"));
                session.pick_player(side, std::to_string(number_of_player(player->id)));
                return "ok";
            }
        }
        return "error nobody on the field";
    }
    if (command == "catch") {
        int side = 1;
        words >> side;
        const TTeam* team = find_team(session.match(), session.match().match_teams[side]);
        for (const auto& player : team->players) {
            if (player && player->on_field == 1 && player->position == role_position("Ловец")) {
                session.choose_event_type(event_type(session.match(), "s"));
                session.pick_player(side, std::to_string(number_of_player(player->id)));
                return "ok";
            }
        }
        return "error no seeker on the field";
    }
    if (command == "clock") {
        session.toggle_clock();
        return "ok";
    }
    if (command == "save") {
        std::string path;
        std::getline(words >> std::ws, path);
        const TMatchSession::TSaved saved = session.save_protocol(path);
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return saved.error ? "error " + *saved.error : "saved " + sha256_hex(bytes);
    }
    if (command == "quit") {
        QApplication::quit();
        return "ok";
    }
    return "error unknown command";
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: desk_probe FOLDER PORT\n");
        return 2;
    }
    // The settings of the tests' own, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromLocal8Bit(argv[1]) + "/settings");
    set_board_module_folder(FIELDTALLY_BOARD_MODULE_DIR);  // the build's, not beside this program
    TMainForm form{std::filesystem::path(argv[1])};
    form.show();
    form.session().set_questions(nullptr);  // nothing asked: positions as the session picks them
    if (!form.serve_board_on(std::atoi(argv[2]))) {
        std::printf("error the board is not served\n");
        return 1;
    }
    std::printf("port %d\n", form.web_board()->port());
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            QApplication::quit();  // the test that drives it has gone
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::printf("%s\n", run(form, line).c_str());
            std::fflush(stdout);
        }
    });
    return app.exec();
}
