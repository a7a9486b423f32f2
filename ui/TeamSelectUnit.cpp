/*
 * Lets the user pick two teams of a match and hands back their ids. The constructor fills both
 * combo boxes and team_choice_ids in one pass, so a position in either list is also an index into
 * that vector. Button1Click turns the two positions into ids, stores them in chosen_ and closes
 * the dialog, or shows a message and leaves it open.
 */
#include "TeamSelectUnit.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

#include "qt_text.h"
#include "ui_common.h"

namespace {
const char* const caption_text = "Выберите команды, участвующие в матче";
const char* const choose_caption = "Выбрать";
const char* const two_teams_message = "Надо выбрать две разные команды!";
}  // namespace

TTeamSelectForm::TTeamSelectForm(QWidget* owner, const TMatch& match) : QDialog(owner), match_(match) {
    set_up_dialog(this, "TeamSelectForm", caption_text, QSize(404, 137), false);

    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->setGeometry(8, 24, 193, 21);
    ComboBox2 = named(new QComboBox(this), "ComboBox2");
    ComboBox2->setGeometry(224, 24, 169, 21);
    Button1 = named(new QPushButton(QString::fromUtf8(choose_caption), this), "Button1");
    Button1->setGeometry(152, 56, 97, 33);
    Button1->setDefault(true);  // Enter in either list chooses
    speak_as(ComboBox1, "Команда слева");
    speak_as(ComboBox2, "Команда справа");
    connect(Button1, &QPushButton::clicked, this, &TTeamSelectForm::Button1Click);

    // Team 0 is a file without an id: it is never offered for a match.
    team_choice_ids.clear();
    // Empty slots are skipped, so positions and ids drift apart: with teams at 1, 3 and 4,
    // position 1 stands for id 3. Both lists and the vector must grow together.
    for (std::size_t id = 1; id < match_.teams_table.size(); ++id) {
        if (const TTeam* team = match_.teams_table[id].get()) {
            ComboBox1->addItem(to_qstring(team->name));
            ComboBox2->addItem(to_qstring(team->name));
            team_choice_ids.push_back(static_cast<int32_t>(id));
        }
    }
    // Two or more teams start as a pair the button accepts, positions 0 and 1. With one team the
    // right list gets -1.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    ComboBox2->setCurrentIndex(ComboBox2->count() > 1 ? 1 : -1);
}

void TTeamSelectForm::Button1Click() {
    const int first = ComboBox1->currentIndex();
    const int second = ComboBox2->currentIndex();
    const int count = static_cast<int>(team_choice_ids.size());
    // Entries are told apart by their place: two teams of one name are two entries.
    if (first < 0 || second < 0 || first == second || first >= count || second >= count) {
        plain_information(this, QStringLiteral("Fieldtally"), QString::fromUtf8(two_teams_message));
        return;
    }
    // The check above has ruled out -1, which these casts would turn into a huge index.
    chosen_ = TMatchTeams{team_choice_ids[static_cast<std::size_t>(first)],
                          team_choice_ids[static_cast<std::size_t>(second)]};
    accept();
}
