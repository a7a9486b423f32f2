// The timeout dialog: a stopwatch of its own and a comment. Its answer is what the timeout's log row
// is to say of it; the session writes it there.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>

#include "tick.h"
#include "ui_common.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TTimeoutForm : public QDialog {
    Q_OBJECT

public:
    TTimeoutForm(QWidget* owner, TTickSource tick);

    void Timer1Timer();
    void BitBtn1Click();
    // The answer: "Длился 00:45:3 (comment)", set when the timeout was ended with the button;
    // nothing when the dialog was closed otherwise.
    const std::optional<std::string>& comment() const { return comment_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTickSource tick_;
    uint32_t timeout_start_tick = 0;  // when the dialog was shown
    std::optional<std::string> comment_;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QTimer* Timer1 = nullptr;
    TFreshEnter enter_;
};
