// The timeout dialog: a stopwatch of its own and a comment, written into the timeout's log row.
#pragma once

#include <QDialog>

#include "event_log.h"
#include "model.h"
#include "tick.h"
#include "ui_common.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TTimeoutForm : public QDialog {
    Q_OBJECT

public:
    // `row` is the log row of the timeout event, the one whose comment cell the dialog writes.
    TTimeoutForm(QWidget* owner, TMatch& match, TLogRows& log, int row, TTickSource tick);

    void Timer1Timer();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMatch& match_;
    TLogRows& log_;
    int row_;
    TTickSource tick_;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QTimer* Timer1 = nullptr;
    TFreshEnter enter_;
};
