/*
 * Drives the main window and its log model as a user or the desk would, then checks what the
 * tables, labels and colours show. The model test stands alone; the others build a TMainForm over
 * a configuration folder of their own. In the match tests, events go into the engine first and the
 * tables or labels are then refreshed explicitly, because what is checked is the painted result.
 * The clock tests replace the tick source with a counter that the test advances by hand, so
 * elapsed times are exact and no test has to sleep through them.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "EventLogModel.h"
#include "Main.h"
#include "modal.h"
#include "window_fixture.h"

namespace {

// Log rows and view rows are numbered differently: row 0 of the log is the header, so log row 1 is
// view row 0. A model with just its header already shows one row, and each append adds another.
// Here "ahead" goes into view row 2, which is log row 3, past the two filled rows; removing log
// row 1 moves it up to view row 1.
TEST(EventLogModel, RowOperationsKeepTheModelConsistent) {
    TEventLogModel model;
    // Attached before the first change so that it watches every insertion and removal; in Fatal
    // mode an inconsistent signal or index aborts the program at the faulty operation instead of
    // surfacing in a later check.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_header({"Время", "Описание события", "Код", "Комментарий"});
    EXPECT_EQ(model.rowCount(), 1);
    model.append_row();
    model.append_row();
    model.set_cell(1, 2, "g 101");
    model.set_cell(2, 2, "f 102 1");
    EXPECT_TRUE(model.setData(model.index(2, 3), QStringLiteral("ahead")));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "g 101");
    EXPECT_TRUE(model.remove_log_row(1));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "f 102 1");
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), "ahead");
    EXPECT_FALSE(model.remove_log_row(0));  // the header stays
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Описание события");
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

// A window with teams 1 and 2 in a match, set up as the new-match dialogs answer; the counters come
// from events applied as the desk applies them.
class MatchViews : public testing::Test {
protected:
    void SetUp() override {
        // The players are listed out of order on purpose, keeper first and number 2 after number
        // 1, so that the tables can show they sort by role and then by number. Only one player has
        // a nick, which is shown in place of his name.
        config.write("teams/one.ini",
                     "[General]\nid=1\nname=One\nshortname=Первые\n"
                     "[Player1]\nid=3\nfio=Keeper Three\nrolecode=8\n"
                     "[Player2]\nid=1\nfio=Chaser One\nnick=Уно\nrolecode=1\n"
                     "[Player3]\nid=2\nfio=Chaser Two\nrolecode=1\n"
                     "[Player4]\nid=4\nfio=Beater Four\nrolecode=2\n");
        config.write("event_types.ini",
                     "[event1]\nname=Goal\ncode=g\nparams=*\n[event2]\nname=Foul\ncode=f\nparams=*\n"
                     "[event3]\nname=Tech\ncode=r\nparams=*\n[event4]\nname=Own\ncode=a\nparams=*\n"
                     "[event5]\nname=Sub\ncode=c\nparams=? o\n");
        write_second_team();
        form = std::make_unique<TMainForm>(config.path());
        TMatchSession& session = form->session();
        session.set_questions(nullptr);  // every player has one role
        // Player codes are the team's id times a hundred plus the player's id, so 101 is player 1
        // of team 1. 102 is left out and starts on the bench. A fatal failure here in SetUp makes
        // googletest skip the test body.
        ASSERT_TRUE(session.set_up_match({1, 2}, {101, 103, 104, 201}));
        show_and_activate(*form);
    }
    // A hook for a fixture that needs another team 2. SetUp calls it before the window and the
    // match are created, so an override's file is in place when the teams are used; being called
    // from SetUp and not from a constructor, it reaches the override.
    virtual void write_second_team() {}
    // An event as the desk applies it (no log row needed for what the tables show).
    void apply(const char* command) { ASSERT_TRUE(form->engine().apply_event(command, -1)) << command; }

    QTableWidget* grid(int side) {
        return control<QTableWidget>(*form, side == 1 ? "StringGrid1" : "StringGrid2");
    }
    QStringList row_texts(int side, int row) {
        QStringList texts;
        for (int column = 0; column < 5; ++column) {
            texts << grid(side)->item(row, column)->text();
        }
        return texts;
    }
    // The colour painted near the bottom-right corner of a cell, away from its text.
    QColor cell_colour(int side, int row, int column) {
        // Grabbing the viewport renders the table as painted, so the check covers the delegate's
        // or item's real colour and not just stored data. visualRect is in viewport coordinates,
        // which match image pixels at a device pixel ratio of 1; the row must also be within the
        // visible part of the table.
        QTableWidget* table = grid(side);
        const QRect rect = table->visualRect(table->model()->index(row, column));
        return table->viewport()->grab().toImage().pixelColor(rect.right() - 2, rect.bottom() - 2);
    }

    // Declared before the window so that it is destroyed after it: the window was given this
    // folder's path.
    TConfigFolder config;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MatchViews, PlayerTablesListByPositionAndPaintByRoleAndField) {
    // Two fouls and one tech become "2/1" in the fourth column; three goals and one own goal
    // become "3 (1)" in the fifth.
    for (const char* command : {"f 101", "f 101", "r 101", "g 101", "g 101", "g 101", "a 101"}) {
        apply(command);
    }
    form->refresh_team_grids();
    EXPECT_EQ(row_texts(1, 0), (QStringList{"Уно", "1", "О", "2/1", "3 (1)"}));
    EXPECT_EQ(row_texts(1, 1), (QStringList{"Chaser Two", "2", "О", "0/0", "0"}));
    EXPECT_EQ(row_texts(1, 2), (QStringList{"Beater Four", "4", "З", "0/0", "0"}));
    EXPECT_EQ(row_texts(1, 3), (QStringList{"Keeper Three", "3", "В", "0/0", "0"}));
    EXPECT_EQ(row_texts(1, 4), (QStringList{"", "", "", "", ""}));
    EXPECT_EQ(grid(1)->rowCount(), 16);
    EXPECT_EQ(grid(1)->horizontalHeaderItem(0)->text(), "Игрок");
    EXPECT_EQ(row_texts(2, 0), (QStringList{"B", "1", "О", "0/0", "0"}));

    EXPECT_EQ(cell_colour(1, 0, 0), QColor(255, 170, 170));  // chaser on the field
    EXPECT_EQ(cell_colour(1, 0, 4), QColor(255, 170, 170));  // the whole row
    EXPECT_EQ(cell_colour(1, 1, 2), QColor(221, 221, 221));  // on the bench
    EXPECT_EQ(cell_colour(1, 2, 0), QColor(170, 255, 170));  // beater
    EXPECT_EQ(cell_colour(1, 3, 0), QColor(204, 204, 255));  // keeper

    // A substitution greys the leaving player's row; rows keep their order.
    apply("c 101 102");
    form->refresh_team_grids();
    EXPECT_EQ(row_texts(1, 0)[1], "1");
    EXPECT_EQ(cell_colour(1, 0, 0), QColor(221, 221, 221));
    EXPECT_EQ(cell_colour(1, 1, 0), QColor(255, 170, 170));
}

class LargeTeamViews : public MatchViews {
protected:
    void write_second_team() override {
        std::string team = "[General]\nid=2\nname=Two\nshortname=Two\n[Player1]\nid=1\nfio=B\nrolecode=1\n";
        // Numbers 2 to 20 join player 1 to make twenty. The role code cycles through the single
        // bits 2, 4, 8 and 1: player 5, for example, gets 1 << 1, which is 2.
        for (int number = 2; number <= 20; ++number) {
            team += "[Player" + std::to_string(number) + "]\nid=" + std::to_string(number) + "\nfio=P" +
                    std::to_string(number) + "\nrolecode=" + std::to_string(1 << (number % 4)) + "\n";
        }
        config.write("teams/two.ini", team);
    }
};

TEST_F(LargeTeamViews, ATeamLargerThanTheTableGetsMoreRows) {
    // Sixteen rows are the minimum, padded with empty ones for a small team. Twenty players push
    // the table to twenty rows, the last at index 19, and it must shrink back to sixteen once the
    // side has no team.
    EXPECT_EQ(grid(2)->rowCount(), 20);
    EXPECT_FALSE(grid(2)->item(19, 0)->text().isEmpty());
    form->session().begin_new_match();  // while teams are chosen, a side without a team: an empty table
    form->refresh_team_grids();
    EXPECT_EQ(grid(2)->rowCount(), 16);
    EXPECT_TRUE(grid(2)->item(0, 0)->text().isEmpty());
}

TEST_F(MatchViews, ScoreLabelsShowTheScoresCentredAndAHundredPixelsWide) {
    // Six goals by three players of team 1 at ten points each give 60; the single goal of team 2
    // gives 10.
    for (const char* command : {"g 101", "g 101", "g 103", "g 103", "g 104", "g 104", "g 201"}) {
        apply(command);
    }
    form->refresh_score_labels();
    for (const char* name : {"lbScore1", "lbScore2", "lbShort1", "lbShort2"}) {
        auto* label = control<QLabel>(*form, name);
        EXPECT_EQ(label->width(), 100) << name;
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter) << name;
    }
    EXPECT_EQ(control<QLabel>(*form, "lbScore1")->text(), "60");
    EXPECT_EQ(control<QLabel>(*form, "lbScore2")->text(), "10");
}

TEST_F(MatchViews, TheLogSelectionFollowsTheLastEventWithoutCommitting) {
    auto* log = control<QTableView>(*form, "lbAllEvents");
    log->setEnabled(true);
    TEventLogModel& model = form->log_model();
    QList<bool> autoselect_seen;
    // Reads the flag at the very moment the selection moves. It must be true while the window
    // itself moves the selection, which tells that move from a user's, and false again afterwards.
    QObject::connect(log->selectionModel(), &QItemSelectionModel::currentChanged,
                     [&] { autoselect_seen << form->log_edit().log_autoselect; });

    log->setCurrentIndex(model.index(0, 3));
    // Setting the index by hand above also fires the signal, so the record is emptied to leave
    // just what the refresh causes.
    autoselect_seen.clear();
    form->refresh_team_grids();  // only two rows: the selection stays
    EXPECT_EQ(log->currentIndex(), model.index(0, 3));
    EXPECT_TRUE(autoselect_seen.isEmpty());

    model.append_row();
    model.append_row();
    model.append_row();
    log->setCurrentIndex(model.index(0, 2));
    autoselect_seen.clear();
    form->refresh_team_grids();
    // R counts the header too: header, first row and three appended ones make 5, so the target is
    // log row 3, which is view row 2. The row below it stays free.
    EXPECT_EQ(log->currentIndex(), model.index(TEventLogModel::view_row(3), 2));  // row R-2, same column
    EXPECT_EQ(autoselect_seen, QList<bool>{true});
    EXPECT_FALSE(form->log_edit().log_autoselect);

    form->remove_log_row(2);
    EXPECT_EQ(model.rowCount(), 3);
}

class MatchClockWindow : public testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TMainForm>(config.path());
        // The lambda reads the member at each call, so adding to `now` moves the match clock by
        // that many milliseconds.
        form->set_tick_source([this] { return now; });
        show_and_activate(*form);
        button = control<QPushButton>(*form, "btControlTime");
        label = control<QLabel>(*form, "GameTimeLabel");
    }
    QString shown() {
        // Calls the timer's handler directly, so the label is current without waiting for the real
        // timer to fire.
        form->Timer1Timer();
        return label->text();
    }
    QColor background() { return label->palette().color(QPalette::Window); }
    // The script has to exist before the click, since the click opens a modal dialog that the
    // script must answer. The question's text is collected for a check at the end of the test.
    void answer_reset(TModalScript::TStep step) {
        TModalScript script({std::move(step)});
        QTest::mouseClick(control<QPushButton>(*form, "btRewindTime"), Qt::LeftButton);
        reset_questions += script.seen;
    }

    TConfigFolder config;
    std::unique_ptr<TMainForm> form;
    QPushButton* button = nullptr;
    QLabel* label = nullptr;
    uint32_t now = 1000;
    QStringList reset_questions;
};

TEST_F(MatchClockWindow, StartStopResumeWithColours) {
    const QColor face = form->palette().color(QPalette::Button);
    EXPECT_EQ(button->text(), "Запустить");
    EXPECT_EQ(shown(), "00:00:0");
    EXPECT_EQ(background(), face);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "Остановить");
    EXPECT_TRUE(form->match().clock_running);
    // The display is minutes, seconds and tenths, cut off and not rounded: 2350 ms shows as
    // 00:02:3. After the stop, 5000 ms are ignored, and 1000 more after resuming make 3350 ms,
    // shown as 00:03:3.
    now += 2350;
    EXPECT_EQ(shown(), "00:02:3");

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "Запустить");
    EXPECT_EQ(background(), QColor(0, 0, 255));
    now += 5000;
    EXPECT_EQ(shown(), "00:02:3");  // frozen

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(background(), face);
    now += 1000;
    EXPECT_EQ(shown(), "00:03:3");  // resumed from the frozen value
}

TEST_F(MatchClockWindow, TheTickCounterMayWrapAndMinutesPassNinetyNine) {
    now = UINT32_MAX - 500;
    QTest::mouseClick(button, Qt::LeftButton);
    // Unsigned subtraction gives the right difference across the wrap: 5999900 ms is 99 minutes
    // 59.9 seconds. Another 100 ms makes 6000000, exactly 100 minutes, and the minutes grow to
    // three digits.
    now += 5999900;  // wraps past zero
    EXPECT_EQ(shown(), "99:59:9");
    now += 100;
    EXPECT_EQ(shown(), "100:00:0");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(form->match().clock_accumulated, 6000000u);
}

TEST_F(MatchClockWindow, ResetAsksAndOnlyNoOrEscKeepTheTime) {
    QTest::mouseClick(button, Qt::LeftButton);
    now += 7000;
    answer_reset(TModalScript::press(QMessageBox::No));
    EXPECT_EQ(shown(), "00:07:0");
    answer_reset([](QWidget* modal, TModalScript& script) {
        script.seen << qobject_cast<QMessageBox*>(modal)->text();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(shown(), "00:07:0");

    answer_reset(TModalScript::press(QMessageBox::Yes));  // while running: counts on from zero
    EXPECT_EQ(shown(), "00:00:0");
    now += 400;
    EXPECT_EQ(shown(), "00:00:4");
    EXPECT_EQ(button->text(), "Остановить");

    QTest::mouseClick(button, Qt::LeftButton);
    answer_reset([](QWidget* modal, TModalScript& script) {  // the title bar's close box resets too
        script.seen << qobject_cast<QMessageBox*>(modal)->text();
        modal->close();
    });
    EXPECT_EQ(shown(), "00:00:0");
    EXPECT_EQ(background(), QColor(0, 0, 255));  // still stopped
    EXPECT_EQ(button->text(), "Запустить");
    EXPECT_EQ(reset_questions, QStringList(4, "Вы действительно хотите обнулить время матча?"));
}

TEST_F(MatchClockWindow, EscStopsARunningClockButNeverStartsIt) {
    // The clock is stopped here, so Esc must leave it so; a key that merely toggled the clock
    // would start it.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->match().clock_running);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(form->match().clock_running);
    auto* table = control<QTableWidget>(*form, "StringGrid1");
    // With the focus in a table, the key must still reach the window's handling and not be
    // swallowed by the table.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Escape, Qt::ShiftModifier);  // with a modifier it is no cancel key
    EXPECT_TRUE(form->match().clock_running);
    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_FALSE(form->match().clock_running);
    EXPECT_EQ(button->text(), "Запустить");
    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_FALSE(form->match().clock_running);
}

TEST_F(MatchClockWindow, TheTimerKeepsBothClocksCurrent) {
    QTest::mouseClick(button, Qt::LeftButton);
    now += 61234;
    // Unlike the other clock tests, nothing calls the handler here, so the label can change only
    // through the window's own timer. `now` stands still while waiting, so 61234 ms stays at
    // 01:01:2 however long the wait takes.
    EXPECT_TRUE(wait_until([&] { return label->text() == "01:01:2"; }));
    EXPECT_TRUE(control<QLabel>(*form, "TimeLabel")
                    ->text()
                    .contains(QRegularExpression("^Время: \\d\\d:\\d\\d:\\d\\d$")));
}

}  // namespace
