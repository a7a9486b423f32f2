// The main window's keys: where a key goes (the keyboard entry, the log and its editor, the lists,
// the clock), and the mouse gestures on the window's own labels.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

#include "EventLogModel.h"
#include "Main.h"
#include "qt_text.h"
#include "ui_common.h"

namespace {
// Where the keys go, said when the focus moves between the event list and the log.
const char* const keys_in_list = "Клавиши — вводу событий: буква, номер, Enter (F6 — журнал)";
const char* const keys_in_log = "Клавиши — журналу: Enter или F2 — исправить (F6 — события)";
}  // namespace

bool TMainForm::TEntryKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    return event->type() == QEvent::KeyPress && !form_.destroying_ &&
           form_.entry_key(watched, static_cast<QKeyEvent*>(event));
}

bool TMainForm::entry_key(QObject* watched, const QKeyEvent* event) {
    QWidget* focus = QApplication::focusWidget();
    // Each key once, where it arrives first; never in a dialog or the log's editor, and in the log
    // on any event's row (typing there must never overwrite it), not on the trailing row, which
    // takes a command typed into it.
    const bool in_log = focus != nullptr && (focus == lbAllEvents || lbAllEvents->isAncestorOf(focus));
    if (watched != (focus != nullptr ? static_cast<QObject*>(focus) : this) || !isActiveWindow() ||
        QApplication::activeModalWidget() != nullptr || !lbEvents->isEnabled() ||
        (in_log && !(focus == lbAllEvents && lbAllEvents->event_row(lbAllEvents->currentIndex())))) {
        return false;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;  // the menu's shortcuts
    }
    const int code = event->key();
    // A focused button keeps its own space bar (the reset button must not start the clock).
    if (code == Qt::Key_Space && !event->isAutoRepeat() && qobject_cast<QAbstractButton*>(focus) == nullptr) {
        btControlTime->click();  // the clock from the keyboard, as the button would (not before a match)
        return true;
    }
    TEntryKey key;
    if (code >= Qt::Key_0 && code <= Qt::Key_9) {
        key.kind = TEntryKey::digit;
        key.value = code - Qt::Key_0;
    } else if (code == Qt::Key_Return || code == Qt::Key_Enter) {
        key.kind = TEntryKey::enter;
    } else if (code == Qt::Key_Backspace) {
        key.kind = TEntryKey::backspace;
    } else if (code == Qt::Key_Left || code == Qt::Key_Right) {
        key.kind = code == Qt::Key_Left ? TEntryKey::left : TEntryKey::right;
    } else if (event->text().size() == 1 && event->text().at(0).isPrint() && !event->isAutoRepeat()) {
        key.text = to_std_string(event->text());
    } else {
        return false;
    }
    if (!session_->press_entry_key(key)) {
        return false;
    }
    if (const int type = session_->type_chosen_by_key(); type >= 0) {
        const QSignalBlocker quiet(lbEvents);  // shown chosen, not chosen again
        lbEvents->setCurrentRow(type);
    }
    return true;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (destroying_) {
        return false;
    }
    if (watched == client_ && event->type() == QEvent::Resize) {
        FormResize();
    }
    if (watched == PenaltyBoxPlace && event->type() == QEvent::Resize) {
        PenaltyBox->setFixedSize(PenaltyBoxPlace->size());
    }
    if ((watched == lbEvents || watched == lbAllEvents) && event->type() == QEvent::FocusIn) {
        say_where_keys_go(watched == lbAllEvents);
    }
    if (watched == lbEvents || watched == lbAuxParams) {
        bool& key_down = aux_key_down_;
        auto* list = static_cast<QListWidget*>(watched);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Down || key == Qt::Key_Up) && list->selectedItems().isEmpty() &&
                list->count() > 0) {
                // Nothing chosen yet: the first arrow key goes to the first line (the view's focus
                // handling has made it current without choosing it, so a move would skip it).
                {
                    const QSignalBlocker blocker(list);
                    list->setCurrentRow(0);
                }
                if (list == lbAuxParams) {
                    session_->pick_choice(0);
                }
                return true;
            }
            if (list == lbEvents && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
                list->currentRow() >= 0) {
                // In the list of event types the arrows only move the highlight: an event begins with
                // Enter on the type shown, or with the type's key, never with a move on the way.
                session_->choose_event_type(list->currentRow());
                return true;
            }
            key_down = list == lbAuxParams;
        } else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut) {
            key_down = false;
        }
    }
    if (watched == TimeLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        make_report();  // TimeLabelClick
    }
    if ((watched == lbTitle1 || watched == lbTitle2) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        session_->pick_team(watched == lbTitle1 ? 1 : 2);
    }
    // With an editor open its keys reach the log through the delegate; what the editor passes
    // on to the grid must not count twice.
    if (watched == lbAllEvents && event->type() == QEvent::KeyPress &&
        QApplication::focusWidget() == lbAllEvents) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (log_key_down(key)) {
            return true;
        }
        // A character the entry did not take starts nothing on an event's row (nor searches the
        // log for it).
        if (!key->text().isEmpty() && key->text().at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            lbAllEvents->event_row(lbAllEvents->currentIndex())) {
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter on a cell opens its editor (the view would only report the cell activated).
            if (lbAllEvents->currentIndex().isValid()) {
                lbAllEvents->edit(lbAllEvents->currentIndex());
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // While the clock runs its button is the window's cancel button: an Esc that no control
    // took stops it. A stopped clock is never started by Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && session_->clock_running()) {
        btControlTime->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::say_where_keys_go(bool log) {
    stb_panel(0)->setText(QString::fromUtf8(log ? keys_in_log : keys_in_list));
}
