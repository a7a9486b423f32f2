// The match as the secretary keeps it, with no window: one owner of the match, its event log, the
// log's editing state and the match clock. It loads the configuration, sets a match up, and
// offers what the secretary does, named by intent: choose an event type, pick a player, a team or
// a choice, edit or delete a log row, run the clock, save the protocol. The event entry and the
// log editing are its parts. It asks what the rules ask through one narrow interface
// (TMatchQuestions), learns where the log's cursor stands from its view (TLogView), and tells its
// listeners what changed: the log's rows as they change, everything else once an operation is over.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion.h"
#include "config_loader.h"
#include "event_entry.h"
#include "event_log.h"
#include "keyboard_entry.h"
#include "log_editor.h"
#include "match_engine.h"
#include "match_history.h"
#include "match_identity.h"
#include "match_journal.h"
#include "model.h"
#include "penalties.h"
#include "protocol.h"
#include "protocol_rebuild.h"
#include "saved_protocols.h"
#include "scoreboard.h"
#include "session_settings.h"
#include "tick.h"

// What the rules ask the people at the table. The window answers with its dialogs; a replay can
// answer from a record and a test from a script. Each question is asked with the screen up to date
// and never while a change of the rows or the counters is half done.
class TDeskLock;

class TMatchQuestions : public TEventQuestions {
public:
    // "Do you really want to delete this event?" True only for Yes.
    virtual bool confirm_delete() = 0;
    // Which of `answers` (the roles of a player with several) he plays in this match: the index of
    // the answer in `status`, the answer in `text`.
    virtual TValue choose_position(const std::string& question, const std::vector<std::string>& answers) = 0;
};

// The choice list and its caption: no lines means the list emptied and the usual caption.
struct TChoices {
    std::vector<std::string> lines;
    std::string hint;
    bool operator==(const TChoices&) const = default;
};

// What one operation changed, apart from the log's rows and cells (told as they change).
struct TSessionChange {
    bool counters = false;  // scores, the players' counters, who is on the field
    bool teams = false;     // a match was set up (or restored): the teams' names
    bool clock = false;     // the match clock started, stopped or was reset
    bool settings = false;  // the settings changed (a restored match brings its own)
    bool journal = false;   // the journal stopped or started again being written
    bool log = false;       // rows of the log came, went or were written (told as they changed too)
    bool history = false;   // what can be undone or redone changed
    std::optional<std::string> prompt;           // panel 0: a prompt, a hint or a notice; "" empties it
    std::optional<TChoices> choices;             // the choice list
    std::optional<std::string> rejection;        // panel 1: why a command counts for nothing
    std::optional<std::string> journal_problem;  // the journal stopped being written: why
    bool any() const {
        return counters || teams || clock || settings || log || history || journal || prompt || choices ||
               rejection || journal_problem;
    }
};

// Told what changed. A listener reads the session; it never changes the match.
class TSessionListener : public TLogObserver {
public:
    virtual void session_changed(const TSessionChange& /*change*/) {}
    // The match clock reads differently now (told at most as often as the window reads it).
    virtual void clock_shown(const std::string& /*text*/) {}
};

class TMatchSession : private TMatchHost,
                      private TEntryHost,
                      private TLogEditHost,
                      private TLogObserver,
                      private THistoryEffects {
public:
    explicit TMatchSession(TTickSource tick = steady_tick);
    ~TMatchSession() override;
    TMatchSession(const TMatchSession&) = delete;
    TMatchSession& operator=(const TMatchSession&) = delete;

    void set_questions(TMatchQuestions* questions) { questions_ = questions; }
    TMatchQuestions* questions() const { return questions_; }
    void set_log_view(TLogView* view) { view_ = view; }
    void add_listener(TSessionListener* listener);
    void remove_listener(TSessionListener* listener);
    void set_tick_source(TTickSource tick) { tick_ = std::move(tick); }
    void set_wall_clock(TWallClock wall);
    // Where a new match's identity comes from (tests give a fixed one).
    void set_identity_source(std::function<std::string()> source) { identity_source_ = std::move(source); }

    // ---- the configuration ----
    struct TLoaded {
        std::vector<std::filesystem::path> missing;  // required files that are not there, in order
        std::vector<TLoadIssue> skipped;             // what the team files held that was left out
    };
    // Reads the teams, the event types and the choice lists of the configuration in `base_dir`.
    TLoaded load_configuration(const std::filesystem::path& base_dir);
    // The same with the configuration read already (read_configuration(base_dir), perhaps on
    // another thread while the window was being built).
    TLoaded use_configuration(const std::filesystem::path& base_dir, TConfiguration configuration);
    // The teams of a configuration taken without them (read by load_teams meanwhile); before a
    // match is set up.
    void use_teams(std::vector<std::unique_ptr<TTeam>> teams);
    // Where protocols are proposed, and where the match journals are kept: by default both the
    // folder "logs" of the configuration's folder, as a program unpacked into a folder keeps them.
    std::filesystem::path protocol_folder() const { return protocol_folder_; }
    std::filesystem::path journal_folder() const { return journal_folder_; }
    void set_folders(std::filesystem::path protocols, std::filesystem::path journals);
    // The lock that keeps the journals' folder this desk's: taken again before a journal is written
    // into the folder made anew; no journal is written where it cannot be held.
    void keep_desk_lock(TDeskLock* lock) { desk_lock_ = lock; }

    // ---- what there is to read ----
    // The match, to read: the session alone writes it (the dialogs return their answers).
    const TMatch& match() const { return match_; }
    TEventLog& log() { return log_; }
    const TEventLog& log() const { return log_; }
    TLogEditState& edit_state() { return edit_; }
    const TSessionSettings& settings() const { return settings_; }
    // Whether the match or its log differs from what the protocol was last saved with: a match set up
    // or restored, any change since the save; not when undo or redo came back to the saved log.
    bool has_unsaved_changes() const { return !history_.at_saved(); }

    // ---- the match clock ----
    // Reads the tick: the match clock's text now, which new log rows are stamped with until the
    // next reading (the window reads it ten times a second).
    const std::string& read_clock();
    const std::string& clock_text() const { return clock_text_; }
    bool clock_running() const override { return match_.clock_running; }
    // A timeout is being timed (its dialog is open).
    bool timeout_running() const { return timeout_running_; }
    // Starts a stopped clock, stops a running one (also when the engine asks it to).
    void toggle_clock() override;
    void event_stops_clock(bool undo, int row) override;
    // Counts from zero again; running or stopped stays as it was.
    void reset_clock();

    // ---- setting a match up ----
    // Both teams set to none while the team selection is open; the match so far is remembered.
    void begin_new_match();
    // The team selection's answer: true when it chose two teams of the league, which the match is
    // then of; otherwise (nothing chosen) the match that was in progress comes back as it was.
    bool teams_chosen(const std::optional<TMatchTeams>& teams);
    // Every player of both teams gets his position, asked where he has several roles.
    void choose_positions();
    // The line-up dialog's answer: the players of both teams on the field (by id); the starting
    // line-up is taken from them.
    void lineup_confirmed(const std::vector<int32_t>& on_field);
    // All of it at once, as a match set up with the menu: the teams, their positions (asked where a
    // player has several roles), the line-up. False when `teams` are not two teams of the league.
    bool set_up_match(TMatchTeams teams, const std::vector<int32_t>& on_field);

    // ---- recording events ----
    void choose_event_type(int index);
    // A click on a player table's row; `number_cell` is what its column "№" shows.
    void pick_player(int side, const std::string& number_cell);
    void pick_team(int side);
    void pick_choice(int line);

    // ---- recording events from the keyboard ----
    // A key pressed outside the log and its editor; true when it was taken for the entry.
    bool press_entry_key(const TEntryKey& key);
    // The key of each event type (lower case), in the order of the types.
    const std::vector<std::string>& event_type_keys() const { return keyboard_->keys(); }
    // The event type the last key taken chose (-1 for none), for the list to show it chosen.
    int type_chosen_by_key() const { return keyboard_->chosen_type(); }

    // ---- editing the log (the grid's notifications) ----
    void cell_loaded(int column, int row, const std::string& text, bool opening);
    // The editor's text is written into the cell, then the editing hears of it.
    void cell_edited(int column, int row, const std::string& text, bool closing);
    void cell_selected(int column, int row);
    // True when the key has been dealt with and the grid must not handle it too.
    bool key_down(TLogKey key);
    // A hand edit typed and not yet committed is committed now.
    void settle_pending_edit();

    // ---- undo and redo ----
    // The last change of the log (an event entered, a correction, a deletion) taken back through
    // the engine's effects, asking nothing; or the last one taken back applied again. An entry in
    // progress is given up and a typed edit committed first. False when there was nothing to do.
    bool undo();
    bool redo();
    // What they would take back or apply, as the menu names it; empty when nothing.
    std::string undo_name() const { return history_.undo_name(); }
    std::string redo_name() const { return history_.redo_name(); }
    // The cursor is being moved to the last event row by the window: that move commits nothing.
    void set_following_last_event(bool on) { edit_.log_autoselect = on; }

    // ---- the settings ----
    using TSetting = ::TSetting;
    void set_setting(TSetting which, bool on);

    // ---- the match journal ----
    // Where the journal of the match in progress is written; empty before a match is set up or
    // when it could not be written.
    const std::filesystem::path& journal_path() const { return journal_->path(); }
    // The match's journal ends cleanly (the program closes through its exit question).
    void end_journal(const std::string& reason);
    // Why the journal is not being written now; nothing while it is. Every operation tries again.
    const std::optional<std::string>& journal_failure() const { return journal_failure_; }
    // A journal of the folder "logs" whose match did not end cleanly, the newest one.
    using TUnfinished = TMatchJournal::TUnfinished;
    std::optional<TUnfinished> find_unfinished_journal() const;
    // Journals of matches ended and saved more than 30 days ago are removed; how many.
    int prune_journals();
    // Both at once, from one reading of the folder, as start-up does them.
    std::optional<TUnfinished> prune_and_find_unfinished_journal();
    // Every journal of the folder "logs", the newest first.
    std::vector<TMatchJournal::TKept> kept_journals() const;
    // Rebuilds the match of a journal, asking nothing, with the clock stopped at its last value
    // (`clock_now` says where it would stand had it gone on running, when that is under an hour).
    // What could not be rebuilt is listed in `left_out`. `replacing`: a journal chosen from the
    // list, in place of the match in progress (which ends); that match goes on in a new journal.
    // Nothing changes when the journal cannot give a match back at all.
    using TRestored = TMatchJournal::TRestored;
    TRestored restore_journal(const std::filesystem::path& path, bool replacing = false);
    // After a restore: the clock goes on from where it would stand now, running.
    void continue_restored_clock();
    // The secretary keeps it standing where it was recorded: so the journal says from now on.
    void keep_restored_clock();
    // The secretary did not want it: the journal is kept under another name, never offered again.
    void decline_journal(const std::filesystem::path& path);

    // ---- the next match ----
    // The match in progress ends (its journal too) and the next starts from nothing: no teams, an
    // empty log, every counter, the clock and the penalty box at zero, nothing pending.
    void start_over();

    // ---- a protocol read back ----
    // Replaces the match by the one a protocol holds (read with read_protocol): teams, positions
    // (asked where no row shows a player's role), line-up, every row as saved, the counters from the
    // rows' commands in order; the clock at zero, stopped. Returns what could not be rebuilt, row by
    // row. A save then proposes the file it came from. `identity`: the match's (protocol_identity);
    // a new one when not given. `companion`: the protocol's companion file (companion_of), whose
    // day, particulars, positions and corrected rows the match takes.
    std::vector<std::string> open_protocol(const TProtocol& protocol, const std::filesystem::path& path,
                                           const std::string& identity = {},
                                           const std::optional<TCompanion>& companion = std::nullopt);
    // ---- the penalty box ----
    // The penalties the log's counted rows give (recounted once after each change of the log).
    const std::vector<TPenalty>& penalties() const;
    // Who is in the box now and for how long, on the match clock as it stands.
    std::vector<TPenaltyShown> penalty_box() const;
    // The latest event that counts and the catch, as the board shows them (found again only after
    // the log changed).
    const TLogFacts& log_facts() const;
    // Why an event row of the log counts for nothing (a command refused, an entry given up, no
    // command at all); nothing for a row that counts, the row of the entry in progress, an empty
    // row, the header and the trailing row.
    std::optional<std::string> uncounted_reason(int row) const;
    // The event rows that count for nothing, in log order.
    std::vector<int> uncounted_rows() const;

    // ---- the game sheet ----
    // Where and when the match is played and who runs it: a new match starts with the desk's venue
    // (remember_venue) and nobody named; the clock's first start gives its kick-off.
    const TMatchParticulars& particulars() const { return match_.particulars; }
    // The particulars set (the officials' dialog), journalled; a saved protocol's companion file
    // says them at once when the match has not changed since. Why that file could not be written,
    // when it could not.
    std::optional<std::string> set_particulars(const TMatchParticulars& particulars);
    // The tournament, the place and the pitch that the desk remembers between matches: each new
    // match is set up with them.
    void remember_venue(const TMatchParticulars& venue) { venue_ = venue; }
    // A hand edit has changed the command of `row` since the row was entered.
    bool corrected(int row) const { return log_.corrected(row); }

    // The day of the match ("15.12.2026"): when it was set up, when its protocol was saved (a
    // protocol opened), when its journal began (a match restored).
    const std::string& match_date() const { return match_date_; }
    // The match's protocol file: the one it was opened from or last saved to (a restore finds it in
    // the journal), proposed by the next save; empty until then, and for a new match.
    const std::filesystem::path& opened_protocol() const { return opened_protocol_; }

    // ---- the protocol ----
    struct TSaved {
        std::optional<std::string> error;  // the system's reason when the file could not be written
        std::size_t replaced = 0;          // characters Windows-1251 has not, written as '?'
        // The protocol is saved, but its companion file (companion.h) could not be written: why.
        std::optional<std::string> companion_error;
    };
    // Writes the protocol file (through the output layer); a pending hand edit is committed first.
    TSaved save_protocol(const std::filesystem::path& path);
    // What this desk saved, as its board offers it (kept beside the journals); safe to read from the
    // board's thread for as long as it is held.
    std::shared_ptr<TSavedProtocols> saved_protocols() const { return saved_protocols_; }

    // The parts, for tests and benchmarks.
    TMatchEngine& engine() { return *engine_; }
    TEventEntry& entry() { return *entry_; }
    TLogEditor& log_editor() { return *editor_; }

private:
    // One operation of the secretary's: what it changes is told once, when the outermost ends.
    class TOperation {
    public:
        explicit TOperation(TMatchSession& session) : session_(session) { ++session_.depth_; }
        ~TOperation() {
            if (--session_.depth_ == 0) {
                session_.close_history_change();
                session_.flush();
                // An operation a listener starts while it is being told (the window moving the log's
                // cursor) must not ask anything: the other listeners have not been told yet.
                if (!session_.telling_) {
                    session_.offer_save_if_asked();
                }
            }
        }
        TOperation(const TOperation&) = delete;
        TOperation& operator=(const TOperation&) = delete;

    private:
        TMatchSession& session_;
    };
    void flush();
    // What the operation changed in the log becomes one change to undo, unless the secretary is
    // still in the middle of it: an event half entered, a cell being typed into, an edit not
    // committed yet.
    void close_history_change();
    // The save offered after a catch, once the operation that caught it is complete: the catch's
    // row described, the screen, the board and the live files up to date.
    void offer_save_if_asked();
    // Before a question: the screen behind it shows what has changed so far.
    TMatchQuestions& ask();

    // The engine's needs.
    void show_rejection(const std::string& message) override;
    void warn_removal(const std::string& message) override;
    bool referees_confirm_snitch() override;
    std::optional<std::string> run_timeout(int row) override;
    bool offer_save_after_snitch() override { return settings_.get(TSetting::offer_save_after_snitch); }
    void save_protocol() override;
    void remove_log_row(int row) override { log_.remove_log_row(row); }
    void refresh_team_grids() override { change_.counters = true; }
    void refresh_score_labels() override { change_.counters = true; }
    void effect_done(const TCommand& command, int row, bool undo) override;
    // The entry's needs.
    void show_prompt(const std::string& text) override { change_.prompt = text; }
    void show_choices(const std::vector<std::string>& lines, const std::string& hint) override;
    void clear_choices() override { change_.choices = TChoices{}; }
    std::string match_clock_text() override { return clock_text_; }
    void entry_starting() override;
    // Undo and redo's needs.
    bool replay_effect(const TCommand& command, int row, bool undo) override;
    // After an undo or a redo, or a history forgotten: nothing of the editing or the entry pending.
    bool undo_or_redo(bool undo);
    // The log editing's needs.
    bool confirm_deletes() override { return settings_.get(TSetting::confirm_deletes); }
    bool ask_delete() override { return ask().confirm_delete(); }
    void show_notice(const std::string& text) override { change_.prompt = text; }
    int current_row() override { return view_ != nullptr ? view_->current_row() : -1; }
    int current_column() override { return view_ != nullptr ? view_->current_column() : -1; }
    // The log changed: the protocol would say something else now, and the journal says so.
    void rows_inserted(int first, int last) override;
    void rows_removed(int first, int last) override;
    void cell_changed(int row, int column) override;
    void counted_changed(int row) override;

    // What the journal has queued reaches the disk before anything is shown.
    void commit_journal();
    void start_journal();
    // Why the journals' folder is not this desk's (its lock cannot be held there); nothing when it is.
    std::optional<std::string> desk_lock_problem();
    // The journal stopped being written (`problem`), or is written again (nothing).
    void journal_state(std::optional<std::string> problem);
    // An empty match: no teams, the log empty, every counter at zero, the clock at zero.
    void clear_match();
    // What the companion file of the protocol `bytes` says of the match as it stands.
    TCompanion companion_of_match(const std::string& bytes) const;

    TMatch match_;
    TEventLog log_;
    TLogEditState edit_;
    TSessionSettings settings_;
    TTickSource tick_;
    TWallClock wall_ = system_wall_ms;
    std::function<std::string()> identity_source_ = new_match_identity;
    std::string clock_text_;
    std::filesystem::path base_dir_;
    std::filesystem::path protocol_folder_;
    std::filesystem::path journal_folder_;
    std::unique_ptr<TMatchEngine> engine_;
    std::unique_ptr<TLogEditor> editor_;
    std::unique_ptr<TEventEntry> entry_;
    std::unique_ptr<TKeyboardEntry> keyboard_;
    TMatchQuestions* questions_ = nullptr;
    TLogView* view_ = nullptr;
    std::vector<TSessionListener*> listeners_;
    TSessionChange change_;
    int depth_ = 0;
    bool telling_ = false;  // the listeners are being told what changed
    std::unique_ptr<TMatchJournal> journal_;
    TMatchHistory history_{log_};
    // The operation set up, rebuilt or emptied the match: nothing before it can be undone. The match is
    // then saved (a protocol opened, nothing at all) or not (a match set up or restored).
    std::optional<bool> forget_history_;
    bool event_stopped_clock_ = false;  // the clock stands because an event (a catch) stopped it
    bool timeout_running_ = false;      // the timeout dialog is open: the board says «Таймаут»
    bool save_asked_ = false;           // a catch asked for the save offer; made when its operation ends
    bool journal_wanted_ = false;       // a match is in progress: its journal is to be written
    std::optional<std::string> journal_failure_;
    TDeskLock* desk_lock_ = nullptr;
    std::optional<TRestored> restored_clock_;  // the clock a restore found, until the secretary says
    TProtocolWriter protocol_writer_;          // keeps the encoded rows of the last save
    std::filesystem::path opened_protocol_;
    std::shared_ptr<TSavedProtocols> saved_protocols_ = std::make_shared<TSavedProtocols>();
    std::string match_date_;
    TMatchParticulars venue_;                     // the tournament, the place and the pitch of the next match
    mutable TPenaltyList penalties_;              // follows the log's rows as they change
    mutable std::optional<TLogFacts> log_facts_;  // forgotten whenever the log changes
    std::array<int32_t, 3> teams_before_{-1, -1, -1};  // the match in progress while teams are chosen
};
