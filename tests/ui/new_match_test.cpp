/*
 * Plays the setting-up of a match through the real main window and checks what the window and its
 * match hold afterwards. The fixture writes team files and opens the window on them; a test then
 * passes a list of steps, and TModalScript hands one to each new modal dialog in turn: the team
 * selection, a position question for a player with several roles, then the line-ups. The list must
 * match the dialogs in number and order, because a dialog beyond it is closed and noted in the
 * returned texts. Steps act and record, and the assertions on the match follow once the dialogs
 * have closed.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "EventLogModel.h"
#include "Main.h"
#include "modal.h"
#include "window_fixture.h"

namespace {

using TStep = TModalScript::TStep;

// GoogleTest builds a new fixture for each test, so every test starts with a window that has no
// match yet.
class NewMatch : public testing::Test {
protected:
    void SetUp() override {
        // Players are looked up by team * 100 + id, so id 4 here is 304. The file lists them as 4,
        // 1, 2, but the dialogs' rows go by id: 301, 302, 304. Bit n of rolecode allows position
        // n: 10 = 2 + 8 gives positions 1 and 3 and raises a question, while 4 gives position 2
        // alone.
        config.write("teams/three.ini",
                     "[General]\nid=3\nname=Третьи\nshortname=Тр\n"
                     "[Player1]\nid=4\nfio=Четвёртый Игрок\nrolecode=10\n"
                     "[Player2]\nid=1\nfio=Первый Игрок\nrolecode=1\n"
                     "[Player3]\nid=2\nfio=Второй Игрок\nnick=Ловкач\nrolecode=4\n");
        // 9 = 1 + 8 allows positions 0 and 3, so 503 raises the second question. By id, 503 is row
        // 0 and 512 is row 1.
        config.write("teams/five.ini",
                     "[General]\nid=5\nname=Пятые\nshortname=Пт\n"
                     "[Player1]\nid=12\nfio=Двенадцатый\nrolecode=1\n"
                     "[Player2]\nid=3\nfio=Третий\nrolecode=9\n");
        config.write("teams/zero.ini", "[General]\nname=Без номера\n");
        form = std::make_unique<TMainForm>(config.path());
        show_and_activate(*form);
    }

    // The :: is needed: inside the class the plain name finds this member and hides the free
    // function.
    QStringList run_new_match(std::vector<TStep> steps) { return ::run_new_match(*form, std::move(steps)); }
    QString text(const char* label) { return control<QLabel>(*form, label)->text(); }
    // A table cell that was never filled has no item; it reads as an empty string, so a comparison
    // fails instead of crashing.
    QString cell(const char* grid, int row, int column) {
        QTableWidgetItem* item = control<QTableWidget>(*form, grid)->item(row, column);
        return item ? item->text() : QString();
    }

    // Declared before the form so that it is destroyed after it: the form was given this folder's
    // path.
    TConfigFolder config;
    std::unique_ptr<TMainForm> form;
};

TEST_F(NewMatch, TeamsPositionsAndLineUpsSetUpTheWindow) {
    // The numbers are list rows. Rows 2 and 3 of the four teams offered are teams 3 and 5; line-up
    // rows {0, 2} and {1} tick 301, 304 and 512.
    const QStringList seen = run_new_match(
        {select_teams(2, 3), double_click_answer(1), close_box_then_answer(0), line_ups({0, 2}, {1})});
    // Must stop the test on a mismatch, since the lines below index the list directly.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], "Первые|Two|Третьи|Пятые");  // from team 1 up, team 0 never offered
    EXPECT_EQ(seen[1],
              "Игрок Четвёртый Игрок из команды \"Третьи\" имеет 2 амплуа. На какой позиции он(а) "
              "играет в этом матче?");
    EXPECT_EQ(seen[2], "Уточнение");  // closed: asked again, then answered
    EXPECT_EQ(seen[3], "Всего: 2/Всего: 1");

    const TMatch& match = form->match();
    EXPECT_EQ(match.match_teams[1], 3);
    EXPECT_EQ(match.match_teams[2], 5);
    EXPECT_EQ(text("lbTitle1"), "Третьи (3)");
    EXPECT_EQ(text("lbTitle2"), "Пятые (5)");
    EXPECT_EQ(text("lbShort1"), "Тр");
    EXPECT_EQ(text("lbShort2"), "Пт");
    EXPECT_EQ(text("lbScore1"), "0");
    EXPECT_EQ(find_player(match, 304)->position, 3);  // "Вратарь" double-clicked
    EXPECT_EQ(find_player(match, 302)->position, 2);  // a seeker only: no question
    EXPECT_EQ(find_player(match, 503)->position, 0);  // the close box picked nothing: the first line
    EXPECT_EQ(match.last_choice, "Охотник");
    ASSERT_TRUE(match.starting_lineup.has_value());
    EXPECT_EQ(*match.starting_lineup, (std::vector<std::string>{"301", "304", "512"}));
    EXPECT_EQ(find_player(match, 302)->on_field, 0);

    // Chasers first, then the seeker, then the keeper.
    EXPECT_EQ(cell("StringGrid1", 0, 0), "Первый Игрок");
    // The nickname from the team file is shown in place of the full name.
    EXPECT_EQ(cell("StringGrid1", 1, 0), "Ловкач");
    EXPECT_EQ(cell("StringGrid1", 2, 2), "В");
    EXPECT_EQ(cell("StringGrid2", 0, 1), "3");  // 503, picked as a chaser
    EXPECT_TRUE(control<QListWidget>(*form, "lbEvents")->isEnabled());
    EXPECT_TRUE(control<QTableView>(*form, "lbAllEvents")->isEnabled());
}

TEST_F(NewMatch, ASecondMatchKeepsScoresStatisticsLogAndClock) {
    run_new_match({select_teams(2, 3), double_click_answer(0), double_click_answer(0), line_ups({0}, {0})});
    // A reference to the form's own match, so the checks after the second set-up read its new
    // state.
    const TMatch& match = form->match();
    ASSERT_TRUE(form->engine().apply_event("g 301", -1));
    ASSERT_TRUE(form->engine().apply_event("g 301", -1));
    form->log_model().append_row();
    form->log_model().set_cell(1, 2, "g 301");
    QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);

    // The same teams with sides swapped: row 3 is now team 5 on side 1, and only row 1 of team 3,
    // player 302, is ticked.
    run_new_match({select_teams(3, 2), double_click_answer(1), double_click_answer(0), line_ups({}, {1})});
    EXPECT_EQ(match.match_teams[1], 5);
    EXPECT_EQ(match.match_teams[2], 3);
    EXPECT_EQ(text("lbTitle1"), "Пятые (5)");
    // The two goals of 301 made 20 points, which moved to side 2 together with the team.
    EXPECT_EQ(text("lbScore2"), "20");
    EXPECT_EQ(find_player(match, 301)->goals, 2);
    EXPECT_EQ(form->log_model().log().cell(1, 2), "g 301");
    EXPECT_TRUE(match.clock_running);
    // Only the players flagged now make the new starting line-up.
    EXPECT_EQ(*match.starting_lineup, (std::vector<std::string>{"302"}));
}

TEST_F(NewMatch, ClosingTheTeamSelectionKeepsTheWindowAsItWas) {
    // One step is enough, as no further dialog may follow an abandoned selection; another one
    // would add an entry to the list and fail the comparison.
    const QStringList fresh = run_new_match({close_box()});
    EXPECT_EQ(fresh, QStringList{"Выберите команды, участвующие в матче"});
    EXPECT_EQ(form->match().match_teams[1], -1);
    EXPECT_EQ(form->match().match_teams[2], -1);
    EXPECT_EQ(text("lbTitle1"), "Команда 1");
    EXPECT_FALSE(control<QListWidget>(*form, "lbEvents")->isEnabled());
    EXPECT_FALSE(form->match().starting_lineup.has_value());

    // After a match has been set up, abandoning the selection leaves that match in progress.
    run_new_match(
        {select_teams(2, 3), double_click_answer(0), double_click_answer(0), line_ups({0, 1}, {0})});
    run_new_match({close_box()});
    EXPECT_EQ(form->match().match_teams[1], 3);
    EXPECT_EQ(form->match().match_teams[2], 5);
    EXPECT_EQ(find_player(form->match(), 301)->on_field, 1);
    EXPECT_TRUE(control<QListWidget>(*form, "lbEvents")->isEnabled());
    EXPECT_EQ(text("lbTitle2"), "Пятые (5)");
}

TEST_F(NewMatch, EscCannotThrowTheLineUpsAwayAndEnterConfirmsThem) {
    const QStringList seen = run_new_match({select_teams(2, 3), double_click_answer(0),
                                            double_click_answer(0), [](QWidget* modal, TModalScript& script) {
                                                auto* list = modal->findChild<QListWidget*>("CheckListBox1");
                                                list->setFocus();
                                                list->setCurrentRow(1);
                                                QTest::keyClick(list, Qt::Key_Space);
                                                // Esc is sent both to the focused list and to the
                                                // dialog itself, so neither route may close it.
                                                QTest::keyClick(list, Qt::Key_Escape);
                                                QTest::keyClick(modal, Qt::Key_Escape);
                                                script.seen << (modal->isVisible() ? "open" : "closed");
                                                QTest::keyClick(list, Qt::Key_Return);
                                                // This step runs inside the dialog's own event loop,
                                                // so the closed dialog can still be asked whether it
                                                // is visible.
                                                script.seen << (modal->isVisible() ? "open" : "closed");
                                            }});
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.mid(3), (QStringList{"open", "closed"}));
    // Row 1, ticked with Space, is 302: the tick outlived both Esc presses. Comparing the optional
    // itself also fails properly when it is empty.
    EXPECT_EQ(form->match().starting_lineup, (std::vector<std::string>{"302"}));
    EXPECT_TRUE(control<QListWidget>(*form, "lbEvents")->isEnabled());
}

TEST_F(NewMatch, EscInTheTeamSelectionAbandonsItAndKeepsTheMatch) {
    run_new_match(
        {select_teams(2, 3), double_click_answer(0), double_click_answer(0), line_ups({0, 1}, {0})});
    const QStringList seen = run_new_match({[](QWidget* modal, TModalScript& script) {
        auto* first = modal->findChild<QComboBox*>("ComboBox1");
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Down);  // another team, then thought better of it
        QTest::keyClick(first, Qt::Key_Escape);
        script.seen << (modal->isVisible() ? "open" : "closed");
    }});
    EXPECT_EQ(seen, QStringList{"closed"});
    EXPECT_EQ(form->match().match_teams[1], 3);
    EXPECT_EQ(form->match().match_teams[2], 5);
    EXPECT_EQ(text("lbTitle1"), "Третьи (3)");
    EXPECT_EQ(find_player(form->match(), 301)->on_field, 1);
}

TEST_F(NewMatch, TheMenuOpensTheTeamBrowser) {
    // The script has to exist before the key press, because the browser's modal loop holds that
    // call until the step clicks btExit.
    TModalScript script({[](QWidget* modal, TModalScript& script) {
        auto* teams = modal->findChild<QListWidget*>("TeamsList");
        for (int i = 0; i < teams->count(); ++i) {
            script.seen << teams->item(i)->text();
        }
        QTest::mouseClick(modal->findChild<QPushButton*>("btExit"), Qt::LeftButton);
    }});
    QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(script.seen, (QStringList{"Без номера", "Первые", "Two", "Третьи", "Пятые"}));
}

}  // namespace
