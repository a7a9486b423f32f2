// The match journal: every change to a match written down as it happens and on disk before it is
// shown, so that the match survives any crash; and the match rebuilt from it.
//
// It hears the log's changes as any other observer of the log does, and is told the rest (the
// clock, the settings, the answers, the saves) by the session. The lines are those of journal.h;
// this unit says what each record holds. Every record after the version line starts with its
// kind, the local date and time it was written ("2026-12-15 09:45:12.345"; whole seconds in the
// first version) and the match clock in milliseconds then:
//
//   begin    side1 side2 short1 short2 identity
//                                              a match was set up: this journal's match (no
//                                              identity before the third version)
//   settings name=0|1 ...                      the menu's settings (before the third version:
//                                              confirm_deletes warn_lineup offer_save, 0 or 1 each)
//   team     id score                          a team's score when the match was set up
//   player   id position on_field fouls tech_fouls goals own_goals rating
//   lineup   id ...                            the starting line-up
//   row      time description code comment counts command
//                                              a log row as it stood (counts: 1 when the row
//                                              counts `command`, 0 when it counts nothing)
//   ready                                      the match as it was set up is complete
//   insert   row                               a row was added to the log
//   remove   row                               a row was removed
//   cell     row column text                   a cell was written
//   apply    row command                       a command took effect; the row counts it
//   undo     row command                       a command was taken back; the row counts nothing
//   answer   question answer                   what the referees or the secretary answered
//   clock    start|stop|reset                  the match clock (its time is the record's)
//   setting  name 0|1                          a setting changed in the menu
//   saved    path                              the protocol was saved there
//   restored [source]                          the match was rebuilt from this journal (or from
//                                              the journal named)
//   end      reason [successor]                the match ended cleanly (exit, new-match), or its
//                                              journal was given up for the one named
//   typing   row column text                   what an open cell editor shows: a note, never the
//                                              record (since the third version)
//   officials name=value ...                   the match's place, its start and its officials
//                                              (model.h's particulars_fields; a name not known is
//                                              passed over), as they were set
//   entered  row command                       the command a row was entered with (empty: none),
//                                              where it is not the first one it counted
//   commit   score1 score2 events              an operation is complete: only what ends in a
//                                              commit record is trusted, so that an operation cut
//                                              off in the middle is dropped whole
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "event_log.h"
#include "journal.h"
#include "match_engine.h"
#include "model.h"
#include "session_settings.h"
#include "tick.h"

class TMatchJournal : public TLogObserver {
public:
    // The match it writes down and rebuilds: its teams and counters, its log, its settings, and
    // the engine whose effects a rebuild goes through. `match_clock` reads the match clock now.
    TMatchJournal(TMatch& match, TEventLog& log, TSessionSettings& settings, TMatchEngine& engine,
                  std::function<uint32_t()> match_clock, TWallClock wall);

    void set_wall_clock(TWallClock wall) { wall_ = std::move(wall); }
    bool is_open() const { return writer_.is_open(); }
    // Records wait to be committed.
    bool has_pending() const { return writer_.has_pending(); }
    // Stops writing where it stands, without a word in the file: the folder is no longer this
    // desk's to write in.
    void close() { writer_.close(); }
    const std::filesystem::path& path() const { return writer_.path(); }

    // ---- writing ----
    // A new journal in `folder` with the match as it stands (any journal before ends, "new-match").
    // Nothing when the match has no two teams; the reason when the file cannot be written.
    std::optional<std::string> start(const std::filesystem::path& folder);
    // The match ends cleanly: the reason recorded, the journal closed.
    void end(const std::string& reason);
    // What has been recorded since the last commit, on disk; the reason when it could not be
    // written (the journal is closed then).
    std::optional<std::string> commit();

    void clock_changed(bool running);  // started or stopped
    void clock_reset();
    void setting_changed(TSetting which, bool on);
    void referees_answered(bool yes);
    void timeout_ended(int row);  // what the timeout's dialog left in its row
    void effect(const std::string& command, int row, bool undo);
    // The text in an open cell editor changed: noted, never the record, so that a restore can say
    // what was typed and not committed when the program stopped.
    void typing(int row, int column, const std::string& text);
    void saved(const std::filesystem::path& protocol);
    // The match's particulars (its place, start and officials) were set.
    void particulars_changed();

    // The log's changes.
    void rows_inserted(int first, int last) override;
    void rows_removed(int first, int last) override;
    void cell_changed(int row, int column) override;
    void entered_changed(int row, const std::optional<std::string>& before, bool by_count) override;

    // ---- reading ----
    // A journal kept in a folder, as the list of journals shows it.
    struct TKept {
        std::filesystem::path path;
        std::string team1, team2;  // the teams' names (the journal's short names for a team not loaded)
        std::string last_change;   // the local date and time of its last record, "YYYY-MM-DD HH:MM:SS"
        std::optional<std::array<int32_t, 2>> score;  // as last written (older journals do not say)
        int events = -1;       // rows that count an event, as last written; -1 when it does not say
        bool ready = false;    // the match's set-up was complete
        bool ended = false;    // the match ended cleanly
        bool damaged = false;  // a part of it cannot be trusted
        bool saved = false;    // its protocol was saved after the last change of the log
        enum class TMark { none, set_aside, copy, continued };
        TMark mark = TMark::none;  // what its name says of it
        std::string unreadable;    // why no match could be read from it at all; empty when one could
        // Offered back at start-up: a match that did not end and that nobody set aside.
        bool offered() const { return ready && !ended && mark == TMark::none; }
    };
    using TUnfinished = TKept;
    // Every journal of `folder`, the newest first; the teams' names from `league`.
    static std::vector<TKept> kept(const std::filesystem::path& folder, const TMatch& league);
    // The newest journal of `folder` whose match did not end cleanly.
    static std::optional<TKept> find_unfinished(const std::filesystem::path& folder, const TMatch& league);
    // Journals kept in order: one whose match ended cleanly with its protocol saved, untouched for
    // `days`, is removed; an unfinished, set-aside, damaged or copied journal never is. How many went.
    static int prune(const std::filesystem::path& folder, const TMatch& league, int64_t now_ms,
                     int days = 30);
    // Why the journal cannot give back a match of `league` at all; nothing when it can.
    static std::optional<std::string> cannot_restore(const std::filesystem::path& path, const TMatch& league);

    // Rebuilds the match of a journal, asking nothing. What refers to players or teams no longer
    // loaded is kept as its row counting nothing, and listed; a damaged or cut-off part is left out
    // and told in events. The match goes on in the same journal, or in a new one beside it when
    // `in_new_journal` (and always for a journal another version wrote, which is never appended to).
    struct TRestored {
        bool restored = false;
        std::vector<std::string> left_out;  // empty when everything was restored
        std::string match_date;  // the day the match was set up ("15.12.2026"), when the journal says
        std::optional<std::string> journal_problem;  // why the journal cannot go on being written
        bool clock_was_running = false;              // the clock ran at the journal's last record
        uint32_t clock_recorded = 0;                 // the clock at the journal's last record
        std::optional<int64_t> recorded_at;          // when that was (ms since the epoch)
        std::optional<uint32_t> clock_now;           // the clock now, had it gone on running
        std::filesystem::path protocol_file;         // where the match was last saved (or opened from)
    };
    TRestored restore(const std::filesystem::path& path, bool in_new_journal);

    // The secretary did not want it: the journal is kept under another name, never offered again.
    static void decline(const std::filesystem::path& path);

private:
    // A record stamped with the date and time and the match clock.
    TJournalRecord stamped(TJournalRecord fields) const;
    // A record stamped, queued for the next commit.
    void record(TJournalRecord fields);
    // A journal given up after a failure is ended where it can be trusted, pointing to its
    // successor, so that it is not offered as a match of its own.
    void end_given_up(const std::filesystem::path& successor);
    // Replays one record; the reason when it cannot be trusted.
    std::optional<std::string> replay(const TJournalRecord& record, int& snapshot_row);
    std::optional<std::string> replay_begin(const TJournalRecord& record, const std::vector<int64_t>& numbers,
                                            std::size_t fields);
    std::optional<std::string> replay_settings(const TJournalRecord& record,
                                               const std::vector<int64_t>& numbers);
    std::optional<std::string> replay_team(const std::vector<int64_t>& numbers, std::size_t fields);
    std::optional<std::string> replay_player(const std::vector<int64_t>& numbers, std::size_t fields);
    std::optional<std::string> replay_lineup(const TJournalRecord& record,
                                             const std::vector<int64_t>& numbers);
    std::optional<std::string> replay_row(const TJournalRecord& record, int& snapshot_row);
    std::optional<std::string> replay_effect(const TJournalRecord& record, bool undo);
    std::optional<std::string> replay_setting(const TJournalRecord& record);
    // A record's field count as this version wrote it (a newer one may add fields).
    bool fits(std::size_t fields, std::size_t wanted) const;
    // What a restore could not rebuild, told in the events lost.
    std::string lost_text(const std::vector<TJournalRecord>& lost) const;
    // After a restore: what was typed into the log and never committed is named in `told`; a journal
    // of an earlier version, which wrote typed text down as the record, gets its rows back as they
    // counted.
    void unconfirmed(std::vector<std::string>& told);

    TMatch& match_;
    TEventLog& log_;
    TSessionSettings& settings_;
    TMatchEngine& engine_;
    std::function<uint32_t()> match_clock_;
    TWallClock wall_;
    TJournalWriter writer_;
    mutable int64_t stamp_moment_ = 0;  // the moment of the last stamp written out, and its text
    mutable std::string stamp_text_;
    std::filesystem::path given_up_;  // the journal whose writing failed, until a new one starts
    // While restoring: a journal of a newer version (records not understood are passed over), and
    // what was passed over for players or teams no longer loaded.
    bool newer_ = false;
    int version_ = journal_version;  // of the journal being restored
    struct TTyped {
        int row = 0;
        int column = 0;
        std::string text;
    };
    std::optional<TTyped> typed_;     // the last text typed and not committed since
    std::filesystem::path saved_to_;  // the last protocol file a replayed record names
    std::vector<std::string> skipped_;
};
