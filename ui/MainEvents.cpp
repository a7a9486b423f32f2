// The main window's side of the session: it carries the controls' events to the session's
// operations, answers the session's questions with its dialogs, tells it where the log's cursor
// stands, and redraws what the session says has changed.
#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include "EventLogModel.h"
#include "LogDelegate.h"
#include "Main.h"
#include "MenuUnit.h"
#include "TimeoutUnit.h"
#include "qt_text.h"
#include "tables.h"
#include "ui_common.h"

namespace {
const char* const choices_caption = "Дополнительные параметры";
const char* const snitch_question = "Подтверждают ли судьи факт поимки снитча?";
const char* const delete_question = "Вы действительно хотите удалить это событие?";
const char* const confirm_title = "Подтверждение";
const char* const journal_problem_notice =
    "Журнал матча не записывается: после сбоя матч не восстановить — сохраните протокол. Программа "
    "пробует снова при каждом действии (%1)";
}  // namespace

void TMainForm::wire_entry() {
    // A click on a line, also on the line already chosen: one entry per gesture. In the list of event
    // types a keyboard move only moves the highlight (Enter starts the type shown); in the choice
    // list it chooses. Focus and the program's own moves choose nothing.
    connect(lbEvents, &QListWidget::clicked, this,
            [this](const QModelIndex& index) { session_->choose_event_type(index.row()); });

    connect(lbAuxParams, &QListWidget::clicked, this,
            [this](const QModelIndex& index) { session_->pick_choice(index.row()); });
    connect(lbAuxParams, &QListWidget::currentRowChanged, this, [this](int row) {
        if (aux_key_down_ && row >= 0) {
            session_->pick_choice(row);
        }
    });
    lbEvents->installEventFilter(this);
    lbAuxParams->installEventFilter(this);

    // Only a real mouse click picks a player: the row it was released on.
    for (QTableWidget* grid : {StringGrid1, StringGrid2}) {
        const int side = grid == StringGrid1 ? 1 : 2;
        connect(grid, &QTableWidget::clicked, this, [this, grid, side](const QModelIndex& index) {
            const QTableWidgetItem* number = grid->item(index.row(), 1);
            session_->pick_player(side, number != nullptr ? to_std_string(number->text()) : std::string());
        });
    }
    for (QLabel* title : {lbTitle1, lbTitle2}) {
        title->installEventFilter(this);
    }
}

void TMainForm::wire_log() {
    lbAllEvents->setItemDelegate(new TLogDelegate(*this, lbAllEvents));
    lbAllEvents->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    lbAllEvents->installEventFilter(this);
    lbAllEvents->event_row = [this](const QModelIndex& index) {
        const int row = TEventLogModel::log_row(index.row());
        return index.isValid() && row >= 1 && row < session_->log().row_count() - 1;
    };
    connect(lbAllEvents->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Rows that come or go move the current cell by themselves: nobody chose a cell,
                // and a commit started from there would run inside the one that removed the row.
                if (log_model_->rows_changing() || !current.isValid()) {
                    return;
                }
                session_->cell_selected(current.column(), TEventLogModel::log_row(current.row()));
            });
}

void TMainForm::log_edit_text_loaded(const QModelIndex& index, const QString& text, bool opening) {
    session_->cell_loaded(index.column(), TEventLogModel::log_row(index.row()), to_std_string(text), opening);
}

void TMainForm::log_text_edited(const QModelIndex& index, const QString& text, bool closing) {
    // An editor that closes and commits its text must not be loaded again with it.
    writing_from_editor_ = true;
    session_->cell_edited(index.column(), TEventLogModel::log_row(index.row()), to_std_string(text), closing);
    writing_from_editor_ = false;
    if (closing && session_->log_editor().pending()) {
        // Committed once the gesture that closed the editor is over (a key, a move, a click
        // elsewhere): a question the commit asks must not open inside the editor's closing.
        QTimer::singleShot(0, this, [this] { session_->settle_pending_edit(); });
    }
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
    return session_->key_down(key);
}

// ---- what the session has changed ----

void TMainForm::session_changed(const TSessionChange& change) {
    const TMatch& match = session_->match();
    if (change.teams) {
        const TTeam* first = find_team(match, match.match_teams[1]);
        const TTeam* second = find_team(match, match.match_teams[2]);
        if (first != nullptr && second != nullptr) {
            set_title(lbTitle1, *first);
            set_title(lbTitle2, *second);
            StringGrid1->setAccessibleName(QStringLiteral("Игроки команды %1").arg(to_qstring(first->name)));
            StringGrid2->setAccessibleName(QStringLiteral("Игроки команды %1").arg(to_qstring(second->name)));
            lbScore1->setAccessibleDescription(
                QStringLiteral("Счёт команды %1").arg(to_qstring(first->name)));
            lbScore2->setAccessibleDescription(
                QStringLiteral("Счёт команды %1").arg(to_qstring(second->name)));
            lbShort1->setText(to_qstring(first->shortname));
            lbShort2->setText(to_qstring(second->shortname));
        }
        // A match set up or restored opens the entry and the log; the desk cleared for the next match
        // (and that set-up abandoned) shows no team and takes no event, as at its start.
        const bool match = first != nullptr && second != nullptr;
        if (!match) {
            for (QLabel* title : {lbTitle1, lbTitle2, lbShort1, lbShort2}) {
                title->setText(title == lbTitle1 || title == lbShort1 ? QStringLiteral("Команда 1")
                                                                      : QStringLiteral("Команда 2"));
                title->setToolTip({});
            }
            lbScore1->setText(QStringLiteral("0"));
            lbScore2->setText(QStringLiteral("0"));
        }
        lbEvents->setEnabled(match);
        lbAllEvents->setEnabled(match);
        lbEvents->viewport()->update();  // the keys beside the types
    }
    if (change.settings) {
        for (const TSettingInfo& setting : setting_table) {
            QAction* item = setting_item(setting.which);
            const QSignalBlocker blocker(item);
            item->setChecked(session_->settings().get(setting.which));
        }
    }
    if (change.counters) {
        refresh_team_grids();
        refresh_score_labels();
    }
    if (change.counters || change.log || change.teams) {
        show_penalties();  // a card entered, corrected or deleted shows at once
    }
    if (change.history || change.log || change.teams) {
        show_history();
    }
    if (change.log || change.counters || change.teams || change.prompt) {
        // Which rows count for nothing may have changed (an entry completed or given up).
        lbAllEvents->viewport()->update();
    }
    if (change.log && !session_->match().param_queue.empty()) {
        // The row of the event being entered is where the secretary looks: always in view.
        if (const auto last = session_->log().last_event_row()) {
            lbAllEvents->scrollTo(log_model_->index(TEventLogModel::view_row(*last), 0));
        }
    }
    if (change.clock) {
        // A stopped clock shows on blue; the colour changes only when it starts or stops.
        const bool running = session_->clock_running();
        if (running != shown_running_) {
            shown_running_ = running;
            set_background(GameTimeLabel, running ? palette().color(QPalette::Button) : QColor(0, 0, 255));
        }
        show_clock_button();
        Timer1Timer();  // started or stopped: shown now, and ticking at the pace that fits
    }
    if (change.choices) {
        show_choices(*change.choices);
    }
    if (change.prompt) {
        stb_panel(0)->setText(to_qstring(*change.prompt));
    }
    if ((change.journal_problem || (change.prompt && change.prompt->empty())) &&
        session_->journal_failure()) {
        // Said in a line, never in a box: a box opened in the middle of an entry would take the
        // keys of the event being typed. The line comes back whenever the panel is free again, and
        // the mark stays lit, for as long as the journal is not written.
        const QString notice =
            QString::fromUtf8(journal_problem_notice).arg(to_qstring(*session_->journal_failure()));
        stb_panel(0)->setText(notice);
        stb_panel(0)->setToolTip(plain_tool_tip(notice));
    }
    if (change.journal) {
        const auto& failure = session_->journal_failure();
        JournalMark->setVisible(failure.has_value());
        JournalMark->setToolTip(failure ? plain_tool_tip(to_qstring(*failure)) : QString());
        JournalMark->setAccessibleDescription(failure ? to_qstring(*failure) : QString());
    }
    if (change.rejection && !change.rejection->empty() && !(change.prompt && !change.prompt->empty())) {
        // The narrow panel keeps it; the wide one says it in full, unless it asks for something now.
        stb_panel(0)->setText(QStringLiteral("Не засчитано: ") + to_qstring(*change.rejection));
    }
    if (change.rejection) {
        stb_panel(1)->setText(to_qstring(*change.rejection));
        // The panel is narrow; the whole text on hover.
        stb_panel(1)->setToolTip(plain_tool_tip(to_qstring(*change.rejection)));
    }
}

void TMainForm::show_choices(const TChoices& choices) {
    {
        const QSignalBlocker blocker(lbAuxParams);
        lbAuxParams->clear();
        for (const std::string& line : choices.lines) {
            auto* item = new QListWidgetItem(to_qstring(line), lbAuxParams);
            item->setSizeHint(QSize(0, 13));
        }
    }
    // The list's caption says what is asked; a screen reader hears it with the list.
    lbAuxParams->setAccessibleDescription(choices.lines.empty() ? QString() : to_qstring(choices.hint));
    if (choices.lines.empty()) {
        Label3->setText(QString::fromUtf8(choices_caption));
        set_background(Label3, palette().color(QPalette::Button));
    } else {
        Label3->setText(to_qstring(choices.hint));
        set_background(Label3, QColor(255, 0, 0));
    }
}

void TMainForm::set_title(QLabel* title, const TTeam& team) {
    // The title may grow to the width of its table; a longer name is shortened visibly.
    const int room = 296;
    const QString text = to_qstring(team.name + " (" + std::to_string(team.id) + ")");
    title->setText(title->fontMetrics().elidedText(text, Qt::ElideRight, room));
    title->setToolTip(plain_tool_tip(text));
    title->resize(std::min(room, title->sizeHint().width()), title->height());
}

void TMainForm::remove_log_row(int row) {
    session_->log().remove_log_row(row);
}

void TMainForm::fill_team_grid(const TTeam* team, QTableWidget* grid) {
    const std::vector<TPlayerRow> rows = player_table_rows(team);
    // Sixteen rows fit the table; a larger team gets more rows so that nobody is hidden.
    grid->setRowCount(std::max<int>(player_table_data_rows, static_cast<int>(rows.size())));
    for (int column = 0; column < player_table_columns; ++column) {
        grid->horizontalHeaderItem(column)->setText(to_qstring(player_table_headers[column]));
    }
    for (int row = 0; row < grid->rowCount(); ++row) {
        const bool listed = static_cast<std::size_t>(row) < rows.size();
        // What the row's colour shows, in words for someone who cannot see it.
        const QString state = !listed ? QString()
                              : rows[static_cast<std::size_t>(row)].colour == off_field_colour
                                  ? QStringLiteral("вне поля")
                                  : QStringLiteral("на поле");
        for (int column = 0; column < player_table_columns; ++column) {
            const QString text =
                listed ? to_qstring(rows[static_cast<std::size_t>(row)].cells[column]) : QString();
            QTableWidgetItem* item = grid->item(row, column);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                grid->setItem(row, column, item);
            }
            item->setText(text);
            item->setData(Qt::AccessibleDescriptionRole, state);
        }
    }
    grid->setCurrentCell(0, std::max(0, grid->currentColumn()));
}

void TMainForm::refresh_team_grids() {
    const TMatch& match = session_->match();
    fill_team_grid(find_team(match, team_of_side(match, 1)), StringGrid1);
    fill_team_grid(find_team(match, team_of_side(match, 2)), StringGrid2);
    // Following the last event must not commit a pending edit of the log.
    session_->set_following_last_event(true);
    if (const auto last = session_->log().last_event_row()) {
        const QModelIndex current = lbAllEvents->currentIndex();
        const int column = current.isValid() ? current.column() : 0;
        lbAllEvents->setCurrentIndex(log_model_->index(TEventLogModel::view_row(*last), column));
    }
    session_->set_following_last_event(false);
}

void TMainForm::refresh_score_labels() {
    for (const int side : {1, 2}) {
        if (const auto text = score_label_text(session_->match(), side)) {
            (side == 1 ? lbScore1 : lbScore2)->setText(to_qstring(*text));
        }
    }
    for (QLabel* label : {lbShort1, lbShort2, lbScore1, lbScore2}) {
        label->resize(100, label->height());
        label->setAlignment(Qt::AlignHCenter | (label->alignment() & Qt::AlignVertical_Mask));
    }
}

// ---- the session's questions ----

bool TMainForm::referees_confirm_snitch() {
    return plain_question(this, QString::fromUtf8(confirm_title), QString::fromUtf8(snitch_question),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> TMainForm::run_timeout(int /*row*/) {
    TTimeoutForm timeout(this, tick_);
    timeout.exec();
    return timeout.comment();
}

void TMainForm::warn_removal(const std::string& message) {
    // Shown beside the desk without taking the keyboard: the next event may already be on its way
    // from the secretary's fingers, and a box taking the keys would swallow it. It stays until OK.
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Fieldtally"), QString(), QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setText(to_qstring(message));
    box->setObjectName(QStringLiteral("RemovalWarning"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->setFocusPolicy(Qt::NoFocus);
    box->show();
}

bool TMainForm::confirm_delete() {
    return plain_question(this, QString::fromUtf8(confirm_title), QString::fromUtf8(delete_question),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

TValue TMainForm::choose_position(const std::string& question, const std::vector<std::string>& answers) {
    TValue answer{0, answers.empty() ? std::string() : answers.front()};
    std::string last_choice = session_->match().last_choice;
    choose_from_list(this, last_choice, question, answers, answer);
    return answer;
}

// ---- where the log's cursor stands ----

int TMainForm::current_row() {
    const QModelIndex current = lbAllEvents->currentIndex();
    return current.isValid() ? TEventLogModel::log_row(current.row()) : -1;
}

int TMainForm::current_column() {
    const QModelIndex current = lbAllEvents->currentIndex();
    return current.isValid() ? current.column() : -1;
}
