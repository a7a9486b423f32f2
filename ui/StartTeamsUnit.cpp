/*
 * Lets the user tick the players who start the match on the field, one list for each side, and
 * turns the ticks into player ids. fill() adds rows in the order of players_of(), and
 * BitBtn1Click() walks the same order to get from a row back to its player, so the two must stay
 * in step. Each tick recounts its list into a label, and that label's text is what the check for
 * seven reads. The dialog is accepted only from the button, which Enter also presses.
 */
#include "StartTeamsUnit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include "qt_text.h"
#include "ui_common.h"

namespace {
const char* const caption_text = "Стартовые составы команд";
const char* const confirm_caption = "Да";
const char* const counter_text = "Всего: ";
// Must stay equal to counter_text followed by 7: warn_unless_seven() compares whole strings, so
// changing one text alone would make every team look wrong.
const char* const seven_text = "Всего: 7";
const char* const not_seven = "В команде %1 количество игроков на поле не равно семи";
}  // namespace

TStartForm::TStartForm(QWidget* owner, const TMatch& match, bool warn_size)
    : QDialog(owner), match_(match), warn_size_(warn_size) {
    set_up_dialog(this, "StartForm", caption_text, QSize(514, 588), false);

    Label3 = make_label(this, "Label3", QString(), {16, 16, 228, 28});
    Label4 = make_label(this, "Label4", QString(), {268, 16, 228, 28});
    for (QLabel* title : {Label3, Label4}) {
        title->setFont(face(serif_faces, 24));
    }
    CheckListBox1 = named(new QListWidget(this), "CheckListBox1");
    CheckListBox1->setGeometry(12, 48, 233, 417);
    CheckListBox2 = named(new QListWidget(this), "CheckListBox2");
    CheckListBox2->setGeometry(260, 48, 233, 417);
    Label1 = make_label(this, "Label1", QString::fromUtf8(counter_text) + "0", {8, 472, 200, 16});
    Label2 = make_label(this, "Label2", QString::fromUtf8(counter_text) + "0", {264, 472, 200, 16});
    BitBtn1 = named(new QPushButton(QString::fromUtf8(confirm_caption), this), "BitBtn1");
    BitBtn1->setAccessibleDescription(QStringLiteral("Подтвердить стартовые составы"));
    BitBtn1->setGeometry(8, 504, 489, 41);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TStartForm::BitBtn1Click);

    // Filled before itemChanged is connected, so building the rows sets off no recount; the
    // counters already read 0, as every box starts unticked. The titles set here are also needed
    // for the accessible names below.
    fill(1, CheckListBox1, Label3);
    fill(2, CheckListBox2, Label4);
    for (int side = 1; side <= 2; ++side) {
        for (const TPlayer* player : players_of(side)) {
            // Until the button is pressed, the answer is whoever the match already has on the
            // field, though the boxes do not show it.
            if (player->on_field == 1) {
                on_field_.push_back(player->id);
            }
        }
    }
    // Each list by its team; its counter says how many are ticked.
    CheckListBox1->setAccessibleName(QStringLiteral("Стартовый состав: %1").arg(Label3->text()));
    CheckListBox2->setAccessibleName(QStringLiteral("Стартовый состав: %1").arg(Label4->text()));
    CheckListBox1->setAccessibleDescription(
        QStringLiteral("Отметьте игроков, которые начинают матч на поле"));
    CheckListBox2->setAccessibleDescription(CheckListBox1->accessibleDescription());
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] { count(CheckListBox1, Label1); });
    connect(CheckListBox2, &QListWidget::itemChanged, this, [this] { count(CheckListBox2, Label2); });
}

// Null entries are skipped, so a position here is a list row and not always an index into
// team->players. The pointers are borrowed from the match's data. A side without a team gives an
// empty list.
std::vector<const TPlayer*> TStartForm::players_of(int side) const {
    std::vector<const TPlayer*> players;
    if (const TTeam* team = find_team(match_, team_of_side(match_, side))) {
        for (const auto& player : team->players) {
            if (player) {
                players.push_back(player.get());
            }
        }
    }
    return players;
}

void TStartForm::fill(int side, QListWidget* list, QLabel* title) {
    if (const TTeam* team = find_team(match_, team_of_side(match_, side))) {
        title->setText(to_qstring(team->shortname));
    }
    for (const TPlayer* player : players_of(side)) {
        auto* item = new QListWidgetItem(
            to_qstring(display_name(*player) + " (" + role_letter(player->position) + ")"), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Counts the whole list afresh at each change, so the number cannot drift from the ticks.
void TStartForm::count(QListWidget* list, QLabel* counter) {
    int checked = 0;
    for (int row = 0; row < list->count(); ++row) {
        checked += list->item(row)->checkState() == Qt::Checked ? 1 : 0;
    }
    counter->setText(QString::fromUtf8(counter_text) + QString::number(checked));
}

// Returns true when it has warned. A side without a team is named by an empty string in the
// message.
bool TStartForm::warn_unless_seven(QLabel* counter, int side) {
    if (counter->text() == QString::fromUtf8(seven_text)) {
        return false;
    }
    const TTeam* team = find_team(match_, team_of_side(match_, side));
    const std::string name = team != nullptr ? team->name : std::string();
    plain_information(this, QStringLiteral("Fieldtally"), QString::fromUtf8(not_seven).arg(to_qstring(name)));
    return true;
}

void TStartForm::BitBtn1Click() {
    bool warned = false;
    if (warn_size_) {
        warned = warn_unless_seven(Label2, 2);            // side 2 first,
        // The call stands left of ||, so it runs even when side 2 has already warned, and both
        // messages appear. With 6 ticked on side 1 and 7 on side 2, the first call gives false,
        // this one true, and the dialog stays open.
        warned = warn_unless_seven(Label1, 1) || warned;  // then side 1
    }
    // The answer follows the check marks at every press, a refused one included.
    on_field_.clear();
    for (int side = 1; side <= 2; ++side) {
        QListWidget* list = side == 1 ? CheckListBox1 : CheckListBox2;
        const std::vector<const TPlayer*> players = players_of(side);
        // Row k belongs to players[k]; the second bound keeps item() from being asked for a row
        // the list lacks.
        for (std::size_t k = 0; k < players.size() && static_cast<int>(k) < list->count(); ++k) {
            if (list->item(static_cast<int>(k))->checkState() == Qt::Checked) {
                on_field_.push_back(players[k]->id);
            }
        }
    }
    if (!warned) {
        accept();
    }
}

void TStartForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Taken here and dropped, because QDialog would close the dialog on Escape.
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            // Goes through the button, so Enter meets the same check for seven as a click.
            BitBtn1->click();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
