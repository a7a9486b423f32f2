// The desk's penalty box in the status bar: who serves a penalty and the time left, a beep and a
// word in panel 0 when a time runs out, and the same told to a screen reader.
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <algorithm>

#include "Main.h"
#include "qt_text.h"

namespace {
const char* const penalty_box_caption = "Удалены: ";
const char* const penalty_box_spoken = "Удалённые игроки: ";
const char* const penalty_over_message = "Время удаления истекло: %1 может вернуться на поле";
}  // namespace

void TMainForm::show_penalties() {
    std::vector<TPenaltyShown> box = session_->penalty_box();
    if (box == shown_penalties_) {
        return;
    }
    for (const TPenaltyShown& penalty : box) {
        const bool was_over = std::any_of(shown_penalties_.begin(), shown_penalties_.end(),
                                          [&penalty](const TPenaltyShown& before) {
                                              return before.over && before.player == penalty.player;
                                          });
        const bool was_serving = std::any_of(shown_penalties_.begin(), shown_penalties_.end(),
                                             [&penalty](const TPenaltyShown& before) {
                                                 return !before.over && before.player == penalty.player;
                                             });
        if (penalty.over && !was_over && was_serving) {
            stb_panel(0)->setText(QString::fromUtf8(penalty_over_message).arg(to_qstring(penalty.player)));
            QApplication::beep();
        }
    }
    shown_penalties_ = std::move(box);
    QStringList shown;
    for (const TPenaltyShown& penalty : shown_penalties_) {
        shown << to_qstring(penalty.player + " " + penalty.left);
    }
    PenaltyBox->setText(shown.isEmpty()
                            ? QString()
                            : QString::fromUtf8(penalty_box_caption) + shown.join(QStringLiteral("; ")));
    // A screen reader reads the name: who is in the box, not only that there is one.
    PenaltyBox->setAccessibleName(shown.isEmpty() ? QString::fromUtf8(penalty_box_nobody)
                                                  : QString::fromUtf8(penalty_box_spoken) +
                                                        shown.join(QStringLiteral("; ")));
}
