// The scoreboard for the audience and the live files for streaming software follow a whole match:
// after every step they show exactly what the desk shows, and a reader polling the files never
// sees a part of one.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <thread>

#include "Main.h"
#include "ScoreboardUnit.h"
#include "modal.h"
#include "window_fixture.h"

namespace {

class Scoreboard : public TMatchWindow {
protected:
    void TearDown() override {
        if (form->live_files() != nullptr) {
            TModalScript stop({TModalScript::press(QMessageBox::Yes)});
            control<QAction>(*form, "N14")->trigger();  // the setting is remembered: leave none behind
        }
    }
    void open_scoreboard() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
        ASSERT_NE(form->scoreboard(), nullptr);
    }
    void name_live_folder() {
        fs::create_directories(live);
        TModalScript choose({[this](QWidget* modal, TModalScript& script) {
            script.seen << modal->objectName();
            auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
            name->setText(QString::fromStdString(live.string()));
            QTest::keyClick(name, Qt::Key_Return);
        }});
        control<QAction>(*form, "N14")->trigger();
        ASSERT_EQ(choose.seen, QStringList{"LiveFolderDialog"});
        ASSERT_NE(form->live_files(), nullptr);
    }
    // The scoreboard shows the desk's scores, clock and teams; the files hold what it shows.
    void expect_same(const char* step) {
        SCOPED_TRACE(step);
        form->Timer1Timer();  // the clock read as the desk's timer does
        TScoreboardForm* board = form->scoreboard();
        EXPECT_EQ(control<QLabel>(*board, "Score1")->text(), control<QLabel>(*form, "lbScore1")->text());
        EXPECT_EQ(control<QLabel>(*board, "Score2")->text(), control<QLabel>(*form, "lbScore2")->text());
        EXPECT_EQ(control<QLabel>(*board, "Clock")->text(), control<QLabel>(*form, "GameTimeLabel")->text());
        EXPECT_TRUE(
            control<QLabel>(*form, "lbTitle1")->text().startsWith(control<QLabel>(*board, "Team1")->text()));
        const TScoreboard& shown = board->shown();
        EXPECT_EQ(read_file(live / "team1_score.txt"), std::to_string(shown.left.score));
        EXPECT_EQ(read_file(live / "team2_score.txt"), std::to_string(shown.right.score));
        EXPECT_EQ(read_file(live / "team1_name.txt"), shown.left.name);
        EXPECT_EQ(read_file(live / "clock.txt"), shown.clock);
        EXPECT_EQ(read_file(live / "snitch.txt"), shown.snitch);
        EXPECT_EQ(read_file(live / "last_event.txt"), shown.last_event);
        EXPECT_EQ(read_file(live / "scoreboard.json"), scoreboard_json(shown));
    }

    fs::path live = config.path() / "live";
};

TEST_F(Scoreboard, TheBoardAndTheLiveFilesFollowAWholeMatch) {
    open_scoreboard();
    name_live_folder();
    // A reader polling the files as streaming software does: every read a whole value.
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> partial{0};
    std::thread reader([&] {
        while (!done) {
            const std::string score = read_file(live / "team1_score.txt");
            const std::string json = read_file(live / "scoreboard.json");
            const bool whole_score =
                !score.empty() && score.find_first_not_of("-0123456789") == std::string::npos;
            const bool whole_json =
                json.size() > 2 && json.front() == '{' && json.substr(json.size() - 2) == "}\n";
            partial += whole_score && whole_json ? 0 : 1;
            ++reads;
        }
    });
    expect_same("opened");
    click_type(0);
    click_player(301);
    expect_same("a goal");
    click_type(4);
    click_player(502);
    expect_same("an own goal");
    go_to_cell(1, 2);
    retype_current_cell("g 302");
    QTest::keyClick(open_editor(), Qt::Key_Return);
    expect_same("a correction");
    {
        TModalScript question({TModalScript::press(QMessageBox::Yes)});
        go_to_cell(2, 0);
        QTest::keyClick(log_view(), Qt::Key_Delete);
    }
    expect_same("a deletion");
    now += 61234;
    expect_same("the clock running");
    QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);
    expect_same("the clock stopped");
    EXPECT_FALSE(form->scoreboard()->shown().running);
    {
        TModalScript referees({TModalScript::press(QMessageBox::Yes), [](QWidget* modal, TModalScript&) {
                                   static_cast<QDialog*>(modal)->reject();
                               }});
        click_type(6);
        click_player(306);
    }
    expect_same("the snitch caught");
    EXPECT_EQ(form->scoreboard()->shown().snitch, "P306 (Тр)");
    EXPECT_EQ(control<QLabel>(*form->scoreboard(), "Snitch")->text(), "Снитч поймал: P306 (Тр)");
    // A new match of other teams.
    run_new_match(*form, {select_teams(3, 2), line_ups({0}, {0})});
    expect_same("a new match");
    EXPECT_EQ(form->scoreboard()->shown().left.name, "Пятые");
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 10);
    EXPECT_EQ(partial.load(), 0);

    // Closing it changes nothing; opened again it shows the same.
    const std::string before = read_file(live / "scoreboard.json");
    form->scoreboard()->close();
    EXPECT_EQ(read_file(live / "scoreboard.json"), before);
    open_scoreboard();
    expect_same("reopened");
}

TEST_F(Scoreboard, TheLiveFolderIsRememberedBetweenRuns) {
    name_live_folder();
    {
        TMainForm next(config.path());
        ASSERT_NE(next.live_files(), nullptr);
        EXPECT_EQ(next.live_files()->folder(), live);
    }
    TModalScript stop({TModalScript::press(QMessageBox::Yes)});
    control<QAction>(*form, "N14")->trigger();
    EXPECT_EQ(stop.seen.value(0), QString("Прекратить запись файлов для трансляции в папку %1?")
                                      .arg(QString::fromStdString(live.string())));
    EXPECT_EQ(form->live_files(), nullptr);
    TMainForm after(config.path());
    EXPECT_EQ(after.live_files(), nullptr);
}

TEST_F(Scoreboard, LeavingTheProgramClosesItToo) {
    open_scoreboard();
    ASSERT_TRUE(form->scoreboard()->isVisible());
    TModalScript exit({TModalScript::press(QMessageBox::Yes)});
    form->close();
    EXPECT_FALSE(form->scoreboard()->isVisible());  // nothing left open to keep the program running
}

TEST_F(Scoreboard, ItTakesNoKeyButFullScreen) {
    open_scoreboard();
    TScoreboardForm* board = form->scoreboard();
    board->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(board));
    QTest::keyClicks(board, "g1");  // the entry's keys do nothing here
    QTest::keyClick(board, Qt::Key_Return);
    QTest::keyClick(board, Qt::Key_Delete);
    EXPECT_EQ(log_rows(), 2);
    const QRect before = board->geometry();
    QTest::keyClick(board, Qt::Key_F11);
    EXPECT_TRUE(board->windowState() & Qt::WindowFullScreen);
    QTest::keyClick(board, Qt::Key_Escape);
    EXPECT_FALSE(board->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(board->geometry(), before);  // back at its size and place
    // The type grows with the window.
    board->resize(400, 225);
    const int small = control<QLabel>(*board, "Score1")->font().pixelSize();
    board->resize(1600, 900);
    EXPECT_GT(control<QLabel>(*board, "Score1")->font().pixelSize(), 3 * small);
}

// Ready for a projector: titled with its match and a window to a screen reader, beside the desk
// rather than over its log, its size its own whatever the penalty box holds (each penalty a line,
// its name and time together), and a timeout or a stopped clock said in words.
TEST_F(Scoreboard, ABoardForAProjector) {
    open_scoreboard();
    TScoreboardForm* board = form->scoreboard();
    EXPECT_EQ(board->windowTitle(), "Табло: Третьи — Пятые");
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(board);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::Window);
    // Beside the desk where the screen has room for both, over its edge and never its log
    // otherwise (the test's screen may be small).
    board->resize(200, 120);
    board->place_beside(*form);
    const QRect log(log_view()->mapToGlobal(QPoint(0, 0)), log_view()->size());
    EXPECT_FALSE(board->frameGeometry().intersects(log))
        << "the board lies over the log: " << board->frameGeometry().x() << "," << board->frameGeometry().y()
        << " screen " << board->screen()->availableGeometry().width();

    // The clock's text fits its place at any size of the window.
    for (const QSize size : {QSize(800, 450), QSize(1600, 500), QSize(500, 600)}) {
        board->resize(size);
        auto* clock = control<QLabel>(*board, "Clock");
        QApplication::processEvents();
        EXPECT_LE(QFontMetrics(clock->font()).horizontalAdvance(clock->text()), clock->width())
            << size.width();
    }

    auto* state = control<QLabel>(*board, "State");
    EXPECT_EQ(state->text(), "");  // the clock runs
    QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);
    EXPECT_EQ(state->text(), "Часы остановлены");
    QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);
    {
        TModalScript timeout({[&](QWidget* modal, TModalScript& script) {
            script.seen << state->text();
            QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
        }});
        click_type(5);
        click_title(1);
        EXPECT_EQ(timeout.seen, QStringList{"Таймаут"});
    }
    EXPECT_NE(state->text(), "Таймаут");
}

// The board beside the desk on one screen: the room beside it, at the audience's proportions and
// never over the desk; below it on a screen too narrow; a corner only when there is no room at all.
TEST(BoardPlace, BesideBelowOrInACorner) {
    struct TCase {
        const char* what;
        QRect screen;
        QRect desk;
        QRect board;
    };
    const QMargins frame(2, 24, 2, 2);
    const TCase cases[] = {
        {"1600×1000: the right of the desk, smaller than it opens",
         {0, 0, 1600, 1000},
         {0, 0, 900, 700},
         {902, 24, 696, 391}},
        {"the desk on the right: its left", {0, 0, 1600, 1000}, {700, 100, 900, 700}, {2, 124, 696, 391}},
        {"a wide screen: as it opens", {0, 0, 2560, 1440}, {0, 0, 900, 700}, {902, 24, 800, 450}},
        {"too narrow for both: below", {0, 0, 1000, 1200}, {0, 0, 900, 700}, {2, 724, 800, 450}},
        {"no room at all: the top right corner", {0, 0, 1000, 760}, {0, 0, 900, 700}, {678, 24, 320, 180}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect board = board_place(c.screen, c.desk, frame);
        EXPECT_EQ(board, c.board);
        EXPECT_TRUE(c.screen.contains(board.marginsAdded(frame)));
        if (std::string(c.what).find("corner") == std::string::npos) {
            EXPECT_FALSE(board.marginsAdded(frame).intersects(c.desk));
        }
    }
}

// Opened from the desk, the board leaves the keyboard there: the keys go on entering events.
TEST_F(Scoreboard, OpeningTheBoardLeavesTheKeysWithTheDesk) {
    open_scoreboard();
    ASSERT_TRUE(form->scoreboard()->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), form.get());
    control<QListWidget>(*form, "lbEvents")->setFocus();
    type_keys("g2<");
    EXPECT_EQ(score(3), 10);
    // Where the secretary puts it is where it opens next time.
    form->scoreboard()->setGeometry(40, 50, 400, 225);
    TScoreboardForm again(form->session());
    again.place_beside(*form);
    EXPECT_EQ(again.geometry(), QRect(40, 50, 400, 225));
}

// Nothing the board shows is cut, at the smallest size it opens at, as it opens and full HD: long
// names, a catch, four penalties, a stopped clock.
TEST_F(Scoreboard, NothingItShowsIsClippedAtAnySize) {
    std::string long_name;
    for (int i = 0; i < 120; ++i) {
        long_name += "Ж";
    }
    config.write("teams/three.ini", team_file(3, long_name, "Тр"));
    write_match_config(config);
    config.write("event_types.ini", read_file(config.path() / "event_types.ini") +
                                        "[event8]\nname=Красная карточка\ncode=x\nparams=*\npenalty=2:00\n");
    form = std::make_unique<TMainForm>(config.path());
    form->set_tick_source([this] { return now; });
    show_and_activate(*form);
    run_new_match(*form, {select_teams(2, 3), line_ups({0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6})});
    for (const int32_t carded : {301, 302, 303, 501}) {
        click_type(7);  // a red card: two minutes
        click_player(carded);
    }
    {
        TModalScript referees({TModalScript::press(QMessageBox::Yes), [](QWidget* modal, TModalScript&) {
                                   static_cast<QDialog*>(modal)->reject();  // the save offered: not now
                               }});
        click_type(6);
        click_player(306);
    }
    open_scoreboard();
    TScoreboardForm* board = form->scoreboard();
    ASSERT_FALSE(form->session().clock_running());
    for (const QSize size : {QSize(320, 180), QSize(800, 450), QSize(1920, 1080)}) {
        board->resize(size);
        QApplication::processEvents();
        for (QLabel* label : board->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) {
                continue;
            }
            const QRect room = label->contentsRect();
            const QRect needed =
                QFontMetrics(label->font())
                    .boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, label->text());
            EXPECT_LE(needed.width(), room.width())
                << size.width() << " " << label->objectName().toStdString() << ": "
                << label->text().toStdString();
            EXPECT_LE(needed.height(), room.height())
                << size.width() << " " << label->objectName().toStdString() << ": "
                << label->text().toStdString();
        }
        EXPECT_EQ(control<QLabel>(*board, "State")->text(), "Часы остановлены");
        EXPECT_EQ(control<QLabel>(*board, "Penalties")->text().count('\n') + 1, 4);  // every one of them
    }
    // A name cut for its place is heard whole.
    EXPECT_EQ(control<QLabel>(*board, "Team1")->accessibleName(), QString(120, QChar(0x0416)));
}

}  // namespace
