#include "log_editor.h"

#include "command.h"

namespace {
const char* const applied_1 = "Событие ";
const char* const applied_2 = " отработано";
}  // namespace

TLogEditHost::~TLogEditHost() = default;

void TLogEditor::lbAllEventsGetEditText(int column, int row, const std::string& text, bool opening) {
    if (row < 1) {
        return;  // the header is no cell of the log
    }
    if (opening) {
        opened_row_ = row;
        opened_column_ = column;
        opened_text_ = text;
        committed_since_open_ = false;
    }
    if (column != log_code_column && column != log_comment_column) {
        return;  // time and description are edited as plain text
    }
    state_.edit_watch = true;
    state_.edit_begun = true;
    if (column == log_code_column) {
        state_.edit_old_code = text;
        state_.edit_row = row;
        // A mere visit of a code cell must commit nothing: until something is typed, new equals old.
        state_.edit_new_code = text;
    } else {
        // A comment is no command: nothing is pending while it is edited.
        state_.edit_old_code.clear();
        state_.edit_new_code.clear();
    }
}

void TLogEditor::lbAllEventsSetEditText(int column, int row, const std::string& text) {
    if (!state_.edit_watch || row < 1) {
        return;
    }
    state_.edit_begun = true;
    if (host_.current_row() == log_.trailing_row() && !text.empty()) {
        // The trailing row must stay empty for the next event: a command typed into it gets a
        // new trailing row below at its first character (a comment typed ahead does not).
        log_.append_row();
        const int bottom = log_.trailing_row();
        if (log_.cell(bottom, log_code_column).empty() && log_.cell(bottom - 1, log_code_column).empty()) {
            log_.remove_log_row(bottom);
        }
    }
    if (column == log_code_column) {
        state_.edit_new_code = text;
        state_.edit_row = row;
    }
    host_.process_pending_messages();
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
        case TLogKey::down:
            state_.edit_watch = false;
            take_changes();
            return false;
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
            if (column == log_code_column && !committed_since_open_ && row == state_.edit_row) {
                log_.set_cell(row, column, state_.edit_old_code);
                state_.edit_new_code = state_.edit_old_code;
            } else if (row == opened_row_ && column == opened_column_) {
                // Nothing pending to restore: the text the editor opened with comes back, and
                // nothing is emptied, applied or taken back.
                log_.set_cell(row, column, opened_text_);
                if (column == log_code_column) {
                    state_.edit_old_code = opened_text_;
                    state_.edit_new_code = opened_text_;
                }
            }
            state_.edit_watch = true;
            return true;
        }
        case TLogKey::other:
            return false;
    }
    return false;
}

void TLogEditor::take_changes() {
    if (state_.edit_old_code == state_.edit_new_code) {
        return;  // nothing pending (both empty counts too)
    }
    host_.process_pending_messages();
    const std::string old_code = state_.edit_old_code;
    const std::string new_code = state_.edit_new_code;
    const int row = state_.edit_row;
    if (!old_code.empty()) {
        engine_.undo_event(old_code);
    }
    // From here on the old command is taken back (or was never applied): whatever happens to
    // the new one, a later commit must not take it back again.
    state_.edit_old_code.clear();
    const int rows_before = log_.row_count();
    if (engine_.apply_event(new_code, row)) {
        if (log_.row_count() == rows_before) {
            log_.set_cell(row, log_description_column, describe_command(engine_.match(), new_code));
            if (log_.cell(row, log_time_column).empty()) {
                log_.set_cell(row, log_time_column, host_.match_clock_text());
            }
        }
        host_.show_notice(applied_1 + new_code + applied_2);
        state_.edit_new_code.clear();
        state_.edit_old_code.clear();
        if (row == opened_row_ && opened_column_ == log_code_column) {
            committed_since_open_ = true;
            opened_text_ = new_code;
        }
        tables_.refresh_team_grids();
        tables_.refresh_score_labels();
    }
    host_.process_pending_messages();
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
    const std::string code = log_.cell(row, log_code_column);
    if (!code.empty()) {
        engine_.undo_event(code);
    }
    log_.remove_log_row(row);
    tables_.refresh_team_grids();
    tables_.refresh_score_labels();
}
