// The game sheet from the desk, its dialogs answered as a person answers them: the officials from
// the menu and before a match's first sheet, the save that comes first, the choice of printer or PDF
// and the file; the PDF the same as `fieldtally --sheet` writes, and the same again from the
// protocol reopened.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QSettings>

#include "sha256.h"
#include "sheet_fixture.h"
#include "window_fixture.h"

namespace {

const QString program = QStringLiteral(FIELDTALLY_BINARY_DIR "/bin/fieldtally");

// Types into a line edit one character at a time, as a keyboard does (Cyrillic included).
void type_into(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::KeyAction::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// What the officials' form showed, field by field, and the names typed over them (an empty map
// presses «Готово» at once; `cancel` presses «Отмена» instead).
TModalScript::TStep officials_form(std::map<QString, QString> typed, bool cancel = false) {
    return [typed, cancel](QWidget* modal, TModalScript& script) {
        script.seen << modal->objectName();
        for (const char* name : {"edTournament", "edPlace", "edPitch", "edHeadReferee", "edAssistantReferees",
                                 "edSnitchReferee", "edSecretary", "edTimekeeper"}) {
            auto* edit = modal->findChild<QLineEdit*>(QString::fromLatin1(name));
            script.seen << (edit != nullptr ? QString::fromLatin1(name) + '=' + edit->text() : QString());
        }
        for (const auto& [name, text] : typed) {
            type_into(modal->findChild<QLineEdit*>(name), text);
        }
        QTest::mouseClick(modal->findChild<QPushButton*>(cancel ? "btCancel" : "btOk"), Qt::LeftButton);
    };
}

// A file dialog answered with a path typed in; what it proposed is recorded.
TModalScript::TStep file_dialog(const QString& target) {
    return [target](QWidget* modal, TModalScript& script) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) {
            script.seen << QStringLiteral("<not a file dialog: %1>").arg(modal->objectName());
            modal->close();
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        script.seen << dialog->objectName() << QDir(dialog->directory()).absoluteFilePath(edit->text());
        edit->setText(target);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

// The choice of printer or PDF: which buttons it has, then one of them clicked.
TModalScript::TStep sheet_choice(const char* button) {
    return [button](QWidget* modal, TModalScript& script) {
        script.seen << modal->objectName();
        QStringList buttons;
        for (const char* name : {"btPrint", "btPdf", "btCancel"}) {
            if (modal->findChild<QPushButton*>(name) != nullptr) {
                buttons << QString::fromLatin1(name);
            }
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        script.seen << buttons.join(',')
                    << (box != nullptr && box->defaultButton() != nullptr ? box->defaultButton()->objectName()
                                                                          : QString());
        QTest::mouseClick(modal->findChild<QPushButton*>(button), Qt::LeftButton);
    };
}

class SheetFromTheDesk : public testing::Test {
protected:
    void SetUp() override {
        fs::copy(fs::path(FIELDTALLY_SOURCE_DIR) / "config", config.path(), fs::copy_options::recursive);
        QSettings(QStringLiteral("Fieldtally"), QStringLiteral("Fieldtally")).remove(QStringLiteral("sheet"));
        form = open_desk();
    }
    std::unique_ptr<TMainForm> open_desk() {
        auto desk = std::make_unique<TMainForm>(config.path());
        desk->set_report_opener([this](const QString& path) {
            reports << path;
            return true;
        });
        desk->set_printers([this] { return printer; });
        show_and_activate(*desk);
        return desk;
    }
    // Драконы and Совы, the first seven of each on the field, every player with several roles at
    // his first; a few events clicked.
    void play() {
        std::vector<TModalScript::TStep> steps{select_teams(0, 1)};
        for (int question = 0; question < 8; ++question) {
            steps.push_back(double_click_answer(0));
        }
        steps.push_back(line_ups({0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}));
        const QStringList seen = run_new_match(*form, steps);
        ASSERT_EQ(seen.size(), 10) << seen.join(" | ").toStdString();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);
        click_event_type(*form, 0);  // goals of each team, a foul and its reason
        click_player(*form, 101);
        click_event_type(*form, 0);
        click_player(*form, 207);
        click_event_type(*form, 1);
        click_player(*form, 203);
        click_choice(*form, 1);
        ASSERT_EQ(find_team(form->match(), 1)->score, 10);
    }
    QStringList press_ctrl_p(TMainForm& desk, std::vector<TModalScript::TStep> steps) {
        desk.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&desk));
        TModalScript script(std::move(steps));
        QTest::keyClick(&desk, Qt::Key_P, Qt::ControlModifier);
        return script.seen;
    }
    QStringList choose_officials(std::vector<TModalScript::TStep> steps) {
        TModalScript script(std::move(steps));
        form->findChild<QAction*>("Officials")->trigger();
        return script.seen;
    }
    QString path(const std::string& name) {
        return QString::fromStdString((config.path() / "logs" / name).string());
    }

    TTempFolder config;
    std::unique_ptr<TMainForm> form;
    QStringList reports;
    bool printer = false;
};

const std::map<QString, QString> named_officials{
    {"edTournament", "Кубок Волги"},
    {"edPlace", "Казань"},
    {"edPitch", "Поле 2"},
    {"edHeadReferee", "Иванов Иван"},
    {"edAssistantReferees", "Петров, Сидоров"},
    {"edSnitchReferee", "Кузнецов Кирилл"},
    {"edSecretary", "Смирнова Анна"},
    {"edTimekeeper", "Попов Денис"},
};

TEST_F(SheetFromTheDesk, TheOfficialsGoWithTheMatchAndTheVenueWithTheDesk) {
    // Before a match there is nobody to name.
    QStringList seen = choose_officials({TModalScript::press(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].startsWith("Официальные лица указываются для матча")) << seen[0].toStdString();

    play();
    const std::string kickoff = form->session().particulars().kickoff;
    EXPECT_EQ(kickoff.size(), 5u);  // the clock ran: the match has begun
    seen = choose_officials({officials_form(named_officials)});
    ASSERT_EQ(seen.size(), 9) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen[0], "OfficialsForm");
    EXPECT_EQ(
        seen.mid(1).join('|'),
        "edTournament=|edPlace=|edPitch=|edHeadReferee=|edAssistantReferees=|edSnitchReferee=|edSecretary=|"
        "edTimekeeper=");
    TMatchParticulars expected;
    expected.tournament = "Кубок Волги";
    expected.place = "Казань";
    expected.pitch = "Поле 2";
    expected.kickoff = kickoff;
    expected.head_referee = "Иванов Иван";
    expected.assistant_referees = "Петров, Сидоров";
    expected.snitch_referee = "Кузнецов Кирилл";
    expected.secretary = "Смирнова Анна";
    expected.timekeeper = "Попов Денис";
    EXPECT_EQ(form->session().particulars(), expected);

    // Cancelled, the form changes nothing; opened again, it shows what the match has.
    seen = choose_officials({officials_form({{"edSecretary", "Другой"}}, true)});
    EXPECT_EQ(seen[7], "edSecretary=Смирнова Анна");
    EXPECT_EQ(form->session().particulars(), expected);

    // The next match is played at the desk's venue by officials not named yet, in this run and the
    // next; a restore of the match before brings its officials back with it.
    const fs::path journal = form->session().journal_path();
    form->session().start_over();
    form.reset();
    {
        TMainForm again(config.path());
        ASSERT_TRUE(again.session().restore_journal(journal).restored);
        EXPECT_EQ(again.session().particulars(), expected);
    }
    form = open_desk();
    play();
    seen = choose_officials({officials_form({})});
    EXPECT_EQ(seen.mid(1).join('|'),
              "edTournament=Кубок Волги|edPlace=Казань|edPitch=Поле 2|edHeadReferee=|edAssistantReferees=|"
              "edSnitchReferee=|edSecretary=|edTimekeeper=");
}

TEST_F(SheetFromTheDesk, CtrlPAsksForTheOfficialsSavesTheMatchThenWritesThePdfOfTheSavedFile) {
    play();
    const QString protocol = path("match.fty");
    const QString sheet = path("match.pdf");
    QStringList seen =
        press_ctrl_p(*form, {officials_form(named_officials), TModalScript::press(QMessageBox::Yes),
                             file_dialog(protocol), sheet_choice("btPdf"), file_dialog(sheet)});
    ASSERT_EQ(seen.size(), 17) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen[0], "OfficialsForm");
    EXPECT_TRUE(seen[9].startsWith("Протокол для подписи печатается по сохранённому протоколу"))
        << seen[9].toStdString();
    EXPECT_EQ(seen[10], "SaveDialog1");
    // No printer: the PDF alone is offered, and taken by Enter.
    EXPECT_EQ(seen.mid(12, 3), (QStringList{"SheetChoice", "btPdf,btCancel", "btPdf"}));
    EXPECT_EQ(seen[15], "SheetSaveDialog");
    EXPECT_EQ(seen[16], sheet);      // the protocol's name with .pdf, beside it
    EXPECT_TRUE(reports.isEmpty());  // a save on the way to the sheet opens no report
    EXPECT_FALSE(form->session().has_unsaved_changes());
    ASSERT_TRUE(QFileInfo::exists(sheet));
    EXPECT_TRUE(form->stb_panel(0)->text().startsWith("Протокол для подписи сохранён:"));

    const fs::path pdf = sheet.toStdString();
    const QString text = pdf_text(pdf);
    EXPECT_TRUE(text.contains("Главный судья: Иванов Иван"));
    EXPECT_TRUE(text.contains("Хронометрист: Попов Денис"));
    EXPECT_TRUE(text.contains("Фол Белка(О) (Совы) Захват соперника"));
    EXPECT_TRUE(
        text.contains(QString::fromStdString(sha256_hex(read_file(protocol.toStdString())).substr(0, 16))));
    EXPECT_EQ(event_lines(text).size(), 3);

    // The command line makes the same sheet of the same file.
    const fs::path command = config.path() / "command.pdf";
    const TRun run =
        run_program(program, {"--sheet", protocol, "-o", QString::fromStdString(command.string())});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(pdf_text(command), text);

    // The next sheet of the same match asks neither for the officials nor for a save.
    seen = press_ctrl_p(*form, {sheet_choice("btCancel")});
    EXPECT_EQ(seen.size(), 3) << seen.join(" | ").toStdString();

    // A change after the save: the sheet waits for the save, and is not made when it is refused.
    click_event_type(*form, 0);
    click_player(*form, 102);
    fs::remove(pdf);
    seen = press_ctrl_p(*form, {TModalScript::press(QMessageBox::No)});
    EXPECT_EQ(seen.size(), 1) << seen.join(" | ").toStdString();
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(SheetFromTheDesk, TheProtocolReopenedPrintsTheSameSheet) {
    play();
    const QString protocol = path("match.fty");
    press_ctrl_p(*form, {officials_form(named_officials), TModalScript::press(QMessageBox::Yes),
                         file_dialog(protocol), sheet_choice("btPdf"), file_dialog(path("live.pdf"))});
    const QString live = pdf_text(path("live.pdf").toStdString());
    ASSERT_TRUE(live.contains("Иванов Иван"));

    // Another run of the desk: the officials are offered before its first sheet, as they were saved.
    form.reset();
    form = open_desk();
    ASSERT_TRUE(form->open_protocol_file(protocol));
    const QStringList seen =
        press_ctrl_p(*form, {officials_form({}), sheet_choice("btPdf"), file_dialog(path("reopened.pdf"))});
    ASSERT_EQ(seen.size(), 14) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen[4], "edHeadReferee=Иванов Иван");
    EXPECT_EQ(pdf_text(path("reopened.pdf").toStdString()), live);
}

TEST_F(SheetFromTheDesk, WhereAPrinterExistsThePrintDialogIsOfferedFirst) {
    play();
    printer = true;
    const QStringList seen = press_ctrl_p(
        *form, {officials_form({}), TModalScript::press(QMessageBox::Yes), file_dialog(path("match.fty")),
                sheet_choice("btPrint"), [](QWidget* modal, TModalScript& script) {
                    script.seen << modal->objectName();
                    static_cast<QDialog*>(modal)->reject();
                }});
    ASSERT_EQ(seen.size(), 16) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen.mid(12, 3), (QStringList{"SheetChoice", "btPrint,btPdf,btCancel", "btPrint"}));
    EXPECT_EQ(seen[15], "PrintDialog1");
}

}  // namespace
