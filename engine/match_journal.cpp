/*
 * Keeps a match as a stream of records while it is played, and rebuilds the match from that
 * stream. For writing, start() opens a file and puts a full snapshot into it, the change
 * notifications add records through record(), and commit() closes a batch with the score and the
 * event count. For reading, restore() replays the records in order onto the same match, log and
 * settings, up to the first that cannot be applied. It then goes on in the same file after the
 * last applied record, or starts a new journal from the rebuilt state.
 */
#include "match_journal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "command.h"
#include "integer.h"
#include "match_clock.h"
#include "match_identity.h"
#include "moments.h"
#include "text.h"

namespace {

const char* const newer_version_text =
    "журнал записан более новой версией программы: записи, которых эта версия не знает, пропущены";

// "1 событие", "3 события", "5 событий".
std::string events_text(std::size_t count) {
    // The last digit picks the form unless the last two are 11 to 14: 21 gives "21 событие", 11
    // gives "11 событий", 112 gives "112 событий".
    const std::size_t last_two = count % 100;
    const std::size_t last = count % 10;
    const char* word = last_two >= 11 && last_two <= 14 ? "событий"
                       : last == 1                      ? "событие"
                       : last >= 2 && last <= 4         ? "события"
                                                        : "событий";
    return std::to_string(count) + " " + word;
}

// A team's short name becomes part of a file name, where a slash or backslash would be read as a
// folder and Windows takes no colon: "A/B" becomes "A_B".
std::string file_name_part(std::string text) {
    for (char& c : text) {
        if (c == '/' || c == '\\' || c == ':') {
            c = '_';
        }
    }
    return text;
}

}  // namespace

TMatchJournal::TMatchJournal(TMatch& match, TEventLog& log, TSessionSettings& settings, TMatchEngine& engine,
                             std::function<uint32_t()> match_clock, TWallClock wall)
    : match_(match),
      log_(log),
      settings_(settings),
      engine_(engine),
      match_clock_(std::move(match_clock)),
      wall_(std::move(wall)) {}

// ---- writing ----

TJournalRecord TMatchJournal::stamped(const TJournalBody& body) const {
    // The records of one operation share their moment: the local time is written out once for it.
    const int64_t now = wall_();
    // An empty text means nothing is cached yet, so the first record is stamped even if its moment
    // equals the initial `stamp_moment_`.
    if (now != stamp_moment_ || stamp_text_.empty()) {
        stamp_moment_ = now;
        stamp_text_ = written_moment(now);
    }
    TJournalRecord fields = journal_fields(body);
    // The moment and the match clock go in right behind the first field, ahead of the rest of the
    // body. restore() counts on this place: it takes a record's moment from index 1.
    fields.insert(fields.begin() + 1, {stamp_text_, std::to_string(match_clock_())});
    return fields;
}

// Does nothing while no journal is open, so the notifications below may come at any time. The
// moment and the clock are read here, when the change is recorded, not when the batch is
// committed.
void TMatchJournal::record(const TJournalBody& body) {
    if (writer_.is_open()) {
        writer_.add(stamped(body));
    }
}

// Closes the records added since the last commit as one batch. With nothing pending it adds no
// commit record and reports no error. A returned text is the writer's error.
std::optional<std::string> TMatchJournal::commit() {
    if (!writer_.has_pending()) {
        return std::nullopt;
    }
    // What the list of journals shows of the match without rebuilding it.
    std::array<int32_t, 2> score{0, 0};
    // `match_teams` is indexed by side, 1 and 2, while the score array starts at 0. A side whose
    // team is not found is written as 0.
    for (int side = 1; side <= 2; ++side) {
        if (const TTeam* team = find_team(match_, match_.match_teams[static_cast<std::size_t>(side)])) {
            score[static_cast<std::size_t>(side - 1)] = team->score;
        }
    }
    // Event rows start at 1, here and in the other loops over the log. A row without a counted
    // command is not an event, whatever its cells say.
    int events = 0;
    for (int row = 1; row < log_.row_count(); ++row) {
        events += log_.counted(row) ? 1 : 0;
    }
    record(TCommitRecord{score, events});
    // Taken before the write, so that a failed journal can still be named whatever state the
    // writer is left in.
    const std::filesystem::path path = writer_.path();
    auto error = writer_.commit();
    if (error) {
        // Remembered so that the next start() that succeeds can mark this file as continued
        // elsewhere.
        given_up_ = path;
    }
    return error;
}

// Marks a journal that could not be written to the end as continued in `successor`. It uses a
// writer of its own, because `writer_` already has the successor open.
void TMatchJournal::end_given_up(const std::filesystem::path& successor) {
    const std::filesystem::path path = std::exchange(given_up_, {});
    const TJournalContents contents = read_journal(read_journal_file(path).value_or(std::string()));
    std::size_t keep = 0;
    // Finds the byte just past the last commit record; records behind it belong to an unfinished
    // batch and are dropped. With commits at indexes 40 and 52, `keep` ends as `record_ends[52]`.
    for (std::size_t i = 0; i < contents.records.size(); ++i) {
        if (kind_of(contents.records[i]) == TJournalKind::commit) {
            keep = contents.record_ends[i];
        }
    }
    TJournalWriter old;
    // reopen() returns an error text, so a set value means failure. The order of the tests
    // matters: a file with no commit, or one of another version, is never opened for writing.
    if (keep == 0 || contents.version != journal_version || old.reopen(path, keep)) {
        return;  // nothing of a match in it, or it cannot be written: it stays as it is
    }
    old.add(stamped(TEndRecord{"continued", successor.filename().string()}));
    old.add(stamped(TCommitRecord{std::array<int32_t, 2>{0, 0}, 0}));
    old.commit();
}

// Opens a new journal in `folder` and writes the whole match into it as one batch, after ending a
// journal that is still open. A failure returns a message with the path. Nothing is returned on
// success, and also when either side has no team, in which case no file is made.
std::optional<std::string> TMatchJournal::start(const std::filesystem::path& folder) {
    if (writer_.is_open()) {
        end("new-match");
    }
    const TTeam* first = find_team(match_, match_.match_teams[1]);
    const TTeam* second = find_team(match_, match_.match_teams[2]);
    if (first == nullptr || second == nullptr) {
        return std::nullopt;
    }
    // Not reported by itself: if the folder could not be made, creating the file in it fails below
    // and that error is returned.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    std::string stamp = written_moment(wall_());
    // Windows allows no colon in a file name, so the time 09:45:12 is written 09.45.12.
    std::replace(stamp.begin(), stamp.end(), ':', '.');
    const std::filesystem::path path = free_name(
        folder, file_name_part(first->shortname) + " - " + file_name_part(second->shortname) + " " + stamp,
        journal_extension);
    if (const auto error = writer_.create(path)) {
        std::error_code ignored;
        // Only an empty file is removed. If its size cannot be read, `ignored` is set and the file
        // stays.
        if (std::filesystem::is_empty(path, ignored) && !ignored) {
            std::filesystem::remove(path, ignored);  // created, but nothing could be written
        }
        return path.string() + ": " + *error;
    }
    // The match as it stands when it is set up: every record of it, so that the journal alone
    // rebuilds it (a second match of a run keeps the log and the counters of the first).
    record(TBeginRecord{first->id, second->id, first->shortname, second->shortname, match_.identity});
    record(TSettingsRecord{settings_});
    // Only whether the clock runs is said here; its value comes with the stamp of the record, as
    // with every record.
    record(TClockRecord{match_.clock_running ? TClockRecord::TWhat::start : TClockRecord::TWhat::stop});
    for (const auto& team : match_.teams_table) {
        if (!team) {
            continue;
        }
        // Both playing teams are written in full, zeros included, so that replay overwrites
        // whatever the loaded counters hold. Of the other teams only a non-zero score or a player
        // with a non-zero counter is written.
        const bool playing = team->id == first->id || team->id == second->id;
        if (playing || team->score != 0) {
            record(TTeamRecord{team->id, team->score});
        }
        for (const auto& player : team->players) {
            if (!player) {
                continue;
            }
            const TPlayer& p = *player;
            if (playing || p.position != 0 || p.on_field != 0 || p.fouls != 0 || p.tech_fouls != 0 ||
                p.goals != 0 || p.own_goals != 0 || p.rating != 0) {
                record(TPlayerRecord{p.id, p.position, p.on_field, p.fouls, p.tech_fouls, p.goals,
                                     p.own_goals, p.rating});
            }
        }
    }
    // Written even when no lineup is set; the record is then empty.
    TLineupRecord lineup;
    if (match_.starting_lineup) {
        lineup.written = *match_.starting_lineup;
    }
    record(lineup);
    // The rows carry no number. Replay gives the first one row 1, the next row 2 and so on, so
    // they must be written in log order without gaps.
    for (int row = 1; row < log_.row_count(); ++row) {
        const std::optional<TCommand>& counted = log_.counted(row);
        record(TRowRecord{{log_.cell(row, 0), log_.cell(row, 1), log_.cell(row, 2), log_.cell(row, 3)},
                          counted.has_value(),
                          counted ? counted->text : std::string()});
    }
    // A row's first count gives the command it was entered with: only those of the corrected rows
    // need saying.
    for (int row = 1; row < log_.row_count(); ++row) {
        const std::optional<TCommand>& counted = log_.counted(row);
        // For example, a row entered with one command and later corrected to another needs the
        // record, and so does a row that has an entered command but counts nothing now. A row that
        // still counts what was entered is passed over.
        if (log_.entered(row) && (!counted || *log_.entered(row) != counted->text)) {
            entered_changed(row, std::nullopt, false);
        }
    }
    if (match_.particulars != TMatchParticulars{}) {
        particulars_changed();
    }
    // Says that the snapshot is complete: restore() refuses a journal that has no such record
    // among its usable ones.
    record(TReadyRecord{});
    if (const auto error = commit()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);  // a journal without its match misleads
        return path.string() + ": " + *error;
    }
    // Done only after the new file holds the committed match. If the failed journal were marked as
    // continued sooner, an error above would leave it pointing to a successor that does not exist.
    if (!given_up_.empty() && given_up_ != path) {
        end_given_up(path);
    }
    given_up_.clear();
    return std::nullopt;
}

// The end record goes out in one batch with whatever was still pending, and the file is closed
// after that whether or not the commit succeeded.
void TMatchJournal::end(const std::string& reason) {
    record(TEndRecord{reason, {}});
    commit();
    writer_.close();
}

// The record says only start or stop. The clock's value at that moment is in the stamp, and replay
// takes it from there.
void TMatchJournal::clock_changed(bool running) {
    record(TClockRecord{running ? TClockRecord::TWhat::start : TClockRecord::TWhat::stop});
}

void TMatchJournal::clock_reset() {
    record(TClockRecord{TClockRecord::TWhat::reset});
}

void TMatchJournal::setting_changed(TSetting which, bool on) {
    record(TSettingRecord{which, on});
}

// A note for the reader of the journal: replay has no step for answers and asks nothing again.
// What followed from the answer is replayed from the effect and cell records.
void TMatchJournal::referees_answered(bool yes) {
    record(TAnswerRecord{"referees", yes ? "yes" : "no"});
}

// Takes the comment from the log, so the dialog's answer must already be in the row's cell when
// this is called.
void TMatchJournal::timeout_ended(int row) {
    record(TAnswerRecord{"timeout", log_.cell(row, log_comment_column)});
}

// Stores the command's text, not its parsed form; replay reads the text again against the match as
// rebuilt up to that record.
void TMatchJournal::effect(const TCommand& command, int row, bool undo) {
    record(TEffectRecord{row, command.text, undo});
}

// Row 0 and places outside the log are ignored. Replay never puts this text into a cell, it only
// remembers it to tell what was left unconfirmed.
void TMatchJournal::typing(int row, int column, const std::string& text) {
    if (writer_.is_open() && row >= 1 && row < log_.row_count() && column >= 0 && column < log_columns) {
        record(TTypingRecord{std::array<int64_t, 2>{row, column}, text});
    }
}

// Replay keeps the last path that is not empty and hands it back as the restored match's protocol
// file.
void TMatchJournal::saved(const std::filesystem::path& protocol) {
    record(TSavedRecord{protocol.string()});
}

void TMatchJournal::particulars_changed() {
    record(TOfficialsRecord{match_.particulars});
}

void TMatchJournal::entered_changed(int row, const std::optional<std::string>& /*before*/, bool by_count) {
    // A first count gives it again when the journal is replayed.
    if (!by_count && writer_.is_open()) {
        record(TEnteredRecord{row, log_.entered(row)});
    }
}

void TMatchJournal::rows_inserted(int first, int /*last*/) {
    record(TInsertRecord{first});
}

void TMatchJournal::rows_removed(int first, int /*last*/) {
    record(TRemoveRecord{first});
}

void TMatchJournal::cell_changed(int row, int column) {
    // The most frequent record, a copy of the cell: not even built while nothing is written.
    if (!writer_.is_open()) {
        return;
    }
    record(TCellRecord{row, column, log_.cell(row, column)});
}

// ---- reading ----

std::optional<std::string> TMatchJournal::replay(const TBeginRecord& begin) {
    // Both teams are looked up before anything is changed, so a refusal leaves the match as it
    // was. As this is the first record, the refusal also ends the restore.
    if (find_team(match_, begin.side1) == nullptr || find_team(match_, begin.side2) == nullptr) {
        return "команды матча нет среди загруженных";
    }
    seat_teams(match_, begin.side1, begin.side2);
    // A journal with a missing or malformed identity gets a fresh one, so the match always leaves
    // here with a valid identity.
    match_.identity = is_match_identity(begin.identity) ? begin.identity : new_match_identity();
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay(const TTeamRecord& record) {
    TTeam* team = find_team(match_, record.id);
    // The overloads of replay() have two ways to report. A note in `skipped_` is told to the user
    // and the replay goes on; a returned text stops it at this record. A missing team costs only
    // its score, so it is a note.
    if (team == nullptr) {
        skipped_.push_back(with_values("команда № %s (счёт %s): её нет среди загруженных",
                                       {std::to_string(record.id), std::to_string(record.score)}));
        return std::nullopt;
    }
    team->score = record.score;
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay(const TPlayerRecord& record) {
    TPlayer* player = find_player(match_, record.id);
    if (player == nullptr) {
        skipped_.push_back(with_value("игрок № %s: его нет среди загруженных, его счётчики не восстановлены",
                                      std::to_string(record.id)));
        return std::nullopt;
    }
    // The values are set, not added: the record is the state at the snapshot, and the effects
    // replayed later count on from there.
    player->position = record.position;
    player->on_field = record.on_field;
    player->fouls = record.fouls;
    player->tech_fouls = record.tech_fouls;
    player->goals = record.goals;
    player->own_goals = record.own_goals;
    player->rating = record.rating;
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay(const TLineupRecord& record) {
    std::vector<std::string> lineup;
    // `ids` and `written` run in parallel. A player who is not loaded is left out of the lineup,
    // and the others keep their order.
    for (std::size_t i = 0; i < record.ids.size(); ++i) {
        if (find_player(match_, record.ids[i]) == nullptr) {
            skipped_.push_back(with_value("игрок № %s стартового состава: его нет среди загруженных",
                                          std::to_string(record.ids[i])));
            continue;
        }
        lineup.push_back(record.written[i]);
    }
    match_.starting_lineup = std::move(lineup);
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay(const TRowRecord& record, int& snapshot_row) {
    // The counter starts at 0 and is raised before use, so the first row record fills row 1.
    ++snapshot_row;
    // Appends until the row exists: with a row count of 1 and `snapshot_row` 1, one row is added.
    // Rows that the log already has are overwritten.
    while (log_.row_count() <= snapshot_row) {
        log_.append_row();
    }
    for (int column = 0; column < log_columns; ++column) {
        log_.set_cell(snapshot_row, column, record.cells[static_cast<std::size_t>(column)]);
    }
    // Only marks what the row counts and does not run the engine: the counters come from the team
    // and player records, and applying the command would count it twice. A command that cannot be
    // read leaves the row with its text, counting nothing.
    log_.set_counted(snapshot_row,
                     record.counts ? read_command(match_, record.command).command : std::nullopt);
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay(const TInsertRecord& record) {
    // At the end as an entry adds it, or in the middle where an undone deletion puts it back.
    if (record.row < 1 || record.row > log_.row_count()) {
        return "строка добавлена вне журнала событий";
    }
    log_.insert_row(static_cast<int>(record.row));
    // The remembered typing moves with its row: a note in row 3 goes to row 4 when a row is
    // inserted at 3, and stays when it is inserted at 4.
    if (typed_ && typed_->row >= record.row) {
        ++typed_->row;
    }
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay(const TRemoveRecord& record) {
    // Unlike an insertion, the row must exist already, so the row count itself is refused. The log
    // may refuse the removal too, which stops the replay as well.
    if (record.row < 1 || record.row >= log_.row_count() ||
        !log_.remove_log_row(static_cast<int>(record.row))) {
        return "удалена строка, которой нет";
    }
    // Typing in the removed row goes with it. Typing further down moves up: a note in row 5
    // becomes row 4 when row 3 is removed.
    if (typed_ && typed_->row == record.row) {
        typed_.reset();
    } else if (typed_ && typed_->row > record.row) {
        --typed_->row;
    }
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay(const TCellRecord& record) {
    // The limits are checked before the casts to `int`, so no value outside the log reaches it.
    if (record.row < 1 || record.row >= log_.row_count() || record.column < 0 ||
        record.column >= log_columns) {
        return "ячейка вне журнала событий";
    }
    log_.set_cell(static_cast<int>(record.row), static_cast<int>(record.column), record.text);
    if (typed_ && typed_->row == record.row && typed_->column == record.column) {
        typed_.reset();  // what was typed there is committed (or given up for this)
    }
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay(const TEffectRecord& record) {
    // A row outside the log, such as -1 when no row was named, still changes the counters below;
    // it only has no row to mark.
    const bool in_log = record.row >= 1 && record.row < log_.row_count();
    if (record.undo && in_log && !log_.counted(record.row)) {
        return std::nullopt;  // its command could not be counted when restored: nothing to take back
    }
    // Read against the match as rebuilt so far, which is why the records must be replayed strictly
    // in order.
    const TCommandRead read = read_command(match_, record.command);
    if (!read.command) {
        // As a reopened protocol does: the row stays as it was written, counting nothing.
        const std::string time = in_log ? log_.cell(record.row, log_time_column) : std::string();
        const std::string when = time.empty() ? std::string() : time + ", ";
        const std::string why = (record.undo ? "не удалось отменить: " : "") + read.check.text;
        skipped_.push_back(in_log ? with_values("строка журнала %s (%s«%s»): %s",
                                                {std::to_string(record.row), when, record.command, why})
                                  : with_values("(%s«%s»): %s", {when, record.command, why}));
        if (in_log) {
            // With the row counting nothing, a later take-back of the same row returns at the top
            // of this method and does not subtract what was never added.
            log_.set_counted(record.row, std::nullopt);
        }
        return std::nullopt;
    }
    // Changes the counters alone. The cells that went with the event have records of their own, so
    // nothing is written into the log here but what the row counts.
    engine_.effect(*read.command, record.undo);
    if (in_log) {
        log_.set_counted(record.row, record.undo ? std::nullopt : read.command);
    }
    return std::nullopt;
}

// Applies one record by its type. A returned text means that it was not applied, and restore()
// then stops there. Types without a branch, such as answers and commits, change nothing but the
// clock value.
std::optional<std::string> TMatchJournal::replay(const TJournalRecord& fields, int& snapshot_row) {
    TJournalRead read = read_journal_entry(fields, dialect_);
    if (!read.entry) {
        return read.problem;
    }
    const TJournalEntry& entry = *read.entry;
    std::optional<std::string> problem;
    if (const auto* begin = std::get_if<TBeginRecord>(&entry.body)) {
        problem = replay(*begin);
    } else if (const auto* settings = std::get_if<TSettingsRecord>(&entry.body)) {
        settings_ = settings->settings;
    } else if (const auto* team = std::get_if<TTeamRecord>(&entry.body)) {
        problem = replay(*team);
    } else if (const auto* player = std::get_if<TPlayerRecord>(&entry.body)) {
        problem = replay(*player);
    } else if (const auto* lineup = std::get_if<TLineupRecord>(&entry.body)) {
        problem = replay(*lineup);
    } else if (const auto* row = std::get_if<TRowRecord>(&entry.body)) {
        problem = replay(*row, snapshot_row);
    } else if (const auto* insert = std::get_if<TInsertRecord>(&entry.body)) {
        problem = replay(*insert);
    } else if (const auto* remove = std::get_if<TRemoveRecord>(&entry.body)) {
        problem = replay(*remove);
    } else if (const auto* cell = std::get_if<TCellRecord>(&entry.body)) {
        problem = replay(*cell);
    } else if (const auto* typing = std::get_if<TTypingRecord>(&entry.body)) {
        // Only ever a note: what was being typed is no part of the match. The last one that was
        // never committed is named after the restore.
        if (typing->cell) {
            const auto [typed_row, typed_column] = *typing->cell;
            if (typed_row >= 1 && typed_row < log_.row_count() && typed_column >= 0 &&
                typed_column < log_columns) {
                typed_ = TTyped{static_cast<int>(typed_row), static_cast<int>(typed_column), typing->text};
            }
        }
    } else if (const auto* effect = std::get_if<TEffectRecord>(&entry.body)) {
        problem = replay(*effect);
    } else if (const auto* clock = std::get_if<TClockRecord>(&entry.body)) {
        // A reset leaves the running state as it was; the new clock value comes from the record's
        // stamp, set at the end of this method.
        if (clock->what != TClockRecord::TWhat::reset) {
            match_.clock_running = clock->what == TClockRecord::TWhat::start;
        }
    } else if (const auto* setting = std::get_if<TSettingRecord>(&entry.body)) {
        if (setting->which) {
            settings_.set(*setting->which, setting->on);
        }
    } else if (const auto* saved = std::get_if<TSavedRecord>(&entry.body)) {
        if (!saved->path.empty()) {
            saved_to_ = saved->path;
        }
    } else if (const auto* officials = std::get_if<TOfficialsRecord>(&entry.body)) {
        match_.particulars = officials->particulars;
    } else if (const auto* entered = std::get_if<TEnteredRecord>(&entry.body)) {
        if (entered->row < 1 || entered->row >= log_.row_count()) {
            return "неверная запись о строке журнала событий";
        }
        log_.set_entered(static_cast<int>(entered->row), entered->command);
    } else if (std::holds_alternative<TUnknownRecord>(entry.body)) {
        // Added for each unknown record; restore() removes the repeats, so the user reads it once.
        skipped_.push_back(newer_version_text);
    }
    if (problem) {
        return problem;
    }
    // Reached only when the record was applied, so the clock always shows the time of the last
    // record that took effect, not of the one that stopped the replay.
    match_.clock_accumulated = entry.clock_ms;
    return std::nullopt;
}

std::string TMatchJournal::lost_text(const std::vector<TJournalRecord>& lost) const {
    // The events among what was lost: the commands that took effect, each with the description
    // its row was given in the lost part (or has now), as the log would have shown it. What was lost
    // is read as far as it goes: a torn record is passed over.
    std::vector<std::optional<TJournalBody>> bodies;
    for (const TJournalRecord& record : lost) {
        // A record that cannot be read still takes a slot, so positions in `bodies` match those in
        // `lost` and "before" and "after" keep their meaning below.
        TJournalRead read = read_journal_entry(record, dialect_);
        bodies.push_back(read.entry ? std::optional<TJournalBody>(std::move(read.entry->body))
                                    : std::nullopt);
    }
    std::vector<std::string> events;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const auto* applied = bodies[i] ? std::get_if<TEffectRecord>(&*bodies[i]) : nullptr;
        // Only applied commands are listed; a take-back is not an event of its own.
        if (applied == nullptr || applied->undo) {
            continue;
        }
        auto describes = [row = applied->row](const std::optional<TJournalBody>& body) {
            const auto* cell = body ? std::get_if<TCellRecord>(&*body) : nullptr;
            return cell != nullptr && cell->row == row && cell->column == log_description_column &&
                   !cell->text.empty();
        };
        auto text_of = [](const std::optional<TJournalBody>& body) {
            return std::get<TCellRecord>(*body).text;
        };
        // The description the entry wrote after the command took effect, else one written before.
        auto after =
            std::find_if(bodies.begin() + static_cast<std::ptrdiff_t>(i) + 1, bodies.end(), describes);
        // Searches backwards from the record just before the effect. With 10 bodies and `i` = 3,
        // `rbegin() + 7` is `bodies[2]`, then 1 and 0, so the nearest earlier description wins.
        auto before = std::find_if(bodies.rbegin() + static_cast<std::ptrdiff_t>(bodies.size() - i),
                                   bodies.rend(), describes);
        events.push_back(after != bodies.end()     ? text_of(*after)
                         : before != bodies.rend() ? text_of(*before)
                                                   : applied->command);
    }
    // The clock of the last record that was applied, which is why this is called after the replay.
    const std::string when = format_match_time(match_.clock_accumulated);
    if (events.empty()) {
        return with_value("не восстановлены последние изменения после %s (событий среди них нет)", when);
    }
    // At most five are named, while the count covers them all: seven events give "7 событий", five
    // descriptions and an ellipsis.
    constexpr std::size_t named = 5;
    std::string listed;
    for (std::size_t i = 0; i < events.size() && i < named; ++i) {
        listed += (i > 0 ? ", " : "") + events[i];
    }
    listed += events.size() > named ? ", …" : "";
    // The verb must agree with the number as events_text() writes it: singular for 1 and 21,
    // plural for 2, 11 and 111.
    const bool one = events.size() % 10 == 1 && events.size() % 100 != 11;
    return with_values(one ? "не восстановлено %s после %s: %s" : "не восстановлены %s после %s: %s",
                       {events_text(events.size()), when, listed});
}

// Rebuilds the match from `path` and goes on recording, in the same file or in a new one.
// `restored` is set only once the match has been rebuilt; until then `left_out` holds the reason
// for refusing. A file that cannot be read counts as empty and ends at the first check.
TMatchJournal::TRestored TMatchJournal::restore(const std::filesystem::path& path, bool in_new_journal) {
    TRestored result;
    const std::string bytes = read_journal_file(path).value_or(std::string());
    const TJournalContents contents = read_journal(bytes);
    // Set before the first record is replayed, since each record is read by it; the second value
    // says that the journal is newer than this program.
    dialect_ = TJournalDialect{contents.version, contents.version > journal_version};
    typed_.reset();
    // A journal of another version is never written under its version line.
    in_new_journal = in_new_journal || contents.version != journal_version;
    skipped_.clear();
    saved_to_.clear();
    const std::size_t usable = usable_records(contents);
    // The count is tested first because front() needs at least one record.
    if (usable == 0 || kind_of(contents.records.front()) != TJournalKind::begin) {
        result.left_out.push_back(contents.problem.value_or("в журнале нет матча"));
        return result;
    }
    // Checked before anything is replayed, so a journal cut off during its snapshot leaves the
    // current match untouched instead of half replaced.
    if (std::none_of(contents.records.begin(), contents.records.begin() + static_cast<std::ptrdiff_t>(usable),
                     [](const TJournalRecord& record) { return kind_of(record) == TJournalKind::ready; })) {
        result.left_out.push_back("журнал оборвался, пока матч готовился");
        return result;
    }
    // The day the match was set up: the journal's first record's ("2026-12-15 09:45:12").
    if (const std::string& stamp = contents.records[0].size() > 1 ? contents.records[0][1] : std::string();
        moment_of(stamp)) {
        result.match_date = shown_day_of(stamp);
    }
    // The number of records applied in full. It drops to `i` when record `i` fails, and is at
    // least 1 past the loop, because a failure of the first record returns.
    std::size_t trusted = usable;
    int snapshot_row = 0;
    std::optional<std::string> broken;
    for (std::size_t i = 0; i < usable; ++i) {
        if (auto why = replay(contents.records[i], snapshot_row)) {
            if (i == 0) {
                result.left_out.push_back(*why);
                return result;  // not even the match's teams: nothing to rebuild
            }
            // Counts from 1 and past the version line that heads the file, so the record at index
            // 4 is named as 6.
            broken = "запись журнала " + std::to_string(i + 2) + ": " + *why;
            trusted = i;
            break;
        }
    }
    // std::unique drops only neighbours that are equal, so the notes are sorted first. They are
    // told in that order, not in the order of the match.
    std::sort(skipped_.begin(), skipped_.end());
    skipped_.erase(std::unique(skipped_.begin(), skipped_.end()), skipped_.end());
    result.left_out = std::move(skipped_);
    skipped_.clear();
    // Takes everything from the first record not applied, the ones that were never usable
    // included, and then what the reader found beyond them.
    std::vector<TJournalRecord> lost(contents.records.begin() + static_cast<std::ptrdiff_t>(trusted),
                                     contents.records.end());
    lost.insert(lost.end(), contents.beyond.begin(), contents.beyond.end());
    // A problem with the file is told even when no record was lost.
    if (!lost.empty() || contents.problem) {
        result.left_out.push_back(lost_text(lost) + (broken ? " (" + *broken + ")" : std::string()));
    }
    // Comes after the replay, as it compares with the rebuilt log, and before start(), so that a
    // new journal's snapshot holds the rows already put back.
    unconfirmed(result.left_out);
    result.restored = true;
    result.protocol_file = saved_to_;
    // Must be read before the clock is marked as stopped below, or the caller could not learn that
    // it had been running.
    result.clock_was_running = match_.clock_running;
    result.clock_recorded = match_.clock_accumulated;
    result.recorded_at = moment_of(contents.records[trusted - 1][1]);
    // The clock stands at its last value until the secretary says otherwise.
    match_.clock_running = false;
    if (in_new_journal) {
        // Read already: the other journals of the folder need not be read to know.
        const std::optional<TKeptJournal> described = describe_kept(path, contents, match_);
        const bool offered = described && described->offered();
        // Writes a complete snapshot of the rebuilt match into the same folder. If that fails the
        // match stays restored, and the caller is told only that it has no journal.
        if (const auto problem = start(path.parent_path())) {
            result.journal_problem = *problem;
        }
        // Names the journal this one came from. It stays pending and goes out with the next
        // commit.
        record(TRestoredRecord{path.filename().string()});
        if (offered) {  // it goes on elsewhere: not offered again at the next start
            std::error_code ignored;
            std::filesystem::rename(path, continued_name(path), ignored);
        }
        return result;
    }
    // The journal goes on where it can be trusted; what followed is kept in a copy first.
    std::size_t keep = bytes.size();
    if (trusted < contents.records.size() || contents.problem) {
        // The end of the last applied record: with 40 records applied, the file goes on behind
        // index 39. The copy has to be made before reopen(), which continues from this byte.
        keep = contents.record_ends[trusted - 1];
        std::error_code ignored;
        std::filesystem::copy_file(path, copy_name(path), ignored);
    }
    // As above, a failure here does not undo the restore.
    if (const auto error = writer_.reopen(path, keep)) {
        result.journal_problem = path.string() + ": " + *error;
    }
    record(TRestoredRecord{});
    return result;
}

// Tells what had been typed but not confirmed when the program stopped, and for older journals
// also takes it out of the log again.
void TMatchJournal::unconfirmed(std::vector<std::string>& told) {
    // Words the message by column. In the code column an empty cell that counts nothing means a
    // new command, anything else a correction. The cell is read when this is called, so it must
    // already hold its restored text.
    auto tell = [&told, this](int row, int column, const std::string& text) {
        const char* said =
            column == log_comment_column ? "комментарий строки %s «%s» не был подтверждён и не восстановлен"
            : column != log_code_column  ? "изменение строки %s «%s» не было подтверждено и не восстановлено"
            : log_.cell(row, column).empty() && !log_.counted(row)
                ? "команда строки %s «%s» не была подтверждена и не восстановлена"
                : "исправление строки %s «%s» не было подтверждено и не восстановлено";
        told.push_back(with_values(said, {std::to_string(row), text}));
    };
    if (dialect_.version < 3) {
        // Until the third version every character typed into the log was written down as the
        // cell's text, committed or not. A row whose text is not what it counts, or a command typed
        // into the last row that never got its time, was being typed when the program stopped: the
        // row is given back as it counted.
        for (int row = 1; row + 1 < log_.row_count(); ++row) {
            const std::string shown = log_.cell(row, log_code_column);
            const std::optional<TCommand>& counted = log_.counted(row);
            // All four conditions are needed: text that is no valid command, or a row with a time
            // or a description, is left as it stands.
            const bool typed_new = !counted && !shown.empty() && log_.cell(row, log_time_column).empty() &&
                                   log_.cell(row, log_description_column).empty() &&
                                   validate_command(match_, shown).status == command_valid;
            if ((counted && counted->text != shown) || typed_new) {
                // Put back before tell() is called: a typed new command leaves an empty cell and
                // is reported as a command, while a counted row gets its text back and is reported
                // as a correction.
                log_.set_cell(row, log_code_column, counted ? counted->text : std::string());
                tell(row, log_code_column, shown);
            }
        }
        return;
    }
    // Typing that equals the cell's text lost nothing and is not reported.
    if (typed_ && typed_->row < log_.row_count() && log_.cell(typed_->row, typed_->column) != typed_->text) {
        tell(typed_->row, typed_->column, typed_->text);
    }
    typed_.reset();
}
