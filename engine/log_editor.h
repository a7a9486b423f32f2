// Correcting the event log by hand: typing a command, changing one, deleting a row. A changed
// command is taken back and the new one applied; the state between the grid's notifications
// is TLogEditState.
#pragma once

#include <string>

#include "event_log.h"
#include "match_engine.h"

// The grid that shows the log, as its editing needs it.
class TLogView {
public:
    virtual ~TLogView();
    // The log row and column of the grid's current cell.
    virtual int current_row() = 0;
    virtual int current_column() = 0;
    // Lets the window handle what is waiting (repaints, timer ticks, queued input).
    virtual void let_pending_input_run() = 0;
};

// The grid, and what else the editing asks of the window around it.
class TLogEditHost : public TLogView {
public:
    // The setting that asks before a row is deleted.
    virtual bool confirm_deletes() = 0;
    // "Do you really want to delete this event?" True only for Yes.
    virtual bool ask_delete() = 0;
    virtual std::string match_clock_text() = 0;
    // Panel 0 of the status bar.
    virtual void show_notice(const std::string& text) = 0;
};

enum class TLogKey { del, enter, up, down, escape, other };

class TLogEditor {
public:
    TLogEditor(TLogRows& log, TLogEditState& state, TMatchEngine& engine, TMatchHost& tables,
               TLogEditHost& host)
        : log_(log), state_(state), engine_(engine), tables_(tables), host_(host) {}

    // The cell editor loads a cell's text; `opening` when the editor has just opened on it.
    void lbAllEventsGetEditText(int column, int row, const std::string& text, bool opening);
    // The editor's text changed; the cell already holds it. `closing` when the editor hands its
    // text over as it closes: nothing new was typed, and the gesture that closed it (a click
    // elsewhere, say) is still being handled, so pending messages must not run in the middle of it.
    void lbAllEventsSetEditText(int column, int row, const std::string& text, bool closing = false);
    // A cell is about to become current.
    void lbAllEventsSelectCell(int column, int row);
    // A key went down in the grid or its editor. True when the key has been dealt with here
    // and the grid must not handle it too.
    bool lbAllEventsKeyDown(TLogKey key);
    // Commits the pending edit: the old command taken back, the new one applied. Never runs
    // inside another commit.
    void take_changes();

    // Commits a hand edit that was typed but not yet committed, before something else changes the
    // match (an event entry, a save): no row may show one command while the counters hold another.
    // A refused edit is tried again (it may have been put right since).
    void settle_pending_edit();
    // The log is about to be emptied for another match: nothing of this one is left to describe.
    void forget() { refused_ = false; }
    // Gives up the pending edit (an event entry has completed): nothing is pending afterwards. A
    // refused edit's row keeps the typed text, and its description then tells what that text is,
    // no longer the event taken back.
    void discard_pending_edit();

    bool committing() const { return committing_; }
    // An edit is typed and not committed, or was refused and is still being typed.
    bool pending() const { return refused_ || state_.edit_old_code != state_.edit_new_code; }
    // The log changed under the editing as a whole (an undo, a redo): no edit is pending, no cell is
    // remembered, and the editor, closed, opens afresh.
    void reset();

private:
    void delete_current_row();
    // Row `row` is gone, or about to go: nothing of it is pending or open, and the rows below it
    // are remembered one up.
    void row_removed(int row);
    // Takes back what row `row` counts, if anything. A command that was never counted is never
    // taken back; a text there that is no valid command gets its message, as a take-back would.
    void take_back(int row, const std::string& shown);
    void describe_refused_row();

    TLogRows& log_;
    TLogEditState& state_;
    TMatchEngine& engine_;
    TMatchHost& tables_;
    TLogEditHost& host_;
    // The cell the editor opened on, and the text Esc brings back there: what the cell held when
    // the editor opened, or what was committed or kept since.
    int opened_row_ = -1;
    int opened_column_ = -1;
    std::string restore_text_;
    // The pending edit's text was tried and refused; the old command is already taken back.
    bool refused_ = false;
    std::string refused_code_;  // the text that was refused
    bool committing_ = false;
};
