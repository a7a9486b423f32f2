// Arbitrary sequences of what a secretary can do to the match session: clicks on event
// types, players, team titles and choices, moves to another cell, opening the cell editor, typing,
// Enter, Up, Down, Esc and Delete, answers to the questions. The window around the engine is
// modelled as the real one behaves: a click elsewhere closes an open editor first, Enter opens or
// closes it, a refresh moves the current cell to the last event row, rows that go take the current
// cell and the editor with them. After every step the record must be true: the log keeps its header
// and its trailing row, every row shows what it counts, and the counters equal a replay of what the
// rows count (record_check.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <algorithm>

#include "match_session.h"
#include "record_check.h"
#include "sample_match.h"

namespace {

const char* const pieces[] = {"g", "f", "r", "c", "a", "t", "s",  "y",
                              " ", "1", "2", "0", "$", "-", "12", "x"};

// The window around the session: the grid's current cell and its editor, the questions' answers,
// and what the session tells it.
class TFuzzWindow : public TSessionListener, public TMatchQuestions, public TLogView {
public:
    explicit TFuzzWindow(TMatchSession& session) : session_(session) {}

    int row = 1;
    int column = log_code_column;
    bool editor_open = false;
    std::string editor_text;
    unsigned referees = 0;  // the referees' answers, one bit a question
    bool delete_answer = true;
    int choices = 0;  // lines in the choice list, which only then can be clicked

    // ---- the questions ----
    bool referees_confirm_snitch() override {
        const bool yes = referees & 1u;
        referees = (referees >> 1) | (referees << 31);
        return yes;
    }
    void run_timeout(int timeout_row) override {
        session_.log().set_cell(timeout_row, log_comment_column, "Длился 00:00");
    }
    void warn_removal(const std::string&) override {}
    void save_protocol() override {}
    bool confirm_delete() override { return delete_answer; }
    TValue choose_position(const std::string&, const std::vector<std::string>& answers) override {
        return TValue{0, answers.front()};
    }
    // ---- the cursor ----
    int current_row() override { return row; }
    int current_column() override { return column; }
    void let_pending_input_run() override {}

    // ---- what the session tells ----
    void session_changed(const TSessionChange& change) override {
        if (change.choices) {
            choices = static_cast<int>(change.choices->lines.size());
        }
        if (change.counters) {
            // The redraw moves the cursor to the last event row; that move commits nothing.
            const auto last = session_.log().last_event_row();
            if (last && *last != row) {
                close_editor();
                row = *last;
                session_.set_following_last_event(true);
                session_.cell_selected(column, row);
                session_.set_following_last_event(false);
            }
        }
    }
    void rows_removed(int removed, int) override {
        if (removed == row) {
            editor_open = false;  // its cell is gone; nothing is handed over
        }
        if (removed < row || row >= session_.log().row_count()) {
            --row;
        }
        row = std::max(row, 1);
    }
    // The program wrote a cell: an editor open on it loads the new text.
    void cell_changed(int at_row, int at_column) override {
        if (editor_open && at_row == row && at_column == column &&
            session_.log().cell(row, column) != editor_text) {
            editor_text = session_.log().cell(row, column);
            session_.cell_loaded(column, row, editor_text, false);
        }
    }

    // ---- the grid's behaviour ----
    void open_editor() {
        if (editor_open) {
            return;
        }
        editor_open = true;
        editor_text = session_.log().cell(row, column);
        session_.cell_loaded(column, row, editor_text, true);
    }
    // The editor hands its text over as it closes.
    void close_editor() {
        if (!editor_open) {
            return;
        }
        editor_open = false;
        session_.cell_edited(column, row, editor_text, true);
    }
    void type(const std::string& text) {
        editor_text = text;
        session_.cell_edited(column, row, text, false);
    }
    void move_to(int new_row, int new_column) {
        close_editor();
        if (new_row == row && new_column == column) {
            return;
        }
        row = new_row;
        column = new_column;
        session_.cell_selected(column, row);
    }

private:
    TMatchSession& session_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMatchSession session([] { return 0u; });
    session.match() = sample_match();
    TRecordCheck record(session.match());
    TFuzzWindow window(session);
    session.set_questions(&window);
    session.set_log_view(&window);
    session.add_listener(&window);
    const TEventLog& log = session.log();

    // FIELDTALLY_FUZZ_TRACE=1 prints every step, for reading a crashing input.
    static const bool trace = std::getenv("FIELDTALLY_FUZZ_TRACE") != nullptr;
    for (std::size_t i = 0; i + 1 < size && log.row_count() < 400; i += 2) {
        const uint8_t op = data[i] % 12;
        const uint8_t arg = data[i + 1];
        if (trace) {
            std::fprintf(stderr, "step %zu: op %d arg %d at %d/%d editor %s '%s' pending '%s'->'%s' row %d\n",
                         i / 2, op, arg, window.row, window.column, window.editor_open ? "open" : "closed",
                         window.editor_text.c_str(), session.edit_state().edit_old_code.c_str(),
                         session.edit_state().edit_new_code.c_str(), session.edit_state().edit_row);
        }
        switch (op) {
            case 0:  // an event type; the list takes the focus from an open editor
                window.close_editor();
                session.choose_event_type(arg % 12 - 1);
                break;
            case 1:
                window.close_editor();
                session.pick_player(1 + (arg & 1), std::to_string(arg >> 1));
                break;
            case 2:  // a title takes no focus: an open editor stays open
                session.pick_team(arg % 3);
                break;
            case 3:
                if (window.choices > 0) {
                    window.close_editor();
                    session.pick_choice(arg % window.choices);
                }
                break;
            case 4:  // a click on a cell of the grid
                window.move_to(1 + arg % (log.row_count() - 1), (arg >> 5) % log_columns);
                break;
            case 5:  // F2 or a double click
                window.open_editor();
                break;
            case 6:  // a character typed: a closed editor opens with the cell's text selected
                if (!window.editor_open) {
                    window.open_editor();
                    window.type(pieces[arg % 16]);
                } else {
                    window.type(window.editor_text + pieces[arg % 16]);
                }
                break;
            case 7:  // Backspace
                if (window.editor_open && !window.editor_text.empty()) {
                    window.type(window.editor_text.substr(0, window.editor_text.size() - 1));
                }
                break;
            case 8: {
                const TLogKey key = static_cast<TLogKey>(arg % 5);
                const bool was_open = window.editor_open;
                if (key == TLogKey::enter && was_open) {
                    window.close_editor();  // in the editor Enter closes it first
                }
                const bool handled = session.key_down(key);
                if (key == TLogKey::enter && !was_open) {
                    window.open_editor();  // on the grid Enter opens one
                } else if ((key == TLogKey::up || key == TLogKey::down) && !handled) {
                    const int next = window.row + (key == TLogKey::up ? -1 : 1);
                    if (next >= 1 && next < log.row_count()) {
                        window.move_to(next, window.column);
                    }
                } else if (key == TLogKey::escape && was_open && !handled) {
                    window.editor_open = false;  // closed without handing its text over
                }
                break;
            }
            case 9:
                window.referees = arg;
                break;
            case 10:
                session.settings().confirm_deletes = arg & 1;
                window.delete_answer = arg & 2;
                break;
            case 11:
                session.settle_pending_edit();
                break;
        }
        const std::string found = record.check(session.match(), log, session.edit_state());
        if (!found.empty()) {
            std::fprintf(stderr, "after step %zu (op %d):\n%s", i / 2, op, found.c_str());
            std::abort();
        }
    }
    session.remove_listener(&window);
    return 0;
}
