// The match journal: every change to a match written down as it happens and on disk before it is
// shown, so that the match survives any crash; and the match rebuilt from it.
//
// It hears the log's changes as any other observer of the log does, and is told the rest (the
// clock, the settings, the answers, the saves) by the session. The lines are those of journal.h,
// the records journal_records.h's; the journals kept in a folder are journal_folder.h's.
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
#include "journal_folder.h"
#include "journal_records.h"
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
    // desk's to write in. The next journal this desk starts says in it that the match goes on there.
    void close() {
        if (writer_.is_open()) {
            given_up_ = writer_.path();
        }
        writer_.close();
    }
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
    void effect(const TCommand& command, int row, bool undo);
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
    using TKept = TKeptJournal;
    using TUnfinished = TKeptJournal;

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

private:
    // A record's fields stamped with the date and time and the match clock.
    TJournalRecord stamped(const TJournalBody& body) const;
    // A record stamped, queued for the next commit.
    void record(const TJournalBody& body);
    // A journal given up after a failure is ended where it can be trusted, pointing to its
    // successor, so that it is not offered as a match of its own.
    void end_given_up(const std::filesystem::path& successor);
    // Replays one record; the reason when it cannot be trusted.
    std::optional<std::string> replay(const TJournalRecord& record, int& snapshot_row);
    // What each record does to the match rebuilt; the reason when it cannot be trusted.
    std::optional<std::string> replay(const TBeginRecord& begin);
    std::optional<std::string> replay(const TTeamRecord& team);
    std::optional<std::string> replay(const TPlayerRecord& player);
    std::optional<std::string> replay(const TLineupRecord& lineup);
    std::optional<std::string> replay(const TRowRecord& row, int& snapshot_row);
    std::optional<std::string> replay(const TInsertRecord& insert);
    std::optional<std::string> replay(const TRemoveRecord& remove);
    std::optional<std::string> replay(const TCellRecord& cell);
    std::optional<std::string> replay(const TEffectRecord& effect);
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
    // While restoring: how the journal writes its records (a newer version's not understood are
    // passed over), and what was passed over for players or teams no longer loaded.
    TJournalDialect dialect_;
    struct TTyped {
        int row = 0;
        int column = 0;
        std::string text;
    };
    std::optional<TTyped> typed_;     // the last text typed and not committed since
    std::filesystem::path saved_to_;  // the last protocol file a replayed record names
    std::vector<std::string> skipped_;
};
