// The match journal: every change to a match written down as it happens and on disk before it is
// shown, so that the match survives any crash; and the match rebuilt from it.
//
// It hears the log's changes as any other observer of the log does, and is told the rest (the
// clock, the settings, the answers, the saves) by the session. The lines are those of journal.h;
// this unit says what each record holds. Every record after the version line starts with its
// kind, the local date and time it was written and the match clock in milliseconds then:
//
//   begin    side1 side2 short1 short2         a match was set up: this journal's match
//   settings confirm_deletes warn_lineup offer_save   (0 or 1 each)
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
//   restored                                   the match was rebuilt from this journal
//   end      reason                            the match ended cleanly (exit, new-match)
#pragma once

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

// The settings as the journal names them.
enum class TSetting { confirm_deletes, warn_lineup_size, offer_save_after_snitch };

class TMatchJournal : public TLogObserver {
public:
    // The match it writes down and rebuilds: its teams and counters, its log, its settings, and
    // the engine whose effects a rebuild goes through. `match_clock` reads the match clock now.
    TMatchJournal(TMatch& match, TEventLog& log, TSessionSettings& settings, TMatchEngine& engine,
                  std::function<uint32_t()> match_clock, TWallClock wall);

    void set_wall_clock(TWallClock wall) { wall_ = std::move(wall); }
    bool is_open() const { return writer_.is_open(); }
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
    void saved(const std::filesystem::path& protocol);

    // The log's changes.
    void rows_inserted(int first, int last) override;
    void rows_removed(int first, int last) override;
    void cell_changed(int row, int column) override;

    // ---- reading ----
    // A journal of `folder` whose match did not end cleanly, the newest one; the teams' names
    // from `league`.
    struct TUnfinished {
        std::filesystem::path path;
        std::string team1, team2;  // the teams' names
        std::string last_change;   // the local date and time of its last record
    };
    static std::optional<TUnfinished> find_unfinished(const std::filesystem::path& folder,
                                                      const TMatch& league);

    // Rebuilds the match of a journal exactly, asking nothing; the journal then goes on. What could
    // not be trusted is left out and said in `left_out`.
    struct TRestored {
        bool restored = false;
        std::string left_out;    // empty when everything was restored
        std::string match_date;  // the day the match was set up ("15.12.2026"), when the journal says
        std::optional<std::string> journal_problem;  // why the journal cannot go on being written
    };
    TRestored restore(const std::filesystem::path& path);

    // The secretary did not want it: the journal is kept under another name, never offered again.
    static void decline(const std::filesystem::path& path);

private:
    // A record stamped with the date and time and the match clock, queued for the next commit.
    void record(TJournalRecord fields);
    // Replays one record; the reason when it cannot be trusted.
    std::optional<std::string> replay(const TJournalRecord& record, int& snapshot_row);
    std::optional<std::string> replay_begin(const std::vector<int64_t>& numbers, std::size_t fields);
    std::optional<std::string> replay_team(const std::vector<int64_t>& numbers, std::size_t fields);
    std::optional<std::string> replay_player(const std::vector<int64_t>& numbers, std::size_t fields);
    std::optional<std::string> replay_lineup(const TJournalRecord& record,
                                             const std::vector<int64_t>& numbers);
    std::optional<std::string> replay_row(const TJournalRecord& record, int& snapshot_row);
    std::optional<std::string> replay_effect(const TJournalRecord& record, bool undo);
    std::optional<std::string> replay_setting(const TJournalRecord& record);

    TMatch& match_;
    TEventLog& log_;
    TSessionSettings& settings_;
    TMatchEngine& engine_;
    std::function<uint32_t()> match_clock_;
    TWallClock wall_;
    TJournalWriter writer_;
};
