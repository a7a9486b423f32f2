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
#include <cstdlib>
#include <cstring>

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>

#include "Main.h"
#include "ScoreboardUnit.h"
#include "command.h"
#include "follow_board.h"
#include "lineups.h"
#include "live_files.h"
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

// The main window's design built with the toolkit alone, nothing of Fieldtally behind it: the
// same kinds of controls at their places, in the same faces and sizes, with the same captions.
// Its start-up is the toolkit's floor for this design, as the empty window is for any window.
void build_design(QMainWindow& window) {
    window.setFont(face(sans_faces, 11));
    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    window.setFixedSize(874, 620);
    auto label = [client](const char* text, QRect place, const QFont& font, QWidget* parent = nullptr) {
        auto* made = new QLabel(QString::fromUtf8(text), parent != nullptr ? parent : client);
        made->setGeometry(place);
        made->setFont(font);
        return made;
    };
    label("Команда 1", {24, 16, 104, 24}, face(script_faces, 21, false, true));
    label("Команда 2", {328, 16, 104, 24}, face(script_faces, 21, false, true));
    const char* headers[] = {"Игрок", "№", "Амплуа", "Фолы", "Голы"};
    for (const int x : {8, 320}) {
        auto* grid = new QTableWidget(16, 5, client);
        grid->setGeometry(x, 40, 305, 313);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(16);
        grid->horizontalHeader()->setFixedHeight(16);
        for (int column = 0; column < 5; ++column) {
            grid->setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromUtf8(headers[column])));
        }
    }
    label("Все события матча", {8, 360, 200, 20}, face(sans_faces, 16, true));
    auto* model = new QStandardItemModel(1, 4, client);
    model->setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Описание события"),
                                      QStringLiteral("Код"), QStringLiteral("Комментарий")});
    auto* log = new QTableView(client);
    log->setModel(model);
    log->setGeometry(8, 384, 617, 185);
    log->verticalHeader()->hide();
    auto* clock_panel = new QFrame(client);
    clock_panel->setGeometry(632, 0, 241, 66);
    clock_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label("Время матча:", {8, 6, 112, 20}, face(sans_faces, 16, true), clock_panel);
    label("00:00:0", {120, 6, 114, 20}, face(sans_faces, 16, true), clock_panel);
    auto* start = new QPushButton(QStringLiteral("Запустить"), clock_panel);
    start->setGeometry(8, 34, 109, 25);
    start->setIcon(window.style()->standardIcon(QStyle::SP_MediaPlay));
    auto* reset = new QPushButton(QStringLiteral("Сбросить"), clock_panel);
    reset->setGeometry(124, 34, 109, 25);
    reset->setIcon(window.style()->standardIcon(QStyle::SP_BrowserReload));
    auto* board = new QFrame(client);
    board->setGeometry(632, 64, 241, 105);
    board->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label("Команда 1", {12, 10, 100, 24}, face(script_faces, 16, false, true), board);
    label("Команда 2", {128, 10, 100, 24}, face(script_faces, 16, false, true), board);
    label("0", {12, 48, 100, 40}, face(gothic_faces, 24, true), board);
    label("0", {128, 48, 100, 40}, face(gothic_faces, 24, true), board);
    label("Записать новое событие", {632, 176, 233, 20}, face(sans_faces, 16));
    auto* types = new QListWidget(client);
    types->setGeometry(632, 208, 233, 145);
    types->setFont(face(sans_faces, 16));
    for (const char* type :
         {"Гол", "Фол", "Технический фол", "Замена", "Автогол", "Таймаут", "Снитч пойман"}) {
        types->addItem(QString::fromUtf8(type));
    }
    label("Допольнительные параметры", {632, 368, 233, 14}, window.font());
    (new QListWidget(client))->setGeometry(632, 384, 233, 145);
    auto* time_panel = new QFrame(client);
    time_panel->setGeometry(632, 536, 241, 41);
    time_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label("Время: 12:00:00", {1, 1, 239, 39}, face(clock_faces, 21, true), time_panel);
    for (const char* menu : {"Меню", "Настройки", "?"}) {
        window.menuBar()->addMenu(QString::fromUtf8(menu))->addAction(QStringLiteral("…"));
    }
    for (const int width : {400, 50}) {
        auto* panel = new QLabel;
        panel->setFixedWidth(width);
        window.statusBar()->addWidget(panel);
    }
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: startup_probe empty | design | peak [design | DIR] | fieldtally DIR | phases "
                     "DIR | idle-design SECONDS | idle DIR SECONDS "
                     "[scoreboard | stopped | penalties]\n");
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
    if (mode == "idle-design" && argc >= 3) {
        // The floor of idle work for this window: the design in plain Qt with its two clock labels
        // changed as the desk changes them (the match clock each tenth, the time of day each second).
        QMainWindow window;
        build_design(window);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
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
    const bool design =
        mode == "design" || (mode == "peak" && argc >= 3 && std::strcmp(argv[2], "design") == 0);
    if (mode == "empty" || design || (mode == "peak" && argc < 3)) {
        QMainWindow window;
        if (design) {
            build_design(window);
        }
        window.show();
        const bool shown = QTest::qWaitForWindowExposed(&window);
        print_peak();
        // Start-up ends with the window on screen: every mode leaves at once from there, so that
        // the time measured from outside is launch to exposure, not the tearing down after it.
        std::fflush(stdout);
        std::_Exit(shown ? 0 : 1);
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
    if (mode != "idle") {
        std::fflush(stdout);
        std::_Exit(0);  // as above: the team files may still be arriving, the window is up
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
