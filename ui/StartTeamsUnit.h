// The starting line-ups of both teams.
#pragma once

#include <QDialog>
#include <vector>

#include "model.h"

class QLabel;
class QListWidget;
class QPushButton;

class TStartForm : public QDialog {
    Q_OBJECT

public:
    // `warn_size` is the setting that asks for exactly seven players on the field.
    TStartForm(QWidget* owner, const TMatch& match, bool warn_size);

    void BitBtn1Click();
    // The answer: the ids of both teams' players on the field, as the last press of the Yes button
    // left them (a press refused for a team without seven included); as they stood before the
    // dialog when it was never pressed.
    const std::vector<int32_t>& on_field() const { return on_field_; }

protected:
    // No cancel button: Esc throws nothing away, and Enter confirms as the Yes button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill(int side, QListWidget* list, QLabel* title);
    void count(QListWidget* list, QLabel* counter);
    std::vector<const TPlayer*> players_of(int side) const;
    bool warn_unless_seven(QLabel* counter, int side);

    const TMatch& match_;
    bool warn_size_;
    std::vector<int32_t> on_field_;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QListWidget* CheckListBox2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};
