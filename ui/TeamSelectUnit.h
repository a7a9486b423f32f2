// Choosing the two teams of a match.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "model.h"

class QComboBox;
class QPushButton;

class TTeamSelectForm : public QDialog {
    Q_OBJECT

public:
    TTeamSelectForm(QWidget* owner, const TMatch& match);

    void Button1Click();
    // The answer: the two teams chosen; nothing when the dialog was closed without a choice.
    const std::optional<TMatchTeams>& chosen() const { return chosen_; }

private:
    const TMatch& match_;
    std::vector<int32_t> team_choice_ids;  // the team behind each entry of the lists
    std::optional<TMatchTeams> chosen_;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* Button1 = nullptr;
};
