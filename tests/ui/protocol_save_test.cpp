/*
 * Drives the main window through saving a protocol with Ctrl+S and building the report by a click
 * on TimeLabel, and checks the files and messages that result. Dialogs are answered by a
 * TModalScript set up before the key or click that raises them, and what its steps record in
 * `seen` is what the tests compare. A fake opener notes each report path in `opened` instead of
 * starting a program. The DesktopOpener tests put the window's own opener back and give it shell
 * scripts as its only tools.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "EventLogModel.h"
#include "Main.h"
#include "encoding.h"
#include "modal.h"
#include "window_fixture.h"

namespace {

class ProtocolSave : public testing::Test {
protected:
    void SetUp() override {
        // The slash in the short name is deliberate: the save test checks that it becomes an
        // underscore in the proposed file name.
        config.write("teams/one.ini",
                     "[General]\nid=1\nname=Первые\nshortname=Пер/вые\n"
                     "[Player1]\nid=1\nfio=A\nrolecode=1\n[Player2]\nid=2\nfio=B\nrolecode=1\n");
        fs::create_directories(config.path() / "logs");
        form = std::make_unique<TMainForm>(config.path());
        // The result comes from `open_works`, so a test can switch to a desktop that fails to open
        // the report after the window is built.
        form->set_report_opener([this](const QString& path) {
            opened << path;
            return open_works;
        });
        show_and_activate(*form);
    }
    void TearDown() override {
        if (!form->last_report().isEmpty()) {  // the run's report folder goes with the test
            // Removes the report's whole parent folder, so the report must lie in a folder of its
            // own and not directly in the shared temporary one.
            fs::remove_all(QFileInfo(form->last_report()).absolutePath().toStdString());
        }
    }
    // Leaves a match with one goal by player 101, which is the 10 points checked at the end. The
    // event type has to be clicked before the player. It is kept out of SetUp because one test
    // needs the window without a match.
    void set_up_match() {
        run_new_match(*form, {select_teams(0, 1), line_ups({0, 1}, {0})});
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        auto* types = control<QListWidget>(*form, "lbEvents");
        // Item views take mouse events on their viewport, and visualItemRect is in the viewport's
        // coordinates.
        QTest::mouseClick(types->viewport(), Qt::LeftButton, {},
                          types->visualItemRect(types->item(0)).center());
        auto* grid = control<QTableWidget>(*form, "StringGrid1");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(0, 0)).center());
        ASSERT_EQ(find_team(form->match(), 1)->score, 10);
    }
    // Answers the save dialog with a file name typed in, as a person would; records the proposal.
    static TModalScript::TStep save_as(QString target) {
        // The target is captured by value because the step runs later, once a dialog is up and
        // save_as has returned. An empty target cancels the dialog.
        return [target](QWidget* modal, TModalScript& script) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                // An unexpected modal is noted and closed, so the test fails on its entries and
                // does not hang in the modal's event loop.
                script.seen << "<no save dialog>";
                modal->close();
                return;
            }
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            // Five entries, seen[0] to seen[4], written before the dialog is accepted or rejected.
            // Text recorded by a later step therefore starts at seen[5].
            script.seen << dialog->objectName() << edit->text() << QDir(dialog->directory()).absolutePath()
                        << dialog->defaultSuffix() << dialog->nameFilters().join('|');
            if (target.isEmpty()) {
                dialog->reject();
                return;
            }
            edit->setText(target);
            QTest::keyClick(edit, Qt::Key_Return);
        };
    }
    // Returns every entry the steps recorded, in order. The script must exist before Ctrl+S is
    // sent, since the key press opens the dialogs.
    QStringList save(std::vector<TModalScript::TStep> steps) {
        form->activateWindow();
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        TModalScript script(std::move(steps));
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        return script.seen;
    }

    TConfigFolder config;
    std::unique_ptr<TMainForm> form;
    QStringList opened;
    bool open_works = true;
};

TEST_F(ProtocolSave, BeforeAMatchNothingHappens) {
    // save_as records something for whatever modal it meets, so an empty list means that none
    // appeared.
    EXPECT_TRUE(save({save_as("x")}).isEmpty());
    QTest::mouseClick(control<QLabel>(*form, "TimeLabel"), Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ProtocolSave, SavesTheProtocolThenOpensTheReport) {
    set_up_match();
    const QString target = QString::fromStdString((config.path() / "logs" / "match.fty").string());
    const QStringList seen = save({save_as(target)});
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0], "SaveDialog1");
    EXPECT_TRUE(seen[1].startsWith("Пер_вые - Two "))
        << seen[1].toStdString();  // no folder from a short name
    EXPECT_TRUE(seen[1].endsWith(".fty"));
    EXPECT_EQ(seen[2], QString::fromStdString((config.path() / "logs").string()));
    EXPECT_EQ(seen[3], "fty");
    EXPECT_EQ(seen[4], "Файлы протокола Fieldtally (*.fty)|Все файлы (*)");

    const std::string text = cp1251_to_utf8(read_file(target.toStdString()));
    // The time depends on the running clock, so it is taken from the log. Row 0 is the header and
    // row 1 the goal.
    const std::string time = form->log_model().cell(1, 0);
    // Teams 1 and 2, the three players lined up, then the goal's time, description and code. The
    // five blank lines after "g 101" are the goal's empty fourth cell and the four cells of the
    // trailing row.
    EXPECT_EQ(text, "1\r\n2\r\n101\r\n102\r\n201\r\n" + time +
                        "\r\nГол A(О) (Пер/вые)\r\ng 101\r\n\r\n\r\n\r\n\r\n\r\n");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(".xlsx"));
    EXPECT_TRUE(QFileInfo::exists(opened[0]));

    // Saving again over the file asks first and replaces it whole.
    QStringList again = save({save_as(target), TModalScript::press(QMessageBox::Yes)});
    // The five entries of the save dialog and one for the question about replacing the file.
    ASSERT_EQ(again.size(), 6) << again.join(" | ").toStdString();
    EXPECT_TRUE(again[5].contains("match.fty")) << again[5].toStdString();
    EXPECT_EQ(cp1251_to_utf8(read_file(target.toStdString())), text);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]);  // every report is a new workbook
}

TEST_F(ProtocolSave, AFailedSaveSaysWhyAndBuildsNoReport) {
    set_up_match();
    // The folder "missing" is never created, so the write fails after the dialog has accepted the
    // name. The error message is the sixth entry.
    const QString target = QString::fromStdString((config.path() / "missing" / "match.fty").string());
    const QStringList seen = save({save_as(target), TModalScript::press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 6);
    EXPECT_TRUE(seen[5].startsWith("Не удалось сохранить протокол в файл " + target))
        << seen[5].toStdString();
    EXPECT_TRUE(seen[5].contains("нет такого файла или папки")) << seen[5].toStdString();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ProtocolSave, CancellingWritesNothingAndAReportThatCannotOpenIsNamed) {
    set_up_match();
    save({save_as(QString())});
    // No protocol: the folder holds the match's journal alone.
    EXPECT_EQ(QDir(QString::fromStdString((config.path() / "logs").string())).entryList(QDir::Files),
              QStringList{QString::fromStdString(form->session().journal_path().filename().string())});
    EXPECT_TRUE(opened.isEmpty());

    // From here the opener reports failure, and the message must give the report's path so that
    // the user can still find it.
    open_works = false;
    TModalScript script({TModalScript::press(QMessageBox::Ok)});
    QTest::mouseClick(control<QLabel>(*form, "TimeLabel"), Qt::LeftButton);
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_TRUE(script.seen[0].contains(form->last_report())) << script.seen[0].toStdString();
}

TEST_F(ProtocolSave, TheReportIsBuiltInAFolderOnlyThisUserMayEnter) {
    set_up_match();
    QTest::mouseClick(control<QLabel>(*form, "TimeLabel"), Qt::LeftButton);
    QTest::mouseClick(control<QLabel>(*form, "TimeLabel"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    const QFileInfo first(opened[0]);
    const QFileInfo second(opened[1]);
    EXPECT_EQ(first.absolutePath(), second.absolutePath());  // one folder for the run
    EXPECT_NE(first.fileName(), second.fileName());
    EXPECT_NE(QDir(first.absolutePath()), QDir(QDir::tempPath()));
    // The mask keeps only the read, write and execute bits, so the comparison is with exactly 0700
    // whatever special bits the folder carries.
    EXPECT_EQ(fs::status(first.absolutePath().toStdString()).permissions() & fs::perms::all,
              fs::perms::owner_all);
}

// The desktop's own opener, with stand-ins for its tools on the PATH.
class DesktopOpener : public ProtocolSave {
protected:
    // The base SetUp comes first because it creates the form. The empty opener then replaces the
    // recording one, which leaves `opened` unused in these tests.
    void SetUp() override {
        ProtocolSave::SetUp();
        form->set_report_opener({});
        saved_path = qgetenv("PATH");
        // The PATH now holds only the test's own folder, so a tool exists just when a test writes
        // it. The variable belongs to the whole process, hence the restoring in TearDown.
        qputenv("PATH", QByteArray::fromStdString((config.path() / "bin").string()));
    }
    void TearDown() override {
        qputenv("PATH", saved_path);
        ProtocolSave::TearDown();
    }
    void tool(const std::string& name, const std::string& script) {
        // The interpreter is given by its full path and the scripts use shell builtins such as
        // echo and exit, so they run despite the reduced PATH.
        config.write("bin/" + name, "#!/bin/sh\n" + script);
        fs::permissions(config.path() / "bin" / name, fs::perms::owner_all);
    }
    // Records what it was asked to open; the file appears only complete, so that a test that
    // waits for it never reads it half written (the PATH holds only the stand-ins: mv by its path).
    void stand_in_opener() {
        const std::string opened = (config.path() / "opened").string();
        tool("xdg-open",
             "echo \"$1\" > '" + opened + ".part' && /bin/mv '" + opened + ".part' '" + opened + "'\n");
    }
    // Returns the messages shown. With none, the opener is taken to have been started as a
    // separate process, so its file is waited for before the test reads it.
    QStringList report_clicked() {
        TModalScript script({TModalScript::press(QMessageBox::Ok)});
        QTest::mouseClick(control<QLabel>(*form, "TimeLabel"), Qt::LeftButton);
        if (script.seen.isEmpty()) {
            wait_until([this] { return fs::exists(config.path() / "opened"); });
        }
        return script.seen;
    }
    QByteArray saved_path;
};

TEST_F(DesktopOpener, WithoutAProgramForSpreadsheetsTheSecretaryIsToldWhereTheReportIs) {
    set_up_match();
    // It succeeds but prints nothing, so the case rests on the empty answer and not on a failing
    // exit code.
    tool("xdg-mime", "exit 0\n");  // knows no program for the type
    stand_in_opener();
    const QStringList seen = report_clicked();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].contains(form->last_report())) << seen[0].toStdString();
    EXPECT_FALSE(fs::exists(config.path() / "opened"));
}

TEST_F(DesktopOpener, ADesktopWithAProgramOpensTheReport) {
    set_up_match();
    tool("xdg-mime", "echo calc.desktop\n");
    stand_in_opener();
    const QStringList seen = report_clicked();
    EXPECT_TRUE(seen.isEmpty()) << seen.join(" | ").toStdString();
    // The newline is the one echo adds after the path.
    EXPECT_EQ(read_file(config.path() / "opened"), form->last_report().toStdString() + "\n");
}

TEST_F(ProtocolSave, AnEditStillOpenIsCommittedBeforeTheProtocolIsWritten) {
    set_up_match();
    auto* view = control<QTableView>(*form, "lbAllEvents");
    view->setFocus();
    // The model's index leaves out the header that cell() counts, so row 0 here is log row 1, the
    // goal. Column 2 holds its code.
    view->setCurrentIndex(form->log_model().index(0, 2));
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Selects the old code so that typing replaces it. No Return follows, which leaves the editor
    // open when Ctrl+S arrives.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "g 102");
    const QString target = QString::fromStdString((config.path() / "logs" / "match.fty").string());
    save({save_as(target)});
    const std::string text = cp1251_to_utf8(read_file(target.toStdString()));
    EXPECT_NE(text.find("\r\nГол B(О) (Пер/вые)\r\ng 102\r\n"), std::string::npos) << text;
    // The goal must move from 101 to 102 and not be counted for both, so the edit is applied to
    // the match as well as to the file.
    EXPECT_EQ(find_player(form->match(), 101)->goals, 0);
    EXPECT_EQ(find_player(form->match(), 102)->goals, 1);
}

}  // namespace
