// A whole match from start to protocol: set up through the dialogs, recorded with the mouse,
// corrected by hand, saved, and reported; the protocol is compared byte for byte and the report's
// cells one by one with what was worked out by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "EventLogModel.h"
#include "Main.h"
#include "TimeoutUnit.h"
#include "encoding.h"
#include "modal.h"
#include "window_fixture.h"
#include "workbook.h"

namespace {

// The value of one cell of a written workbook, shared strings resolved.
std::string workbook_cell(const fs::path& path, const std::string& ref) {
    const std::string sheet = read_zip_entry(path, "xl/worksheets/sheet1.xml").value_or("");
    const std::string strings = read_zip_entry(path, "xl/sharedStrings.xml").value_or("");
    // The closing quote is part of the search: without it "A1" would also find A13. A sheet that
    // could not be read is empty text here, so it ends as "<empty>" too.
    const auto at = sheet.find("<c r=\"" + ref + "\"");
    if (at == std::string::npos) {
        return "<empty>";
    }
    const auto end = sheet.find("</c>", at);
    const std::string cell = sheet.substr(at, end - at);
    const auto v = cell.find("<v>");
    // The 3 is the length of "<v>". In `<c r="C2"><v>70</v></c>` the tag is at 10 and "</v>" at
    // 15, so two characters from 13 are taken: 70.
    const std::string value = cell.substr(v + 3, cell.find("</v>") - v - 3);
    // With t="s" the number is not the value but a zero-based index into the shared strings.
    if (cell.find("t=\"s\"") == std::string::npos) {
        return value;
    }
    std::size_t pos = 0;
    // Runs index + 1 times: for index 2 it steps over three "<si>" and stops just inside the
    // third.
    for (int index = std::stoi(value); index >= 0; --index) {
        pos = strings.find("<si>", pos) + 4;
    }
    // Looks for "<t" and then its ">", so a tag with attributes is passed as well as a plain one.
    const auto t = strings.find('>', strings.find("<t", pos)) + 1;
    return strings.substr(t, strings.find("</t>", t) - t);
}

class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        // Number 9 may beat or keep: the setup asks about him in both teams.
        config.write("teams/three.ini", team_file(3, "Третьи", "Тр", 10));
        config.write("teams/five.ini", team_file(5, "Пятые", "Пт", 10));
        write_match_config(config);
        fs::create_directories(config.path() / "logs");
        form = std::make_unique<TMainForm>(config.path());
        // The form's ticks come from `now`, read at each call, so time moves only when the test
        // changes it.
        form->set_tick_source([this] { return now; });
        form->set_report_opener([this](const QString& path) {
            reports << path;
            return true;
        });
        show_and_activate(*form);
    }
    void click_type(int row) { click_event_type(*form, row); }
    // The `::` is needed: this member hides the free function of the same name.
    void click_player(int32_t id) { ::click_player(*form, id); }
    // Null when the focus is on anything but a line edit; that is how type_into_log sees that no
    // cell was opened.
    QLineEdit* open_editor() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    // Without `replace` the first character goes to the table, whose cell opens on it, and the
    // rest to the editor: "g", then " 506". With it F2 opens the cell and Ctrl+A selects the old
    // text, so that typing overwrites it. Return commits either way.
    void type_into_log(int log_row, const QString& text, bool replace) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTableView* view = control<QTableView>(*form, "lbAllEvents");
        view->setFocus();
        view->setCurrentIndex(form->log_model().index(TEventLogModel::view_row(log_row), 2));
        if (replace) {
            QTest::keyClick(view, Qt::Key_F2);
            ASSERT_NE(open_editor(), nullptr);
            QTest::keyClick(open_editor(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(open_editor(), text);
        } else {
            QTest::keyClicks(view, text.left(1));
            ASSERT_NE(open_editor(), nullptr);
            QTest::keyClicks(open_editor(), text.mid(1));
        }
        ASSERT_NE(open_editor(), nullptr);
        QTest::keyClick(open_editor(), Qt::Key_Return);
    }

    // Declared before the form, so it is destroyed after it.
    TConfigFolder config;
    std::unique_ptr<TMainForm> form;
    uint32_t now = 1000;
    QStringList reports;
};

TEST_F(EndToEnd, AWholeMatchSavedAndReported) {
    const QStringList setup =
        run_new_match(*form, {select_teams(2, 3), double_click_answer(1), double_click_answer(0),
                              line_ups({0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6})});
    ASSERT_EQ(setup.size(), 4);  // the lists, a position question per team for number 9, the counters
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    click_type(0);  // a goal
    click_player(301);
    click_type(1);  // a foul, with its reason chosen from the list
    click_player(504);
    auto* choices = control<QListWidget>(*form, "lbAuxParams");
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                      choices->visualItemRect(choices->item(0)).center());
    click_type(2);  // a technical foul
    click_player(305);
    click_type(3);  // a substitution
    click_player(303);
    click_player(308);
    click_type(4);  // an own goal
    click_player(502);
    {
        // The script must stand before the click that opens the dialog, since the click returns
        // only when the modal dialog has closed.
        TModalScript timeout({[this](QWidget* modal, TModalScript&) {
            now += 45300;
            // Called by hand, so the dialog takes in the moved ticks without waiting for its real
            // timer.
            static_cast<TTimeoutForm*>(modal)->Timer1Timer();
            modal->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("травма"));
            QTest::mouseClick(modal->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
        }});
        click_type(5);
        QTest::mouseClick(control<QLabel>(*form, "lbTitle1"), Qt::LeftButton);
    }
    form->Timer1Timer();
    // Six events were entered above, so the trailing row is the seventh.
    type_into_log(7, "g 506", false);  // typed by hand into the trailing row
    type_into_log(1, "g 302", true);   // the first goal was someone else's
    {
        TModalScript question({TModalScript::press(QMessageBox::Yes)});
        QTableView* view = control<QTableView>(*form, "lbAllEvents");
        // Goal, foul, technical foul: the third row.
        view->setCurrentIndex(form->log_model().index(TEventLogModel::view_row(3), 0));
        QTest::keyClick(view, Qt::Key_Delete);  // the technical foul was a mistake
    }
    {
        // The referees deny this catch, so the match goes on and the next one can end it.
        TModalScript referees({TModalScript::press(QMessageBox::No)});
        click_type(6);
        click_player(506);
    }
    const fs::path protocol = config.path() / "logs" / "final.fty";
    {
        TModalScript finish({TModalScript::press(QMessageBox::Yes), [&](QWidget* modal, TModalScript&) {
                                 // The name of the line edit inside Qt's own file dialog.
                                 auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
                                 edit->setText(QString::fromStdString(protocol.string()));
                                 QTest::keyClick(edit, Qt::Key_Return);
                             }});
        click_type(6);
        click_player(306);
        EXPECT_EQ(finish.answered(), 2);
    }

    std::string expected = read_file(fs::path(FIELDTALLY_SOURCE_DIR) / "tests/ui/data/end_to_end.txt");
    std::string crlf;
    // The expected text is kept as UTF-8 with bare line feeds, the protocol is CP1251 with CRLF;
    // the expected side is converted, so the protocol's bytes are compared untouched.
    for (const char c : expected) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(read_file(protocol), utf8_to_cp1251(crlf));

    // Stops the test here if no report came, before reports[0] is read.
    ASSERT_EQ(reports.size(), 1);
    const fs::path report = reports[0].toStdString();
    // The 70 is 10 for the goal, 10 for the own goal of 502 and 50 for the catch. Column E counts
    // the same in tens while the player is on the field: 302 has 1 + 1 - 1 + 5 = 6; 303, replaced
    // after the first goal, has 1; 308, who came on for him, has 1 - 1 + 5 = 5. C4 and D8 are 0
    // because the goal of 301 was corrected and the technical foul of 305 deleted.
    const std::pair<const char*, const char*> cells[] = {
        {"B1", "Амплуа"}, {"A2", "Третьи"},   {"C2", "70"},  {"A5", "P302"},     {"C5", "1"},
        {"E5", "6"},      {"C4", "0"},        {"E6", "1"},   {"D8", "0 \\ 0"},   {"B9", "Ловец"},
        {"E11", "5"},     {"B12", "Вратарь"}, {"E12", "0"},  {"A13", "<empty>"}, {"A14", "Пятые"},
        {"C14", "10"},    {"C17", "0 (1)"},   {"E17", "-6"}, {"D19", "1 \\ 0"},  {"C21", "1"},
        {"E24", "0"},
    };
    for (const auto& [ref, value] : cells) {
        EXPECT_EQ(workbook_cell(report, ref), value) << ref;
    }
    fs::remove_all(report.parent_path());
}

}  // namespace
