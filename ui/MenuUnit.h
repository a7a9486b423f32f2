// The choice dialog: one question, a list of answers, one of them picked.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "model.h"
#include "ui_common.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TMenuForm : public QDialog {
    Q_OBJECT

public:
    // The modal result of the hidden cancel button, and of the close box (only a question without
    // answers can be closed; a picked line's result is its number from 1).
    static constexpr int cancel_result = 99999;
    static constexpr int closed_result = 0;

    TMenuForm(QWidget* owner, std::string& last_choice);

    void set_question(const std::string& question, const std::vector<std::string>& answers);

    void ListBox1DblClick();
    void BitBtn1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    std::string& last_choice_;
    TFreshEnter enter_;
    bool asked_again_ = false;
    QPlainTextEdit* Memo1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

// Puts the question in the choice dialog and fills `result`: status = the picked answer's
// index and text = the answer. The close box asks again; only an empty list can be closed, and
// gives nothing (status 99998, text kept).
void choose_from_list(QWidget* owner, std::string& last_choice, const std::string& question,
                      const std::vector<std::string>& answers, TValue& result);
