#include "log_editor.h"

#include "command.h"
#include "scoped_flag.h"

namespace {
const char* const applied_1 = "Событие ";
const char* const applied_2 = " отработано";
}  // namespace

TLogView::~TLogView() = default;

void TLogEditor::lbAllEventsGetEditText(int column, int row, const std::string& text, bool opening) {
    if (row < 1) {
        return;  // the header is no cell of the log
    }
    if (opening) {
        opened_row_ = row;
        opened_column_ = column;
        restore_text_ = text;
    }
    if (column != log_code_column && column != log_comment_column) {
        return;  // time and description are edited as plain text
    }
    state_.edit_watch = true;
    state_.edit_begun = true;
    if (column == log_code_column && row == state_.edit_row &&
        (refused_ || state_.edit_old_code != state_.edit_new_code)) {
        // An edit of this cell is still pending (typed and left uncommitted, or refused): it goes
        // on. What the row counts is still the old command, or nothing once a refusal has taken
        // it back, and the text is still to be committed.
        state_.edit_new_code = text;
        return;
    }
    describe_refused_row();  // a refused edit elsewhere is given up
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

void TLogEditor::lbAllEventsSetEditText(int column, int row, const std::string& text, bool closing) {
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
    if (!closing) {
        host_.let_pending_input_run();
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
            if (row == opened_row_ && column == opened_column_) {
                if (column != log_code_column) {
                    log_.set_cell(row, column, restore_text_);
                } else if (row == state_.edit_row && refused_) {
                    // The typed text was refused and the old command is already taken back:
                    // bringing the old text back would show an event the counters no longer
                    // hold. The refused text stays, described as what it is, and nothing is
                    // pending; what was typed after it, never tried, goes (it may be a valid
                    // command, which the row would then show without counting it).
                    log_.set_cell(row, column, refused_code_);
                    describe_refused_row();
                    restore_text_ = log_.cell(row, column);
                    state_.edit_old_code = restore_text_;
                    state_.edit_new_code = restore_text_;
                } else {
                    // Back to the command the row counts (or held) before this edit began.
                    if (row != state_.edit_row) {
                        state_.edit_old_code = restore_text_;
                        state_.edit_row = row;
                    }
                    restore_text_ = state_.edit_old_code;
                    state_.edit_new_code = state_.edit_old_code;
                    log_.set_cell(row, column, state_.edit_old_code);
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

void TLogEditor::take_back(int row, const std::string& shown) {
    if (const std::optional<std::string> counted = log_.counted(row)) {
        if (engine_.undo_event(*counted, row)) {
            log_.set_counted(row, std::nullopt);
        }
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
    if (committing_ || state_.edit_old_code == state_.edit_new_code) {
        return;  // one commit at a time; nothing pending (both empty counts too)
    }
    const TScopedFlag committing(committing_);
    host_.let_pending_input_run();
    if (state_.edit_old_code == state_.edit_new_code) {
        return;  // settled meanwhile
    }
    const std::string old_code = state_.edit_old_code;
    const std::string new_code = state_.edit_new_code;
    const int row = state_.edit_row;
    // What the new command asks is asked before the old one is taken back: no question waits
    // while the row counts neither.
    const TMatchEngine::TAnswers answers = engine_.ask_before(new_code, row);
    take_back(row, old_code);
    // From here on the old command is taken back (or was never counted): whatever happens to
    // the new one, a later commit must not take it back again.
    state_.edit_old_code.clear();
    const int rows_before = log_.row_count();
    if (engine_.apply_answered(new_code, row, answers)) {
        host_.show_notice(applied_1 + new_code + applied_2);
        refused_ = false;
        if (log_.row_count() != rows_before) {
            // The command took its row away (the referees did not confirm a catch): nothing is
            // left to edit there, and an Esc must not bring the text back into the row that moved
            // up into its place.
            row_removed(row);
        } else {
            log_.set_counted(row, new_code);
            log_.set_cell(row, log_description_column, describe_command(engine_.match(), new_code));
            if (log_.cell(row, log_time_column).empty()) {
                log_.set_cell(row, log_time_column, host_.match_clock_text());
            }
            // Nothing is pending: the row shows and counts the new command (an editor still open
            // on it hands that same text over when it closes).
            state_.edit_old_code = new_code;
            state_.edit_new_code = new_code;
            if (row == opened_row_ && opened_column_ == log_code_column) {
                restore_text_ = new_code;
            }
        }
        tables_.refresh_team_grids();
        tables_.refresh_score_labels();
    } else {
        // The old command is taken back and the new one counts for nothing: the row's
        // description must no longer tell of the event that was there.
        refused_ = true;
        refused_code_ = new_code;
        log_.set_cell(row, log_description_column, describe_command(engine_.match(), new_code));
    }
    host_.let_pending_input_run();
}

void TLogEditor::settle_pending_edit() {
    take_changes();
}

void TLogEditor::describe_refused_row() {
    if (!refused_) {
        return;
    }
    refused_ = false;
    const int row = state_.edit_row;
    if (row < 1 || row >= log_.row_count()) {
        return;  // never the header: the row it was about is gone
    }
    log_.set_cell(row, log_description_column,
                  describe_command(engine_.match(), log_.cell(row, log_code_column)));
}

void TLogEditor::discard_pending_edit() {
    describe_refused_row();
    // Nothing is pending afterwards. An editor still open on the code cell (a team title takes no
    // focus from it) hands its text over when it closes; that text is what the row now holds, so
    // it must not count as a change then.
    const std::string shown =
        state_.edit_row >= 1 ? log_.cell(state_.edit_row, log_code_column) : std::string();
    state_.edit_old_code = shown;
    state_.edit_new_code = shown;
}

void TLogEditor::reset() {
    refused_ = false;
    refused_code_.clear();
    opened_row_ = -1;
    opened_column_ = -1;
    restore_text_.clear();
    state_.discard_pending_edit();
    state_.edit_watch = false;
    state_.edit_begun = false;
}

void TLogEditor::delete_current_row() {
    if (committing_) {
        return;  // a commit is changing the rows it addresses
    }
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
        refused_ = false;
        state_.discard_pending_edit();
    } else if (row < state_.edit_row) {
        --state_.edit_row;
    }
    if (row == opened_row_) {
        opened_row_ = -1;
    } else if (row < opened_row_) {
        --opened_row_;
    }
}
