// Entering an event with the mouse: the event type, then one pick per parameter kind (a player
// row, a team title or a line of the choice list), the command growing in the code cell of the
// log's last event row until the last pick applies it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "event_log.h"
#include "log_editor.h"
#include "match_engine.h"
#include "model.h"

class TEntryHost {
public:
    virtual ~TEntryHost();
    // Panel 0 of the status bar; the empty text empties it.
    virtual void show_prompt(const std::string& text) = 0;
    // The choice list with its lines and the caption above it in red.
    virtual void show_choices(const std::vector<std::string>& lines, const std::string& hint) = 0;
    // The choice list emptied and its caption back to normal.
    virtual void clear_choices() = 0;
    // The match clock as it reads now (mm:ss:t).
    virtual std::string match_clock_text() = 0;
    // A new event is about to be entered (any pending edit committed): what came before it is done.
    virtual void entry_starting() {}
};

class TEventEntry {
public:
    TEventEntry(TMatch& match, TLogRows& log, TLogEditor& editor, TMatchEngine& engine, TEntryHost& host)
        : match_(match), log_(log), editor_(editor), engine_(engine), host_(host) {}

    bool in_progress() const { return !match_.param_queue.empty(); }

    // An event type was chosen: a new log row, then the first parameter is asked for.
    // An entry in progress is abandoned, its row keeping the partial command.
    void lbEventsClick(int type_index);
    // A mouse click on a player table's row; `number_cell` is what its column "№" shows.
    void StringGridClick(int side, const std::string& number_cell);
    // The player of a side's team chosen (by a click or a key) for the awaited parameter; nothing
    // happens when the parameter's kind does not take him.
    void player_chosen(int side, const TPlayer& player);
    // A click on a team title.
    void lbTitleClick(int side);
    // A line of the choice list was chosen (index from 0).
    void lbAuxParamsClick(int line);

    // The entry in progress is given up; its row keeps what it holds, as when another type is chosen.
    void abandon_entry();
    // The team a player picked next must belong to, when the entry already knows: the second player
    // of a substitution comes from the first one's team. -1 when any team will do.
    int32_t team_required() const;

    // The kind of the parameter awaited; nothing when no entry is in progress.
    std::optional<TParamKind> awaited_kind() const;
    // The choice list the awaited parameter is answered from; nothing for another kind, or for a
    // list events.ini does not have.
    const TEventKind* awaited_list() const;

    // The prompt of a player or team kind; empty for a choice.
    static std::string prompt_of(TParamKind kind);
    // Whether a player kind takes this player (on the field, off it, in a position).
    static bool accepts(TParamKind kind, const TPlayer& player);

private:
    void getparam();
    void wait_for_next_param();
    void append_value(int32_t value);
    // Whether the entry's row is still the last event row and holds what the entry wrote there;
    // when it is not, the entry is abandoned with a notice rather than writing another row.
    bool still_on_its_row();
    void abandon(const std::string& notice);
    // A hand edit typed into the log and not yet committed is committed before the entry goes on.
    // False when that leaves no entry to go on with.
    bool settle_pending_edit();

    TMatch& match_;
    TLogRows& log_;
    TLogEditor& editor_;
    TMatchEngine& engine_;
    TEntryHost& host_;
    int row_ = 0;                  // the log row the entry writes
    std::string code_;             // the code of the type chosen
    std::vector<int32_t> values_;  // the parameters picked so far
    std::string command_;          // what the entry has written into its code cell
};
