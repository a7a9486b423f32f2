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

}  // namespace
