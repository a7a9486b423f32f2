// The whole match of the end-to-end test again, from the keyboard alone: set up with Tab, arrows,
// Space and Enter, every event with its keys, the log corrected with F6, arrows, F2 and Delete, the
// dialogs answered with keys; the protocol comes out byte for byte the same.
#include <gtest/gtest.h>

#include <fstream>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTableView>
#include <QTest>

#include "EventLogModel.h"
#include "Main.h"
#include "TimeoutUnit.h"
#include "encoding.h"
#include "modal.h"
#include "session_state.h"
#include "window_fixture.h"

namespace {

using TStep = TModalScript::TStep;

void keys(const QString& sequence) {
    type_keys(sequence);
}

void key(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), code, modifiers);
}

// A message box answered with the letter of its button, as a person does without the mouse.
TStep answer(Qt::Key letter) {
    return [letter](QWidget* modal, TModalScript& script) {
        script.seen << static_cast<QMessageBox*>(modal)->text();
        QTest::keyClick(modal, letter);
    };
}

class Keyboard : public testing::Test {
protected:
    void SetUp() override {
        config.write("teams/three.ini", team_file(3, "Третьи", "Тр", 10));
        config.write("teams/five.ini", team_file(5, "Пятые", "Пт", 10));
        write_match_config(config);
        fs::create_directories(config.path() / "logs");
        form = std::make_unique<TMainForm>(config.path());
        form->set_tick_source([this] { return now; });
        form->set_report_opener([](const QString&) { return true; });
        show_and_activate(*form);
    }
    void back_to_window() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // `extended`: with a yellow card released by the other team's goal and an entry given up (the
    // league then has a yellow card, released by a goal).
    void play_the_match(const fs::path& protocol, const std::function<void()>& set_up = {},
                        bool extended = false);

    TConfigFolder config;
    std::unique_ptr<TMainForm> form;
    uint32_t now = 1000;
};

// The whole match played with the keys, saved at its catch into `protocol`; `set_up` is told when
// the teams and line-ups are set and before the first event.
void Keyboard::play_the_match(const fs::path& protocol, const std::function<void()>& set_up, bool extended) {
    // The set-up: teams chosen with the arrows and Tab, positions with the arrows and Enter, the
    // line-ups with the arrows and Space, Enter to confirm.
    auto select = [](QWidget*, TModalScript&) {
        key(Qt::Key_Down);
        key(Qt::Key_Down);  // Третьи
        key(Qt::Key_Tab);
        key(Qt::Key_Down);
        key(Qt::Key_Down);  // Пятые
        key(Qt::Key_Return);
    };
    auto position = [](int row) {
        return [row](QWidget*, TModalScript&) {
            for (int down = 0; down < row; ++down) {  // from the first line, shown chosen
                key(Qt::Key_Down);
            }
            key(Qt::Key_Return);
        };
    };
    auto lineups = [](QWidget*, TModalScript&) {
        for (int side = 0; side < 2; ++side) {
            for (int row = 0; row < 7; ++row) {  // the list starts on its first line
                key(Qt::Key_Space);
                key(Qt::Key_Down);
            }
            key(Qt::Key_Tab);
        }
        key(Qt::Key_Return);
    };
    {
        TModalScript setup({select, position(1), position(0), lineups});
        key(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(setup.answered(), 4);
    }
    back_to_window();
    if (set_up) {
        set_up();
    }
    ASSERT_EQ(form->match().match_teams[1], 3);
    ASSERT_EQ(form->match().match_teams[2], 5);
    EXPECT_EQ(find_player(form->match(), 309)->position, 3);  // as the end-to-end test chose
    EXPECT_EQ(find_player(form->match(), 509)->position, 1);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "lbEvents");
    key(Qt::Key_Space);  // the clock from the keyboard: started and stopped at the same moment
    EXPECT_TRUE(form->session().clock_running());
    key(Qt::Key_Space);
    EXPECT_FALSE(form->session().clock_running());

    keys("g1<");  // a goal of 301: three keystrokes
    if (extended) {
        keys("y3<");  // a yellow card for 303 at the standing clock: in the box at once, a whole minute
        EXPECT_EQ(control<QLabel>(*form, "PenaltyBox")->text(), "Удалены: P303 (Тр) 1:00");
    }
    keys("f4>1");   // a foul of 504, its reason the first line: its digit alone
    keys("r5<");    // a technical foul of 305
    keys("c3<8<");  // 303 off, 308 on
    keys("a2>");    // an own goal of 502: it scores for Третьи, and releases nobody of theirs
    EXPECT_EQ(control<QListWidget>(*form, "lbEvents")->currentRow(), 4);  // the type shown chosen
    if (extended) {
        EXPECT_EQ(control<QLabel>(*form, "PenaltyBox")->text(), "Удалены: P303 (Тр) 1:00");
        keys("f");
        key(Qt::Key_Backspace);  // given up: its row stays, counting nothing, shown so
        EXPECT_EQ(form->session().uncounted_rows().size(), 1u);
    }
    {
        TModalScript timeout({[this](QWidget*, TModalScript&) {
            now += 45300;
            static_cast<TTimeoutForm*>(QApplication::activeModalWidget())->Timer1Timer();
            for (const QChar ch : QStringLiteral("травма")) {
                QTest::sendKeyEvent(QTest::KeyAction::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                    QString(ch), Qt::NoModifier);
            }
            key(Qt::Key_Return);
        }});
        keys("t<");
    }
    back_to_window();
    form->Timer1Timer();

    // The log: F6 leads there; a command typed into its empty last row, a correction, a deletion.
    key(Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "lbAllEvents");
    key(Qt::Key_Down);  // the trailing row
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    key(Qt::Key_Right);  // its code
    keys("g 506\n");
    if (extended) {
        // Пятые score: the yellow card of Третьи's 303 ends there.
        EXPECT_TRUE(control<QLabel>(*form, "PenaltyBox")->text().isEmpty());
    }
    key(Qt::Key_Home, Qt::ControlModifier);  // the first row
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_F2);
    key(Qt::Key_A, Qt::ControlModifier);
    keys("g 302\n");
    {
        TModalScript question({answer(Qt::Key_Y)});
        key(Qt::Key_Home, Qt::ControlModifier);
        key(Qt::Key_Down);
        key(Qt::Key_Down);  // the technical foul was a mistake
        if (extended) {
            key(Qt::Key_Down);  // below the yellow card
        }
        key(Qt::Key_Delete);
        EXPECT_EQ(question.seen, QStringList{"Вы действительно хотите удалить это событие?"});
    }
    back_to_window();
    key(Qt::Key_F6);
    {
        TModalScript referees({answer(Qt::Key_N)});
        keys("s6>");
    }
    back_to_window();
    {
        std::vector<TModalScript::TStep> steps = {answer(Qt::Key_Y)};  // the referees confirm
        if (extended) {
            steps.push_back(answer(Qt::Key_Y));  // a row counts for nothing: saved as it is
        }
        steps.push_back([&](QWidget*, TModalScript&) {
            key(Qt::Key_A, Qt::ControlModifier);
            keys(QString::fromStdString(protocol.string()));
            key(Qt::Key_Return);
        });
        TModalScript finish(std::move(steps));
        keys("s6<");
        EXPECT_EQ(finish.answered(), extended ? 3 : 2);
        if (extended) {
            EXPECT_EQ(finish.seen.value(1),
                      "В протоколе 1 строка, которая не засчитана: 00:00:0 «Фол». Сохранить как есть?");
        }
    }
}

TEST_F(Keyboard, TheWholeMatchFromTheKeyboardGivesTheSameProtocol) {
    const fs::path protocol = config.path() / "logs" / "final.fty";
    ASSERT_NO_FATAL_FAILURE(play_the_match(protocol));
    std::string expected = read_file(fs::path(FIELDTALLY_SOURCE_DIR) / "tests/ui/data/end_to_end.txt");
    std::string crlf;
    for (const char c : expected) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(cp1251_to_utf8(read_file(protocol)), cp1251_to_utf8(utf8_to_cp1251(crlf)));
    if (!form->last_report().isEmpty()) {
        fs::remove_all(fs::path(form->last_report().toStdString()).parent_path());
    }
}

// The same match with what a real one has besides: a yellow card given at the standing clock and
// ended by the other team's goal, an entry given up, a timeout at the standing clock, the catch;
// its protocol byte for byte as kept beside the test.
TEST_F(Keyboard, AFullerMatchFromTheKeyboardGivesItsProtocol) {
    config.write("event_types.ini", read_file(config.path() / "event_types.ini") +
                                        "[event8]\nname=Жёлтая карточка\ncode=y\nparams=*\npenalty=1:00\n"
                                        "release=goal\n");
    form = std::make_unique<TMainForm>(config.path());
    form->set_tick_source([this] { return now; });
    form->set_report_opener([](const QString&) { return true; });
    show_and_activate(*form);
    const fs::path protocol = config.path() / "logs" / "fuller.fty";
    ASSERT_NO_FATAL_FAILURE(play_the_match(protocol, {}, true));
    const fs::path kept = fs::path(FIELDTALLY_SOURCE_DIR) / "tests/ui/data/keyboard_match.txt";
    std::string lf;
    for (const char c : cp1251_to_utf8(read_file(protocol))) {
        if (c != '\r') {
            lf += c;
        }
    }
    if (std::getenv("FIELDTALLY_WRITE_KEPT_PROTOCOL") != nullptr) {
        std::ofstream(kept, std::ios::binary) << lf;
    }
    EXPECT_EQ(lf, read_file(kept));
    EXPECT_EQ(form->match().clock_accumulated, 0u);  // the clock stood from the start: nothing counted
    if (!form->last_report().isEmpty()) {
        fs::remove_all(fs::path(form->last_report().toStdString()).parent_path());
    }
}

TEST_F(Keyboard, TheKeysStandBesideTheTypesAndInTheHelp) {
    TModalScript help({[](QWidget* modal, TModalScript& script) {
        script.seen << modal->objectName() << static_cast<QMessageBox*>(modal)->text();
        static_cast<QMessageBox*>(modal)->accept();
    }});
    key(Qt::Key_F1);
    ASSERT_EQ(help.seen.size(), 2);
    EXPECT_EQ(help.seen[0], "KeysHelp");
    EXPECT_TRUE(help.seen[1].contains("G / П — Гол")) << help.seen[1].toStdString();
    EXPECT_TRUE(help.seen[1].contains("Backspace")) << help.seen[1].toStdString();
    EXPECT_EQ(form->session().event_type_keys(),
              (std::vector<std::string>{"g", "f", "r", "c", "a", "t", "s"}));
}

// Typing at match speed never changes a counted row by accident: on a row whose command counts,
// letters and digits go to the event entry; a counted row opens its editor only on purpose (Enter,
// F2, a double click), while the trailing row still takes a typed command.
class KeysOnTheDesk : public TMatchWindow {};

TEST_F(KeysOnTheDesk, TypingOnACountedRowEntersAnEventInsteadOfOverwritingIt) {
    click_type(0);
    click_player(301);
    ASSERT_EQ(log_cell(1, 2), "g 301");
    key(Qt::Key_F6);  // to the log, which says where the keys go now
    ASSERT_EQ(QApplication::focusWidget(), log_view());
    EXPECT_EQ(panel(0), "Клавиши — журналу: Enter или F2 — исправить (F6 — события)");
    go_to_cell(1, 2);
    keys("g7<");  // meant as a goal of 307
    EXPECT_EQ(open_editor(), nullptr);
    EXPECT_EQ(log_cell(1, 2), "g 301");
    EXPECT_EQ(log_cell(2, 2), "g 307");
    EXPECT_EQ(score(3), 20);
    go_to_cell(1, 2);
    keys("x9");  // keys that mean nothing start nothing there, nor move the cursor
    EXPECT_EQ(open_editor(), nullptr);
    EXPECT_EQ(log_view()->currentIndex().row(), TEventLogModel::view_row(1));
    EXPECT_EQ(log_cell(1, 2), "g 301");

    // A click on the current counted cell only selects it; a double click opens it.
    const QRect cell = log_view()->visualRect(log_view()->currentIndex());
    QTest::mouseClick(log_view()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // two clicks, not a double click
    EXPECT_EQ(open_editor(), nullptr);
    QTest::mouseDClick(log_view()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(open_editor(), nullptr);
    QTest::keyClick(open_editor(), Qt::Key_Escape);
    EXPECT_EQ(log_cell(1, 2), "g 301");

    // The trailing row takes a typed command as always.
    go_to_cell(log_rows() - 1, 2);
    keys("g 502\n");
    EXPECT_EQ(log_cell(3, 2), "g 502");
    EXPECT_EQ(score(5), 10);
    key(Qt::Key_F6);
    EXPECT_EQ(panel(0), "Клавиши — вводу событий: буква, номер, Enter (F6 — журнал)");

    // The clock from the keyboard: the space starts it, Esc or the space stops it.
    ASSERT_TRUE(form->session().clock_running());
    key(Qt::Key_Space);
    EXPECT_FALSE(form->session().clock_running());
    key(Qt::Key_Space);
    EXPECT_TRUE(form->session().clock_running());
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->session().clock_running());
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->session().clock_running());
    // On a focused button the space bar is the button's: the reset asks its question.
    control<QPushButton>(*form, "btRewindTime")->setFocus();
    TModalScript reset({TModalScript::press(QMessageBox::No)});
    key(Qt::Key_Space);
    EXPECT_EQ(reset.seen, QStringList{"Вы действительно хотите обнулить время матча?"});
    EXPECT_FALSE(form->session().clock_running());
}

// A substitution from the keyboard offers only a player of the first one's team: the number both
// teams have picks that team's player, one only the other team has is no choice, said in full.
TEST_F(KeysOnTheDesk, TheSecondPlayerOfASubstitutionIsOfferedFromTheFirstOnesTeam) {
    control<QListWidget>(*form, "lbEvents")->setFocus();
    keys("c1<");  // 301 leaves
    keys("8");
    EXPECT_EQ(panel(0), "Enter — P308 (8, Тр)");
    keys("\n");
    EXPECT_EQ(log_cell(1, 2), "c 301 308");
    EXPECT_EQ(player(308).on_field, 1);
    // A mouse click on the other team's table is still refused when applied, and said in full.
    click_type(3);
    click_player(302);
    click_player(508);
    EXPECT_EQ(panel(0), "Не засчитано: Невозможно поменять игроков 302 и 508 - они из разных команд");
    EXPECT_EQ(panel(1), "Невозможно поменять игроков 302 и 508 - они из разных команд");
}

// A row that counts for nothing (an entry given up, a refused command) never looks counted: it is
// coloured, says why on hover, takes no key meant for the entry, goes with Ctrl+Z, and the save
// names it before writing it into the protocol.
TEST_F(KeysOnTheDesk, ARowThatCountsForNothingIsShownSoAndNamedAtTheSave) {
    control<QListWidget>(*form, "lbEvents")->setFocus();
    keys("g");
    key(Qt::Key_Backspace);  // the entry given up
    EXPECT_EQ(panel(0), "Ввод события прерван: его строка в журнале не засчитана — Ctrl+Z уберёт её");
    ASSERT_EQ(log_rows(), 3);
    const QModelIndex dead = form->log_model().index(TEventLogModel::view_row(1), 1);
    EXPECT_TRUE(dead.data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(dead.data(Qt::AccessibleDescriptionRole)
                    .toString()
                    .startsWith("Не засчитано: Задано недостаточно параметров для события Гол"));
    key(Qt::Key_Z, Qt::ControlModifier);  // gone
    EXPECT_EQ(log_rows(), 2);

    keys("g");
    key(Qt::Key_Backspace);
    go_to_cell(1, 0);  // the dead row's time cell: keys typed there enter an event
    keys("g2<");
    EXPECT_EQ(open_editor(), nullptr);
    EXPECT_EQ(log_cell(1, 0), "00:00:0");
    EXPECT_EQ(log_cell(2, 2), "g 302");
    EXPECT_FALSE(form->log_model().index(TEventLogModel::view_row(2), 1).data(Qt::BackgroundRole).isValid());

    QStringList asked;
    {
        TModalScript save({[&asked](QWidget* modal, TModalScript&) {
            auto* box = static_cast<QMessageBox*>(modal);
            asked << box->text();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
            box->button(QMessageBox::No)->click();  // not now
        }});
        key(Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_EQ(asked,
              QStringList{"В протоколе 1 строка, которая не засчитана: 00:00:0 «Гол». Сохранить как есть?"});
}

}  // namespace

namespace {

// Ctrl+Z down to the set-up and Ctrl+Y (and Ctrl+Shift+Z) up to the end of the whole match: every
// counter and the protocol's bytes are those of each end, and nothing is asked on the way.
TEST_F(Keyboard, TheWholeMatchUndoneToItsSetUpAndRedoneToItsEnd) {
    const fs::path logs = config.path() / "logs";
    std::string set_up;
    ASSERT_NO_FATAL_FAILURE(play_the_match(logs / "final.fty", [&] {
        set_up = session_state(form->session());
        ASSERT_FALSE(form->session().save_protocol(logs / "set_up.fty").error);
    }));
    const std::string end = session_state(form->session());
    auto* undo = control<QAction>(*form, "Undo");
    auto* redo = control<QAction>(*form, "Redo");
    EXPECT_TRUE(undo->text().startsWith(QStringLiteral("Отменить: Снитч "))) << undo->text().toStdString();

    auto any_dialog = [](QWidget* modal, TModalScript& script) {
        script.seen << modal->objectName();
        modal->close();
    };
    TModalScript nothing_asked({any_dialog, any_dialog, any_dialog});
    back_to_window();
    int undone = 0;
    while (undo->isEnabled() && undone < 100) {
        key(Qt::Key_Z, Qt::ControlModifier);
        ++undone;
    }
    // Nine events (one typed into the log, one denied catch that left nothing), a correction and
    // a deletion.
    EXPECT_EQ(undone, 10);
    // Undo goes back through the log, not the clock: the kick-off stays as the clock's first start
    // gave it.
    EXPECT_EQ(without_particulars(session_state(form->session())), without_particulars(set_up));
    EXPECT_EQ(form->log_model().row_count(), 2);
    ASSERT_FALSE(form->session().save_protocol(logs / "undone.fty").error);
    EXPECT_EQ(read_file(logs / "undone.fty"), read_file(logs / "set_up.fty"));
    EXPECT_TRUE(redo->text().startsWith(QStringLiteral("Вернуть: Гол "))) << redo->text().toStdString();

    int redone = 0;
    while (redo->isEnabled() && redone < 100) {
        key(redone % 2 == 0 ? Qt::Key_Y : Qt::Key_Z,
            redone % 2 == 0 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        ++redone;
    }
    EXPECT_EQ(redone, undone);
    EXPECT_EQ(session_state(form->session()), end);
    ASSERT_FALSE(form->session().save_protocol(logs / "redone.fty").error);
    EXPECT_EQ(read_file(logs / "redone.fty"), read_file(logs / "final.fty"));
    EXPECT_EQ(nothing_asked.seen, QStringList());

    // In an open cell the keys are the editor's own: they change its text, not the log.
    key(Qt::Key_F6);
    key(Qt::Key_Home, Qt::ControlModifier);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    const QString shown = editor->text();
    keys("1");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), shown);
    EXPECT_EQ(session_state(form->session()), end);
    key(Qt::Key_Escape);
}

}  // namespace
