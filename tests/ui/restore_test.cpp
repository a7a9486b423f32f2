// A whole match recorded through the window, then a second window built from its journal alone:
// both hold the same match, field by field, log cells included.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <QTreeWidget>

#include "EventLogModel.h"
#include "Main.h"
#include "TimeoutUnit.h"
#include "commands.h"
#include "match_clock.h"
#include "modal.h"
#include "session_state.h"
#include "window_fixture.h"

namespace {

class Restore : public TMatchWindow {
protected:
    // The window gone as a kill takes it: nothing more reaches its journal, whatever its widgets
    // would do on the way out (an editor closing hands its text over).
    void killed() {
        std::vector<std::pair<fs::path, std::string>> journals;
        for (const auto& entry : fs::directory_iterator(config.path() / "logs")) {
            journals.emplace_back(entry.path(), read_file(entry.path()));
        }
        form.reset();
        for (const auto& [path, bytes] : journals) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }
    }
    void type_into_log(int row, const QString& text) {
        go_to_cell(row, 2);
        retype_current_cell(text);
        QTest::keyClick(open_editor(), Qt::Key_Return);
    }
    // A second window on the same folder, offered the unfinished match and answering `answer`.
    std::unique_ptr<TMainForm> restart(QMessageBox::StandardButton answer, QStringList* seen = nullptr) {
        return restart(TModalScript::press(answer), seen);
    }
    std::unique_ptr<TMainForm> restart(TModalScript::TStep answer, QStringList* seen = nullptr) {
        auto again = std::make_unique<TMainForm>(config.path());
        TModalScript script({std::move(answer)});
        again->offer_restore();
        if (seen != nullptr) {
            *seen = script.seen;
        }
        return again;
    }
};

TEST_F(Restore, AWholeMatchComesBackFromItsJournalAlone) {
    click_each_kind_of_event();
    {
        TModalScript timeout({[this](QWidget* modal, TModalScript&) {
            now += 61200;
            static_cast<TTimeoutForm*>(modal)->Timer1Timer();
            modal->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("травма"));
            QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
        }});
        click_type(5);
        click_title(2);
    }
    {
        TModalScript referees({TModalScript::press(QMessageBox::No)});  // a catch denied
        click_type(6);
        click_player(506);
    }
    type_into_log(1, "g 302");  // hand edits: a correction, a command typed into the trailing row
    type_into_log(log_rows() - 1, "f 307 1");
    type_into_log(2, "g 399");  // refused
    {
        TModalScript question({TModalScript::press(QMessageBox::Yes)});
        go_to_cell(3, 0);
        QTest::keyClick(log_view(), Qt::Key_Delete);
    }
    go_to_cell(2, 3);
    retype_current_cell("comment");
    QTest::keyClick(open_editor(), Qt::Key_Return);
    control<QAction>(*form, "N7")->trigger();  // a setting changed from the menu
    {
        TModalScript referees({TModalScript::press(QMessageBox::Yes), [](QWidget* modal, TModalScript&) {
                                   static_cast<QDialog*>(modal)->reject();  // the save offered: not now
                               }});
        click_type(6);
        click_player(306);
    }
    now += 5000;
    form->Timer1Timer();
    const std::string recorded = session_state(form->session());
    ASSERT_EQ(score(3), 70) << recorded;
    const uint32_t clock = form->match().clock_accumulated;

    QStringList seen;
    auto again = restart(QMessageBox::Yes, &seen);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(
        seen[0].startsWith("Восстановить незавершённый матч «Третьи» — «Пятые» (последнее изменение: "))
        << seen[0].toStdString();
    EXPECT_EQ(session_state(again->session()), recorded);
    // The window shows it, ready to go on; the clock stands at its last value.
    EXPECT_EQ(control<QLabel>(*again, "lbTitle1")->text(), "Третьи (3)");
    EXPECT_EQ(control<QLabel>(*again, "lbScore1")->text(), "70");
    EXPECT_TRUE(control<QListWidget>(*again, "lbEvents")->isEnabled());
    EXPECT_FALSE(control<QAction>(*again, "N7")->isChecked());
    EXPECT_FALSE(again->session().clock_running());
    EXPECT_EQ(again->match().clock_accumulated, clock);
    EXPECT_EQ(again->log_model().rowCount(), form->log_model().rowCount());
}

TEST_F(Restore, NoKeepsTheJournalUnderAnotherNameAndStartsEmpty) {
    click_type(0);
    click_player(301);
    const auto path = form->session().journal_path();
    auto declined = restart(QMessageBox::No);
    EXPECT_EQ(declined->match().match_teams[1], -1);
    EXPECT_FALSE(control<QListWidget>(*declined, "lbEvents")->isEnabled());
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(std::distance(fs::directory_iterator(config.path() / "logs"), {}), 1);  // renamed, kept
    QStringList seen;
    restart(QMessageBox::Yes, &seen);
    EXPECT_TRUE(seen.isEmpty()) << seen.join(" | ").toStdString();  // never offered again
}

TEST_F(Restore, AMatchClosedThroughTheExitQuestionIsNotOffered) {
    click_type(0);
    click_player(301);
    {
        TModalScript exit({TModalScript::press(QMessageBox::Yes)});
        form->close();
    }
    QStringList seen;
    restart(QMessageBox::Yes, &seen);
    EXPECT_TRUE(seen.isEmpty()) << seen.join(" | ").toStdString();
}

// Only an explicit «Нет» sets a journal aside: Esc and the close box ask again at the next start.
TEST_F(Restore, EscAndTheCloseBoxAskAgainAtTheNextStart) {
    click_type(0);
    click_player(301);
    const auto path = form->session().journal_path();
    const TModalScript::TStep escape = [](QWidget* modal, TModalScript& script) {
        script.seen << static_cast<QMessageBox*>(modal)->text();
        QTest::keyClick(modal, Qt::Key_Escape);
    };
    const TModalScript::TStep close_box = [](QWidget* modal, TModalScript& script) {
        script.seen << static_cast<QMessageBox*>(modal)->text();
        modal->close();
    };
    for (const auto& answer : {escape, close_box}) {
        QStringList seen;
        auto later = restart(answer, &seen);
        EXPECT_EQ(seen.size(), 1);
        EXPECT_EQ(later->match().match_teams[1], -1);  // not restored now
        EXPECT_TRUE(fs::exists(path));                 // and not set aside
    }
    auto again = restart(QMessageBox::Yes);
    EXPECT_EQ(again->match().match_teams[1], 3);
}

// Every journal kept is listed, set-aside ones included, and the chosen one is restored.
TEST_F(Restore, TheMenuListsEveryJournalKeptAndRestoresTheChosenOne) {
    click_type(0);
    click_player(301);
    const std::string recorded = session_state(form->session());
    auto declined = restart(QMessageBox::No);
    ASSERT_EQ(declined->match().match_teams[1], -1);
    QStringList rows;
    {
        TModalScript choose({[&rows](QWidget* modal, TModalScript&) {
            auto* list = modal->findChild<QTreeWidget*>("lvJournals");
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < list->columnCount(); ++column) {
                    cells << list->topLevelItem(row)->text(column);
                }
                rows << cells.join(" | ");
            }
            list->setCurrentItem(list->topLevelItem(0));
            QTest::keyClick(list, Qt::Key_Return);
        }});
        control<QAction>(*declined, "RestoreJournal")->trigger();
    }
    ASSERT_EQ(rows.size(), 1) << rows.join("\n").toStdString();
    EXPECT_TRUE(rows[0].startsWith("Третьи — Пятые | 10:0 | 1 | ")) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith(" | отложен")) << rows[0].toStdString();
    EXPECT_EQ(session_state(declined->session()), recorded);
    // It goes on in a journal of its own, offered at the next start like any match in progress.
    EXPECT_TRUE(fs::exists(declined->session().journal_path()));
    declined.reset();
    QStringList seen;
    auto again = restart(QMessageBox::Yes, &seen);
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(session_state(again->session()), recorded);
}

// The clock ran when the program was killed: offered as it would stand now, and said which.
TEST_F(Restore, ARunningClockIsOfferedAsItWouldStandNow) {
    constexpr int64_t epoch = 1765791912000;
    form->session().set_wall_clock([this] { return epoch + now; });
    if (!form->session().clock_running()) {
        QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);
    }
    ASSERT_TRUE(form->session().clock_running());
    now += 5300;
    click_type(0);
    click_player(301);
    const uint32_t recorded = match_time(form->match(), now);
    now += 30000;
    auto again = std::make_unique<TMainForm>(config.path());
    again->session().set_wall_clock([this] { return epoch + now; });
    TModalScript script({TModalScript::press(QMessageBox::Yes), TModalScript::press(QMessageBox::Yes)});
    again->offer_restore();
    ASSERT_EQ(script.seen.size(), 2);
    const QString expected = QString::fromStdString(
        "Часы матча шли, когда программа остановилась. Последняя запись "
        "журнала: " +
        format_match_time(recorded) + ", 30 с назад.");
    EXPECT_TRUE(script.seen[1].startsWith(expected)) << script.seen[1].toStdString();
    EXPECT_TRUE(again->session().clock_running());
    EXPECT_EQ(again->stb_panel(0)->text().toStdString(),
              "Часы матча продолжены и идут: " + format_match_time(recorded + 30000));
}

// Events typed at match speed while the journals' folder vanishes and comes back: no key is taken
// by a message, every event counts, and once the folder is back the journal holds them all.
TEST_F(Restore, EventsTypedWhileTheFolderVanishesAreAllCountedAndJournalled) {
    auto type = type_keys;
    control<QListWidget>(*form, "lbEvents")->setFocus();
    fs::remove_all(config.path() / "logs");
    type("g3<");  // the journal's file is gone: written anew at once, in a folder made anew
    std::error_code ignored;
    fs::remove_all(config.path() / "logs", ignored);
    std::ofstream(config.path() / "logs") << "a file where the folder was";
    type("g4<");  // no folder can be made now
    type("g5<");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(score(3), 30);
    EXPECT_FALSE(control<QLabel>(*form, "JournalMark")->isHidden());
    EXPECT_TRUE(panel(0).startsWith("Журнал матча не записывается")) << panel(0).toStdString();
    fs::remove(config.path() / "logs");  // back
    type("g6<");
    EXPECT_EQ(score(3), 40);
    EXPECT_TRUE(control<QLabel>(*form, "JournalMark")->isHidden());
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(log_cell(row, 2), QStringLiteral("g 30%1").arg(row + 2));
    }
    const std::string recorded = session_state(form->session());
    killed();
    auto again = restart(QMessageBox::Yes);
    EXPECT_EQ(session_state(again->session()), recorded);
}

// A correction typed into the log and never committed (no Enter, the program killed) is the
// editor's, never the record: the log, the score and the journal keep what was committed, and a
// restore names what was typed instead of giving it back. The next event changes nothing of it.
TEST_F(Restore, ACorrectionTypedAndNotCommittedIsNeverTheRecord) {
    click_type(0);
    click_player(307);
    ASSERT_EQ(log_cell(1, 2), "g 307");
    go_to_cell(1, 2);
    retype_current_cell("g 503");
    EXPECT_EQ(log_cell(1, 2), "g 307");  // the cell and the counters hold the goal still
    EXPECT_EQ(score(3), 10);
    const std::string committed = session_state(form->session());

    killed();
    auto again = restart(QMessageBox::Yes);
    EXPECT_EQ(session_state(again->session()), committed);
    ASSERT_EQ(again->log_model().cell(1, 2), "g 307");
    EXPECT_EQ(counted_text(again->log_model(), 1), "g 307");
    // The next event, with the mouse, takes nothing of the typed text along.
    click_event_type(*again, 0);
    ::click_player(*again, 302);
    EXPECT_EQ(again->log_model().cell(1, 2), "g 307");
    EXPECT_EQ(again->log_model().cell(2, 2), "g 302");
    EXPECT_EQ(find_team(again->match(), 3)->score, 20);
    EXPECT_EQ(find_team(again->match(), 5)->score, 0);
}

// A restore names what was typed and never committed, as the secretary last saw it.
TEST_F(Restore, WhatWasTypedAndNotCommittedIsNamedAfterTheRestore) {
    click_type(0);
    click_player(307);
    go_to_cell(1, 2);
    retype_current_cell("g 503");
    killed();
    auto again = std::make_unique<TMainForm>(config.path());
    // Restored, told what was not, and the clock that was running left standing.
    TModalScript script({TModalScript::press(QMessageBox::Yes), TModalScript::press(QMessageBox::Ok),
                         TModalScript::press(QMessageBox::No)});
    again->offer_restore();
    ASSERT_EQ(script.seen.size(), 3);
    EXPECT_TRUE(
        script.seen[1].contains("исправление строки 1 «g 503» не было подтверждено и не восстановлено"))
        << script.seen[1].toStdString();
}

// While the journal cannot be written the window says so, for as long as it lasts.
TEST_F(Restore, AJournalThatCannotBeWrittenIsMarkedUntilItIsWrittenAgain) {
    auto* mark = control<QLabel>(*form, "JournalMark");
    EXPECT_TRUE(mark->isHidden());
    fs::remove_all(config.path() / "logs");
    std::ofstream(config.path() / "logs") << "a file where the folder was";
    click_type(0);
    click_player(301);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // said in a line, never in a box
    EXPECT_TRUE(panel(0).startsWith("Журнал матча не записывается: после сбоя матч не восстановить"))
        << panel(0).toStdString();
    EXPECT_FALSE(mark->isHidden());
    EXPECT_FALSE(mark->toolTip().isEmpty());
    click_type(0);  // still failing: said once, marked all along
    click_player(302);
    EXPECT_FALSE(mark->isHidden());
    fs::remove(config.path() / "logs");
    click_type(0);
    click_player(303);
    EXPECT_TRUE(mark->isHidden());
    const std::string recorded = session_state(form->session());
    auto again = restart(QMessageBox::Yes);
    EXPECT_EQ(session_state(again->session()), recorded);
}

}  // namespace
