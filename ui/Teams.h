// The read-only team browser: the loaded teams, their players and each player's details.
#pragma once

#include <QDialog>
#include <vector>

#include "model.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TTeamsForm : public QDialog {
    Q_OBJECT

public:
    TTeamsForm(QWidget* owner, const TMatch& match);

    void TeamsListClick();
    void PlayersListClick();
    void GroupBox1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void fill_players();
    void show_player();
    std::vector<const TPlayer*> players_of_chosen_team() const;

    const TMatch& match_;
    std::vector<int32_t> browser_team_ids;  // the team behind each entry of the team list
    QListWidget* TeamsList = nullptr;
    QListWidget* PlayersList = nullptr;
    QFrame* Panel1 = nullptr;
    QLineEdit* lbName = nullptr;
    QLineEdit* lbNick = nullptr;
    QLineEdit* lbNumber = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* role_boxes_[4] = {nullptr, nullptr, nullptr, nullptr};
    QPushButton* btExit = nullptr;
};
