/*
 * Builds the main form on a temporary configuration folder and checks what it looks like and how
 * it behaves around a match: layout, clocks, menus and shortcuts, closing, start-up with missing
 * or wrong files, the lock on the journal folder, the message boxes and resizing. The tests
 * construct their own folder first and hand its path to the form, so they share no match data.
 * Where a message box is expected, a TModalScript is set up before the call that opens it, because
 * that call returns only once the box has been answered; the texts it collected in `seen` are
 * compared afterwards. Tests that measure widgets or send keys show and activate the window first.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>

#include "Fieldtally.h"
#include "Main.h"
#include "desk_lock.h"
#include "match_clock.h"
#include "modal.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

// Pins the designed geometry in pixels, in coordinates of the central widget, and then the state
// of a desk on which no match has been started. The size of the central widget comes first, since
// the rectangles further down only hold at 874 by 582.
TEST(MainWindow, ControlsStandWhereTheLayoutPutsThem) {
    TConfigFolder config;
    TMainForm form(config.path());
    ASSERT_FALSE(form.end_requested());
    show_and_activate(form);

    EXPECT_EQ(form.windowTitle(), "Fieldtally");
    EXPECT_EQ(form.centralWidget()->size(), QSize(874, 582));
    // The status bar adds its 19 pixels below the client area: 582 + 19 = 601.
    EXPECT_EQ(form.centralWidget()->height() + form.statusBar()->height(), 601);

    struct TPlace {
        const char* name;
        QRect rect;
    };
    // The right column meets the edges by arithmetic: Panel2 ends at 633 + 241 = 874, the client
    // width, and Panel1 at 541 + 41 = 582, the client height. A change to the window size
    // therefore has to be carried into these rows as well.
    const TPlace places[] = {
        {"lbTitle1", {24, 16, 104, 24}},
        {"lbTitle2", {328, 16, 104, 24}},
        {"StringGrid1", {8, 40, 305, 313}},
        {"StringGrid2", {320, 40, 305, 313}},
        {"lbAllEvents", {8, 384, 617, 185}},
        {"Panel3", {632, 64, 241, 105}},
        {"lbEvents", {632, 208, 233, 145}},
        {"lbAuxParams", {632, 384, 233, 145}},
        {"stb", {0, 582, 874, 19}},
        // The resize handler keeps the clocks at the right edge, the wall clock above the status bar.
        {"Panel2", {633, 0, 241, 66}},
        {"Panel1", {633, 541, 241, 41}},
    };
    for (const TPlace& place : places) {
        QWidget* widget = control(form, place.name);
        // Ends the test on a missing control, so that no null widget goes on to be measured.
        ASSERT_NE(widget, nullptr) << place.name;
        EXPECT_EQ(client_rect(form, widget), place.rect) << place.name;
    }
    for (const char* name : {"Label1", "Label2", "Label3", "Label7", "GameTimeLabel", "TimeLabel", "lbShort1",
                             "lbShort2", "lbScore1", "lbScore2"}) {
        EXPECT_NE(control<QLabel>(form, name), nullptr) << name;
    }
    // Only the top-left corners of these labels are compared; their width and height are left
    // free.
    EXPECT_EQ(client_rect(form, control(form, "Label1")).topLeft(), QPoint(8, 360));
    EXPECT_EQ(client_rect(form, control(form, "Label7")).topLeft(), QPoint(632, 176));
    EXPECT_EQ(client_rect(form, control(form, "Label3")).topLeft(), QPoint(632, 368));
    EXPECT_EQ(control<QLabel>(form, "Label3")->text(), "Допольнительные параметры");
    EXPECT_EQ(control<QLabel>(form, "GameTimeLabel")->text(), "00:00:0");
    EXPECT_TRUE(control<QLabel>(form, "TimeLabel")->text().startsWith("Время: "));
    EXPECT_EQ(control<QPushButton>(form, "btControlTime")->text(), "Запустить");
    EXPECT_EQ(control<QPushButton>(form, "btRewindTime")->text(), "Сбросить");
    // A property that was never set reads as 0 through toInt(), so these two checks also fail when
    // the tag is missing.
    EXPECT_EQ(control<QLabel>(form, "lbScore2")->property("tag").toInt(), 20);
    EXPECT_EQ(control<QLabel>(form, "lbShort1")->property("tag").toInt(), 10);
    EXPECT_EQ(form.stb_panel(0)->width(), 400);
    EXPECT_EQ(form.stb_panel(1)->width(), 50);

    auto* grid = control<QTableWidget>(form, "StringGrid1");
    EXPECT_EQ(grid->rowCount(), 16);
    EXPECT_EQ(grid->columnCount(), 5);
    EXPECT_EQ(grid->horizontalHeader()->height(), 16);
    EXPECT_EQ(grid->rowHeight(0), 16);
    // The widths add up to 295, which leaves 10 of the table's 305 pixels for whatever else it has
    // to draw.
    const int widths[] = {148, 25, 48, 44, 30};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(grid->columnWidth(column), widths[column]);
    }
    EXPECT_EQ(grid->horizontalHeaderItem(4)->text(), "Голы");

    auto* log = control<QTableView>(form, "lbAllEvents");
    EXPECT_FALSE(log->isEnabled());
    ASSERT_EQ(log->model()->columnCount(), 4);
    EXPECT_EQ(log->model()->rowCount(), 1);  // the trailing row below the header
    const char* headers[] = {"Время", "Описание события", "Код", "Комментарий"};
    // A 0 marks the column whose width is not compared exactly. The other three take 58 + 112 +
    // 166 = 336 of the log's 617 pixels, so the description can get at most 281, and the check
    // after the loop asks for more than 200.
    const int log_widths[] = {58, 0, 112, 166};  // the description takes the rest
    int total = 0;
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(log->model()->headerData(column, Qt::Horizontal).toString(),
                  QString::fromUtf8(headers[column]));
        if (log_widths[column] > 0) {
            EXPECT_EQ(log->columnWidth(column), log_widths[column]);
        }
        // The description column is added too, although its own width is not pinned: the sum
        // against the viewport is what shows that the columns fit side by side.
        total += log->columnWidth(column);
    }
    EXPECT_LE(total, log->viewport()->width());  // no horizontal scroll bar at the window's size
    EXPECT_GT(log->columnWidth(1), 200);

    // The event types in file order, from a Windows-1251 file; not choosable before a match.
    auto* events = control<QListWidget>(form, "lbEvents");
    EXPECT_FALSE(events->isEnabled());
    ASSERT_EQ(events->count(), 3);
    EXPECT_EQ(events->item(0)->text(), "Гол");
    EXPECT_EQ(events->item(2)->text(), "Timeout");
    EXPECT_EQ(form.match().event_kinds.size(), 1u);
    // Teams are looked up by their id, so ids 1 and 2 need a table of three entries, index 0
    // included.
    EXPECT_EQ(form.match().teams_table.size(), 3u);
    EXPECT_EQ(form.match().teams_table[1]->name, "Первые");
    // Loading teams does not choose them: both sides of the match stay at -1 although the table is
    // already filled.
    EXPECT_EQ(form.match().match_teams[1], -1);
    EXPECT_EQ(form.match().match_teams[2], -1);
    EXPECT_EQ(form.save_folder().toStdString(), (config.path() / "logs").string());
    EXPECT_TRUE(form.skipped_at_load().empty());
}

// Compares the label and the tick interval with the real local time. Since the test cannot stop
// that clock, it retries when a reading falls on the turn of a second instead of accepting a wide
// tolerance.
TEST(MainWindow, TheClocksShowTheTimeOfDayAndTickOnlyWhenTheyCanChange) {
    TConfigFolder config;
    TMainForm form(config.path());
    auto* timer = form.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    // The time of day as the local clock has it (read again when a second turned meanwhile).
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QTime before = QTime::currentTime();
        form.Timer1Timer();
        const QTime after = QTime::currentTime();
        // The handler ran between the two readings. If both show the same second, the label has to
        // show it too, so `before` can serve as the expected value.
        if (before.second() == after.second()) {
            EXPECT_EQ(control<QLabel>(form, "TimeLabel")->text().toStdString(),
                      wall_clock_text(before.hour(), before.minute(), before.second()));
            break;
        }
    }
    // Stopped, the next tick is at the next second of the time of day; running, the next tenth.
    auto expect_next_second = [&] {
        // Calls the tick handler so that the interval is computed afresh, then compares it with
        // the milliseconds left in the current second. At .300 there are 700 left, and an interval
        // from 670 to 730 passes, which allows for the time between the two readings.
        for (int attempt = 0; attempt < 3; ++attempt) {
            form.Timer1Timer();
            const int left = 1000 - QTime::currentTime().msec();
            if (left > 50) {  // not across a second's turn
                EXPECT_NEAR(timer->interval(), left, 30);
                return;
            }
            // At most 50 ms are left here, so waiting 60 carries the next attempt over the turn
            // and into a fresh second.
            QTest::qWait(60);
        }
        // Reached only when all three attempts fell close to a turn; without it the helper would
        // return without having compared anything.
        ADD_FAILURE() << "no quiet moment within a second";
    };
    EXPECT_TRUE(timer->isActive());
    expect_next_second();
    // The first call starts the match clock and the second stops it. The interval has to change
    // inside the click handler itself, because no tick is processed between the call and the
    // check.
    form.btControlTimeClick();
    EXPECT_EQ(timer->interval(), 100);
    form.btControlTimeClick();
    expect_next_second();
}

// The clock buttons' signs are drawn by the desk: on a clear ground, and the start button's turning
// into a stop sign while the clock runs.
TEST(MainWindow, TheClockButtonsShowWhatTheyDo) {
    TConfigFolder config;
    TMainForm form(config.path());
    show_and_activate(form);
    auto* control_time = control<QPushButton>(form, "btControlTime");
    auto* rewind_time = control<QPushButton>(form, "btRewindTime");
    // Renders the icon at a fixed 16 by 16 with a pixel ratio of 1 and in one format, so that the
    // images can be compared pixel by pixel whatever the scaling of the screen.
    const auto sign = [](QPushButton* button) {
        return button->icon().pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const auto opaque_pixels = [](const QImage& image) {
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Counts pixels that are more than half opaque, so the faint edge pixels of a
                // smoothed shape do not add to its area.
                opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        return opaque;
    };
    const QImage start = sign(control_time);
    const QImage reset = sign(rewind_time);
    // The corners show that the ground is transparent, the pixel count that something is drawn on
    // it at all; an empty icon would pass the first check but not the second.
    for (const QImage& image : {start, reset}) {
        ASSERT_EQ(image.size(), QSize(16, 16));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // the corners are the button's own
        EXPECT_EQ(qAlpha(image.pixel(15, 15)), 0);
        EXPECT_GT(opaque_pixels(image), 20);
    }
    EXPECT_NE(start, reset);

    QTest::mouseClick(control_time, Qt::LeftButton);
    const QImage stop = sign(control_time);
    EXPECT_NE(stop, start);
    EXPECT_GT(opaque_pixels(stop), opaque_pixels(start));  // a square fills more than a triangle
    QTest::mouseClick(control_time, Qt::LeftButton);
    // Stopping has to bring back exactly the first picture, so the icon follows the state of the
    // clock and does not merely change with a click.
    EXPECT_EQ(sign(control_time), start);
}

// Looks the menu actions up by object name and compares caption and shortcut, then the order of
// the menus, and last the settings and their switches. A renamed action fails here even if its
// caption is unchanged.
TEST(MainWindow, MenuCaptionsShortcutsAndSettings) {
    TConfigFolder config;
    TMainForm form(config.path());
    struct TItem {
        const char* name;
        const char* caption;
        QKeySequence keys;
    };
    // An empty key sequence is compared like the others, so an item listed with {} must have no
    // shortcut. Giving it one means changing its row here.
    const TItem items[] = {
        {"N2", "Просмотреть списки команд", QKeySequence(QStringLiteral("Ctrl+T"))},
        {"N3", "Начать новый матч", QKeySequence(QStringLiteral("Ctrl+N"))},
        {"N15", "Открыть протокол...", QKeySequence(QStringLiteral("Ctrl+O"))},
        {"N8", "Сохранить протокол текущего матча", QKeySequence(QStringLiteral("Ctrl+S"))},
        {"N13", "Табло для зрителей", QKeySequence(QStringLiteral("Ctrl+B"))},
        {"Undo", "Отменить", QKeySequence(QStringLiteral("Ctrl+Z"))},  // nothing to undo yet
        {"Redo", "Вернуть", QKeySequence(QStringLiteral("Ctrl+Y"))},
        {"N5", "Выход", QKeySequence(QStringLiteral("Ctrl+X"))},
        {"N7", "Подтверждение для удаления события", {}},
        {"N71", "Предупреждать, когда на поле не 7 человек", {}},
        {"N11", "Предлагать сохранить протокол сразу после пойманного снитча", {}},
        {"Officials", "Официальные лица…", {}},
        {"SheetPrint", "Протокол для подписи…", QKeySequence(QStringLiteral("Ctrl+P"))},
        {"N10", "Лицензионное соглашение", {}},
        {"N16", "О программе", {}},
    };
    for (const TItem& item : items) {
        auto* action = form.findChild<QAction*>(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(item.caption)) << item.name;
        EXPECT_EQ(action->shortcut(), item.keys) << item.name;
    }
    QStringList menus;
    for (QAction* menu : form.menuBar()->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, (QStringList{"Меню", "Настройки", "?"}));
    QStringList first_menu;
    for (QAction* action : control<QMenu>(form, "N1")->actions()) {
        // Separators are written as "-" so that their place in the menu is checked along with the
        // order of the actions.
        first_menu << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    }
    // Opening, restoring, the game sheet, the board and undo added.
    EXPECT_EQ(first_menu, (QStringList{"N2", "N3", "NextMatch", "N15", "RestoreJournal", "N8", "Officials",
                                       "SheetPrint", "N13", "Undo", "Redo", "-", "N5"}));

    // Every start: deletes confirmed, no line-up warning, save offered after the snitch.
    EXPECT_TRUE(form.confirm_deletes());
    EXPECT_FALSE(form.warn_lineup_size());
    EXPECT_TRUE(form.offer_save_on_snitch());
    auto* n7 = form.findChild<QAction*>(QStringLiteral("N7"));
    // Goes through the action, as a click in the menu would, and looks at the form's own flag.
    // Triggering it twice shows that the item switches both ways.
    n7->trigger();
    EXPECT_FALSE(form.confirm_deletes());
    n7->trigger();
    EXPECT_TRUE(form.confirm_deletes());
    form.findChild<QAction*>(QStringLiteral("N71"))->trigger();
    EXPECT_TRUE(form.warn_lineup_size());
    form.findChild<QAction*>(QStringLiteral("N11"))->trigger();
    EXPECT_FALSE(form.offer_save_on_snitch());
}

// Records which menu handlers the keys reached.
class TRecordingForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    // Names are appended in the order the handlers ran, so comparing the whole list also catches a
    // key that reaches two handlers or the same one twice.
    QStringList reached;

protected:
    // None of the overrides calls the base handler: the real ones could open dialogs, and this
    // test has no script to answer them. The names noted are those of the menu actions, which is
    // why OpenProtocolClick records N15.
    void N2Click() override { reached << QStringLiteral("N2"); }
    void N3Click() override { reached << QStringLiteral("N3"); }
    void N8Click() override { reached << QStringLiteral("N8"); }
    void OpenProtocolClick() override { reached << QStringLiteral("N15"); }
};

// Sends the keys to the form rather than triggering the actions, so the path from shortcut to
// handler is covered. The window must be active first, since Qt delivers window shortcuts only in
// the active window.
TEST(MainWindow, ShortcutsReachTheirHandlers) {
    TConfigFolder config;
    TRecordingForm form(config.path());
    show_and_activate(form);
    QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(form.reached, (QStringList{"N2", "N3", "N8", "N15"}));
}

// Takes the same question through the menu shortcut and through a close request. The two refusals
// come first because they leave the window open for the next block; the agreement that really
// closes it has to be last.
TEST(MainWindow, ClosingAsksAndNoKeepsTheProgramRunning) {
    TConfigFolder config;
    TMainForm form(config.path());
    show_and_activate(form);
    {
        TModalScript script({TModalScript::press(QMessageBox::No)});
        QTest::keyClick(&form, Qt::Key_X, Qt::ControlModifier);  // Exit in the menu
        EXPECT_EQ(script.answered(), 1);
        EXPECT_EQ(script.seen, QStringList{"Вы действительно хотите выйти из программы?"});
        EXPECT_TRUE(form.isVisible());
    }
    {
        // The close box and the system's close command (Alt+F4) both arrive as a close request.
        TModalScript script({TModalScript::press(QMessageBox::No)});
        // close() returns false when the form ignores the close event, so the answer No is seen by
        // the caller as well as in the window staying visible.
        EXPECT_FALSE(form.close());
        EXPECT_EQ(script.answered(), 1);
        EXPECT_TRUE(form.isVisible());
    }
    {
        TModalScript script({TModalScript::press(QMessageBox::Yes)});
        EXPECT_TRUE(form.close());
        EXPECT_EQ(script.seen, QStringList{"Вы действительно хотите выйти из программы?"});
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(MainWindow, AMissingEventFileIsNamedAndEndsTheProgramWithAnError) {
    TConfigFolder config(true, false);
    TModalScript script({TModalScript::press(QMessageBox::Ok)});
    // Runs the program's entry function on the application object the tests already have. With the
    // event file missing it has to return after the message instead of waiting in the event loop,
    // or this call would never come back.
    const int status = run_fieldtally(*qApp, config.path());
    EXPECT_NE(status, 0);
    EXPECT_EQ(script.seen, QStringList{QString::fromUtf8("Не найден обязательный файл ") +
                                       QString::fromStdString((config.path() / "events.ini").string())});
}

TEST(MainWindow, BothEventFilesMissingNamesEventTypesFirst) {
    TConfigFolder config(false, false);
    // Each missing file brings its own box, so two answers are needed; the order in `seen` is the
    // order in which the files were looked for.
    TModalScript script({TModalScript::press(QMessageBox::Ok), TModalScript::press(QMessageBox::Ok)});
    TMainForm form(config.path());
    // The constructor still finishes and leaves a usable object with empty lists; whoever creates
    // the form has to ask end_requested() before showing it.
    EXPECT_TRUE(form.end_requested());
    ASSERT_EQ(script.seen.size(), 2);
    EXPECT_TRUE(script.seen[0].endsWith("event_types.ini"));
    EXPECT_TRUE(script.seen[1].endsWith("events.ini"));
    EXPECT_TRUE(form.match().event_types.empty());
    EXPECT_EQ(control<QListWidget>(form, "lbEvents")->count(), 0);
}

// Covers both depths of skipping: an unacceptable team id drops the whole team, an unacceptable
// player id drops only that player. Team id=300 adds nothing to the table, while team 2 loses the
// entry with id=150 and keeps player 4.
TEST(MainWindow, SkippedTeamEntriesAreListedOnceAfterStartUp) {
    TConfigFolder config;
    config.write("teams/wrong.ini", "[General]\nid=300\n");
    config.write("teams/two.ini", "[General]\nid=2\n[Player1]\nid=150\n[Player2]\nid=4\n");
    TMainForm form(config.path());
    // Loading only collects the two entries. The script is created after the form because no box
    // may appear until report_skipped_at_load() is called, which then names both in a single
    // message.
    ASSERT_EQ(form.skipped_at_load().size(), 2u);
    TModalScript script({TModalScript::press(QMessageBox::Ok)});
    form.report_skipped_at_load();
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_TRUE(script.seen[0].contains("wrong.ini, секция [General], id=300"))
        << script.seen[0].toStdString();
    EXPECT_TRUE(script.seen[0].contains("two.ini, секция [Player1], id=150"));
    ASSERT_EQ(form.match().teams_table.size(), 3u);
    EXPECT_NE(form.match().teams_table[2]->players[4], nullptr);
}

// A second Fieldtally on the same data is told that a match is kept there and ends; on other
// data, or once the first has ended, it starts.
TEST(MainWindow, ASecondDeskOnTheSameFolderSaysSoAndDoesNotStart) {
    TConfigFolder config;
    const TPlaces places = portable_places(config.path());
    TDeskLock first;
    // `first` has to stay in scope and keep the lock while `second` tries; the refusal below
    // depends on it.
    ASSERT_TRUE(claim_desk(places, first));
    TDeskLock second;
    TModalScript script({TModalScript::press(QMessageBox::Ok)});
    EXPECT_FALSE(claim_desk(places, second));
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_TRUE(script.seen[0].startsWith("Fieldtally уже ведёт матч с журналами в папке <nobr>" +
                                          QString::fromStdString(places.journals.string()) + "</nobr>"))
        << script.seen[0].toStdString();  // a path is never broken over two lines
    // Assigning an empty lock releases the one held, which stands for the first desk ending. The
    // same `second` object that was refused can then take the folder.
    first = TDeskLock{};
    EXPECT_TRUE(claim_desk(places, second));
}

// A lock that cannot be held (its name taken by a folder, as a tester did after killing a desk) is no
// lock at all: the desk says why and what to do, and does not start; neither would a second one.
TEST(MainWindow, ADeskThatCannotLockItsFolderSaysWhyAndDoesNotStart) {
    TConfigFolder config;
    const TPlaces places = portable_places(config.path());
    // Puts a folder where the lock file would go, so the file cannot be created. This gives the
    // same failure on each run without touching access rights.
    fs::create_directories(places.journals / desk_lock_name);
    // The second pass shows that a failed claim leaves nothing behind that would let a later desk
    // through or change the message it gets.
    for (int desk = 0; desk < 2; ++desk) {
        TDeskLock lock;
        TModalScript script({TModalScript::press(QMessageBox::Ok)});
        EXPECT_FALSE(claim_desk(places, lock));
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_TRUE(script.seen[0].startsWith("Fieldtally не может закрепить за собой папку журналов <nobr>"))
            << script.seen[0].toStdString();
        EXPECT_TRUE(script.seen[0].contains("это папка, а не файл"));
        EXPECT_FALSE(lock.held());
    }
}

TEST(MainWindow, TheLicenceNoticeIsAPlainMessage) {
    TConfigFolder config;
    TMainForm form(config.path());
    TModalScript script({TModalScript::press(QMessageBox::Ok)});
    form.findChild<QAction*>(QStringLiteral("N10"))->trigger();
    // Stops here if no box was answered, since `seen` would then have no first element to read.
    // The wording of the notice is left open; it only must not be empty.
    ASSERT_EQ(script.answered(), 1);
    EXPECT_FALSE(script.seen[0].isEmpty());
    EXPECT_NE(script.seen[0], "<no such button>");
}

TEST(MainWindow, TheAboutBoxNamesTheFoldersInUse) {
    TConfigFolder config;
    {
        TMainForm form(config.path());  // beside the program
        TModalScript script({TModalScript::press(QMessageBox::Ok)});
        form.findChild<QAction*>(QStringLiteral("N16"))->trigger();
        ASSERT_EQ(script.answered(), 1);
        // In the portable arrangement protocols and journals share the one folder `logs`, so the
        // same path is expected twice in the text below.
        const QString logs = QString::fromStdString((config.path() / "logs").string());
        // Each path kept on one line.
        EXPECT_EQ(
            script.seen[0],
            "Fieldtally — протокол и статистика матча по квиддичу.<br><br>Файлы команд и событий: <nobr>" +
                QString::fromStdString(config.path().string()) + "</nobr><br>Протоколы: <nobr>" + logs +
                "</nobr><br>Журналы матчей: <nobr>" + logs +
                "</nobr><br><br>Программа работает из своей папки: всё хранится рядом с ней.");
    }
    // Installed: the user's folders, and protocols proposed there.
    TPlaces places{config.path(),
                   config.path() / "Документы" / "Fieldtally",
                   config.path() / "journals",
                   false,
                   false,
                   {}};
    TMainForm form(places);
    // With separate places the two folders must not be mixed up: the save folder follows
    // `protocols` and the session's journals follow `journals`, which are different paths here.
    EXPECT_EQ(form.save_folder().toStdString(), places.protocols.string());
    EXPECT_EQ(form.session().journal_folder(), places.journals);
    TModalScript script({TModalScript::press(QMessageBox::Ok)});
    form.findChild<QAction*>(QStringLiteral("N16"))->trigger();
    ASSERT_EQ(script.answered(), 1);
    EXPECT_TRUE(
        script.seen[0].contains("Протоколы: <nobr>" + QString::fromStdString(places.protocols.string())));
    // The closing sentence about everything lying beside the program belongs to the portable
    // arrangement only and must be gone here.
    EXPECT_FALSE(script.seen[0].contains("рядом с ней"));
}

TEST(MainWindow, MaximisedTheClocksKeepToTheRightAndAboveTheStatusBar) {
    TConfigFolder config;
    TMainForm form(config.path());
    form.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The offscreen screen is 800 pixels wide: maximised, the window takes the screen, not its own size.
    ASSERT_TRUE(wait_until([&] { return form.isMaximized() && form.centralWidget()->width() != 874; }));
    EXPECT_GE(form.frameGeometry().width(), form.screen()->availableGeometry().width());
    QWidget* client = form.centralWidget();
    const QRect wall = client_rect(form, control(form, "Panel1"));
    const QRect match_clock = client_rect(form, control(form, "Panel2"));
    // QRect::right() and bottom() give the last pixel inside the rectangle, one less than left +
    // width or top + height. Panel1 at its designed place has right() = 633 + 241 - 1 = 873, so
    // adding 1 gives the client width of 874.
    EXPECT_EQ(wall.right() + 1, client->width());
    EXPECT_EQ(wall.bottom() + 1, client->height());  // the status bar starts where the client ends
    EXPECT_EQ(match_clock.right() + 1, client->width());
    EXPECT_EQ(match_clock.top(), 0);
    form.showNormal();
    ASSERT_TRUE(wait_until([&] { return client->size() == QSize(874, 582); }));
    // Going back to normal size has to restore the designed position exactly, so the resize
    // handler may not add up shifts from one size to the next.
    EXPECT_EQ(client_rect(form, control(form, "Panel1")).topLeft(), QPoint(633, 541));
}

// A desk made larger gives the room to the log and the player tables; the column of the clock,
// the score and the event types keeps to the right edge; the row being entered stays in view.
TEST(MainWindow, ALargerDeskGivesTheRoomToTheLogAndTheTables) {
    TConfigFolder config;
    TMainForm form(config.path());
    show_and_activate(form);
    QWidget* client = form.centralWidget();
    // Measured before the resize, so the checks below compare growth and do not repeat the
    // designed numbers.
    const QRect log_before = client_rect(form, control(form, "lbAllEvents"));
    const QRect grid_before = client_rect(form, control(form, "StringGrid1"));
    const char* right_column[] = {"Panel2", "Panel3", "lbEvents", "lbAuxParams", "Panel1"};
    std::map<std::string, int> gap;  // from the right edge, as designed
    for (const char* name : right_column) {
        // The distance is taken without the +1 for QRect::right(), so a control flush with the
        // edge counts as 1 and lbEvents as 874 - 864 = 10. The offset is the same after the resize
        // and cancels out.
        gap[name] = client->width() - client_rect(form, control(form, name)).right();
    }
    form.resize(form.width() + 400, form.height() + 300);
    ASSERT_TRUE(wait_until([&] { return client->width() == 874 + 400; }));
    const QRect log = client_rect(form, control(form, "lbAllEvents"));
    EXPECT_EQ(log.width(), log_before.width() + 400);
    // The 300 pixels of extra height are shared: 200 go to the log and 100 to the player tables
    // above it. The shares have to add up to the whole, or the log would leave a gap or run past
    // the bottom.
    EXPECT_EQ(log.height(), log_before.height() + 200);
    EXPECT_EQ(client_rect(form, control(form, "StringGrid1")).height(), grid_before.height() + 100);
    // The second table and the log end on the same pixel as designed, 320 + 305 - 1 = 8 + 617 - 1
    // = 624, and they must still line up after the width has grown.
    EXPECT_EQ(client_rect(form, control(form, "StringGrid2")).right(), log.right());
    for (const char* name : right_column) {
        EXPECT_EQ(client->width() - client_rect(form, control(form, name)).right(), gap[name]) << name;
    }
    EXPECT_EQ(client_rect(form, control(form, "Panel1")).bottom() + 1, client->height());
    // The minimum size is the designed size, so shrinking as far as possible must give back the
    // first layout, with the log's rectangle unchanged.
    form.resize(form.minimumSize());
    ASSERT_TRUE(wait_until([&] { return client->size() == QSize(874, 582); }));
    EXPECT_EQ(client_rect(form, control(form, "lbAllEvents")), log_before);
}

}  // namespace
