// Choosing the two teams of a match.
#pragma once

#include <QDialog>

#include "model.h"

class QComboBox;
class QPushButton;

class TTeamSelectForm : public QDialog {
    Q_OBJECT

public:
    TTeamSelectForm(QWidget* owner, TMatch& match);

    void Button1Click();

private:
    TMatch& match_;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* Button1 = nullptr;
};
