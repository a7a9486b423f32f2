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

#include "EventLogModel.h"
#include "Main.h"
#include "TimeoutUnit.h"
#include "modal.h"
#include "session_state.h"
#include "window_fixture.h"

namespace {

class Restore : public TMatchWindow {
protected:
    void type_into_log(int row, const QString& text) {
        go_to_cell(row, 2);
        retype_current_cell(text);
        QTest::keyClick(open_editor(), Qt::Key_Return);
    }
    // A second window on the same folder, offered the unfinished match and answering `answer`.
    std::unique_ptr<TMainForm> restart(QMessageBox::StandardButton answer, QStringList* seen = nullptr) {
        auto again = std::make_unique<TMainForm>(config.path());
        TModalScript script({TModalScript::press(answer)});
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

}  // namespace
