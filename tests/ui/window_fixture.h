// What the window tests share: a configuration folder of their own, finding controls by name,
// showing a window and waiting for the event loop.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "EventLogModel.h"
#include "Main.h"
#include "modal.h"
#include "test_files.h"

namespace fs = std::filesystem;

// Readable failure messages for Qt's texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// A small configuration of its own for every test: two teams, three event types, one choice list.
class TConfigFolder : public TTempFolder {
public:
    explicit TConfigFolder(bool with_event_types = true, bool with_events = true) {
        write("teams/one.ini",
              "[General]\nid=1\nname=\xCF\xE5\xF0\xE2\xFB\xE5\nshortname=One\n"
              "[Player1]\nid=1\nfio=A\nrolecode=1\n");
        write("teams/two.ini",
              "[General]\nid=2\nname=Two\nshortname=Two\n[Player1]\nid=1\nfio=B\nrolecode=1\n");
        if (with_event_types) {
            write("event_types.ini",
                  "[event1]\nname=\xC3\xEE\xEB\ncode=g\nparams=h\n[event2]\nname=Foul\ncode=f\nparams=* "
                  "reason\n"
                  "[event3]\nname=Timeout\ncode=t\nparams=t\n");
        }
        if (with_events) {
            write("events.ini", "[reason]\nkind1=Push\n");
        }
    }
};

// A port nobody listens on now.
inline int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

template <typename T = QWidget>
T* control(QWidget& form, const char* name) {
    return form.findChild<T*>(QString::fromLatin1(name));
}

// Where a control stands in the client area (below the menu, the status bar included).
inline QRect client_rect(TMainForm& form, QWidget* widget) {
    QWidget* client = form.centralWidget();
    return QRect(widget->mapTo(&form, QPoint(0, 0)) - client->mapTo(&form, QPoint(0, 0)), widget->size());
}

// Lets the event loop run until the condition holds or two seconds have passed.
template <typename TCondition>
bool wait_until(TCondition condition) {
    for (int step = 0; step < 200 && !condition(); ++step) {
        QTest::qWait(10);
    }
    return condition();
}

// A mouse click as a real mouse delivers it: the release waits in the window system's queue while
// the press is handled, and reaches the widget early if that handling lets pending events run.
inline void mouse_click_with_queue(QWidget* widget, QPoint at) {
    bool released = false;
    QTimer::singleShot(0, widget, [widget, at, &released] {
        released = true;
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    });
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    while (!released) {
        QTest::qWait(1);
    }
}

inline void show_and_activate(QWidget& form) {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

// ---- steps that answer the new-match dialogs as a person would ----

// Chooses entries of the two team lists with the keyboard and presses "Выбрать".
inline TModalScript::TStep select_teams(int first, int second) {
    return [first, second](QWidget* modal, TModalScript& script) {
        auto* one = modal->findChild<QComboBox*>("ComboBox1");
        auto* two = modal->findChild<QComboBox*>("ComboBox2");
        QStringList entries;
        for (int i = 0; i < one->count(); ++i) {
            entries << one->itemText(i);
        }
        script.seen << entries.join('|');
        while (one->currentIndex() < first)
            QTest::keyClick(one, Qt::Key_Down);
        while (two->currentIndex() < second)
            QTest::keyClick(two, Qt::Key_Down);
        while (two->currentIndex() > second)
            QTest::keyClick(two, Qt::Key_Up);
        QTest::mouseClick(modal->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    };
}
inline TModalScript::TStep double_click_answer(int row) {
    return [row](QWidget* modal, TModalScript& script) {
        script.seen << modal->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
        auto* list = modal->findChild<QListWidget*>("ListBox1");
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
}
// The choice dialog closed from its title bar, which asks again, then line `row` double-clicked.
inline TModalScript::TStep close_box_then_answer(int row) {
    return [row](QWidget* modal, TModalScript& script) {
        script.seen << modal->windowTitle();
        modal->close();
        if (!modal->isVisible()) {
            script.seen << "closed";
            return;
        }
        auto* list = modal->findChild<QListWidget*>("ListBox1");
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
}
inline TModalScript::TStep close_box() {
    return [](QWidget* modal, TModalScript& script) {
        script.seen << modal->windowTitle();
        modal->close();
    };
}
inline TModalScript::TStep line_ups(std::vector<int> side1, std::vector<int> side2) {
    return [side1, side2](QWidget* modal, TModalScript& script) {
        for (const auto& [name, rows] :
             {std::pair{"CheckListBox1", side1}, std::pair{"CheckListBox2", side2}}) {
            auto* list = modal->findChild<QListWidget*>(name);
            for (int row : rows) {
                list->setCurrentRow(row);
                QTest::keyClick(list, Qt::Key_Space);
            }
        }
        script.seen << modal->findChild<QLabel*>("Label1")->text() + "/" +
                           modal->findChild<QLabel*>("Label2")->text();
        QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    };
}

// Starts a new match from the keyboard and answers its dialogs with `steps`; returns what they saw.
inline QStringList run_new_match(TMainForm& form, std::vector<TModalScript::TStep> steps) {
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    TModalScript script(std::move(steps));
    QTest::keyClick(&form, Qt::Key_N, Qt::ControlModifier);
    return script.seen;
}

// ---- a league of two full teams, and clicks as the secretary makes them ----

// A team of nine: numbers 1-7 start (three chasers, two beaters, a seeker, a keeper), 8 and 9
// wait on the bench; `rolecode_of_9` lets number 9 have several roles.
inline std::string team_file(int id, const std::string& name, const std::string& shortname,
                             int rolecode_of_9 = 2) {
    const int rolecodes[] = {0, 1, 1, 1, 2, 2, 4, 8, 1, rolecode_of_9};
    std::string text =
        "[General]\nid=" + std::to_string(id) + "\nname=" + name + "\nshortname=" + shortname + "\n";
    for (int number = 1; number <= 9; ++number) {
        text += "[Player" + std::to_string(number) + "]\nid=" + std::to_string(number) + "\nfio=P" +
                std::to_string(id * 100 + number) + "\nrolecode=" + std::to_string(rolecodes[number]) + "\n";
    }
    return text;
}

// The seven built-in codes, the foul with a reason from events.ini.
inline void write_match_config(const TConfigFolder& config) {
    config.write("event_types.ini",
                 "[event1]\nname=Гол\ncode=g\nparams=?\n[event2]\nname=Фол\ncode=f\nparams=? reason\n"
                 "[event3]\nname=Техфол\ncode=r\nparams=*\n[event4]\nname=Замена\ncode=c\nparams=? o\n"
                 "[event5]\nname=Автогол\ncode=a\nparams=?\n[event6]\nname=Таймаут\ncode=t\nparams=t\n"
                 "[event7]\nname=Снитч\ncode=s\nparams=c\n");
    config.write("events.ini", "[reason]\nhint=Причина фола?\nkind1=Толчок\nkind2=Захват\n");
}

// Keys to whatever has the keyboard's focus, as a person types them: letters and digits as text,
// '<' and '>' as the arrows, a line feed as Enter.
inline void type_keys(const QString& sequence) {
    for (const QChar ch : sequence) {
        QWidget* focus = QApplication::focusWidget();
        if (ch == '<' || ch == '>') {
            QTest::keyClick(focus, ch == '<' ? Qt::Key_Left : Qt::Key_Right);
        } else if (ch == '\n') {
            QTest::keyClick(focus, Qt::Key_Return);
        } else {
            QTest::sendKeyEvent(QTest::KeyAction::Click, focus,
                                ch.isDigit() ? Qt::Key(Qt::Key_0 + ch.digitValue()) : Qt::Key_unknown,
                                QString(ch), Qt::NoModifier);
        }
    }
}

inline void click_event_type(TMainForm& form, int row) {
    auto* list = control<QListWidget>(form, "lbEvents");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// A click on the row of a player in the table of his team's side.
inline void click_player(TMainForm& form, int32_t id) {
    const bool left = team_of_side(form.match(), 1) == id / 100;
    auto* grid = control<QTableWidget>(form, left ? "StringGrid1" : "StringGrid2");
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->item(row, 1)->text() == QString::number(id % 100)) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualItemRect(grid->item(row, 0)).center());
            return;
        }
    }
    ADD_FAILURE() << "no row for " << id;
}

inline void click_choice(TMainForm& form, int line) {
    auto* list = control<QListWidget>(form, "lbAuxParams");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(line)).center());
}

// A window with a match of teams 3 and 5 set up (numbers 1-7 on the field) and the clock running,
// and the secretary's clicks and keys on it.
class TMatchWindow : public testing::Test {
protected:
    void SetUp() override {
        config.write("teams/three.ini", team_file(3, "Третьи", "Тр"));
        config.write("teams/five.ini", team_file(5, "Пятые", "Пт"));
        write_match_config(config);
        form = std::make_unique<TMainForm>(config.path());
        form->set_tick_source([this] { return now; });
        show_and_activate(*form);
        // Teams 1 and 2 of the folder come first in the lists: 3 and 5 are entries 2 and 3.
        run_new_match(*form, {select_teams(2, 3), line_ups({0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6})});
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);
    }

    void click_type(int row) { click_event_type(*form, row); }
    void click_player(int32_t id) { ::click_player(*form, id); }
    void click_choice(int line) { ::click_choice(*form, line); }
    // A goal of each team, a foul with its second reason, a technical foul, a substitution and an
    // own goal, clicked as the secretary enters them.
    void click_each_kind_of_event() {
        click_type(0);
        click_player(301);
        click_type(0);
        click_player(502);
        click_type(1);
        click_player(504);
        click_choice(1);
        click_type(2);
        click_player(305);
        click_type(3);
        click_player(303);
        click_player(308);
        click_type(4);
        click_player(503);
    }
    void click_title(int side) {
        QTest::mouseClick(control<QLabel>(*form, side == 1 ? "lbTitle1" : "lbTitle2"), Qt::LeftButton);
    }
    const TPlayer& player(int32_t id) { return *find_player(form->match(), id); }
    int score(int32_t team) { return find_team(form->match(), team)->score; }
    QString log_cell(int row, int column) {
        return QString::fromStdString(form->log_model().cell(row, column));
    }
    int log_rows() { return form->log_model().row_count(); }
    QTableView* log_view() { return control<QTableView>(*form, "lbAllEvents"); }
    QString panel(int index) { return form->stb_panel(index)->text(); }
    // The cell editor the secretary is typing in (closed ones linger until deleted).
    QLineEdit* open_editor() {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor != nullptr && editor->objectName() == "lbAllEventsEditor" ? editor : nullptr;
    }
    // Puts the log's current cell on (log row, column) with the log focused, as a click would.
    void go_to_cell(int row, int column) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        log_view()->setFocus();
        log_view()->setCurrentIndex(form->log_model().index(TEventLogModel::view_row(row), column));
    }
    // Opens the editor on the current cell with F2 and replaces its text by typing.
    void retype_current_cell(const QString& text) {
        QTest::keyClick(log_view(), Qt::Key_F2);
        QLineEdit* editor = open_editor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    }

    TConfigFolder config;
    std::unique_ptr<TMainForm> form;
    uint32_t now = 1000;
};
