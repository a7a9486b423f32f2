#include "log_editor.h"

#include "command.h"
#include "text.h"

namespace {
const char* const applied = "Событие %s отработано";
const char* const catch_not_confirmed = "Поимка снитча не подтверждена: строка осталась как была";
}  // namespace

TLogView::~TLogView() = default;

void TLogEditor::lbAllEventsGetEditText(int column, int row, const std::string& text, bool opening) {
    if (row < 1) {
        return;  // the header is no cell of the log
    }
    if (opening) {
        opened_row_ = row;
        opened_column_ = column;
    }
    if (column != log_code_column && column != log_comment_column) {
        return;  // time and description are edited as plain text
    }
    state_.edit_watch = true;
    state_.edit_begun = true;
    if (column == log_code_column) {
        // What the cell holds is what the row shows and counts (or counts nothing for): a mere
        // visit commits nothing, since until something is typed the new text equals the old.
        state_.edit_old_code = text;
        state_.edit_new_code = text;
        state_.edit_row = row;
    } else {
        // A comment is no command: nothing is pending while it is edited.
        state_.edit_old_code.clear();
        state_.edit_new_code.clear();
    }
}

void TLogEditor::lbAllEventsSetEditText(int column, int row, const std::string& text, bool closing) {
    if (row < 1) {
        return;
    }
    if (column == log_code_column && closing) {
        // The editor hands its text over as it closes: whatever was being watched, the text it
        // shows is what the secretary leaves behind. It is committed by what closed it (Enter, a
        // move to another cell), or by the window right after the gesture that closed it: never
        // inside the editor's own closing, where a question asked would outlive the editor.
        if (row != state_.edit_row) {
            state_.edit_old_code = log_.cell(row, column);
            state_.edit_row = row;
        }
        state_.edit_new_code = text;
        return;
    }
    if (!state_.edit_watch) {
        return;
    }
    state_.edit_begun = true;
    if (column == log_code_column && !closing && !text.empty() && row == log_.trailing_row() &&
        host_.current_row() == row) {
        // The trailing row must stay empty for the next event: a command typed into it gets a
        // new trailing row below at its first character (a comment typed ahead does not).
        log_.append_row();
    }
    if (column == log_code_column) {
        state_.edit_new_code = text;
        state_.edit_row = row;
    }
}

void TLogEditor::lbAllEventsSelectCell(int /*column*/, int /*row*/) {
    state_.edit_watch = false;
    state_.edit_begun = false;
    if (!state_.log_autoselect) {
        take_changes();
    }
}

bool TLogEditor::lbAllEventsKeyDown(TLogKey key) {
    switch (key) {
        case TLogKey::del:
            if (!state_.edit_begun) {
                delete_current_row();
                return true;
            }
            return false;
        case TLogKey::enter:
        case TLogKey::up:
        case TLogKey::down: {
            state_.edit_watch = false;
            take_changes();
            const int row = host_.current_row();
            const int column = host_.current_column();
            const bool stays =
                (key == TLogKey::up && row <= 1) || (key == TLogKey::down && row >= log_.trailing_row());
            if (stays && (column == log_code_column || column == log_comment_column)) {
                // The grid cannot move past its first or last row, so an open editor stays on
                // this cell: what is typed into it next is watched as before.
                state_.edit_watch = true;
            }
            return false;
        }
        case TLogKey::escape: {
            if (!state_.edit_begun) {
                return false;
            }
            const int row = host_.current_row();
            const int column = host_.current_column();
            if (row < 1) {
                return false;
            }
            state_.edit_begun = false;
            if (row == opened_row_ && column == opened_column_ && column == log_code_column) {
                // Back to what the row holds: the text typed since is given up, and nothing was
                // ever written or counted of it.
                state_.edit_row = row;
                state_.edit_old_code = log_.cell(row, column);
                state_.edit_new_code = state_.edit_old_code;
            }
            state_.edit_watch = true;
            return true;
        }
        case TLogKey::other:
            return false;
    }
    return false;
}

void TLogEditor::take_back(int row, const std::string& shown) {
    if (const std::optional<TCommand>& counted = log_.counted(row)) {
        engine_.undo_event(TCommand(*counted), row);
        log_.set_counted(row, std::nullopt);
        return;
    }
    if (shown.empty()) {
        return;
    }
    const TValue check = validate_command(engine_.match(), shown);
    if (check.status != command_valid) {
        tables_.show_rejection(check.text);
    }
}

void TLogEditor::take_changes() {
    if (state_.edit_old_code == state_.edit_new_code) {
        return;  // nothing pending (both empty counts too)
    }
    const std::string old_code = state_.edit_old_code;
    const std::string new_code = state_.edit_new_code;
    const int row = state_.edit_row;
    // From here on nothing is pending: whatever happens to the new text, it is the row's now, and
    // a later commit must neither take the old command back again nor apply the new one twice.
    state_.edit_old_code = new_code;
    if (row < 1 || row >= log_.row_count()) {
        return;  // its row is gone
    }
    // The typed text is read here, once: from now on it is a command or a refusal.
    const TCommandRead read = read_command(engine_.match(), new_code);
    // What the new command asks is asked before the old one is taken back: no question waits
    // while the row counts neither, and the row shows what it counts while the question is open.
    const TMatchEngine::TAnswers answers =
        read.command ? engine_.ask_before(*read.command, row) : TMatchEngine::TAnswers{};
    if (row >= log_.row_count() || log_.cell(row, log_code_column) != old_code) {
        // The row changed while the question was open (it cannot, with the desk waiting for the
        // answer, but the text is only ever written over what it was typed on).
        return;
    }
    if (answers.snitch_denied && !trim_spaces(old_code).empty()) {
        // A catch typed over an event's row that the referees do not confirm changes nothing: the
        // row keeps what it held and counted. Only a catch being entered goes with its row.
        host_.show_notice(catch_not_confirmed);
        return;
    }
    // What the row held is the command it was entered with, if it never counted one: the sheet
    // marks it corrected from here on, as long as it holds something else.
    log_.hand_edit_of(row, old_code);
    // A row whose text was refused has been told so once; but if it counts a command now (its
    // entry went on from the refused text to a whole one), that command is taken back all the same.
    if (row != refused_row_ || log_.counted(row)) {
        take_back(row, old_code);
    }
    refused_row_ = -1;
    if (row == log_.trailing_row() && !new_code.empty()) {
        log_.append_row();  // the trailing row stays empty for the next event
    }
    log_.set_cell(row, log_code_column, new_code);
    if (!read.command) {
        // The old command is taken back and the new one counts for nothing: the row's description
        // must no longer tell of the event that was there.
        tables_.show_rejection(read.check.text);
        log_.set_cell(row, log_description_column, describe_command(engine_.match(), new_code));
        refused_row_ = row;
        return;
    }
    const int rows_before = log_.row_count();
    engine_.apply_answered(*read.command, row, answers);
    host_.show_notice(with_value(applied, new_code));
    if (log_.row_count() != rows_before) {
        // A catch entered in the empty row that the referees did not confirm took its row away:
        // nothing is left to edit there.
        row_removed(row);
        return;
    }
    log_.set_counted(row, read.command);
    log_.set_cell(row, log_description_column, describe(engine_.match(), *read.command));
    if (log_.cell(row, log_time_column).empty()) {
        log_.set_cell(row, log_time_column, host_.match_clock_text());
    }
}

void TLogEditor::reset() {
    refused_row_ = -1;
    opened_row_ = -1;
    opened_column_ = -1;
    state_.discard_pending_edit();
    state_.edit_watch = false;
    state_.edit_begun = false;
}

void TLogEditor::delete_current_row() {
    if (host_.confirm_deletes() && !host_.ask_delete()) {
        return;
    }
    const int row = host_.current_row();
    // The header and the trailing row are not events; the trailing row must stay.
    if (!log_.last_event_row() || row < 1 || row >= log_.trailing_row()) {
        return;
    }
    take_back(row, log_.cell(row, log_code_column));
    row_removed(row);
    log_.remove_log_row(row);
    tables_.refresh_team_grids();
    tables_.refresh_score_labels();
}

void TLogEditor::row_removed(int row) {
    // What the editing remembers by row number follows the rows that move up.
    if (row == state_.edit_row) {
        state_.discard_pending_edit();
    } else if (row < state_.edit_row) {
        --state_.edit_row;
    }
    if (row == opened_row_) {
        opened_row_ = -1;
    } else if (row < opened_row_) {
        --opened_row_;
    }
    if (row == refused_row_) {
        refused_row_ = -1;
    } else if (row < refused_row_) {
        --refused_row_;
    }
}
