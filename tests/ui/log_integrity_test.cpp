// The record stays true through every way of editing the log: a commit never runs inside another,
// a pending hand edit is never dropped, Esc and Enter do what the secretary expects, and no cell
// holds a line break.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "EventLogModel.h"
#include "Main.h"
#include "TimeoutUnit.h"
#include "command.h"
#include "modal.h"
#include "record_check.h"
#include "window_fixture.h"

namespace {

class LogIntegrity : public TMatchWindow {
protected:
    // Types a command into the code cell of the trailing row and presses Enter.
    void type_into_trailing_row(const QString& text) {
        go_to_cell(log_rows() - 1, 2);
        QTest::keyClicks(log_view(), text.left(1));
        QLineEdit* editor = open_editor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

TEST_F(LogIntegrity, ASnitchTypedByHandIsAskedAboutOnce) {
    click_type(0);
    click_player(301);
    ASSERT_EQ(log_rows(), 3);
    {
        TModalScript referees({TModalScript::press(QMessageBox::No)});
        type_into_trailing_row("s 306");
        EXPECT_EQ(referees.seen, QStringList{"Подтверждают ли судьи факт поимки снитча?"});
    }
    ASSERT_EQ(log_rows(), 3);  // the denied catch is gone, the goal and the trailing row stay
    EXPECT_EQ(log_cell(1, 2), "g 301");
    EXPECT_EQ(log_cell(2, 2), "");
    EXPECT_EQ(score(3), 10);
    {
        TModalScript referees(
            {TModalScript::press(QMessageBox::Yes), TModalScript::press(QMessageBox::Cancel)});
        type_into_trailing_row("s 306");
        EXPECT_EQ(referees.seen.size(), 2) << referees.seen.join(" | ").toStdString();
        EXPECT_EQ(referees.seen.value(0), "Подтверждают ли судьи факт поимки снитча?");
    }
    ASSERT_EQ(log_rows(), 4);
    EXPECT_EQ(log_cell(2, 2), "s 306");
    EXPECT_EQ(log_cell(3, 2), "");
    EXPECT_EQ(score(3), 60);
}

TEST_F(LogIntegrity, ATimeoutTypedByHandOpensItsDialogOnce) {
    TModalScript timeout({[this](QWidget* modal, TModalScript& script) {
        script.seen << modal->objectName();
        now += 2000;
        static_cast<TTimeoutForm*>(modal)->Timer1Timer();
        QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    }});
    type_into_trailing_row("t 3");
    EXPECT_EQ(timeout.seen, QStringList{"TimeoutForm"});
    ASSERT_EQ(log_rows(), 3);
    EXPECT_EQ(log_cell(1, 3), "Длился 00:02:0");
}

TEST_F(LogIntegrity, AClickOnAnEventTypeWithAnEditorOpenStartsTheEntryAtOnce) {
    click_type(0);
    click_player(301);
    for (const int column : {3, 2}) {
        go_to_cell(1, column);
        QTest::keyClick(log_view(), Qt::Key_F2);
        ASSERT_NE(open_editor(), nullptr);
        QTest::keyClicks(open_editor(), " ");
        // The click on "Техфол" closes the editor and starts the entry: one gesture, one entry.
        auto* types = control<QListWidget>(*form, "lbEvents");
        mouse_click_with_queue(types->viewport(), types->visualItemRect(types->item(2)).center());
        EXPECT_EQ(panel(0), "Выберите игрока") << column;
        const int32_t fouler = column == 3 ? 505 : 504;
        click_player(fouler);
        EXPECT_EQ(log_cell(log_rows() - 2, 2), QString("r %1").arg(fouler)) << column;
        EXPECT_EQ(player(fouler).tech_fouls, 1) << column;
        // Another line, so that the next click is on a line the list did not see pressed last.
        click_type(column == 3 ? 3 : 0);
    }
}

TEST_F(LogIntegrity, AnEditLeftOpenIsCommittedBeforeTheNextEntry) {
    click_type(0);
    click_player(301);
    go_to_cell(1, 2);
    retype_current_cell("g 302");
    // The editor closes by the click on the event type list; the correction is not lost.
    click_type(0);
    EXPECT_EQ(player(301).goals, 0);
    EXPECT_EQ(player(302).goals, 1);
    EXPECT_EQ(log_cell(1, 1), "Гол P302(О) (Тр)");
    click_player(303);
    EXPECT_EQ(player(303).goals, 1);
    EXPECT_EQ(score(3), 20);

    // A correction that is refused says so, and the row keeps what was typed, counted for nothing.
    go_to_cell(2, 2);
    retype_current_cell("g 399");
    click_type(0);
    EXPECT_EQ(panel(1), "В команде Тр нет игрока с ID=399");
    EXPECT_EQ(log_cell(2, 2), "g 399");
    EXPECT_EQ(player(303).goals, 0);
    EXPECT_EQ(score(3), 10);
}

TEST_F(LogIntegrity, EscAfterARefusedCommitKeepsTheTypedText) {
    click_type(0);
    click_player(301);
    go_to_cell(1, 2);
    retype_current_cell("g 399");
    QTest::keyClick(open_editor(), Qt::Key_Return);
    EXPECT_EQ(panel(1), "В команде Тр нет игрока с ID=399");
    EXPECT_EQ(score(3), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(log_cell(1, 2), "g 399");
    EXPECT_EQ(log_cell(1, 1), QString::fromStdString(describe_command(form->match(), "g 399")));
    EXPECT_EQ(score(3), 0);
    // Nothing is pending any more: moving on commits nothing.
    go_to_cell(1, 0);
    EXPECT_EQ(score(3), 0);
    EXPECT_EQ(log_cell(1, 2), "g 399");
}

TEST_F(LogIntegrity, EnterOpensTheEditorAndEnterClosesIt) {
    click_type(0);
    click_player(301);
    go_to_cell(1, 3);
    QTest::keyClick(log_view(), Qt::Key_Return);
    QLineEdit* editor = open_editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "ok");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(wait_until([this] { return open_editor() == nullptr; }));
    EXPECT_EQ(log_cell(1, 3), "ok");

    // A commit that moves the selection to the last event row opens nothing there.
    click_type(0);
    click_player(302);
    go_to_cell(1, 2);
    QTest::keyClick(log_view(), Qt::Key_Return);
    ASSERT_NE(open_editor(), nullptr);
    QTest::keyClick(open_editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(open_editor(), "g 399");
    QTest::keyClick(open_editor(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(open_editor(), nullptr);
    EXPECT_EQ(log_cell(2, 2), "g 302");
}

TEST_F(LogIntegrity, PastedLineBreaksBecomeSpaces) {
    click_type(0);
    click_player(301);
    QGuiApplication::clipboard()->setText(QStringLiteral("травма\nколено\r\nплечо"));
    go_to_cell(1, 3);
    QTest::keyClick(log_view(), Qt::Key_F2);
    ASSERT_NE(open_editor(), nullptr);
    QTest::keyClick(open_editor(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(open_editor(), Qt::Key_Return);
    EXPECT_EQ(log_cell(1, 3), "травма колено плечо");

    TModalScript timeout({[](QWidget* modal, TModalScript&) {
        auto* edit = modal->findChild<QLineEdit*>("Edit1");
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    }});
    click_type(5);
    click_title(1);
    EXPECT_TRUE(log_cell(2, 3).endsWith(" (травма колено плечо)")) << log_cell(2, 3).toStdString();
}

// A whole match recorded and then corrected in every way the keys allow; at every quiet moment
// the counters hold exactly what the rows of the log count, and every row shows what it counts.
TEST_F(LogIntegrity, TheRecordStaysTrueThroughEveryWayOfEditing) {
    TRecordCheck record(form->match());
    auto quiet = [&](const char* moment) {
        QTest::qWait(1);
        EXPECT_EQ(record.check(form->match(), form->log_model(), form->log_edit()), "") << moment;
    };
    auto press = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };

    click_type(0);  // goals, a foul with its reason, an own goal, a technical foul
    click_player(301);
    click_type(0);
    click_player(502);
    click_type(1);
    click_player(504);
    click_choice(1);
    click_type(4);
    click_player(503);
    click_type(2);
    click_player(305);
    quiet("entered with the mouse");
    {
        TModalScript referees({TModalScript::press(QMessageBox::No)});
        click_type(6);
        click_player(306);
    }
    quiet("a denied catch");

    go_to_cell(1, 2);  // the first goal was someone else's: retyped, Enter
    retype_current_cell("g 302");
    press(Qt::Key_Return);
    quiet("corrected with Enter");
    go_to_cell(2, 2);  // corrected, committed by Down
    retype_current_cell("g 503");
    press(Qt::Key_Down);
    quiet("corrected with Down");
    go_to_cell(1, 2);  // Up on the first row: the editor stays, and what is typed next still counts
    QTest::keyClick(log_view(), Qt::Key_F2);
    ASSERT_NE(open_editor(), nullptr);
    press(Qt::Key_Up);
    ASSERT_NE(open_editor(), nullptr);
    press(Qt::Key_End);
    press(Qt::Key_Backspace);
    QTest::keyClicks(open_editor(), "3");
    press(Qt::Key_Return);
    quiet("Up on the first row");
    EXPECT_EQ(log_cell(1, 2), "g 303");
    EXPECT_EQ(player(303).goals, 1);

    type_into_trailing_row("g 307");
    quiet("typed into the trailing row");
    {
        TModalScript referees({TModalScript::press(QMessageBox::No)});
        type_into_trailing_row("s 306");
    }
    quiet("a catch typed and denied");

    go_to_cell(3, 2);  // a correction left open while the next event is entered
    retype_current_cell("f 505 2");
    click_type(0);
    quiet("an open edit before an entry");
    click_player(305);
    quiet("the entry after it");

    go_to_cell(4, 2);  // refused, then Esc
    retype_current_cell("a 399");
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    quiet("Esc after a refusal");
    go_to_cell(5, 2);  // refused, moved away, then come back and put right
    retype_current_cell("r 999");
    press(Qt::Key_Return);
    go_to_cell(1, 0);
    quiet("a refusal left behind");
    go_to_cell(5, 2);
    retype_current_cell("r 506");
    press(Qt::Key_Return);
    quiet("a refusal put right");
    EXPECT_EQ(player(506).tech_fouls, 1);
    go_to_cell(2, 2);  // Esc while typing
    retype_current_cell("g 5");
    press(Qt::Key_Escape);
    press(Qt::Key_Return);
    quiet("Esc while typing");
    go_to_cell(2, 3);  // a comment commits nothing
    retype_current_cell("nice");
    press(Qt::Key_Return);
    quiet("a comment");

    {
        TModalScript questions({TModalScript::press(QMessageBox::No), TModalScript::press(QMessageBox::Yes)});
        go_to_cell(3, 0);
        QTest::keyClick(log_view(), Qt::Key_Delete);  // No keeps it
        quiet("a deletion refused");
        go_to_cell(3, 0);
        QTest::keyClick(log_view(), Qt::Key_Delete);
        EXPECT_EQ(questions.seen.size(), 2);
    }
    quiet("a row deleted");
    ASSERT_TRUE(record.compares_on_field());

    click_type(3);  // a substitution, then corrected and deleted: on-field flags stop comparing
    click_player(303);
    click_player(308);
    quiet("a substitution");
    EXPECT_EQ(player(308).on_field, 1);
    go_to_cell(log_rows() - 2, 2);
    retype_current_cell("c 303 309");
    press(Qt::Key_Return);
    quiet("a substitution corrected");
    {
        TModalScript question({TModalScript::press(QMessageBox::Yes)});
        go_to_cell(log_rows() - 2, 1);
        QTest::keyClick(log_view(), Qt::Key_Delete);
    }
    quiet("a substitution deleted");
    EXPECT_FALSE(record.compares_on_field());
}

}  // namespace
