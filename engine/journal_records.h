// The records of a match journal, one struct per kind: what each holds, by name, and the one place
// where each is written to its fields and read back from them. The lines themselves (checksums,
// escapes, the version line) are journal.h's; what the records mean to a match is match_journal.h's.
//
// Every record after the version line starts with its kind, the local date and time it was written
// ("2026-12-15 09:45:12.345"; whole seconds in the first version) and the match clock in
// milliseconds then:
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
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "journal.h"
#include "model.h"
#include "session_settings.h"

enum class TJournalKind {
    begin,
    settings,
    team,
    player,
    lineup,
    row,
    ready,
    insert,
    remove,
    cell,
    apply,
    undo,
    answer,
    clock,
    setting,
    saved,
    restored,
    end,
    commit,
    typing,
    officials,
    entered,
    unknown
};
const char* journal_kind_name(TJournalKind kind);
TJournalKind journal_kind(std::string_view name);

struct TBeginRecord {
    int32_t side1 = -1, side2 = -1;  // the teams, ids 1..255 and not the same
    std::string short1, short2;      // their short names as the journal was begun
    std::string identity;            // the match's (empty before the third version)
};
struct TSettingsRecord {
    TSessionSettings settings;  // a setting not named keeps its default
};
struct TTeamRecord {
    int32_t id = 0;
    int32_t score = 0;
};
struct TPlayerRecord {
    int32_t id = 0;
    uint8_t position = 0;
    uint8_t on_field = 0;
    int32_t fouls = 0, tech_fouls = 0, goals = 0, own_goals = 0, rating = 0;
};
struct TLineupRecord {
    std::vector<int32_t> ids;
    std::vector<std::string> written;  // each id as the journal writes it
};
struct TRowRecord {
    std::array<std::string, 4> cells;  // time, description, code, comment
    bool counts = false;
    std::string command;  // what the row counts, when it counts something
};
struct TReadyRecord {};
// A row number of the log, as written: checked against the log when replayed (INT64_MIN when the
// field is no number).
struct TInsertRecord {
    int64_t row = 0;
};
struct TRemoveRecord {
    int64_t row = 0;
};
struct TCellRecord {
    int64_t row = 0, column = 0;
    std::string text;
};
struct TEffectRecord {
    int32_t row = -1;  // -1 for a command of no row
    std::string command;
    bool undo = false;  // taken back rather than applied
};
struct TAnswerRecord {
    std::string question, answer;
};
struct TClockRecord {
    enum class TWhat { start, stop, reset } what = TWhat::start;
};
struct TSettingRecord {
    std::optional<TSetting> which;  // nothing for a setting a newer version has
    bool on = false;
};
struct TSavedRecord {
    std::string path;  // empty: no file named
};
struct TRestoredRecord {
    std::string source;  // the journal restored from, when it is another
};
struct TEndRecord {
    std::string reason;
    std::string successor;  // the journal that goes on with the match, when one does
};
struct TTypingRecord {
    std::optional<std::array<int64_t, 2>> cell;  // row and column; nothing when it names none
    std::string text;
};
struct TCommitRecord {
    // What the list of journals shows without rebuilding the match; nothing when it cannot tell.
    std::optional<std::array<int32_t, 2>> score;
    int events = -1;
};
struct TOfficialsRecord {
    TMatchParticulars particulars;
};
struct TEnteredRecord {
    int64_t row = 0;                     // checked against the log when replayed
    std::optional<std::string> command;  // nothing: the row was entered with none
};

// A record of a kind this version does not know (a newer version wrote it).
struct TUnknownRecord {
    std::string kind;
};

using TJournalBody =
    std::variant<TBeginRecord, TSettingsRecord, TTeamRecord, TPlayerRecord, TLineupRecord, TRowRecord,
                 TReadyRecord, TInsertRecord, TRemoveRecord, TCellRecord, TEffectRecord, TAnswerRecord,
                 TClockRecord, TSettingRecord, TSavedRecord, TRestoredRecord, TEndRecord, TTypingRecord,
                 TCommitRecord, TOfficialsRecord, TEnteredRecord, TUnknownRecord>;

// A record's fields as written, its stamp aside: the kind first.
TJournalRecord journal_fields(const TJournalBody& body);

// How a journal writes its records: its version, and whether it is newer than this program (whose
// records may then have fields after those this version knows, and kinds it does not know).
struct TJournalDialect {
    int version = journal_version;
    bool newer = false;
};

// A record read back: its stamp and what it holds.
struct TJournalEntry {
    std::string moment;     // "2026-12-15 09:45:12.345"
    uint32_t clock_ms = 0;  // the match clock when it was written
    TJournalBody body;
};
// The record, or why it cannot be trusted: its fields as they stand, before anything of the match
// is looked at.
struct TJournalRead {
    std::optional<TJournalEntry> entry;
    std::string problem;
};
TJournalRead read_journal_entry(const TJournalRecord& record, const TJournalDialect& dialect);

// The kind of a record without reading the rest of it.
inline TJournalKind kind_of(const TJournalRecord& record) {
    return record.empty() ? TJournalKind::unknown : journal_kind(record[0]);
}
