// Undo and redo of the log. The history hears every change of the log as it happens, as the journal
// and the penalty list hear it, and the effects of commands on the counters as the journal is told
// them; the session closes what one action of the secretary's changed into one change (an event
// entered, a correction, a deletion). Taking a change back plays its steps backwards, each through
// the log and the engine's effects as the forward action went through them; applying it again plays
// them forwards. Everybody else who listens to the log hears the replay as any other change, so the
// journal writes it down and the board and the files follow. The history keeps only the steps, never
// a copy of the match.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "event_log.h"

// Runs a command's effect for an undo or a redo: asking nothing, opening nothing, offering nothing.
class THistoryEffects {
public:
    virtual ~THistoryEffects();
    // Applies `command` for log row `row` (or takes it back: `undo`), as an entry or a take-back
    // does to the counters and to what the row counts. False when the command cannot take effect.
    virtual bool replay_effect(const TCommand& command, int row, bool undo) = 0;
};

class TMatchHistory : public TLogObserver {
public:
    explicit TMatchHistory(TEventLog& log) : log_(log) {}

    // A command took effect on the counters for row `row` (or was taken back).
    void effect(const TCommand& command, int row, bool undo);
    // What was changed since the last close becomes one change to undo (nothing when it comes to no
    // change at all); what could be redone is dropped then, as in every editor. True when a change
    // was added.
    bool close_change();
    // Forgets everything: another match, or the same one rebuilt from a file. `saved`: the log as it
    // stands is what its protocol file holds (a file opened, nothing yet), or not (a match set up or
    // restored).
    void clear(bool saved = false);

    // The protocol was saved: the log as it stands now is the saved one. An undo or a redo that comes
    // back to it is saved again; any other change makes it unsaved.
    void mark_saved();
    // Whether the log is what the protocol was last saved with.
    bool at_saved() const;

    // What the next undo or redo takes back or applies, as the menu names it; empty for nothing.
    // What is changing now and not yet closed (an event half entered) is what an undo takes back
    // first, and there is nothing to redo after it.
    std::string undo_name() const;
    std::string redo_name() const;

    // The last change taken back, or the last one taken back applied again; the change moves to the
    // other list. False when there is none, or when a step could not be played (the log or the
    // counters are not what the change was made on: the whole history is forgotten then).
    bool undo(THistoryEffects& effects);
    bool redo(THistoryEffects& effects);

    // The log's changes.
    void rows_inserted(int first, int last) override;
    void rows_removing(int first, int last) override;
    void cell_changing(int row, int column) override;
    void cell_changed(int row, int column) override;
    void entered_changed(int row, const std::optional<std::string>& before, bool by_count) override;

private:
    struct TStep {
        enum class TKind { cell, insert, remove, effect, entered } kind = TKind::cell;
        int row = 0;
        int column = 0;
        std::string before, after;                   // a cell's text
        std::array<std::string, log_columns> cells;  // a removed row's cells
        // A removed row's command it was entered with; that command as a step changed it.
        std::optional<std::string> entered;
        std::optional<std::string> entered_before;
        TCommand command;   // an effect's
        bool undo = false;  // the effect took the command back
    };
    struct TChange {
        std::vector<TStep> steps;
        std::string name;
    };
    // Plays one step backwards or forwards; false when it cannot be played.
    bool play(const TStep& step, bool backwards, THistoryEffects& effects);
    bool replay(std::vector<TChange>& from, std::vector<TChange>& to, bool backwards,
                THistoryEffects& effects);
    // Whether the steps, the last of them just heard, change anything at all: typing a text and
    // erasing it does not, nor an entry whose row went again (a catch the referees denied).
    bool changes_something(const std::vector<TStep>& steps) const;
    std::string name_of(const std::vector<TStep>& steps) const;

    TEventLog& log_;
    std::vector<TStep> open_;  // heard since the last close
    std::vector<TChange> done_;
    std::vector<TChange> undone_;
    std::string cell_before_;  // the text of the cell being written, before the write
    bool replaying_ = false;   // the changes heard are the history's own
    // Where the last save stands: after this many changes of done_, and this many steps of open_.
    // No_save when no undo or redo can come back to it.
    static constexpr std::size_t no_save = static_cast<std::size_t>(-1);
    std::size_t saved_done_ = 0;
    std::size_t saved_open_ = 0;
};
