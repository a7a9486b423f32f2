// The penalty box on the desk and on the audience's board, counted on the match clock, and back
// after a restart from the match's journal.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Main.h"
#include "ScoreboardUnit.h"
#include "modal.h"
#include "window_fixture.h"

namespace {

class PenaltyBox : public testing::Test {
protected:
    void SetUp() override {
        config.write("teams/three.ini", team_file(3, "Третьи", "Тр"));
        config.write("teams/five.ini", team_file(5, "Пятые", "Пт"));
        // The match's events, and a yellow card of a minute.
        write_match_config(config);
        config.write(
            "event_types.ini",
            "[event1]\nname=Гол\ncode=g\nparams=?\n[event2]\nname=Жёлтая карточка\ncode=y\nparams=*\n"
            "penalty=1:00\n");
        form = start();
        run_new_match(*form, {select_teams(2, 3), line_ups({0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6})});
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);
    }
    std::unique_ptr<TMainForm> start() {
        auto window = std::make_unique<TMainForm>(config.path());
        window->set_tick_source([this] { return now; });
        show_and_activate(*window);
        return window;
    }
    // The match clock on by `ms`, as the desk's timer reads it.
    void play(uint32_t ms) {
        now += ms;
        form->Timer1Timer();
    }
    QString box(TMainForm& window) { return control<QLabel>(window, "PenaltyBox")->text(); }
    // The board's box, its lines' unbreakable spaces read as spaces.
    QString board_box() {
        return control<QLabel>(*form->scoreboard(), "Penalties")
            ->text()
            .replace(QChar(0x00A0), QLatin1Char(' '));
    }

    TConfigFolder config;
    std::unique_ptr<TMainForm> form;
    uint32_t now = 1000;
};

TEST_F(PenaltyBox, TheDeskAndTheBoardCountTheMinuteAndSayWhenItIsUp) {
    form->activateWindow();
    QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);  // the audience's board
    ASSERT_NE(form->scoreboard(), nullptr);
    play(300000);
    click_event_type(*form, 1);
    click_player(*form, 301);
    EXPECT_EQ(box(*form), "Удалены: P301 (Тр) 1:00");
    EXPECT_EQ(board_box(), "Удаление: P301 (Тр) 1:00");
    play(25000);
    QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);  // stopped at 05:25
    now += 200000;
    form->Timer1Timer();
    EXPECT_EQ(box(*form), "Удалены: P301 (Тр) 0:35");
    QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);
    play(35000);  // 06:00
    EXPECT_EQ(box(*form), "Удалены: P301 (Тр) время вышло");
    EXPECT_EQ(form->stb_panel(0)->text(), "Время удаления истекло: P301 (Тр) может вернуться на поле");
    EXPECT_EQ(board_box(), "Удаление: P301 (Тр) время вышло");
    play(penalty_over_shown_ms);
    EXPECT_EQ(box(*form), "");
}

// A card between two seconds: the desk, the board and its file show the same time left at every
// moment, and a screen reader hears who is in the box.
TEST_F(PenaltyBox, TheDeskTheBoardAndTheFilesNeverDifferByASecond) {
    form->activateWindow();
    QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_NE(form->scoreboard(), nullptr);
    auto* desk = control<QLabel>(*form, "PenaltyBox");
    EXPECT_EQ(desk->accessibleName(), "Удалённые игроки: нет");
    play(300400);
    click_event_type(*form, 1);
    click_player(*form, 301);  // at 05:00:4: served from 05:00, up at 06:00
    for (const uint32_t step : {600u, 500u, 300u, 400u, 100u}) {
        play(step);
        const QString board = board_box();
        EXPECT_EQ(desk->text().mid(desk->text().indexOf(' ')), board.mid(board.indexOf(' '))) << now;
    }
    EXPECT_EQ(box(*form), "Удалены: P301 (Тр) 0:58");
    EXPECT_EQ(desk->accessibleName(), "Удалённые игроки: P301 (Тр) 0:58");
}

// However many are in the box, the board keeps its size: each penalty a line of its own, its name
// and time never parted.
TEST_F(PenaltyBox, TheBoardsSizeIsItsOwnWhateverTheBoxHolds) {
    form->activateWindow();
    QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_NE(form->scoreboard(), nullptr);
    const QSize minimum = form->scoreboard()->minimumSizeHint();
    for (const int32_t id : {301, 302, 501}) {
        click_event_type(*form, 1);
        click_player(*form, id);
    }
    play(100);
    const QString box = control<QLabel>(*form->scoreboard(), "Penalties")->text();
    ASSERT_EQ(box.count('\n'), 2) << box.toStdString();
    EXPECT_FALSE(box.section('\n', 1).contains(' ')) << "a line may break between a name and its time";
    EXPECT_EQ(board_box(), "Удаление: P301 (Тр) 1:00\nP302 (Тр) 1:00\nP501 (Пт) 1:00");
    EXPECT_EQ(form->scoreboard()->minimumSizeHint(), minimum);
}

TEST_F(PenaltyBox, ARestartFromTheJournalHasThePenaltyBack) {
    play(60000);
    click_event_type(*form, 1);
    click_player(*form, 502);
    play(10000);
    EXPECT_EQ(box(*form), "Удалены: P502 (Пт) 0:50");
    auto again = start();
    TModalScript restore({TModalScript::press(QMessageBox::Yes)});
    again->offer_restore();
    ASSERT_EQ(restore.answered(), 1);
    // The clock stands at its last value in the journal (the card's moment), the penalty with it,
    // and counts on from there.
    again->Timer1Timer();
    EXPECT_EQ(control<QLabel>(*again, "GameTimeLabel")->text(), "01:00:0");
    EXPECT_EQ(box(*again), "Удалены: P502 (Пт) 1:00");
    QTest::mouseClick(control<QPushButton>(*again, "btControlTime"), Qt::LeftButton);
    now += 45000;
    again->Timer1Timer();
    EXPECT_EQ(box(*again), "Удалены: P502 (Пт) 0:15");
}

}  // namespace
