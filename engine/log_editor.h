// Correcting the event log by hand: typing a command, changing one, deleting a row. What is typed
// stays the editor's until it is committed (Enter, Up, Down, another cell chosen, the editor
// closed): only then is the old command taken back, the new one applied and the row's cell
// written. The log, and everyone who listens to it (the journal, the board, the history), hear
// nothing of a correction before that. The state between the grid's notifications is
// TLogEditState.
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

    // The cell editor loads a cell's text (what the log holds for it); `opening` when the editor
    // has just opened on it.
    void lbAllEventsGetEditText(int column, int row, const std::string& text, bool opening);
    // The editor's text changed. The log keeps what it holds: the text is the editor's until it is
    // committed. `closing` when the editor hands its text over as it closes: the text is pending
    // then, to be committed by what closed the editor or right after it (settle_pending_edit).
    void lbAllEventsSetEditText(int column, int row, const std::string& text, bool closing = false);
    // A cell is about to become current.
    void lbAllEventsSelectCell(int column, int row);
    // A key went down in the grid or its editor. True when the key has been dealt with here and
    // the grid must not handle it too; for Esc, the open editor then shows the cell's text again.
    bool lbAllEventsKeyDown(TLogKey key);
    // Commits the pending edit: the old command taken back, the typed text written into its cell and
    // applied. A text the engine refuses stays in the row, counting nothing, to be corrected.
    void take_changes();

    // Commits a hand edit that was typed but not yet committed, before something else changes the
    // match (an event entry, a save, an undo).
    void settle_pending_edit() { take_changes(); }
    // The log is about to be emptied for another match: nothing of this one is pending.
    void forget() { reset(); }
    // Gives up the pending edit (an event entry has completed): nothing is pending afterwards. An
    // editor still open hands its text over when it closes, and that commits it then.
    void discard_pending_edit() { state_.edit_new_code = state_.edit_old_code; }

    // An edit is typed and not committed.
    bool pending() const { return state_.edit_old_code != state_.edit_new_code; }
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

    TLogRows& log_;
    TLogEditState& state_;
    TMatchEngine& engine_;
    TMatchHost& tables_;
    TLogEditHost& host_;
    // The cell the editor opened on: Esc there brings back what the log holds for it.
    int opened_row_ = -1;
    int opened_column_ = -1;
    // The row whose text was committed and refused here, as long as it shows that text: correcting
    // it takes nothing back, and says nothing of the refused text again.
    int refused_row_ = -1;
};
