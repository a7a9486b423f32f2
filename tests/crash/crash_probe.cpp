// The crash test: Fieldtally is driven through its window and killed with SIGKILL at random moments
// (between events, in the middle of a protocol save, while a dialog is open, among undos and
// redos); a restart on the same folder restores the match, and the restored match must hold every
// change that had been shown.
//
//   crash_probe run CONFIG KILLS SEED   the test: KILLS kills, each on a fresh copy of CONFIG;
//                                       prints the number of kills and of changes lost (goal 0)
//   crash_probe drive FOLDER SEED       plays a match; prints "shown <digest>" each time the screen
//                                       is brought up to date (after every step, behind every dialog)
//   crash_probe check FOLDER            restores the match of FOLDER and prints its digest
//
// A match played with one seed is the same match every time (its clicks, its answers and its clock
// come from the seed), so a run that is not killed lists every state the killed ones can be in.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "EventLogModel.h"
#include "Main.h"
#include "MenuUnit.h"
#include "TimeoutUnit.h"
#include "journal.h"
#include "lineups.h"
#include "session_state.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string digest(const TMatchSession& session) {
    uint32_t hash = 2166136261u;
    // The kick-off is the time of day the clock first started: the unkilled run that lists the
    // states shown started its clock in a minute of its own.
    for (const char c : without_particulars(session_state(session))) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

// With CRASH_DUMP=FILE every state reported is also written out whole, for reading a failure.
void dump(const TMatchSession& session, const std::string& line) {
    if (const char* file = std::getenv("CRASH_DUMP")) {
        std::ofstream(file, std::ios::app) << line << "\n" << session_state(session) << "\n";
    }
}

// What the window shows now, and how much of the journal stands behind it.
std::string shown_line(const TMatchSession& session) {
    std::error_code error;
    const auto length = fs::file_size(session.journal_path(), error);
    const std::string line = "shown " + digest(session) + " " + std::to_string(error ? 0 : length);
    dump(session, line);
    return line;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Answers every dialog as a secretary would, after a short random pause, from its own random
// numbers (so that the answers do not depend on when the dialogs come). Behind each dialog the
// screen is up to date: that state counts as shown.
class TSecretary : public QObject {
public:
    // `restoring`: the restart's secretary, who wants the match back and reports nothing.
    TSecretary(TMainForm& form, unsigned seed, fs::path folder, bool restoring)
        : form_(form),
          answers_(seed),
          pauses_(seed ^ 0x9e3779b9u),
          folder_(std::move(folder)),
          restoring_(restoring) {
        connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start(2);
    }

private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            current_ = nullptr;
            return;
        }
        if (modal != current_) {
            current_ = modal;
            wait_ = static_cast<int>(pauses_() % 15);
            if (!restoring_ && !form_.session().journal_path().empty()) {
                say(shown_line(form_.session()));
            }
            return;
        }
        if (wait_-- > 0) {
            return;
        }
        current_ = nullptr;
        // From a timer of its own: an answer that opens another dialog (the overwrite question)
        // waits in that one's loop, and this timer must go on looking meanwhile.
        QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(modal)] {
            if (target) {
                answer(target);
            }
        });
    }
    void answer(QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const bool yes = restoring_ || answers_() % 4 != 0;
            QAbstractButton* button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
            if (button == nullptr) {
                button = box->button(QMessageBox::Ok);
            }
            if (button != nullptr) {
                button->click();
            } else {
                box->close();
            }
        } else if (auto* choice = qobject_cast<TMenuForm*>(modal)) {
            auto* list = choice->findChild<QListWidget*>(QStringLiteral("ListBox1"));
            list->setCurrentRow(static_cast<int>(answers_() % static_cast<unsigned>(list->count())));
            choice->ListBox1DblClick();
        } else if (auto* timeout = qobject_cast<TTimeoutForm*>(modal)) {
            timeout->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("пауза"));
            timeout->BitBtn1Click();
        } else if (auto* save = qobject_cast<QFileDialog*>(modal)) {
            if (answers_() % 3 == 0) {
                save->reject();
            } else {
                auto* name = save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->setText(QString::fromStdString((folder_ / "logs" / "protocol.fty").string()));
                QTest::keyClick(name, Qt::Key_Return);
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    }

    TMainForm& form_;
    std::mt19937 answers_;
    std::mt19937 pauses_;
    fs::path folder_;
    bool restoring_;
    QTimer timer_;
    QWidget* current_ = nullptr;
    int wait_ = 0;
};

QPoint row_centre(QAbstractItemView* view, const QModelIndex& index) {
    return view->visualRect(index).center();
}

int drive(const fs::path& folder, unsigned seed) {
    uint32_t now = 1000;
    TMainForm form(folder);
    form.set_tick_source([&now] { return now; });
    form.set_report_opener([](const QString&) { return true; });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        return 3;
    }
    TSecretary secretary(form, seed, folder, false);
    TMatchSession& session = form.session();
    std::mt19937 random(seed);

    // The match: teams 1 and 2, the first seven of each on the field (positions asked in dialogs).
    session.set_up_match({1, 2}, first_seven(session.match(), {1, 2}));
    QApplication::processEvents();
    say(shown_line(session));

    auto* types = form.findChild<QListWidget*>(QStringLiteral("lbEvents"));
    auto* log = form.findChild<QTableView*>(QStringLiteral("lbAllEvents"));
    for (int step = 0; step < 60; ++step) {
        now += 1234;
        form.Timer1Timer();
        form.activateWindow();
        const unsigned what = random() % 100;
        if (what < 50) {  // an event: its type, then picks until it is complete
            const int type = static_cast<int>(random() % static_cast<unsigned>(types->count()));
            QTest::mouseClick(types->viewport(), Qt::LeftButton, {},
                              row_centre(types, types->model()->index(type, 0)));
            for (int pick = 0; pick < 8 && !session.match().param_queue.empty(); ++pick) {
                const unsigned where = random() % 10;
                if (where < 7) {
                    auto* grid = form.findChild<QTableWidget*>(where % 2 ? "StringGrid1" : "StringGrid2");
                    const int row = static_cast<int>(random() % 12);
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                      row_centre(grid, grid->model()->index(row, 0)));
                } else if (where < 9) {
                    auto* choices = form.findChild<QListWidget*>(QStringLiteral("lbAuxParams"));
                    if (choices->count() > 0) {
                        const int line = static_cast<int>(random() % static_cast<unsigned>(choices->count()));
                        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                                          row_centre(choices, choices->model()->index(line, 0)));
                    }
                } else {
                    QTest::mouseClick(form.findChild<QLabel*>(random() % 2 ? "lbTitle1" : "lbTitle2"),
                                      Qt::LeftButton);
                }
            }
        } else if (what < 68) {  // a command corrected by hand
            const int rows = form.log_model().rowCount();
            log->setFocus();
            log->setCurrentIndex(
                form.log_model().index(static_cast<int>(random() % static_cast<unsigned>(rows)), 2));
            QTest::keyClick(log, Qt::Key_F2);
            // The editor the view opened, found without asking which window is active: activation
            // is asynchronous, and a busy machine must not turn this into another match.
            QLineEdit* editor = nullptr;
            for (auto* child : log->viewport()->findChildren<QLineEdit*>()) {
                editor = child->isVisible() ? child : editor;
            }
            if (editor != nullptr) {
                const char* codes[] = {"g 10", "f 20", "r 10", "a 20", "c 10"};
                const std::string code = std::string(codes[random() % 5]) + std::to_string(1 + random() % 9) +
                                         (random() % 2 ? " 1" : "");
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(editor, QString::fromStdString(code));
                if (random() % 3 == 0) {
                    // Typed and left open for a while: what is typed is not the record yet, and a
                    // kill now must give back the match without it. Then given up, or left for the
                    // next step to close (which commits it).
                    QApplication::processEvents();
                    say(shown_line(session));
                    QTest::qWait(25);
                    if (random() % 2 == 0) {
                        QTest::keyClick(editor, Qt::Key_Escape);
                    }
                } else {
                    QTest::keyClick(editor, Qt::Key_Return);
                }
            }
        } else if (what < 78) {  // a row deleted (the question may say no)
            const int rows = form.log_model().rowCount();
            log->setFocus();
            log->setCurrentIndex(
                form.log_model().index(static_cast<int>(random() % static_cast<unsigned>(rows)), 0));
            QTest::keyClick(log, Qt::Key_Delete);
        } else if (what < 88) {  // a few changes undone with Ctrl+Z, or some of them redone with Ctrl+Y
            const bool undo = random() % 3 != 0;
            for (unsigned times = 1 + random() % 4; times > 0; --times) {
                types->setFocus();
                QTest::keyClick(types, undo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
                QApplication::processEvents();
                say(shown_line(session));
            }
        } else if (what < 94) {
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btControlTime")), Qt::LeftButton);
        } else {  // the protocol saved (or the save dialog cancelled)
            QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        }
        QApplication::processEvents();
        say(shown_line(session));
    }
    say("done");
    return 0;
}

int check(const fs::path& folder) {
    TMainForm form(folder);
    form.show();
    TSecretary secretary(form, 1, folder, true);
    QTimer::singleShot(0, &form, [&form] {
        // How much of the journal can be trusted: what the restore rebuilds the match from.
        std::size_t trusted = 0;
        if (const auto unfinished = form.session().find_unfinished_journal()) {
            std::ifstream file(unfinished->path, std::ios::binary);
            trusted = read_journal(std::string(std::istreambuf_iterator<char>(file), {})).trusted_bytes;
        }
        form.offer_restore();
        const bool restored = form.session().match().match_teams[1] > 0;
        const std::string line = "restored " + (restored ? digest(form.session()) : std::string("none")) +
                                 " " + std::to_string(trusted);
        dump(form.session(), line);
        say(line);
        QApplication::quit();
    });
    return QApplication::exec();
}

// ---- the test itself: no window, only processes ----

struct TChild {
    pid_t pid = -1;
    int out = -1;
};

TChild start(const std::vector<std::string>& arguments) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    TChild child;
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        child.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    child.out = pipe_ends[0];
    return child;
}

// The lines a child printed until it ended or `deadline` passed; then it is killed.
std::vector<std::string> lines_until(TChild child, std::chrono::steady_clock::time_point deadline) {
    std::vector<std::string> lines;
    std::string partial;
    ::fcntl(child.out, F_SETFL, O_NONBLOCK);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        char buffer[4096];
        const ssize_t n = ::read(child.out, buffer, sizeof buffer);
        if (n > 0) {
            partial.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            ended = true;
        } else {
            ::usleep(500);
        }
        for (std::size_t end = partial.find('\n'); end != std::string::npos; end = partial.find('\n')) {
            lines.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
        }
    }
    ::kill(child.pid, SIGKILL);
    ::waitpid(child.pid, nullptr, 0);
    ::close(child.out);
    return lines;
}

struct TShown {
    std::string digest;
    std::size_t journal = 0;  // the journal's length behind it
};

std::vector<TShown> shown_states(const std::vector<std::string>& lines) {
    std::vector<TShown> shown;
    for (const std::string& line : lines) {
        char digest[16] = {};
        unsigned long length = 0;
        if (std::sscanf(line.c_str(), "shown %15s %lu", digest, &length) == 2) {
            shown.push_back({digest, length});
        }
    }
    return shown;
}

int run(const std::string& self, const fs::path& config, int kills, unsigned seed) {
    const fs::path work = fs::temp_directory_path() / ("fieldtally-crash-" + std::to_string(::getpid()));
    // The reports the matches make (they stay for the spreadsheet program) go to a folder of the
    // run's own, removed with the match's folder.
    const fs::path reports = work.string() + "-tmp";
    fs::create_directories(reports);
    ::setenv("TMPDIR", reports.c_str(), 1);
    auto fresh_copy = [&] {
        fs::remove_all(work);
        fs::copy(config, work, fs::copy_options::recursive);
        fs::remove_all(work / "logs");
    };
    std::mt19937 random(seed);
    int lost = 0;
    int killed = 0;
    int inexact = 0;
    std::map<unsigned, std::pair<std::vector<TShown>, double>> references;  // per match seed
    for (int trial = 0; trial < kills; ++trial) {
        const unsigned match_seed = seed + static_cast<unsigned>(trial % 4);
        if (!references.count(match_seed)) {
            fresh_copy();
            const auto begun = std::chrono::steady_clock::now();
            const auto lines = lines_until(start({self, "drive", work.string(), std::to_string(match_seed)}),
                                           begun + std::chrono::seconds(120));
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
            if (lines.empty() || lines.back() != "done") {
                std::printf("the match of seed %u did not finish unkilled\n", match_seed);
                return 1;
            }
            references[match_seed] = {shown_states(lines), seconds};
        }
        const auto& [reference, seconds] = references[match_seed];
        fresh_copy();
        const auto delay =
            std::chrono::microseconds(static_cast<long>(random() % static_cast<unsigned>(seconds * 1e6)));
        const auto shown =
            shown_states(lines_until(start({self, "drive", work.string(), std::to_string(match_seed)}),
                                     std::chrono::steady_clock::now() + delay));
        ++killed;
        const auto restored_lines = lines_until(start({self, "check", work.string()}),
                                                std::chrono::steady_clock::now() + std::chrono::seconds(60));
        char digest[16] = {};
        unsigned long trusted = 0;
        if (restored_lines.empty() ||
            std::sscanf(restored_lines.back().c_str(), "restored %15s %lu", digest, &trusted) != 2) {
            std::printf("kill %d (seed %u): the restart said nothing\n", trial, match_seed);
            ++lost;
            continue;
        }
        // Nothing shown may be missing: the journal behind the restored match reaches at least as far
        // as the one behind the last state shown. Where it ends just there, the match is that state.
        if (!shown.empty() && trusted < shown.back().journal) {
            long missing = 0;
            for (const TShown& state : shown) {
                missing += state.journal > trusted ? 1 : 0;
            }
            lost += static_cast<int>(missing);
            std::printf(
                "kill %d (seed %u, %zu states shown): journal restored to %lu of %zu bytes, %ld lost\n",
                trial, match_seed, shown.size(), trusted, shown.back().journal, missing);
        }
        for (const TShown& state : reference) {
            if (state.journal == trusted && state.digest != digest) {
                ++inexact;
                std::printf("kill %d (seed %u): restored %s, where the match was %s\n", trial, match_seed,
                            digest, state.digest.c_str());
                break;
            }
        }
    }
    fs::remove_all(work);
    fs::remove_all(reports);
    std::printf("kills: %d, changes lost: %d, restored other than shown: %d\n", killed, lost, inexact);
    return lost == 0 && inexact == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run" && argc == 5) {
        return run(fs::canonical("/proc/self/exe").string(), argv[2], std::atoi(argv[3]),
                   static_cast<unsigned>(std::atoi(argv[4])));
    }
    if ((mode == "drive" && argc == 4) || (mode == "check" && argc == 3)) {
        qputenv("QT_QPA_PLATFORM",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        QApplication app(argc, argv);
        return mode == "drive" ? drive(argv[2], static_cast<unsigned>(std::atoi(argv[3]))) : check(argv[2]);
    }
    std::fprintf(stderr, "usage: crash_probe run CONFIG KILLS SEED | drive FOLDER SEED | check FOLDER\n");
    return 2;
}
