// Arbitrary sequences of what a secretary can do to the event entry and the log: clicks on event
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

#include "event_entry.h"
#include "event_log.h"
#include "log_editor.h"
#include "match_engine.h"
#include "record_check.h"
#include "sample_match.h"

namespace {

const char* const pieces[] = {"g", "f", "r", "c", "a", "t", "s",  "y",
                              " ", "1", "2", "0", "$", "-", "12", "x"};

// The window: the grid's current cell and its editor, the questions' answers, and the engine's,
// the entry's and the log editing's host all at once.
class TFuzzWindow : public TMatchHost, public TEntryHost, public TLogEditHost {
public:
    // The log as the grid's model: a removed row takes the current cell and the editor along.
    class TRows : public TEventLog {
    public:
        explicit TRows(TFuzzWindow& window) : window_(window) {}
        void set_cell(int at_row, int at_column, const std::string& text) override {
            TEventLog::set_cell(at_row, at_column, text);
            window_.reload();  // as the grid's editor loads a cell the program changed under it
        }
        bool remove_log_row(int row) override {
            if (!TEventLog::remove_log_row(row)) {
                return false;
            }
            window_.row_removed(row);
            return true;
        }

    private:
        TFuzzWindow& window_;
    };

    TFuzzWindow() : log(*this) { log.set_header({"Время", "Описание события", "Код", "Комментарий"}); }

    TRows log;
    TLogEditState state;
    TLogEditor* editor = nullptr;
    int row = 1;
    int column = log_code_column;
    bool editor_open = false;
    std::string editor_text;
    unsigned referees = 0;  // the referees' answers, one bit a question
    bool confirm_deletes_setting = true;
    bool delete_answer = true;
    int choices = 0;  // lines in the choice list, which only then can be clicked

    // ---- the engine's needs ----
    void show_rejection(const std::string&) override {}
    void warn_removal(const std::string&) override {}
    bool referees_confirm_snitch() override {
        const bool yes = referees & 1u;
        referees = (referees >> 1) | (referees << 31);
        return yes;
    }
    void toggle_clock() override {}
    void run_timeout(int timeout_row) override {
        write_cell(timeout_row, log_comment_column, "Длился 00:00");
    }
    bool offer_save_after_snitch() override { return false; }
    void save_protocol() override {}
    void remove_log_row(int removed) override { log.remove_log_row(removed); }
    void refresh_team_grids() override {
        // The refresh moves the current cell to the last event row; that move commits nothing.
        const auto last = log.last_event_row();
        if (!last || *last == row) {
            return;
        }
        close_editor();
        row = *last;
        state.log_autoselect = true;
        editor->lbAllEventsSelectCell(column, row);
        state.log_autoselect = false;
    }
    void refresh_score_labels() override {}

    // ---- the entry's and the log editing's needs ----
    void show_prompt(const std::string&) override {}
    void show_choices(const std::vector<std::string>& lines, const std::string&) override {
        choices = static_cast<int>(lines.size());
    }
    void clear_choices() override { choices = 0; }
    std::string match_clock_text() override { return "00:00:0"; }
    void process_pending_messages() override {}
    bool confirm_deletes() override { return confirm_deletes_setting; }
    bool ask_delete() override { return delete_answer; }
    void show_notice(const std::string&) override {}
    int current_row() override { return row; }
    int current_column() override { return column; }

    // ---- the grid's behaviour ----
    void open_editor() {
        if (editor_open) {
            return;
        }
        editor_open = true;
        editor_text = log.cell(row, column);
        editor->lbAllEventsGetEditText(column, row, editor_text, true);
    }
    // The editor hands its text over as it closes.
    void close_editor() {
        if (!editor_open) {
            return;
        }
        editor_open = false;
        write_cell(row, column, editor_text);
        editor->lbAllEventsSetEditText(column, row, editor_text, true);
    }
    // Typing: the cell holds the text before the log hears of it.
    void edit(const std::string& text) {
        editor_text = text;
        log.set_cell(row, column, text);
        editor->lbAllEventsSetEditText(column, row, text);
    }
    void move_to(int new_row, int new_column) {
        close_editor();
        if (new_row == row && new_column == column) {
            return;
        }
        row = new_row;
        column = new_column;
        editor->lbAllEventsSelectCell(column, row);
    }
    // The program writes a cell; an editor open on it loads the new text.
    void write_cell(int at_row, int at_column, const std::string& text) {
        log.set_cell(at_row, at_column, text);
    }
    void reload() {
        if (editor != nullptr && editor_open && log.cell(row, column) != editor_text) {
            editor_text = log.cell(row, column);
            editor->lbAllEventsGetEditText(column, row, editor_text, false);
        }
    }
    void row_removed(int removed) {
        if (removed == row) {
            editor_open = false;  // its cell is gone; nothing is handed over
        }
        if (removed < row || row >= log.row_count()) {
            --row;
        }
        if (row < 1) {
            row = 1;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMatch match = sample_match();
    TRecordCheck record(match);
    TFuzzWindow window;
    TMatchEngine engine(match, window);
    TLogEditor editor(window.log, window.state, engine, window, window);
    window.editor = &editor;
    TEventEntry entry(match, window.log, editor, engine, window);
    TEventLog& log = window.log;

    // FIELDTALLY_FUZZ_TRACE=1 prints every step, for reading a crashing input.
    static const bool trace = std::getenv("FIELDTALLY_FUZZ_TRACE") != nullptr;
    for (std::size_t i = 0; i + 1 < size && log.row_count() < 400; i += 2) {
        const uint8_t op = data[i] % 12;
        const uint8_t arg = data[i + 1];
        if (trace) {
            std::fprintf(stderr, "step %zu: op %d arg %d at %d/%d editor %s '%s' pending '%s'->'%s' row %d\n",
                         i / 2, op, arg, window.row, window.column, window.editor_open ? "open" : "closed",
                         window.editor_text.c_str(), window.state.edit_old_code.c_str(),
                         window.state.edit_new_code.c_str(), window.state.edit_row);
        }
        switch (op) {
            case 0:  // an event type; the list takes the focus from an open editor
                window.close_editor();
                entry.lbEventsClick(arg % 12 - 1);
                break;
            case 1:
                window.close_editor();
                entry.StringGridClick(1 + (arg & 1), std::to_string(arg >> 1));
                break;
            case 2:  // a title takes no focus: an open editor stays open
                entry.lbTitleClick(arg % 3);
                break;
            case 3:
                if (window.choices > 0) {
                    window.close_editor();
                    entry.lbAuxParamsClick(arg % window.choices);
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
                    window.edit(pieces[arg % 16]);
                } else {
                    window.edit(window.editor_text + pieces[arg % 16]);
                }
                break;
            case 7:  // Backspace
                if (window.editor_open && !window.editor_text.empty()) {
                    window.edit(window.editor_text.substr(0, window.editor_text.size() - 1));
                }
                break;
            case 8: {
                const TLogKey key = static_cast<TLogKey>(arg % 5);
                const bool was_open = window.editor_open;
                const bool handled = editor.lbAllEventsKeyDown(key);
                if (key == TLogKey::enter) {
                    // In the editor Enter closes it; on the grid it opens one.
                    if (was_open) {
                        window.close_editor();
                    } else {
                        window.open_editor();
                    }
                } else if ((key == TLogKey::up || key == TLogKey::down) && !handled) {
                    const int next = window.row + (key == TLogKey::up ? -1 : 1);
                    if (next >= 1 && next < log.row_count()) {
                        window.move_to(next, window.column);
                    }
                } else if (key == TLogKey::escape && was_open) {
                    if (handled) {
                        window.reload();
                    } else {
                        window.editor_open = false;  // closed without handing its text over
                    }
                }
                break;
            }
            case 9:
                window.referees = arg;
                break;
            case 10:
                window.confirm_deletes_setting = arg & 1;
                window.delete_answer = arg & 2;
                break;
            case 11:
                editor.take_changes();
                break;
        }
        window.reload();
        const std::string found = record.check(match, log, window.state);
        if (!found.empty()) {
            std::fprintf(stderr, "after step %zu (op %d):\n%s", i / 2, op, found.c_str());
            std::abort();
        }
    }
    return 0;
}
