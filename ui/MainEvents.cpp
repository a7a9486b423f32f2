// The main window's side of recording a match: it answers the match engine, carries the
// event entry's clicks, and turns the log grid's notifications into the log editing.
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>

#include "EventLogModel.h"
#include "LogDelegate.h"
#include "Main.h"
#include "TimeoutUnit.h"
#include "qt_text.h"
#include "ui_common.h"

namespace {
const char* const choices_caption = "Дополнительные параметры";
const char* const snitch_question = "Подтверждают ли судьи факт поимки снитча?";
const char* const delete_question = "Вы действительно хотите удалить это событие?";
const char* const confirm_title = "Подтверждение";
}  // namespace

void TMainForm::wire_entry() {
    engine_ = std::make_unique<TMatchEngine>(match_, *this);
    log_editor_ = std::make_unique<TLogEditor>(*log_model_, log_edit_, *engine_, *this, *this);
    entry_ = std::make_unique<TEventEntry>(match_, *log_model_, *log_editor_, *engine_, *this);

    // A click on a line, also on the line already chosen, or a move of the selection by keyboard:
    // one entry per gesture. Focus and the program's own moves choose nothing.
    connect(lbEvents, &QListWidget::clicked, this,
            [this](const QModelIndex& index) { lbEventsClick(index.row()); });
    connect(lbEvents, &QListWidget::currentRowChanged, this, [this](int row) {
        if (events_key_down_) {
            lbEventsClick(row);
        }
    });
    connect(lbAuxParams, &QListWidget::clicked, this,
            [this](const QModelIndex& index) { entry_->lbAuxParamsClick(index.row()); });
    connect(lbAuxParams, &QListWidget::currentRowChanged, this, [this](int row) {
        if (aux_key_down_ && row >= 0) {
            entry_->lbAuxParamsClick(row);
        }
    });
    lbEvents->installEventFilter(this);
    lbAuxParams->installEventFilter(this);

    // Only a real mouse click picks a player: the row it was released on.
    for (QTableWidget* grid : {StringGrid1, StringGrid2}) {
        const int side = grid == StringGrid1 ? 1 : 2;
        connect(grid, &QTableWidget::clicked, this, [this, grid, side](const QModelIndex& index) {
            const QTableWidgetItem* number = grid->item(index.row(), 1);
            entry_->StringGridClick(side, number != nullptr ? to_std_string(number->text()) : std::string());
        });
    }
    for (QLabel* title : {lbTitle1, lbTitle2}) {
        title->installEventFilter(this);
    }
}

void TMainForm::lbEventsClick(int row) {
    entry_->lbEventsClick(row);
}

void TMainForm::wire_log() {
    lbAllEvents->setItemDelegate(new TLogDelegate(*this, lbAllEvents));
    lbAllEvents->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    lbAllEvents->installEventFilter(this);
    connect(lbAllEvents->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Rows that come or go move the current cell by themselves: nobody chose a cell,
                // and a commit started from there would run inside the one that removed the row.
                if (log_model_->rows_changing() || !current.isValid()) {
                    return;
                }
                log_editor_->lbAllEventsSelectCell(current.column(), TEventLogModel::log_row(current.row()));
            });
}

void TMainForm::log_edit_text_loaded(const QModelIndex& index, const QString& text, bool opening) {
    log_editor_->lbAllEventsGetEditText(index.column(), TEventLogModel::log_row(index.row()),
                                        to_std_string(text), opening);
}

void TMainForm::log_text_edited(const QModelIndex& index, const QString& text, bool closing) {
    const int row = TEventLogModel::log_row(index.row());
    const std::string typed = to_std_string(text);
    {
        // The cell holds the typed text before the handler runs, without reloading the editor.
        writing_from_editor_ = true;
        log_model_->set_cell(row, index.column(), typed);
        writing_from_editor_ = false;
    }
    log_editor_->lbAllEventsSetEditText(index.column(), row, typed, closing);
}

bool TMainForm::log_key_down(const QKeyEvent* event) {
    TLogKey key = TLogKey::other;
    switch (event->key()) {
        case Qt::Key_Delete:
            key = TLogKey::del;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = TLogKey::enter;
            break;
        case Qt::Key_Up:
            key = TLogKey::up;
            break;
        case Qt::Key_Down:
            key = TLogKey::down;
            break;
        case Qt::Key_Escape:
            key = TLogKey::escape;
            break;
        default:
            break;
    }
    return log_editor_->lbAllEventsKeyDown(key);
}

// ---- the match engine's needs ----

void TMainForm::show_rejection(const std::string& message) {
    stb_panel(1)->setText(to_qstring(message));
    stb_panel(1)->setToolTip(to_qstring(message));  // the panel is narrow; the whole text on hover
}

void TMainForm::warn_removal(const std::string& message) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Fieldtally"), to_qstring(message), QMessageBox::Ok,
                    this);
    box.exec();
}

bool TMainForm::referees_confirm_snitch() {
    return QMessageBox::question(this, QString::fromUtf8(confirm_title), QString::fromUtf8(snitch_question),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TMainForm::toggle_clock() {
    btControlTimeClick();
}

void TMainForm::run_timeout(int row) {
    TTimeoutForm timeout(this, match_, *log_model_, row, tick_);
    timeout.exec();
}

bool TMainForm::offer_save_after_snitch() {
    return offer_save_on_snitch();
}

void TMainForm::save_protocol() {
    N8Click();
}

// ---- the event entry's needs ----

void TMainForm::show_prompt(const std::string& text) {
    stb_panel(0)->setText(to_qstring(text));
}

void TMainForm::show_choices(const std::vector<std::string>& lines, const std::string& hint) {
    {
        const QSignalBlocker blocker(lbAuxParams);
        lbAuxParams->clear();
        for (const std::string& line : lines) {
            auto* item = new QListWidgetItem(to_qstring(line), lbAuxParams);
            item->setSizeHint(QSize(0, 13));
        }
    }
    Label3->setText(to_qstring(hint));
    set_background(Label3, QColor(255, 0, 0));
}

void TMainForm::clear_choices() {
    {
        const QSignalBlocker blocker(lbAuxParams);
        lbAuxParams->clear();
    }
    Label3->setText(QString::fromUtf8(choices_caption));
    set_background(Label3, palette().color(QPalette::Button));
}

std::string TMainForm::match_clock_text() {
    return to_std_string(GameTimeLabel->text());
}

// ---- the log editing's needs ----

void TMainForm::process_pending_messages() {
    QCoreApplication::processEvents();
}

bool TMainForm::ask_delete() {
    return QMessageBox::question(this, QString::fromUtf8(confirm_title), QString::fromUtf8(delete_question),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TMainForm::show_notice(const std::string& text) {
    stb_panel(0)->setText(to_qstring(text));
}

int TMainForm::current_row() {
    const QModelIndex current = lbAllEvents->currentIndex();
    return current.isValid() ? TEventLogModel::log_row(current.row()) : -1;
}

int TMainForm::current_column() {
    const QModelIndex current = lbAllEvents->currentIndex();
    return current.isValid() ? current.column() : -1;
}
