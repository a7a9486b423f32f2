#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <QFileDialog>

#include "EventLogModel.h"
#include "Main.h"
#include "TimeoutUnit.h"
#include "modal.h"
#include "protocol_reader.h"
#include "window_fixture.h"

namespace {

class Recording : public TMatchWindow {};

// The removal warning stands beside the desk and takes no key: an event typed right after the foul
// that brought it is counted whole.
TEST_F(Recording, AnEventTypedRightAfterARemovalWarningIsCounted) {
    for (int foul = 1; foul <= 5; ++foul) {
        click_type(1);
        click_player(504);
        click_choice(0);
    }
    ASSERT_EQ(form->findChildren<QMessageBox*>("RemovalWarning").size(), 1);
    control<QListWidget>(*form, "lbEvents")->setFocus();
    type_keys("g2<");
    EXPECT_EQ(score(3), 10);
    EXPECT_EQ(log_cell(log_rows() - 2, 2), "g 302");
    EXPECT_TRUE(form->findChildren<QMessageBox*>("RemovalWarning")[0]->isVisible());
}

TEST_F(Recording, AWholeMatchWithTheMouse) {
    click_type(0);
    EXPECT_EQ(panel(0), "Выберите игрока в поле");
    click_player(308);  // on the bench: ignored
    click_player(301);
    click_type(0);
    click_player(502);
    click_type(0);
    click_player(302);
    EXPECT_EQ(score(3), 20);
    EXPECT_EQ(score(5), 10);
    EXPECT_EQ(control<QLabel>(*form, "lbScore1")->text(), "20");

    for (int foul = 1; foul <= 5; ++foul) {
        click_type(1);
        click_player(504);
        EXPECT_EQ(control<QLabel>(*form, "Label3")->text(), "Причина фола?");
        click_choice(foul == 5 ? 2 : 0);
    }
    {
        // The warning stands beside the desk until OK, and takes no key meant for the desk.
        const QList<QMessageBox*> warnings = form->findChildren<QMessageBox*>("RemovalWarning");
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0]->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(warnings[0]->text(),
                  "Загонщик P504 из команды Пятые имеет 5 фолов и 0 технических фолов и "
                  "должен быть удален с поля!");
        QTest::mouseClick(warnings[0]->button(QMessageBox::Ok), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(form->findChildren<QMessageBox*>("RemovalWarning").isEmpty() ||
                    !form->findChildren<QMessageBox*>("RemovalWarning")[0]->isVisible());
    }
    EXPECT_EQ(control<QLabel>(*form, "Label3")->text(), "Дополнительные параметры");

    click_type(3);
    click_player(303);
    EXPECT_EQ(panel(0), "Выберите игрока вне поля");
    click_player(308);
    click_type(0);
    click_player(308);
    {
        TModalScript timeout({[this](QWidget* modal, TModalScript& script) {
            script.seen << modal->windowTitle();
            now += 45300;
            static_cast<TTimeoutForm*>(modal)->Timer1Timer();
            auto* edit = modal->findChild<QLineEdit*>("Edit1");
            edit->setText(QStringLiteral("травма"));
            QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
        }});
        click_type(5);
        click_player(301);  // a player while a team is awaited: ignored
        click_title(2);
        EXPECT_EQ(timeout.seen, QStringList{"Таймаут"});
    }
    EXPECT_TRUE(form->match().clock_running);  // paused around the dialog, running again
    {
        TModalScript referees({TModalScript::press(QMessageBox::No)});
        click_type(6);
        click_player(506);
        EXPECT_EQ(referees.seen, QStringList{"Подтверждают ли судьи факт поимки снитча?"});
    }
    EXPECT_EQ(score(5), 10);
    {
        // Confirmed: the protocol save is offered at once (the setting is on); not now, thanks.
        TModalScript referees(
            {TModalScript::press(QMessageBox::Yes), [](QWidget* modal, TModalScript& script) {
                 script.seen << modal->objectName();
                 static_cast<QDialog*>(modal)->reject();
             }});
        click_type(6);
        click_player(306);
        EXPECT_EQ(referees.seen, (QStringList{"Подтверждают ли судьи факт поимки снитча?", "SaveDialog1"}));
    }
    EXPECT_FALSE(form->match().clock_running);  // the catch stopped the clock

    EXPECT_EQ(score(3), 80);
    EXPECT_EQ(score(5), 10);
    EXPECT_EQ(player(301).goals, 1);
    EXPECT_EQ(player(308).goals, 1);
    EXPECT_EQ(player(504).fouls, 5);
    EXPECT_EQ(player(303).on_field, 0);
    EXPECT_EQ(player(308).on_field, 1);
    // Worked out by hand: +1 -1 +1 for the first three goals, the substitution, +1, then +5.
    const std::pair<int32_t, int32_t> ratings[] = {{301, 7}, {303, 1},  {306, 7},  {308, 6},
                                                   {309, 0}, {501, -7}, {504, -7}, {508, 0}};
    for (const auto& [id, rating] : ratings) {
        EXPECT_EQ(player(id).rating, rating) << id;
    }

    const TEventLogModel& log = form->log_model();
    ASSERT_EQ(log.row_count(), 14);  // twelve events, the header and the trailing row
    EXPECT_EQ(log_cell(1, 2), "g 301");
    EXPECT_EQ(log_cell(1, 1), "Гол P301(О) (Тр)");
    EXPECT_EQ(log_cell(8, 2), "f 504 3");
    EXPECT_EQ(log_cell(8, 1), "Фол P504(З) (Пт) Другой вариант");  // the free choice after two variants
    EXPECT_EQ(log_cell(9, 2), "c 303 308");
    EXPECT_EQ(log_cell(11, 2), "t 5");
    EXPECT_EQ(log_cell(11, 3), "Длился 00:45:3 (травма)");
    EXPECT_EQ(log_cell(12, 2), "s 306");  // the denied catch is gone
    EXPECT_EQ(log_cell(13, 2), "");
    EXPECT_TRUE(log_cell(1, 0).contains(QRegularExpression("^\\d\\d:\\d\\d:\\d$")));
    EXPECT_EQ(log_view()->currentIndex().row(), TEventLogModel::view_row(12));  // the last event row
    EXPECT_EQ(panel(0), "");
}

// In the list of event types the arrows only move the highlight and Enter starts the type shown;
// in the choice list a keyboard move chooses; focus and the program's own moves choose nothing.
TEST_F(Recording, KeyboardMovesChooseOnlyWhereTheyShouldAndFocusAndRefreshesDoNot) {
    auto* types = control<QListWidget>(*form, "lbEvents");
    types->setFocus();  // focus alone chooses nothing
    EXPECT_EQ(form->log_model().row_count(), 2);
    QTest::keyClick(types, Qt::Key_Down);  // to the first type: no event yet
    QTest::keyClick(types, Qt::Key_Down);
    QTest::keyClick(types, Qt::Key_Down);
    QTest::keyClick(types, Qt::Key_Up);
    EXPECT_EQ(form->log_model().row_count(), 2);
    EXPECT_EQ(types->currentRow(), 1);
    QTest::keyClick(types, Qt::Key_Return);  // the foul, shown chosen
    ASSERT_EQ(form->log_model().row_count(), 3);
    EXPECT_EQ(log_cell(1, 2), "f");
    click_player(504);
    auto* choices = control<QListWidget>(*form, "lbAuxParams");
    choices->setFocus();
    QTest::keyClick(choices, Qt::Key_Down);  // the first line, chosen by keyboard
    EXPECT_EQ(log_cell(1, 2), "f 504 1");
    // Moving a player table's selection by keyboard picks nobody.
    click_type(0);
    auto* grid = control<QTableWidget>(*form, "StringGrid1");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(log_cell(2, 2), "g");
    EXPECT_EQ(panel(0), "Выберите игрока в поле");
}

TEST_F(Recording, CorrectingTheLogByHand) {
    click_type(0);
    click_player(301);
    click_type(1);
    click_player(504);
    click_choice(0);
    ASSERT_EQ(form->log_model().row_count(), 4);
    QTableView* view = log_view();
    view->setFocus();

    // Change the goal's scorer: select its code cell, open the editor, retype, Enter.
    view->setCurrentIndex(form->log_model().index(0, 2));
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = open_editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "g 302");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(player(301).goals, 0);
    EXPECT_EQ(player(302).goals, 1);
    EXPECT_EQ(score(3), 10);
    EXPECT_EQ(log_cell(1, 1), "Гол P302(О) (Тр)");
    EXPECT_EQ(panel(0), "Событие g 302 отработано");

    // Type a command into the trailing row: a new trailing row comes with the first character.
    view->setCurrentIndex(form->log_model().index(2, 2));
    QTest::keyClicks(view, "r");
    EXPECT_EQ(form->log_model().row_count(), 5);
    editor = open_editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, " 505");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(player(505).tech_fouls, 1);
    EXPECT_EQ(log_cell(3, 1), "Техфол P505(З) (Пт)");
    EXPECT_FALSE(log_cell(3, 0).isEmpty());  // the clock's time, the cell having been empty

    // Esc while typing brings the command back; nothing is applied.
    view->setCurrentIndex(form->log_model().index(1, 2));
    QTest::keyClick(view, Qt::Key_F2);
    editor = open_editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "xx");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(log_cell(2, 2), "f 504 1");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(player(504).fouls, 1);

    // Delete the foul, answering the question.
    view->setFocus();
    view->setCurrentIndex(form->log_model().index(1, 0));
    {
        TModalScript question({TModalScript::press(QMessageBox::Yes)});
        QTest::keyClick(view, Qt::Key_Delete);
        EXPECT_EQ(question.seen, QStringList{"Вы действительно хотите удалить это событие?"});
    }
    EXPECT_EQ(player(504).fouls, 0);
    EXPECT_EQ(form->log_model().row_count(), 4);
    EXPECT_EQ(log_cell(2, 2), "r 505");
}

// The save offered after a catch writes the match as the desk shows it once the catch is complete:
// its row described, nothing left unsaved, the board already showing the catch.
TEST_F(Recording, TheSaveOfferedAfterACatchWritesTheMatchAsShown) {
    click_type(0);
    click_player(301);
    const fs::path target = config.path() / "logs" / "catch.fty";
    int board_score_behind_dialog = -1;  // the desk's score while the save dialog is open
    // What the desk, the audience's board and the live files show behind the save offer.
    QStringList shown_behind;
    control<QAction>(*form, "N13")->trigger();
    const fs::path live = config.path() / "live";
    fs::create_directories(live);
    {
        TModalScript choose({[&live](QWidget* modal, TModalScript&) {
            auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
            name->setText(QString::fromStdString(live.string()));
            QTest::keyClick(name, Qt::Key_Return);
        }});
        control<QAction>(*form, "N14")->trigger();
    }
    ASSERT_NE(form->live_files(), nullptr);
    form->activateWindow();
    {
        TModalScript script({TModalScript::press(QMessageBox::Yes),  // the referees confirm
                             [&](QWidget* modal, TModalScript&) {
                                 board_score_behind_dialog = score(3);
                                 shown_behind << control<QLabel>(*form, "lbScore1")->text()
                                              << control<QLabel>(*form->scoreboard(), "Score1")->text()
                                              << control<QLabel>(*form->scoreboard(), "Snitch")->text()
                                              << QString::fromStdString(read_file(live / "team1_score.txt"))
                                              << QString::fromStdString(read_file(live / "snitch.txt"));
                                 auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
                                 edit->setText(QString::fromStdString(target.string()));
                                 QTest::keyClick(edit, Qt::Key_Return);
                             }});
        click_type(6);
        click_player(306);
        ASSERT_EQ(script.answered(), 2);
    }
    EXPECT_EQ(board_score_behind_dialog, 60);  // the goal's 10 and the catch's 50, before the dialog
    ASSERT_EQ(shown_behind.size(), 5);
    EXPECT_EQ(shown_behind[0], "60");
    EXPECT_EQ(shown_behind[1], "60");
    EXPECT_TRUE(shown_behind[2].contains("P306")) << shown_behind[2].toStdString();
    EXPECT_EQ(shown_behind[3], "60");
    EXPECT_TRUE(shown_behind[4].contains("P306")) << shown_behind[4].toStdString();
    EXPECT_FALSE(form->session().has_unsaved_changes());
    const TProtocolFile file = read_protocol_file(target);
    ASSERT_TRUE(file.bytes.has_value()) << file.why;
    const TProtocolRead read = read_protocol(*file.bytes, form->match());
    ASSERT_TRUE(read.protocol.has_value()) << read.problem;
    ASSERT_EQ(static_cast<int>(read.protocol->rows.size()), log_rows() - 1);
    for (int row = 1; row < log_rows(); ++row) {
        for (int column = 0; column < log_columns; ++column) {
            EXPECT_EQ(
                read.protocol->rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)],
                form->log_model().cell(row, column))
                << row << ", " << column;
        }
    }
    EXPECT_EQ(log_cell(2, 1), "Снитч P306(Л) (Тр)");  // the catcher, in the file too
}

// The clock counts only time played, as the desk shows it: a catch the referees take their time to
// confirm stands the clock at the catch, its undo runs it on from there and its redo stands it there
// again; a stoppage of play stops it at the moment it was entered; the log keeps the row being
// entered in view.
TEST_F(Recording, TheClockStandsAtTheMomentPlayStopped) {
    config.write("event_types.ini", read_file(config.path() / "event_types.ini") +
                                        "[event8]\nname=Остановка игры\ncode=p\nparams=t\nclock=stop\n");
    form = std::make_unique<TMainForm>(config.path());
    form->set_tick_source([this] { return now; });
    show_and_activate(*form);
    run_new_match(*form, {select_teams(2, 3), line_ups({0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6})});
    form->activateWindow();
    QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);
    auto* clock = control<QLabel>(*form, "GameTimeLabel");
    now += 852700;  // 14:12:7
    form->Timer1Timer();
    {
        TModalScript referees(
            {[this](QWidget* modal, TModalScript&) {
                 now += 11200;  // the referees confer
                 static_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
             },
             [](QWidget* modal, TModalScript&) { static_cast<QDialog*>(modal)->reject(); }});
        click_type(6);
        click_player(306);
    }
    form->Timer1Timer();
    EXPECT_EQ(log_cell(1, 0), "14:12:7");
    EXPECT_EQ(clock->text(), "14:12:7");
    EXPECT_FALSE(form->session().clock_running());
    now += 30000;
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);  // the catch was a mistake
    form->Timer1Timer();
    EXPECT_TRUE(form->session().clock_running());
    EXPECT_EQ(clock->text(), "14:12:7");
    now += 4800;
    QTest::keyClick(form.get(), Qt::Key_Y, Qt::ControlModifier);  // it was not
    form->Timer1Timer();
    EXPECT_EQ(clock->text(), "14:12:7");
    EXPECT_FALSE(form->session().clock_running());

    QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);
    now += 5000;  // 14:17:7
    form->Timer1Timer();
    click_type(7);
    now += 3000;  // the team chosen a moment later
    click_title(1);
    form->Timer1Timer();
    EXPECT_FALSE(form->session().clock_running());
    EXPECT_EQ(clock->text(), "14:17:7");

    // Many rows later, with the log scrolled to its top, the row being entered is in view.
    for (int goal = 0; goal < 30; ++goal) {
        click_type(0);
        click_player(302);
    }
    log_view()->scrollToTop();
    click_type(0);
    const QModelIndex entered = form->log_model().index(TEventLogModel::view_row(log_rows() - 2), 0);
    EXPECT_TRUE(log_view()->viewport()->rect().contains(log_view()->visualRect(entered)));
}

// «Следующий матч», its match not saved, and then no teams chosen: the desk shows no team and no
// score, as at its start, and takes no event until a match is set up.
TEST_F(Recording, TheNextMatchAbandonedLeavesAnEmptyDesk) {
    click_type(0);
    click_player(301);
    {
        TModalScript script({TModalScript::press(QMessageBox::No),
                             [](QWidget* modal, TModalScript&) { QTest::keyClick(modal, Qt::Key_Escape); }});
        control<QAction>(*form, "NextMatch")->trigger();
        ASSERT_EQ(script.answered(), 2);
    }
    EXPECT_EQ(log_rows(), 2);
    for (const char* name : {"lbTitle1", "lbShort1"}) {
        EXPECT_EQ(control<QLabel>(*form, name)->text(), "Команда 1") << name;
    }
    for (const char* name : {"lbScore1", "lbScore2"}) {
        EXPECT_EQ(control<QLabel>(*form, name)->text(), "0") << name;
    }
    EXPECT_FALSE(control<QWidget>(*form, "lbEvents")->isEnabled());
    EXPECT_FALSE(control<QWidget>(*form, "lbAllEvents")->isEnabled());
}

// Two matches in a row on one desk: «Следующий матч» saves the first (after its question), then
// the second starts from nothing. Each protocol is what a run of its own writes.
TEST_F(Recording, TheNextMatchStartsFromNothingAndEachProtocolIsItsOwn) {
    form->set_report_opener([](const QString&) { return true; });
    auto save_to = [](fs::path target) {
        return [target](QWidget* modal, TModalScript&) {
            auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
            edit->setText(QString::fromStdString(target.string()));
            QTest::keyClick(edit, Qt::Key_Return);
        };
    };
    auto first_match = [](TMainForm& desk) {
        click_event_type(desk, 0);
        ::click_player(desk, 301);
        click_event_type(desk, 0);
        ::click_player(desk, 502);
    };
    auto second_match = [](TMainForm& desk) {
        click_event_type(desk, 0);
        ::click_player(desk, 503);
        click_event_type(desk, 2);
        ::click_player(desk, 305);
    };
    const std::vector<int> all{0, 1, 2, 3, 4, 5, 6};
    const fs::path logs = config.path() / "logs";
    first_match(*form);
    {
        TModalScript script({TModalScript::press(QMessageBox::Yes), save_to(logs / "first.fty"),
                             select_teams(2, 3), line_ups({0, 1, 2, 3, 4, 5, 7}, all)});
        control<QAction>(*form, "NextMatch")->trigger();
        ASSERT_EQ(script.answered(), 4);
        EXPECT_EQ(script.seen[0],
                  "Протокол текущего матча не сохранён. Сохранить его, прежде чем начать "
                  "следующий матч?");
    }
    EXPECT_EQ(log_rows(), 2);  // nothing of the first match
    EXPECT_EQ(score(3), 0);
    EXPECT_EQ(score(5), 0);
    EXPECT_EQ(player(502).goals, 0);
    EXPECT_FALSE(form->session().clock_running());
    EXPECT_EQ(form->match().clock_accumulated, 0u);
    second_match(*form);
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        TModalScript script({save_to(logs / "second.fty")});
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(script.answered(), 1);
    }

    // The same matches, each in a run of its own.
    auto separately = [&](const std::vector<int>& side1, auto play, const fs::path& target) {
        TMainForm desk(config.path());
        desk.set_tick_source([this] { return now; });
        desk.set_report_opener([](const QString&) { return true; });
        show_and_activate(desk);
        const QStringList set_up = run_new_match(desk, {select_teams(2, 3), line_ups(side1, all)});
        EXPECT_EQ(set_up.size(), 2) << set_up.join(" | ").toStdString();
        play(desk);
        desk.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&desk));
        TModalScript script({save_to(target)});
        QTest::keyClick(&desk, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(script.answered(), 1) << target;
    };
    separately(all, first_match, logs / "first alone.fty");
    separately({0, 1, 2, 3, 4, 5, 7}, second_match, logs / "second alone.fty");
    ASSERT_FALSE(read_file(logs / "second.fty").empty());
    EXPECT_EQ(read_file(logs / "first.fty"), read_file(logs / "first alone.fty"));
    EXPECT_EQ(read_file(logs / "second.fty"), read_file(logs / "second alone.fty"));
    EXPECT_NE(read_file(logs / "first.fty"), read_file(logs / "second.fty"));
}

}  // namespace
