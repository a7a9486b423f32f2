/*
 * Drives the desk's dialogs (choice, timeout, team selection, line-ups, team browser) as a person
 * would, then checks what each hands back. A dialog blocks its caller while open, so a test first
 * builds a TModalScript with one step per window it expects, in order of appearance, and then
 * opens the dialog. The steps press keys and buttons and put what they see into the script's
 * `seen` list. After the dialog returns, the test compares that list and the dialog's answer with
 * the expected ones. The timeout tests run on a hand-moved clock, and the later dialogs read a
 * small league built in memory.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "EventLogModel.h"
#include "MenuUnit.h"
#include "StartTeamsUnit.h"
#include "TeamSelectUnit.h"
#include "Teams.h"
#include "TimeoutUnit.h"
#include "modal.h"
#include "window_fixture.h"

namespace {

using TStep = TModalScript::TStep;

// Types text one character at a time, as the keyboard would deliver Cyrillic letters.
void type_text(QWidget* widget, const QString& text) {
    // The letter travels in the event's text; Qt::Key_unknown takes the place of a key code, so no
    // key constant is needed for a Cyrillic letter. The widget must accept input by text, as a
    // line edit does.
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// The rectangle is in the coordinates of the list's viewport, so clicks aimed with it must be sent
// to `list->viewport()` and not to the list itself. The row must exist.
QRect item_rect(QListWidget* list, int row) {
    return list->visualItemRect(list->item(row));
}

// ---- the choice dialog ----

struct TChoice {
    // The start values are markers: -7 is neither a row number nor the 99998 of an unanswered
    // question, so a test can tell a result the dialog wrote from one it left alone.
    TValue result{-7, "untouched"};
    // Changes when a line is picked; a question that ends without a pick must leave "earlier" in
    // place.
    std::string last_choice = "earlier";
    QStringList seen;
};

// Asks one question and returns all it left behind. The script has to exist before
// choose_from_list, which returns after the dialog has closed; what the step saw is copied out
// before the script is destroyed.
TChoice choose(const std::vector<std::string>& answers, TStep step) {
    TChoice choice;
    TModalScript script({std::move(step)});
    choose_from_list(nullptr, choice.last_choice, "На какой позиции?", answers, choice.result);
    choice.seen = script.seen;
    return choice;
}

// The order matters: the result's status is the zero-based row of the picked line, so 0 is
// "Охотник", 1 "Загонщик" and 2 "Ловец".
const std::vector<std::string> three_roles = {"Охотник", "Загонщик", "Ловец"};

TEST(ChoiceDialog, ADoubleClickPicksTheLine) {
    const TChoice choice = choose(three_roles, [](QWidget* modal, TModalScript& script) {
        script.seen << modal->windowTitle() << modal->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
        auto* list = modal->findChild<QListWidget*>("ListBox1");
        for (int row = 0; row < list->count(); ++row) {
            script.seen << list->item(row)->text();
        }
        script.seen << (modal->findChild<QPlainTextEdit*>("Memo1")->isReadOnly() ? "read-only" : "editable");
        script.seen << (modal->findChild<QPushButton*>("BitBtn1")->isVisible() ? "cancel shown"
                                                                               : "cancel hidden");
        // Row 2 is the last of the three lines, so a dialog that merely kept its initial row 0
        // would fail the checks below.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item_rect(list, 2).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item_rect(list, 2).center());
    });
    EXPECT_EQ(choice.seen, (QStringList{"Уточнение", "На какой позиции?", "Охотник", "Загонщик", "Ловец",
                                        "read-only", "cancel hidden"}));
    EXPECT_EQ(choice.result.status, 2);
    EXPECT_EQ(choice.result.text, "Ловец");
    EXPECT_EQ(choice.last_choice, "Ловец");
}

TEST(ChoiceDialog, TheLineThatLooksCurrentIsTheOneEnterPicks) {
    const TChoice first = choose(three_roles, [](QWidget* modal, TModalScript& script) {
        auto* list = modal->findChild<QListWidget*>("ListBox1");
        // Both are read because Qt keeps them apart: the current row is where the keyboard acts,
        // the selection is what is drawn highlighted. A list can have a current row with nothing
        // selected, and then Enter would pick a line that does not look chosen.
        script.seen << QString::number(list->currentRow()) << QString::number(list->selectedItems().size());
        QTest::keyClick(modal, Qt::Key_Escape);  // no cancel button to press
        script.seen << (modal->isVisible() ? "still open" : "closed");
        // Key_Enter is the keypad's key and Key_Return the main one; the second half of this test
        // uses the other, so both are covered.
        QTest::keyClick(list, Qt::Key_Enter);
    });
    EXPECT_EQ(first.seen, (QStringList{"0", "1", "still open"}));
    EXPECT_EQ(first.result.status, 0);
    EXPECT_EQ(first.result.text, "Охотник");
    EXPECT_EQ(first.last_choice, "Охотник");

    // ↓ moves from the line shown current; the release of an Enter pressed before the dialog was
    // shown (the previous question's) answers nothing.
    const TChoice second = choose(three_roles, [](QWidget* modal, TModalScript& script) {
        auto* list = modal->findChild<QListWidget*>("ListBox1");
        QTest::keyRelease(list, Qt::Key_Return);
        script.seen << (modal->isVisible() ? "still open" : "closed");
        // From row 0, which is current on opening, one step down gives row 1, hence status 1. Had
        // the earlier release been taken as an answer, the result would have been row 0.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_EQ(second.seen, QStringList{"still open"});
    EXPECT_EQ(second.result.status, 1);
    EXPECT_EQ(second.result.text, "Загонщик");
}

// Closing never picks an answer nobody chose: the question is asked again, with a word why, until
// a line is picked; only a question without answers closes, giving nothing.
TEST(ChoiceDialog, TheCloseBoxAsksAgainAndPicksNothing) {
    const TChoice two = choose({"Охотник", "Вратарь"}, [](QWidget* modal, TModalScript& script) {
        // The refused close leaves the same window open, so the step can go on using its widgets
        // and must still pick a line, or the question would never end.
        modal->close();
        script.seen << (modal->isVisible() ? "still open" : "closed")
                    << modal->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
        auto* list = modal->findChild<QListWidget*>("ListBox1");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item_rect(list, 0).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item_rect(list, 0).center());
    });
    // A fatal check, because the lines below index the list directly.
    ASSERT_EQ(two.seen.size(), 2);
    EXPECT_EQ(two.seen[0], "still open");
    EXPECT_TRUE(two.seen[1].endsWith("без него матч не начать.")) << two.seen[1].toStdString();
    EXPECT_EQ(two.result.status, 0);
    EXPECT_EQ(two.result.text, "Охотник");

    // With no answers there is no line to pick, so a refusal to close would hold the user for
    // good. The close goes through, the status becomes 99998, and the text and last choice keep
    // their markers.
    const TChoice none = choose({}, [](QWidget* modal, TModalScript&) { modal->close(); });
    EXPECT_EQ(none.result.status, 99998);
    EXPECT_EQ(none.result.text, "untouched");
    EXPECT_EQ(none.last_choice, "earlier");
}

TEST(ChoiceDialog, TheHiddenCancelButtonGives99998AndNoText) {
    const TChoice choice = choose(three_roles, [](QWidget* modal, TModalScript&) {
        // QPushButton::click() works on a hidden button, whereas a simulated mouse click needs a
        // visible widget.
        modal->findChild<QPushButton*>("BitBtn1")->click();
    });
    EXPECT_EQ(choice.result.status, 99998);
    EXPECT_EQ(choice.result.text, "untouched");
    EXPECT_EQ(choice.last_choice, "earlier");
}

// ---- the timeout dialog ----

class TimeoutDialog : public testing::Test {
protected:
    // Shows a timeout dialog, lets `step` act on it and keeps the outcome in the fixture. The
    // dialog reads time through a lambda over `now`, so a step that adds to `now` moves the
    // dialog's clock at once. The results are copied because the form and the script end with this
    // function.
    void run(TStep step) {
        TModalScript script({std::move(step)});
        TTimeoutForm form(nullptr, [this] { return now; });
        form.exec();
        seen = script.seen;
        answer = form.comment();
    }
    // Gives a missing answer a readable form, so a failed comparison prints it and no empty
    // optional is dereferenced.
    std::string comment() { return answer.value_or("<no answer>"); }

    // Milliseconds. It starts above zero so that a length counted from zero instead of from the
    // showing is caught: 45,300 ms later the answer must be 00:45:3, not 00:50:3.
    uint32_t now = 5000;
    QStringList seen;
    std::optional<std::string> answer;
};

TEST_F(TimeoutDialog, AnswersWithItsLengthFromWhenItWasShown) {
    run([this](QWidget* modal, TModalScript& script) {
        script.seen << modal->windowTitle()
                    << QString::number(modal->x()) + "," + QString::number(modal->y());
        now += 45300;
        // Called directly so the test need not wait for the real timer. The cast holds because
        // run() opens a TTimeoutForm and the script has this one step.
        static_cast<TTimeoutForm*>(modal)->Timer1Timer();
        QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    });
    EXPECT_EQ(seen, (QStringList{"Таймаут", "403,300"}));
    EXPECT_EQ(comment(), "Длился 00:45:3");
}

TEST_F(TimeoutDialog, ACommentFollowsInParenthesesAndEnterFinishes) {
    run([this](QWidget* modal, TModalScript&) {
        // 6,000,000 ms is exactly 100 minutes: the minutes grow to three digits and do not roll
        // over into hours.
        now += 6000000;  // more than 99 minutes
        static_cast<TTimeoutForm*>(modal)->Timer1Timer();
        auto* edit = modal->findChild<QLineEdit*>("Edit1");
        // The spaces at both ends are deliberate: the comment is kept as typed, which gives "(
        // травма )" in the answer.
        type_text(edit, QStringLiteral(" травма "));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(comment(), "Длился 100:00:0 ( травма )");
}

// At match speed the Enter after the team's key comes at once: the dialog takes no Enter pressed
// before it was seen (a release alone, or a press in its first half second).
TEST_F(TimeoutDialog, AnEnterTypedAheadDoesNotEndIt) {
    run([this](QWidget* modal, TModalScript& script) {
        auto* edit = modal->findChild<QLineEdit*>("Edit1");
        QTest::keyRelease(edit, Qt::Key_Return);
        // 200 ms after the showing is still inside the half second in which Enter is refused. The
        // later one comes at 200 + 1000 = 1200 ms and is taken; the expected 00:01:2 shows that
        // the refused key did not restart the measurement.
        now += 200;
        QTest::keyClick(edit, Qt::Key_Return);
        script.seen << (modal->isVisible() ? "still open" : "ended");
        now += 1000;
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(seen, QStringList{"still open"});
    EXPECT_EQ(comment(), "Длился 00:01:2");
}

// Ended before its label was ever refreshed (a busy machine): the length is still the one measured
// when it ends, not the label's first caption.
TEST_F(TimeoutDialog, TheLengthIsMeasuredWhenTheTimeoutEnds) {
    run([this](QWidget* modal, TModalScript&) {
        EXPECT_EQ(modal->findChild<QLabel*>("Label2")->text(), "00:00");
        now += 700;
        // The step never calls Timer1Timer after moving the clock, so the 700 ms must come from a
        // reading taken as the dialog ends.
        modal->findChild<QPushButton*>("BitBtn1")->click();
    });
    EXPECT_EQ(comment(), "Длился 00:00:7");
}

TEST_F(TimeoutDialog, TheCloseBoxAnswersNothingAndEscDoesNothing) {
    run([](QWidget* modal, TModalScript& script) {
        // QDialog by default rejects on Esc, so the dialog has to hold that key back itself; a
        // stray Esc would otherwise end a running timeout.
        QTest::keyClick(modal->findChild<QLineEdit*>("Edit1"), Qt::Key_Escape);
        script.seen << (modal->isVisible() ? "open after Esc" : "closed by Esc");
        modal->close();
    });
    EXPECT_EQ(seen, QStringList{"open after Esc"});
    // No value differs from an empty text: it tells the caller that there is nothing to write.
    EXPECT_EQ(answer, std::nullopt);  // the row keeps what its comment said
}

TEST_F(TimeoutDialog, ItsOwnTimerCountsTheLength) {
    run([this](QWidget* modal, TModalScript&) {
        now += 1200;
        auto* label = modal->findChild<QLabel*>("Label2");
        // Nothing here calls Timer1Timer, so the label can reach 00:01:2 only through the dialog's
        // own timer, which needs the event loop running during the wait. `now` stands still
        // meanwhile, so the awaited text is exact however long the wait takes.
        wait_until([&] { return label->text() == "00:01:2"; });
        modal->findChild<QPushButton*>("BitBtn1")->click();
    });
    EXPECT_EQ(comment(), "Длился 00:01:2");
}

// ---- team selection, line-ups and the browser on a league of their own ----

std::unique_ptr<TTeam> team_with(int id, const std::string& name, std::vector<std::pair<int, int>> players) {
    // Builds a team from pairs of shirt number and role code. Player ids are team * 100 + number,
    // so 502 is number 2 of team 5, and the expected texts and ids in the tests below can be read
    // back that way.
    auto team = std::make_unique<TTeam>();
    team->id = id;
    team->name = name;
    team->shortname = "s" + std::to_string(id);
    for (const auto& [number, rolecode] : players) {
        // The players are indexed by shirt number, so the table grows to number + 1 and the
        // numbers skipped stay null. For {2, 5} it has six places, of which 0, 1, 3 and 4 are
        // empty.
        if (team->players.size() <= static_cast<std::size_t>(number)) {
            team->players.resize(static_cast<std::size_t>(number) + 1);
        }
        auto player = std::make_unique<TPlayer>();
        player->id = id * 100 + number;
        player->fio = "Игрок " + std::to_string(player->id);
        // Number 2 has no nickname, which makes the lists fall back to the full name: "Игрок 502"
        // appears beside "Ник505".
        player->nick = number == 2 ? "" : "Ник" + std::to_string(player->id);
        player->rolecode = static_cast<uint8_t>(rolecode);
        team->players[static_cast<std::size_t>(number)] = std::move(player);
    }
    return team;
}

// Teams stand at the index equal to their id, and the gaps at 1, 3, 4 and 6 are null, so a dialog
// must skip them. Its odd cases are used below: a team with id 0, two teams of the same name, and
// one without players. Changing a team or player here shifts row numbers and expected texts in the
// tests that follow.
TMatch league() {
    TMatch match;
    match.teams_table.resize(8);
    match.teams_table[0] = team_with(0, "Без номера", {{1, 1}});
    match.teams_table[2] =
        team_with(2, "Вторые", {{1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 1}, {6, 1}, {7, 2}, {8, 1}});
    match.teams_table[5] = team_with(5, "Пятые", {{2, 10}, {5, 1}});
    match.teams_table[7] = team_with(7, "Вторые", {});  // the same name as team 2
    return match;
}

TEST(TeamSelection, OffersTeamsFromOneInIdOrderAndNeedsTwoDifferentOnes) {
    TMatch match = league();
    // Pressing Button1 with equal teams opens a message box inside this step: the script's second
    // step presses Ok and adds the message to `seen`, and only then does the click return and this
    // step go on. That is why the message stands before "still open" in the expected list.
    TModalScript script({[](QWidget* modal, TModalScript& script) {
                             auto* first = modal->findChild<QComboBox*>("ComboBox1");
                             auto* second = modal->findChild<QComboBox*>("ComboBox2");
                             script.seen << modal->windowTitle();
                             for (int i = 0; i < first->count(); ++i) {
                                 script.seen << first->itemText(i);
                             }
                             script.seen << QString::number(first->currentIndex()) + "/" +
                                                QString::number(second->currentIndex());
                             // The lists open at entries 0 and 1; Up brings the second to 0 as
                             // well, so both name team 2. Down on the first then gives entry 1,
                             // team 5, and the choice becomes {5, 2}.
                             QTest::keyClick(second, Qt::Key_Up);  // both on the first entry now
                             QTest::mouseClick(modal->findChild<QPushButton*>("Button1"), Qt::LeftButton);
                             script.seen << (modal->isVisible() ? "still open" : "closed");
                             QTest::keyClick(first, Qt::Key_Down);  // team 5 for side 1
                             QTest::mouseClick(modal->findChild<QPushButton*>("Button1"), Qt::LeftButton);
                         },
                         TModalScript::press(QMessageBox::Ok)});
    TTeamSelectForm form(nullptr, match);
    form.exec();
    EXPECT_EQ(script.seen, (QStringList{"Выберите команды, участвующие в матче", "Вторые", "Пятые", "Вторые",
                                        "0/1", "Надо выбрать две разные команды!", "still open"}));
    // Ids, not list positions: teams 2 and 7 share a name, so the text alone could not tell them
    // apart.
    EXPECT_EQ(form.chosen(), (TMatchTeams{5, 2}));
    EXPECT_EQ(match.match_teams[1], -1);  // the answer is the session's to apply
}

TEST(TeamSelection, ClosingItChoosesNothingAndOneTeamCannotPlay) {
    TMatch match;
    // With a single team to offer, two different ones cannot be selected, so confirming can only
    // bring the message; closing is the way out and leaves no choice.
    match.teams_table.resize(2);
    match.teams_table[1] = team_with(1, "Одна", {});
    TModalScript script({[](QWidget* modal, TModalScript&) {
                             QTest::mouseClick(modal->findChild<QPushButton*>("Button1"), Qt::LeftButton);
                             modal->close();
                         },
                         TModalScript::press(QMessageBox::Ok)});
    TTeamSelectForm form(nullptr, match);
    form.exec();
    EXPECT_EQ(script.seen, QStringList{"Надо выбрать две разные команды!"});
    EXPECT_EQ(form.chosen(), std::nullopt);
}

// Checks the entries of a line-up list with the space bar, as a person might.
void check_rows(QListWidget* list, std::initializer_list<int> rows) {
    // Space toggles the mark of the current row, so the rows are expected to be unmarked
    // beforehand: naming a row twice would clear it again.
    for (int row : rows) {
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Space);
    }
}

TEST(LineUps, CountsLiveAndWarnsSideTwoFirstWhileTheFlagsFollowTheMarks) {
    TMatch match = league();
    // Team 2 takes side 1 (CheckListBox1) and team 5 side 2 (CheckListBox2).
    seat_teams(match, 2, 5);
    match.teams_table[5]->players[2]->position = 3;
    TModalScript script({[](QWidget* modal, TModalScript& script) {
                             auto* first = modal->findChild<QListWidget*>("CheckListBox1");
                             auto* second = modal->findChild<QListWidget*>("CheckListBox2");
                             script.seen << modal->findChild<QLabel*>("Label3")->text()
                                         << modal->findChild<QLabel*>("Label4")->text()
                                         << second->item(0)->text() << first->item(1)->text();
                             check_rows(first, {0, 1, 2, 3, 4, 5});
                             check_rows(second, {0, 1});
                             script.seen << modal->findChild<QLabel*>("Label1")->text()
                                         << modal->findChild<QLabel*>("Label2")->text();
                             // A mouse click on a check mark counts as well.
                             const QRect rect = first->visualItemRect(first->item(6));
                             // Ten pixels from the left edge falls on the check mark and not on
                             // the name. This seventh mark completes side 1, so only side 2, with
                             // two players, is complained of and one message step is enough.
                             QTest::mouseClick(first->viewport(), Qt::LeftButton, {},
                                               QPoint(rect.left() + 10, rect.center().y()));
                             QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
                             script.seen << (modal->isVisible() ? "still open" : "closed");
                             modal->close();
                         },
                         TModalScript::press(QMessageBox::Ok)});
    TStartForm form(nullptr, match, true);
    form.exec();
    // Six texts, the message and "still open" make eight; the fatal check protects the indexing
    // below.
    ASSERT_GE(script.seen.size(), 8);
    EXPECT_EQ(script.seen.mid(0, 6),
              (QStringList{"s2", "s5", "Игрок 502 (В)", "Игрок 202 (О)", "Всего: 6", "Всего: 2"}));
    EXPECT_EQ(script.seen[6], "В команде Пятые количество игроков на поле не равно семи");
    EXPECT_EQ(script.seen.last(), "still open");
    // The answer already follows the marks, although the dialog was closed without confirming.
    const std::vector<int32_t>& on = form.on_field();
    // Row 6 is shirt number 7, as number 0 has no player and is not listed, so 207 is on the field
    // and the unmarked 208 is not. Seven from side 1 and two from side 2 make nine.
    EXPECT_NE(std::find(on.begin(), on.end(), 207), on.end());
    EXPECT_EQ(std::find(on.begin(), on.end(), 208), on.end());
    EXPECT_NE(std::find(on.begin(), on.end(), 505), on.end());
    EXPECT_EQ(on.size(), 9u);
}

TEST(LineUps, BothSidesShortOfSevenGiveTwoMessagesSideTwoFirst) {
    TMatch match = league();
    seat_teams(match, 2, 5);
    TModalScript script({[](QWidget* modal, TModalScript& script) {
                             // Three marks on side 1 and none on side 2, so both sides miss seven
                             // and the script needs a step for each message. The click returns
                             // after both are answered.
                             check_rows(modal->findChild<QListWidget*>("CheckListBox1"), {0, 1, 2});
                             modal->findChild<QPushButton*>("BitBtn1")->click();
                             script.seen << (modal->isVisible() ? "still open" : "closed");
                             modal->close();
                         },
                         TModalScript::press(QMessageBox::Ok), TModalScript::press(QMessageBox::Ok)});
    TStartForm form(nullptr, match, true);
    form.exec();
    EXPECT_EQ(script.seen,
              (QStringList{"В команде Пятые количество игроков на поле не равно семи",
                           "В команде Вторые количество игроков на поле не равно семи", "still open"}));
}

TEST(LineUps, WithoutTheSettingAnyNumberIsAccepted) {
    TMatch match = league();
    seat_teams(match, 2, 5);
    TModalScript script({[](QWidget* modal, TModalScript&) {
        // Row 1 of team 5 is its second listed player, number 5, hence 505. The script has no step
        // for a message box, since with the last argument false none is expected.
        check_rows(modal->findChild<QListWidget*>("CheckListBox2"), {1});
        modal->findChild<QPushButton*>("BitBtn1")->click();
    }});
    TStartForm form(nullptr, match, false);
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(form.on_field(), std::vector<int32_t>{505});
}

TEST(TeamBrowser, ListsEveryTeamAndShowsThePlayersDetails) {
    TMatch match = league();
    // Filled while the dialog is open and compared after it has closed, so the step only gathers
    // and the expectations stay together below.
    struct TSeen {
        QStringList teams, players;
        QString name, nick, number, title;
        QList<bool> roles, roles_enabled, hidden_buttons_visible;
    } seen;
    TModalScript script(
        {[&seen](QWidget* modal, TModalScript&) {
             auto* teams = modal->findChild<QListWidget*>("TeamsList");
             auto* players = modal->findChild<QListWidget*>("PlayersList");
             seen.title = modal->windowTitle();
             for (int i = 0; i < teams->count(); ++i) {
                 seen.teams << teams->item(i)->text();
             }
             // The browser lists team 0 too, so the rows are ids 0, 2, 5 and 7, and row 2 is team
             // 5. The players have to be read after this click, which fills their list.
             QTest::mouseClick(teams->viewport(), Qt::LeftButton, {}, item_rect(teams, 2).center());
             for (int i = 0; i < players->count(); ++i) {
                 seen.players << players->item(i)->text();
             }
             QTest::mouseClick(players->viewport(), Qt::LeftButton, {}, item_rect(players, 0).center());
             seen.name = modal->findChild<QLineEdit*>("lbName")->text();
             seen.nick = modal->findChild<QLineEdit*>("lbNick")->text();
             seen.number = modal->findChild<QLineEdit*>("lbNumber")->text();
             // Player 502 has role code 10 = 2 + 8, the second and fourth bits, so the second and
             // fourth boxes are ticked. The boxes are disabled: they show the roles and cannot
             // change them.
             for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"}) {
                 seen.roles << modal->findChild<QCheckBox*>(box)->isChecked();
                 seen.roles_enabled << modal->findChild<QCheckBox*>(box)->isEnabled();
             }
             for (const char* button :
                  {"btCreateTeam", "btDelTeam", "btCreatePlayer", "btDelPlayer", "btSave"}) {
                 seen.hidden_buttons_visible << modal->findChild<QPushButton*>(button)->isVisible();
             }
             // A click on the role group only explains why roles cannot change here.
             QTest::mouseClick(modal->findChild<QGroupBox*>("GroupBox1"), Qt::LeftButton, {},
                               QPoint(150, 60));
             QTest::mouseClick(modal->findChild<QPushButton*>("btExit"), Qt::LeftButton);
         },
         TModalScript::press(QMessageBox::Ok)});
    TTeamsForm form(nullptr, match);
    form.exec();
    EXPECT_EQ(seen.title, ">>> UNDER CONSTRUCTION <<<");
    EXPECT_EQ(seen.teams, (QStringList{"Без номера", "Вторые", "Пятые", "Вторые"}));
    EXPECT_EQ(seen.players, (QStringList{"Игрок 502", "Ник505"}));
    EXPECT_EQ(seen.name, "Игрок 502");
    EXPECT_EQ(seen.nick, "");
    EXPECT_EQ(seen.number, "2");
    EXPECT_EQ(seen.roles, (QList<bool>{false, true, false, true}));
    EXPECT_EQ(seen.roles_enabled, (QList<bool>{false, false, false, false}));
    EXPECT_EQ(seen.hidden_buttons_visible, (QList<bool>{false, false, false, false, false}));
    EXPECT_EQ(script.seen,
              QStringList{"Извините, изменение амплуа игрока программно пока невозможно. Измените "
                          "запись о нем в соответствующем конфигурационном файле"});
}

TEST(TeamBrowser, ATeamWithoutPlayersShowsBlankDetails) {
    TMatch match = league();
    QStringList seen;
    TModalScript script({[&seen](QWidget* modal, TModalScript&) {
        auto* teams = modal->findChild<QListWidget*>("TeamsList");
        // Row 3 is team 7, which has the same name as row 1 but no players. Looking the team up by
        // its name could show the eight players of team 2 instead of an empty list.
        QTest::mouseClick(teams->viewport(), Qt::LeftButton, {}, item_rect(teams, 3).center());
        seen << QString::number(modal->findChild<QListWidget*>("PlayersList")->count())
             << modal->findChild<QLineEdit*>("lbName")->text()
             << modal->findChild<QLineEdit*>("lbNumber")->text();
        modal->close();
    }});
    TTeamsForm form(nullptr, match);
    form.exec();
    EXPECT_EQ(seen, (QStringList{"0", "", ""}));
}

}  // namespace
