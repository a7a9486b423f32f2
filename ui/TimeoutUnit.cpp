#include "TimeoutUnit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "match_clock.h"
#include "qt_text.h"
#include "ui_common.h"

namespace {
const char* const caption_text = "Таймаут";
const char* const hint_text = "Здесь вы можете указать комментарий для таймаута";
const char* const finish_caption = "Завершить таймаут";
const char* const lasted_text = "Длился ";
// An Enter that goes down this soon after the dialog appears was typed before it was seen.
constexpr uint32_t enter_after_ms = 500;
}  // namespace

TTimeoutForm::TTimeoutForm(QWidget* owner, TTickSource tick) : QDialog(owner), tick_(std::move(tick)) {
    set_up_dialog(this, "TimeoutForm", caption_text, QSize(434, 102), true);
    move(403, 300);

    Label2 = make_label(this, "Label2", QStringLiteral("00:00"), {8, 4, 200, 28});
    Label2->setFont(face(sans_faces, 24, true, true));
    Label1 = make_label(this, "Label1", QString::fromUtf8(hint_text), {8, 34, 418, 14});
    Edit1 = named(new QLineEdit(this), "Edit1");
    speak_as(Edit1, "Комментарий к таймауту");
    Edit1->setGeometry(8, 50, 418, 21);
    Edit1->setValidator(new TOneLineValidator(Edit1));
    BitBtn1 = named(new QPushButton(QString::fromUtf8(finish_caption), this), "BitBtn1");
    BitBtn1->setGeometry(8, 74, 418, 25);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);  // Enter in the comment field presses it
    connect(BitBtn1, &QPushButton::clicked, this, &TTimeoutForm::BitBtn1Click);
    setTabOrder(Edit1, BitBtn1);
    for (QWidget* keys : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(BitBtn1)}) {
        keys->installEventFilter(this);
    }
    Edit1->setFocus();

    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TTimeoutForm::Timer1Timer);
    Timer1->start();
    enter_.ready = [this] { return ticks_between(timeout_start_tick, tick_()) >= enter_after_ms; };
}

void TTimeoutForm::showEvent(QShowEvent* event) {
    timeout_start_tick = tick_();
    QDialog::showEvent(event);
}

void TTimeoutForm::Timer1Timer() {
    Label2->setText(to_qstring(format_match_time(ticks_between(timeout_start_tick, tick_()))));
}

void TTimeoutForm::BitBtn1Click() {
    // The length at the moment the timeout ends, not what the label last showed: the label is
    // refreshed only every tenth of a second, and not at all on a machine too busy to.
    Timer1Timer();
    std::string comment = lasted_text + to_std_string(Label2->text());
    if (!Edit1->text().isEmpty()) {
        comment += " (" + to_std_string(Edit1->text()) + ")";  // exactly as typed
    }
    comment_ = std::move(comment);
    accept();
}

void TTimeoutForm::keyPressEvent(QKeyEvent* event) {
    // The dialog has no cancel button: Esc ends nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TTimeoutForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter ends the timeout on its release, and only an Enter pressed once the dialog was seen:
    // the habitual Enter after the team's key must not end it at once.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        TFreshEnter::is_enter(static_cast<QKeyEvent*>(event))) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress) {
            enter_.press(key);
        } else if (enter_.release(key)) {
            BitBtn1->click();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
