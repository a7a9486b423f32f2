/*
 * Browses the teams of a match, the players of the chosen team and the details of one player,
 * reading the match without changing it. Data flows one way: FormShow fills the team list,
 * fill_players the player list, and show_player the fields and role boxes. Each later step starts
 * from the current rows of the lists, and a row change enters the chain at the step that depends
 * on it. Rows serve as indexes into browser_team_ids and into the result of
 * players_of_chosen_team, so lists and vectors must keep the same order.
 */
#include "Teams.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

#include "qt_text.h"
#include "ui_common.h"

namespace {
const char* const caption_text = ">>> UNDER CONSTRUCTION <<<";
const char* const roles_locked_message =
    "Извините, изменение амплуа игрока программно пока невозможно. Измените запись о нем в соответствующем "
    "конфигурационном файле";
}  // namespace

TTeamsForm::TTeamsForm(QWidget* owner, const TMatch& match) : QDialog(owner), match_(match) {
    set_up_dialog(this, "TeamsForm", caption_text, QSize(773, 489), true);

    make_label(this, "Label1", QStringLiteral("Список команд чемпионата"), {8, 8, 0, 0});
    make_label(this, "Label2", QStringLiteral("Список игроков команды"), {232, 8, 0, 0});
    TeamsList = named(new QListWidget(this), "TeamsList");
    speak_as(TeamsList, "Список команд чемпионата");
    TeamsList->setGeometry(8, 24, 201, 409);
    PlayersList = named(new QListWidget(this), "PlayersList");
    speak_as(PlayersList, "Список игроков команды");
    PlayersList->setGeometry(232, 24, 233, 409);
    // The signal carries the new row, but the slots take no argument and read the current row from
    // the list. It is emitted for keyboard moves as well as clicks.
    connect(TeamsList, &QListWidget::currentRowChanged, this, &TTeamsForm::TeamsListClick);
    connect(PlayersList, &QListWidget::currentRowChanged, this, &TTeamsForm::PlayersListClick);

    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(473, 0, 7, height());

    struct TField {
        const char* name;
        const char* caption;
        QRect place;
    };
    // The order is fixed by the assignments after the loop: entry 0 becomes lbName, 1 lbNick, 2
    // lbNumber. Each caption sits 16 pixels above its field, so a field at y 72 has its caption at
    // 56.
    const TField fields[] = {{"lbName", "ФИО игрока", {488, 24, 273, 21}},
                             {"lbNick", "Ник игрока", {488, 72, 273, 21}},
                             {"lbNumber", "Номер", {488, 120, 121, 21}}};
    QLineEdit* edits[3];
    for (int i = 0; i < 3; ++i) {
        edits[i] = named(new QLineEdit(this), fields[i].name);
        edits[i]->setGeometry(fields[i].place);
        edits[i]->setReadOnly(true);
        auto* caption = new QLabel(QString::fromUtf8(fields[i].caption), this);
        caption->move(fields[i].place.x(), fields[i].place.y() - 16);
        caption->adjustSize();
        caption->setBuddy(edits[i]);
        speak_as(edits[i], fields[i].caption);
    }
    lbName = edits[0];
    lbNick = edits[1];
    lbNumber = edits[2];

    GroupBox1 = named(new QGroupBox(QStringLiteral("Амплуа игрока"), this), "GroupBox1");
    GroupBox1->setGeometry(496, 168, 233, 177);
    // A group box that is not checkable emits no clicked signal, so its mouse events are taken
    // through the dialog's eventFilter.
    GroupBox1->installEventFilter(this);
    const char* const box_names[] = {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"};
    const int box_tops[] = {24, 61, 98, 136};
    // `role` is the index of the name, the box and its place, and also the bit tested in
    // show_player. The arrays here and role_boxes_ hold four entries, so role_count must not
    // exceed 4.
    for (int role = 0; role < role_count; ++role) {
        role_boxes_[role] = named(new QCheckBox(to_qstring(role_names[role]), GroupBox1), box_names[role]);
        role_boxes_[role]->move(16, box_tops[role]);
        role_boxes_[role]->adjustSize();
        role_boxes_[role]->setEnabled(false);
        // A disabled box takes no clicks; let them reach the group, which explains why.
        role_boxes_[role]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Editing buttons that the browser does not offer: present, never shown.
    struct TButton {
        const char* name;
        const char* caption;
        QRect place;
    };
    for (const TButton& hidden : {TButton{"btCreateTeam", "Создать", {8, 440, 97, 25}},
                                  TButton{"btDelTeam", "Удалить", {112, 440, 97, 25}},
                                  TButton{"btCreatePlayer", "Создать", {232, 440, 113, 25}},
                                  TButton{"btDelPlayer", "Удалить", {352, 440, 113, 25}},
                                  TButton{"btSave", "Сохранить", {496, 392, 233, 33}}}) {
        auto* button = named(new QPushButton(QString::fromUtf8(hidden.caption), this), hidden.name);
        button->setGeometry(hidden.place);
        button->setVisible(false);
    }

    btExit = named(new QPushButton(QStringLiteral("Выход"), this), "btExit");
    btExit->setGeometry(496, 432, 233, 33);
    btExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Without this the button could become the dialog's default, and Enter in a list or field
    // would close the window.
    btExit->setAutoDefault(false);
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
}

// The constructor leaves the lists empty; they are filled here on each show event, which also puts
// the selection back on the first team.
void TTeamsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TTeamsForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Panel1->resize(Panel1->width(), height());
}

// Reacts to the left button's release over the group, including one over a role box, since those
// let the mouse through. Returning true ends the handling of that event; everything else goes on
// to QDialog.
bool TTeamsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GroupBox1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        GroupBox1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TTeamsForm::FormShow() {
    // Held for the whole function: clear() and setCurrentRow() would otherwise call TeamsListClick
    // while the list and browser_team_ids are out of step. The direct call to fill_players at the
    // end stands in for the signal, and also empties the details when there are no teams.
    const QSignalBlocker blocker(TeamsList);
    browser_team_ids.clear();
    TeamsList->clear();
    // Counts from 0, unlike the team choice dialog, so a team in slot 0 can be browsed too.
    for (std::size_t id = 0; id < match_.teams_table.size(); ++id) {
        if (const TTeam* team = match_.teams_table[id].get()) {
            TeamsList->addItem(to_qstring(team->name));
            browser_team_ids.push_back(static_cast<int32_t>(id));
        }
    }
    if (TeamsList->count() > 0) {
        TeamsList->setCurrentRow(0);
    }
    fill_players();
}

// The pointers stay owned by the match. Empty player slots are left out, so an index here is a row
// of PlayersList and not a slot of the team: with slots 0 and 2 taken, row 1 is slot 2. No current
// row or an unknown team gives an empty vector.
std::vector<const TPlayer*> TTeamsForm::players_of_chosen_team() const {
    std::vector<const TPlayer*> players;
    const int row = TeamsList->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= browser_team_ids.size()) {
        return players;
    }
    if (const TTeam* team = find_team(match_, browser_team_ids[static_cast<std::size_t>(row)])) {
        for (const auto& player : team->players) {
            if (player) {
                players.push_back(player.get());
            }
        }
    }
    return players;
}

void TTeamsForm::TeamsListClick() {
    fill_players();
}

void TTeamsForm::fill_players() {
    {
        // Keeps clear() and setCurrentRow() from calling show_player on a half-built list; it is
        // called once, after the block.
        const QSignalBlocker blocker(PlayersList);
        PlayersList->clear();
        for (const TPlayer* player : players_of_chosen_team()) {
            PlayersList->addItem(to_qstring(display_name(*player)));
        }
        if (PlayersList->count() > 0 && PlayersList->currentRow() < 0) {
            PlayersList->setCurrentRow(0);
        }
    }
    show_player();
}

void TTeamsForm::PlayersListClick() {
    show_player();
}

void TTeamsForm::show_player() {
    const std::vector<const TPlayer*> players = players_of_chosen_team();
    const int row = PlayersList->currentRow();
    // The vector is rebuilt on each call, so the row is checked against its size. A null player
    // blanks the fields and unchecks the boxes.
    const TPlayer* player = row >= 0 && static_cast<std::size_t>(row) < players.size()
                                ? players[static_cast<std::size_t>(row)]
                                : nullptr;
    lbName->setText(player ? to_qstring(player->fio) : QString());
    lbNick->setText(player ? to_qstring(player->nick) : QString());
    lbNumber->setText(player ? QString::number(number_of_player(player->id)) : QString());
    for (int role = 0; role < role_count; ++role) {
        // Each role is one bit of rolecode: a value of 5, binary 101, checks boxes 0 and 2.
        role_boxes_[role]->setChecked(player != nullptr && (player->rolecode & (1 << role)) != 0);
    }
}

void TTeamsForm::GroupBox1Click() {
    plain_information(this, QStringLiteral("Fieldtally"), QString::fromUtf8(roles_locked_message));
}
