// A protocol read back into a window: the match it was saved from, as the log, the counters and
// the file say; a damaged or foreign file refused with the match in progress untouched.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "Main.h"
#include "TimeoutUnit.h"
#include "commands.h"
#include "encoding.h"
#include "modal.h"
#include "session_state.h"
#include "window_fixture.h"

namespace {

// Answers a file dialog by typing the file's name, as a person would; records the dialog's name,
// the name it proposed and its folder. An empty `target` cancels it.
TModalScript::TStep type_file(const fs::path& target) {
    return [target](QWidget* modal, TModalScript& script) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) {
            script.seen << "<no file dialog>";
            modal->close();
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        script.seen << dialog->objectName() << name->text() << QDir(dialog->directory()).absolutePath();
        if (target.empty()) {
            dialog->reject();
            return;
        }
        name->setText(QString::fromStdString(target.string()));
        QTest::keyClick(name, Qt::Key_Return);
    };
}

class Reopen : public TMatchWindow {
protected:
    void SetUp() override {
        TMatchWindow::SetUp();
        keep_reports(*form);
    }
    void TearDown() override {
        for (const QString& report : reports) {
            fs::remove_all(QFileInfo(report).absolutePath().toStdString());
        }
    }
    void keep_reports(TMainForm& window) {
        window.set_report_opener([this](const QString& path) {
            reports << path;
            return true;
        });
    }
    // A fresh window on the same configuration, as after a restart.
    std::unique_ptr<TMainForm> fresh_window() {
        auto window = std::make_unique<TMainForm>(config.path());
        keep_reports(*window);
        show_and_activate(*window);
        return window;
    }
    // Ctrl+O in `window`, its questions answered by `steps`; what they saw.
    static QStringList open_with_keys(TMainForm& window, std::vector<TModalScript::TStep> steps) {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        TModalScript script(std::move(steps));
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        return script.seen;
    }
    void type_into_log(int row, const QString& text) {
        go_to_cell(row, 2);
        retype_current_cell(text);
        QTest::keyClick(open_editor(), Qt::Key_Return);
    }
    // Every kind of event, in the order it happened, then saved into `file` from the menu (the
    // catch's offer to save declined: the row for the next event comes after it).
    void record_match(const fs::path& target) {
        click_each_kind_of_event();
        now += 61234;
        {
            TModalScript timeout({[this](QWidget* modal, TModalScript&) {
                now += 30100;
                static_cast<TTimeoutForm*>(modal)->Timer1Timer();
                modal->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("травма"));
                QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
            }});
            click_type(5);
            click_title(2);
        }
        click_type(0);
        click_player(308);  // came on for 303
        {
            TModalScript referees({TModalScript::press(QMessageBox::Yes), type_file({})});
            click_type(6);
            click_player(306);
            ASSERT_EQ(referees.answered(), 2);
        }
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        TModalScript save({type_file(target)});
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(save.answered(), 1);
    }
    // The player tables as the window shows them.
    static QStringList team_tables(TMainForm& window) {
        QStringList cells;
        for (const char* name : {"StringGrid1", "StringGrid2"}) {
            auto* grid = control<QTableWidget>(window, name);
            for (int row = 0; row < grid->rowCount(); ++row) {
                for (int column = 0; column < grid->columnCount(); ++column) {
                    cells << (grid->item(row, column) != nullptr ? grid->item(row, column)->text()
                                                                 : QString());
                }
            }
        }
        return cells;
    }

    QStringList reports;
    fs::path file = config.path() / "logs" / "match.fty";
};

TEST_F(Reopen, AMatchSavedAndOpenedInAFreshWindowIsTheSameMatch) {
    record_match(file);
    ASSERT_FALSE(form->session().has_unsaved_changes());
    const std::string bytes = read_file(file);
    const std::string recorded = session_state(form->session());
    ASSERT_EQ(score(3), 80) << recorded;

    auto again = fresh_window();
    const QStringList seen = open_with_keys(*again, {type_file(file)});
    ASSERT_EQ(seen.size(), 3) << seen.join(" | ").toStdString();  // the dialog, and nothing more to say
    EXPECT_EQ(seen[0], "OpenDialog1");
    EXPECT_EQ(seen[2], QString::fromStdString((config.path() / "logs").string()));
    EXPECT_EQ(session_state(again->session()), recorded);  // log, counters and ratings alike
    EXPECT_EQ(team_tables(*again), team_tables(*form));
    for (const char* label : {"lbTitle1", "lbTitle2", "lbScore1", "lbScore2"}) {
        EXPECT_EQ(control<QLabel>(*again, label)->text(), control<QLabel>(*form, label)->text()) << label;
    }
    EXPECT_EQ(again->log_model().rowCount(), form->log_model().rowCount());
    EXPECT_TRUE(control<QListWidget>(*again, "lbEvents")->isEnabled());
    EXPECT_FALSE(again->session().has_unsaved_changes());

    // Saved again, into the file it came from as proposed: the same bytes.
    again->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(again.get()));
    TModalScript save({type_file(file), TModalScript::press(QMessageBox::Yes)});
    QTest::keyClick(again.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(save.seen.size(), 4) << save.seen.join(" | ").toStdString();
    EXPECT_EQ(save.seen[0], "SaveDialog1");
    EXPECT_EQ(save.seen[1], "match.fty");
    EXPECT_EQ(save.seen[2], QString::fromStdString((config.path() / "logs").string()));
    EXPECT_TRUE(save.seen[3].contains("match.fty"));  // replacing it is confirmed
    EXPECT_EQ(read_file(file), bytes);
}

TEST_F(Reopen, CorrectionsAndRefusedRowsComeBackAsTheLogShowedThem) {
    click_type(0);
    click_player(301);
    click_type(2);
    click_player(502);
    type_into_log(1, "g 302");               // a correction out of order
    type_into_log(log_rows() - 1, "g 399");  // refused, stays in the trailing row
    type_into_log(2, "r 599");               // refused in the middle
    ASSERT_EQ(form->session().save_protocol(file).error, std::nullopt);

    auto again = fresh_window();
    const QStringList seen = open_with_keys(*again, {type_file(file), TModalScript::press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 4) << seen.join(" | ").toStdString();
    EXPECT_TRUE(seen[3].startsWith("Протокол " + QString::fromStdString(file.string()) +
                                   " открыт, но восстановлено не всё."))
        << seen[3].toStdString();
    EXPECT_TRUE(seen[3].contains("строка журнала 2 (")) << seen[3].toStdString();
    EXPECT_TRUE(seen[3].contains("«r 599»): ")) << seen[3].toStdString();
    EXPECT_TRUE(seen[3].contains("строка журнала 3 («g 399»): ")) << seen[3].toStdString();
    ASSERT_EQ(again->log_model().row_count(), form->log_model().row_count());
    for (int row = 0; row < form->log_model().row_count(); ++row) {
        for (int column = 0; column < log_columns; ++column) {
            EXPECT_EQ(again->log_model().cell(row, column), form->log_model().cell(row, column)) << row;
        }
        EXPECT_EQ(counted_text(again->session().log(), row), counted_text(form->session().log(), row)) << row;
    }
    for (const int32_t id : {301, 302, 502, 599}) {
        const TPlayer* was = find_player(form->match(), id);
        const TPlayer* is = find_player(again->match(), id);
        ASSERT_EQ(was == nullptr, is == nullptr);
        if (was != nullptr) {
            EXPECT_EQ(is->goals, was->goals) << id;
            EXPECT_EQ(is->fouls + is->tech_fouls, was->fouls + was->tech_fouls) << id;
        }
    }
    EXPECT_EQ(control<QLabel>(*again, "lbScore1")->text(), control<QLabel>(*form, "lbScore1")->text());
    EXPECT_EQ(control<QLabel>(*again, "lbScore2")->text(), control<QLabel>(*form, "lbScore2")->text());
    // The secretary corrects the reopened log as during a match, and saves it.
    std::swap(form, again);
    type_into_log(2, "r 502");
    EXPECT_EQ(counted_text(form->session().log(), 2), "r 502");
    EXPECT_EQ(player(502).tech_fouls, 1);
    EXPECT_TRUE(form->session().has_unsaved_changes());
    ASSERT_EQ(form->session().save_protocol(file).error, std::nullopt);
    EXPECT_NE(cp1251_to_utf8(read_file(file)).find("\r\nr 502\r\n"), std::string::npos);
}

TEST_F(Reopen, ADamagedOrForeignFileLeavesTheMatchInProgressAlone) {
    click_type(0);
    click_player(301);
    const std::string before = session_state(form->session());
    const fs::path damaged = config.path() / "damaged.fty";
    config.write("damaged.fty", utf8_to_cp1251("3\r\n5\r\n301\r\n302\r\n00:01:0\r\nГол\r\ng 301\r\n"));
    // Unsaved: Cancel keeps everything and asks for no file.
    QStringList seen = open_with_keys(*form, {TModalScript::press(QMessageBox::Cancel)});
    EXPECT_EQ(seen,
              QStringList{"Протокол текущего матча не сохранён. Сохранить его, прежде чем открыть другой "
                          "протокол?"});
    // No: the file is asked for, read and refused with what is wrong and where.
    seen = open_with_keys(*form, {TModalScript::press(QMessageBox::No), type_file(damaged),
                                  TModalScript::press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 5) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen[4], "Протокол " + QString::fromStdString(damaged.string()) +
                           " не открыт: число строк не сходится: после команд и стартового состава должно "
                           "идти по четыре строки на строку журнала.\n\nТекущий матч не изменён.");
    EXPECT_EQ(session_state(form->session()), before);

    // The command line's way in asks the same question first; a file that is not there says so.
    {
        TModalScript missing({TModalScript::press(QMessageBox::No), TModalScript::press(QMessageBox::Ok)});
        EXPECT_FALSE(
            form->open_protocol_file(QString::fromStdString((config.path() / "nowhere.fty").string())));
        ASSERT_EQ(missing.seen.size(), 2);
        EXPECT_TRUE(missing.seen[1].contains(" не открыт: нет такого файла."))
            << missing.seen[1].toStdString();
    }
    EXPECT_EQ(session_state(form->session()), before);

    // Another league's match whose ids happen to be this league's: refused with the first row whose
    // description names someone else, not counted for this league's players.
    const fs::path foreign = config.path() / "foreign.fty";
    config.write("foreign.fty", utf8_to_cp1251("3\r\n5\r\n301\r\n501\r\n"
                                               "00:01:0\r\nГол P301(О) (Тр)\r\ng 301\r\n\r\n"
                                               "00:02:0\r\nГол Волк(О) (Драконы)\r\ng 501\r\n\r\n"
                                               "\r\n\r\n\r\n\r\n"));
    TModalScript other({TModalScript::press(QMessageBox::No), TModalScript::press(QMessageBox::Ok)});
    EXPECT_FALSE(form->open_protocol_file(QString::fromStdString(foreign.string())));
    ASSERT_EQ(other.seen.size(), 2);
    EXPECT_TRUE(
        other.seen[1].contains(" не открыт: строка 10: в протоколе «Гол Волк(О) (Драконы)», в "
                               "загруженной лиге игрок 501 — «P501 (Пт)»."))
        << other.seen[1].toStdString();
    EXPECT_EQ(session_state(form->session()), before);
    EXPECT_TRUE(form->session().has_unsaved_changes());
}

}  // namespace
