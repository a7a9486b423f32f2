// A model of the window around a match session, as the real one behaves: a click elsewhere closes an
// open cell editor first, Enter opens or closes it, a redraw moves the log's cursor to the last event
// row, rows that go take the cursor and the editor with them, the program's writes reload an open
// editor. Shared by the fuzz target and the tests that drive a session with random steps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "match_session.h"

inline const char* const driver_pieces[] = {"g", "f", "r", "c", "a", "t", "s",  "y",
                                            " ", "1", "2", "0", "$", "-", "12", "x"};

// The window around the session as the real one behaves: the grid's current cell and its editor,
// the questions' answers, and what the session tells it; step() does one thing a secretary can do.
class TSessionDriver : public TSessionListener, public TMatchQuestions, public TLogView {
public:
    // Stands around `session` for its lifetime: answers its questions, is its log's grid, listens.
    explicit TSessionDriver(TMatchSession& session) : session_(session) {
        session_.set_questions(this);
        session_.set_log_view(this);
        session_.add_listener(this);
    }
    ~TSessionDriver() override {
        session_.remove_listener(this);
        session_.set_log_view(nullptr);
        session_.set_questions(nullptr);
    }
    TSessionDriver(const TSessionDriver&) = delete;
    TSessionDriver& operator=(const TSessionDriver&) = delete;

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
    std::optional<std::string> run_timeout(int) override { return "Длился 00:00"; }
    void warn_removal(const std::string&) override {}
    void save_protocol() override {}
    bool confirm_delete() override { return delete_answer; }
    TValue choose_position(const std::string&, const std::vector<std::string>& answers) override {
        return TValue{0, answers.front()};
    }
    // ---- the cursor ----
    int current_row() override { return row; }
    int current_column() override { return column; }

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
    // The editor hands its text over as it closes; the window commits it once the gesture that
    // closed it is over (at the end of the step here).
    void close_editor() {
        if (!editor_open) {
            return;
        }
        editor_open = false;
        session_.cell_edited(column, row, editor_text, true);
        settle_due_ = true;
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

    // Rows put back in above the cursor (an undone deletion) move it down with its row.
    void rows_inserted(int inserted, int) override {
        if (inserted <= row && row + 1 < session_.log().row_count()) {
            ++row;
        }
    }

    // One thing a secretary can do, chosen by `op` (13 kinds) and `arg`.
    void step(uint8_t op, uint8_t arg) {
        act(op, arg);
        if (std::exchange(settle_due_, false)) {
            session_.settle_pending_edit();
        }
    }

private:
    void act(uint8_t op, uint8_t arg) {
        switch (op) {
            case 0:  // an event type; the list takes the focus from an open editor
                close_editor();
                session_.choose_event_type(arg % 12 - 1);
                break;
            case 1:
                close_editor();
                session_.pick_player(1 + (arg & 1), std::to_string(arg >> 1));
                break;
            case 2:  // a title takes no focus: an open editor stays open
                session_.pick_team(arg % 3);
                break;
            case 3:
                if (choices > 0) {
                    close_editor();
                    session_.pick_choice(arg % choices);
                }
                break;
            case 4:  // a click on a cell of the grid
                move_to(1 + arg % (session_.log().row_count() - 1), (arg >> 5) % log_columns);
                break;
            case 5:  // F2 or a double click
                open_editor();
                break;
            case 6:  // a character typed: a closed editor opens with the cell's text selected
                if (!editor_open) {
                    open_editor();
                    type(driver_pieces[arg % 16]);
                } else {
                    type(editor_text + driver_pieces[arg % 16]);
                }
                break;
            case 7:  // Backspace
                if (editor_open && !editor_text.empty()) {
                    type(editor_text.substr(0, editor_text.size() - 1));
                }
                break;
            case 8: {
                const TLogKey key = static_cast<TLogKey>(arg % 5);
                const bool was_open = editor_open;
                if (key == TLogKey::enter && was_open) {
                    close_editor();  // in the editor Enter closes it first
                }
                const bool handled = session_.key_down(key);
                if (key == TLogKey::enter && !was_open) {
                    open_editor();  // on the grid Enter opens one
                } else if ((key == TLogKey::up || key == TLogKey::down) && !handled) {
                    const int next = row + (key == TLogKey::up ? -1 : 1);
                    if (next >= 1 && next < session_.log().row_count()) {
                        move_to(next, column);
                    }
                } else if (key == TLogKey::escape && was_open && !handled) {
                    editor_open = false;  // closed without handing its text over
                } else if (key == TLogKey::escape && editor_open && handled) {
                    editor_text = session_.log().cell(row, column);  // the typing given up
                }
                break;
            }
            case 9:
                referees = arg;
                break;
            case 10:
                session_.set_setting(TMatchSession::TSetting::confirm_deletes, arg & 1);
                delete_answer = arg & 2;
                break;
            case 11:
                session_.settle_pending_edit();
                break;
            case 12:  // Ctrl+Z or Ctrl+Y; an open editor keeps them for its own text
                if (!editor_open) {
                    (arg & 1) != 0 ? session_.redo() : session_.undo();
                }
                break;
        }
    }

    TMatchSession& session_;
    bool settle_due_ = false;  // an editor closed: its text is committed once the step is over
};
