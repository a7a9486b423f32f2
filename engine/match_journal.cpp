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
#include "match_clock.h"
#include "match_identity.h"

namespace {

const char* const declined_mark = " (не восстановлен)";
const char* const copy_mark = " (до восстановления)";
const char* const continued_mark = " (продолжен)";
const char* const newer_version_text =
    "журнал записан более новой версией программы: записи, которых эта версия не знает, пропущены";

// The record kinds, and the names they are written under.
enum class TKind {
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
constexpr std::array<std::pair<TKind, const char*>, 22> kind_names{{
    {TKind::begin, "begin"},     {TKind::settings, "settings"}, {TKind::team, "team"},
    {TKind::player, "player"},   {TKind::lineup, "lineup"},     {TKind::row, "row"},
    {TKind::ready, "ready"},     {TKind::insert, "insert"},     {TKind::remove, "remove"},
    {TKind::cell, "cell"},       {TKind::apply, "apply"},       {TKind::undo, "undo"},
    {TKind::answer, "answer"},   {TKind::clock, "clock"},       {TKind::setting, "setting"},
    {TKind::saved, "saved"},     {TKind::restored, "restored"}, {TKind::end, "end"},
    {TKind::commit, "commit"},   {TKind::typing, "typing"},     {TKind::officials, "officials"},
    {TKind::entered, "entered"},
}};
constexpr std::array<std::pair<TSetting, const char*>, 3> setting_names{{
    {TSetting::confirm_deletes, "confirm_deletes"},
    {TSetting::warn_lineup_size, "warn_lineup_size"},
    {TSetting::offer_save_after_snitch, "offer_save_after_snitch"},
}};

const char* name_of(TKind kind) {
    for (const auto& [k, name] : kind_names) {
        if (k == kind) {
            return name;
        }
    }
    return "";
}

TKind kind_named(const std::string& name) {
    for (const auto& [kind, text] : kind_names) {
        if (name == text) {
            return kind;
        }
    }
    return TKind::unknown;
}

// The local date and time of a moment, "YYYY-MM-DD HH:MM:SS.mmm" (or without the milliseconds).
std::string local_time_text(int64_t wall_ms, bool milliseconds = true) {
    const auto moment = static_cast<std::time_t>(wall_ms / 1000);
    std::tm local{};
    localtime_r(&moment, &local);
    char text[48];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    if (!milliseconds) {
        return text;
    }
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(((wall_ms % 1000) + 1000) % 1000));
    return std::string(text) + fraction;
}

// The moment a stamp names, in ms since the epoch; nothing for what is no stamp.
std::optional<int64_t> stamp_moment(const std::string& stamp) {
    std::tm local{};
    int milliseconds = 0;
    char tail = 0;
    const int read =
        std::sscanf(stamp.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c%3d", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &tail, &milliseconds);
    if (read < 6 || (read >= 7 && tail != '.')) {
        return std::nullopt;
    }
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    const std::time_t moment = std::mktime(&local);
    if (moment == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(moment) * 1000 + (read == 8 ? milliseconds : 0);
}

// "1 событие", "3 события", "5 событий".
std::string events_text(std::size_t count) {
    const std::size_t last_two = count % 100;
    const std::size_t last = count % 10;
    const char* word = last_two >= 11 && last_two <= 14 ? "событий"
                       : last == 1                      ? "событие"
                       : last >= 2 && last <= 4         ? "события"
                                                        : "событий";
    return std::to_string(count) + " " + word;
}

std::optional<int64_t> decimal(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::string file_name_part(std::string text) {
    for (char& c : text) {
        if (c == '/' || c == '\\' || c == ':') {
            c = '_';
        }
    }
    return text;
}

// A name in `folder` that no file has yet: `stem` + `extension`, or with " (2)", " (3)"...
std::filesystem::path free_name(const std::filesystem::path& folder, const std::string& stem,
                                const std::string& extension) {
    std::filesystem::path path = folder / (stem + extension);
    std::error_code ignored;
    for (int copy = 2; std::filesystem::exists(path, ignored); ++copy) {
        path = folder / (stem + " (" + std::to_string(copy) + ")" + extension);
    }
    return path;
}

std::string flag(bool on) {
    return on ? "1" : "0";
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

TJournalRecord TMatchJournal::stamped(TJournalRecord fields) const {
    // The records of one operation share their moment: the local time is written out once for it.
    const int64_t now = wall_();
    if (now != stamp_moment_ || stamp_text_.empty()) {
        stamp_moment_ = now;
        stamp_text_ = local_time_text(now);
    }
    fields.insert(fields.begin() + 1, {stamp_text_, std::to_string(match_clock_())});
    return fields;
}

void TMatchJournal::record(TJournalRecord fields) {
    if (writer_.is_open()) {
        writer_.add(stamped(std::move(fields)));
    }
}

std::optional<std::string> TMatchJournal::commit() {
    if (!writer_.has_pending()) {
        return std::nullopt;
    }
    // What the list of journals shows of the match without rebuilding it.
    std::array<int32_t, 2> score{0, 0};
    for (int side = 1; side <= 2; ++side) {
        if (const TTeam* team = find_team(match_, match_.match_teams[static_cast<std::size_t>(side)])) {
            score[static_cast<std::size_t>(side - 1)] = team->score;
        }
    }
    int events = 0;
    for (int row = 1; row < log_.row_count(); ++row) {
        events += log_.counted(row) ? 1 : 0;
    }
    record(
        {name_of(TKind::commit), std::to_string(score[0]), std::to_string(score[1]), std::to_string(events)});
    const std::filesystem::path path = writer_.path();
    auto error = writer_.commit();
    if (error) {
        given_up_ = path;
    }
    return error;
}

void TMatchJournal::end_given_up(const std::filesystem::path& successor) {
    const std::filesystem::path path = std::exchange(given_up_, {});
    const TJournalContents contents = read_journal(read_journal_file(path).value_or(std::string()));
    std::size_t keep = 0;
    for (std::size_t i = 0; i < contents.records.size(); ++i) {
        if (contents.records[i][0] == name_of(TKind::commit)) {
            keep = contents.record_ends[i];
        }
    }
    TJournalWriter old;
    if (keep == 0 || contents.version != journal_version || old.reopen(path, keep)) {
        return;  // nothing of a match in it, or it cannot be written: it stays as it is
    }
    old.add(stamped({name_of(TKind::end), "continued", successor.filename().string()}));
    old.add(stamped({name_of(TKind::commit), "0", "0", "0"}));
    old.commit();
}

std::optional<std::string> TMatchJournal::start(const std::filesystem::path& folder) {
    if (writer_.is_open()) {
        end("new-match");
    }
    const TTeam* first = find_team(match_, match_.match_teams[1]);
    const TTeam* second = find_team(match_, match_.match_teams[2]);
    if (first == nullptr || second == nullptr) {
        return std::nullopt;
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    std::string stamp = local_time_text(wall_());
    std::replace(stamp.begin(), stamp.end(), ':', '.');
    const std::filesystem::path path = free_name(
        folder, file_name_part(first->shortname) + " - " + file_name_part(second->shortname) + " " + stamp,
        journal_extension);
    if (const auto error = writer_.create(path)) {
        std::error_code ignored;
        if (std::filesystem::is_empty(path, ignored) && !ignored) {
            std::filesystem::remove(path, ignored);  // created, but nothing could be written
        }
        return path.string() + ": " + *error;
    }
    // The match as it stands when it is set up: every record of it, so that the journal alone
    // rebuilds it (a second match of a run keeps the log and the counters of the first).
    record({name_of(TKind::begin), std::to_string(first->id), std::to_string(second->id), first->shortname,
            second->shortname, match_.identity});
    TJournalRecord settings{name_of(TKind::settings)};
    for (const auto& [setting, name] : setting_names) {
        settings.push_back(std::string(name) + "=" + flag(settings_.get(setting)));
    }
    record(settings);
    record({name_of(TKind::clock), match_.clock_running ? "start" : "stop"});
    for (const auto& team : match_.teams_table) {
        if (!team) {
            continue;
        }
        const bool playing = team->id == first->id || team->id == second->id;
        if (playing || team->score != 0) {
            record({name_of(TKind::team), std::to_string(team->id), std::to_string(team->score)});
        }
        for (const auto& player : team->players) {
            if (!player) {
                continue;
            }
            const TPlayer& p = *player;
            if (playing || p.position != 0 || p.on_field != 0 || p.fouls != 0 || p.tech_fouls != 0 ||
                p.goals != 0 || p.own_goals != 0 || p.rating != 0) {
                record({name_of(TKind::player), std::to_string(p.id), std::to_string(p.position),
                        std::to_string(p.on_field), std::to_string(p.fouls), std::to_string(p.tech_fouls),
                        std::to_string(p.goals), std::to_string(p.own_goals), std::to_string(p.rating)});
            }
        }
    }
    TJournalRecord lineup{name_of(TKind::lineup)};
    if (match_.starting_lineup) {
        lineup.insert(lineup.end(), match_.starting_lineup->begin(), match_.starting_lineup->end());
    }
    record(lineup);
    for (int row = 1; row < log_.row_count(); ++row) {
        const std::optional<std::string>& counted = log_.counted(row);
        record({name_of(TKind::row), log_.cell(row, 0), log_.cell(row, 1), log_.cell(row, 2),
                log_.cell(row, 3), flag(counted.has_value()), counted.value_or("")});
    }
    // A row's first count gives the command it was entered with: only those of the corrected rows
    // need saying.
    for (int row = 1; row < log_.row_count(); ++row) {
        if (log_.entered(row) && log_.entered(row) != log_.counted(row)) {
            entered_changed(row, std::nullopt, false);
        }
    }
    if (match_.particulars != TMatchParticulars{}) {
        particulars_changed();
    }
    record({name_of(TKind::ready)});
    if (const auto error = commit()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);  // a journal without its match misleads
        return path.string() + ": " + *error;
    }
    if (!given_up_.empty() && given_up_ != path) {
        end_given_up(path);
    }
    given_up_.clear();
    return std::nullopt;
}

void TMatchJournal::end(const std::string& reason) {
    record({name_of(TKind::end), reason});
    commit();
    writer_.close();
}

void TMatchJournal::clock_changed(bool running) {
    record({name_of(TKind::clock), running ? "start" : "stop"});
}

void TMatchJournal::clock_reset() {
    record({name_of(TKind::clock), "reset"});
}

void TMatchJournal::setting_changed(TSetting which, bool on) {
    for (const auto& [setting, name] : setting_names) {
        if (setting == which) {
            record({name_of(TKind::setting), name, flag(on)});
        }
    }
}

void TMatchJournal::referees_answered(bool yes) {
    record({name_of(TKind::answer), "referees", yes ? "yes" : "no"});
}

void TMatchJournal::timeout_ended(int row) {
    record({name_of(TKind::answer), "timeout", log_.cell(row, log_comment_column)});
}

void TMatchJournal::effect(const std::string& command, int row, bool undo) {
    record({name_of(undo ? TKind::undo : TKind::apply), std::to_string(row), command});
}

void TMatchJournal::typing(int row, int column, const std::string& text) {
    if (writer_.is_open() && row >= 1 && row < log_.row_count() && column >= 0 && column < log_columns) {
        record({name_of(TKind::typing), std::to_string(row), std::to_string(column), text});
    }
}

void TMatchJournal::saved(const std::filesystem::path& protocol) {
    record({name_of(TKind::saved), protocol.string()});
}

void TMatchJournal::particulars_changed() {
    TJournalRecord fields{name_of(TKind::officials)};
    for (std::string& pair : particulars_pairs(match_.particulars)) {
        fields.push_back(std::move(pair));
    }
    record(std::move(fields));
}

void TMatchJournal::entered_changed(int row, const std::optional<std::string>& /*before*/, bool by_count) {
    // A first count gives it again when the journal is replayed.
    if (!by_count && writer_.is_open()) {
        record({name_of(TKind::entered), std::to_string(row), log_.entered(row).value_or("")});
    }
}

void TMatchJournal::rows_inserted(int first, int /*last*/) {
    record({name_of(TKind::insert), std::to_string(first)});
}

void TMatchJournal::rows_removed(int first, int /*last*/) {
    record({name_of(TKind::remove), std::to_string(first)});
}

void TMatchJournal::cell_changed(int row, int column) {
    // The most frequent record, a copy of the cell: not even built while nothing is written.
    if (!writer_.is_open()) {
        return;
    }
    record({name_of(TKind::cell), std::to_string(row), std::to_string(column), log_.cell(row, column)});
}

// ---- reading ----

namespace {

// How many of a journal's records can be trusted: since the second version only those up to its
// last commit record (what follows is an operation cut off in the middle).
std::size_t usable_records(const TJournalContents& contents) {
    if (contents.version < 2) {
        return contents.records.size();
    }
    std::size_t usable = 0;
    for (std::size_t i = 0; i < contents.records.size(); ++i) {
        if (contents.records[i][0] == name_of(TKind::commit)) {
            usable = i + 1;
        }
    }
    return usable;
}

bool has_kind(const TJournalContents& contents, std::size_t usable, TKind kind) {
    return std::any_of(contents.records.begin(),
                       contents.records.begin() + static_cast<std::ptrdiff_t>(usable),
                       [kind](const TJournalRecord& record) { return record[0] == name_of(kind); });
}

// What the list of kept journals says of one: nothing when it holds nothing of a match.
std::optional<TMatchJournal::TKept> describe_kept(const std::filesystem::path& path,
                                                  const TJournalContents& contents, const TMatch& league) {
    using TKept = TMatchJournal::TKept;
    const std::size_t usable = usable_records(contents);
    if (usable == 0 || contents.records.front()[0] != name_of(TKind::begin) ||
        contents.records.front().size() < 7) {
        return std::nullopt;  // nothing of a match in it
    }
    const TJournalRecord& begin = contents.records.front();
    const TJournalRecord& last = contents.records[usable - 1];
    TKept found;
    found.path = path;
    found.team1 = begin[5];
    found.team2 = begin[6];
    found.last_change = last.size() > 1 ? last[1].substr(0, 19) : std::string();
    found.ready = has_kind(contents, usable, TKind::ready);
    found.ended =
        std::any_of(contents.records.begin(), contents.records.begin() + static_cast<std::ptrdiff_t>(usable),
                    [](const TJournalRecord& record) { return record[0] == name_of(TKind::end); });
    for (std::size_t i = 0; i < usable; ++i) {
        const TKind kind = kind_named(contents.records[i][0]);
        if (kind == TKind::saved) {
            found.saved = true;
        } else if (kind == TKind::insert || kind == TKind::remove || kind == TKind::cell ||
                   kind == TKind::apply || kind == TKind::undo || kind == TKind::row) {
            found.saved = false;  // changed since
        }
    }
    found.damaged = usable < contents.records.size() ||
                    (contents.problem && contents.problem->find("оборвана") == std::string::npos);
    const std::string name = path.filename().string();
    found.mark = name.find(declined_mark) != std::string::npos    ? TKept::TMark::set_aside
                 : name.find(copy_mark) != std::string::npos      ? TKept::TMark::copy
                 : name.find(continued_mark) != std::string::npos ? TKept::TMark::continued
                                                                  : TKept::TMark::none;
    for (int side = 1; side <= 2; ++side) {
        if (const auto id = decimal(begin[static_cast<std::size_t>(2 + side)])) {
            if (const TTeam* team = find_team(league, static_cast<int32_t>(*id))) {
                (side == 1 ? found.team1 : found.team2) = team->name;
            }
        }
    }
    for (std::size_t i = usable; i-- > 0;) {
        const TJournalRecord& record = contents.records[i];
        if (record[0] == name_of(TKind::commit) && record.size() >= 6) {
            const auto first = decimal(record[3]);
            const auto second = decimal(record[4]);
            const auto events = decimal(record[5]);
            if (first && second && events && *first >= INT32_MIN && *first <= INT32_MAX &&
                *second >= INT32_MIN && *second <= INT32_MAX && *events >= 0 && *events <= INT32_MAX) {
                found.score =
                    std::array<int32_t, 2>{static_cast<int32_t>(*first), static_cast<int32_t>(*second)};
                found.events = static_cast<int>(*events);
            }
            break;
        }
    }
    return found;
}

}  // namespace

std::vector<TMatchJournal::TKept> TMatchJournal::kept(const std::filesystem::path& folder,
                                                      const TMatch& league) {
    std::vector<TKept> journals;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != journal_extension || !entry.is_regular_file(error)) {
            continue;
        }
        const std::optional<std::string> bytes = read_journal_file(path);
        const TJournalContents contents = read_journal(bytes.value_or(std::string()));
        if (std::optional<TKept> found = describe_kept(path, contents, league)) {
            journals.push_back(std::move(*found));
            continue;
        }
        // Listed all the same, with the reason: a journal nobody is told of is a match lost unseen.
        TKept unreadable;
        unreadable.path = path;
        unreadable.team1 = path.filename().string();
        unreadable.unreadable = !bytes ? std::string("журнал не удалось прочитать")
                                       : contents.problem.value_or("в журнале нет матча");
        std::error_code time_error;
        const auto written = std::filesystem::last_write_time(path, time_error);
        if (!time_error) {
            const auto moment = std::chrono::time_point_cast<std::chrono::milliseconds>(
                std::chrono::file_clock::to_sys(written));
            unreadable.last_change = local_time_text(moment.time_since_epoch().count(), false);
        }
        journals.push_back(std::move(unreadable));
    }
    std::sort(journals.begin(), journals.end(), [](const TKept& a, const TKept& b) {
        return a.last_change != b.last_change ? a.last_change > b.last_change : a.path > b.path;
    });
    return journals;
}

int TMatchJournal::prune(const std::filesystem::path& folder, const TMatch& league, int64_t now_ms,
                         int days) {
    const int64_t kept_for = int64_t{days} * 24 * 3600 * 1000;
    int removed = 0;
    for (const TKept& journal : kept(folder, league)) {
        const std::optional<int64_t> last = stamp_moment(journal.last_change);
        if (!journal.ended || !journal.saved || journal.damaged || journal.mark != TKept::TMark::none ||
            !last || now_ms - *last < kept_for) {
            continue;
        }
        std::error_code ignored;
        removed += std::filesystem::remove(journal.path, ignored) ? 1 : 0;
    }
    return removed;
}

std::optional<TMatchJournal::TKept> TMatchJournal::find_unfinished(const std::filesystem::path& folder,
                                                                   const TMatch& league) {
    for (TKept& journal : kept(folder, league)) {
        if (journal.offered()) {
            return std::move(journal);
        }
    }
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::cannot_restore(const std::filesystem::path& path,
                                                         const TMatch& league) {
    const std::optional<std::string> bytes = read_journal_file(path);
    if (!bytes) {
        return "журнал не удалось прочитать";
    }
    const TJournalContents contents = read_journal(*bytes);
    const std::size_t usable = usable_records(contents);
    if (usable == 0 || contents.records.front()[0] != name_of(TKind::begin)) {
        return contents.problem.value_or("в журнале нет матча");
    }
    const TJournalRecord& begin = contents.records.front();
    for (std::size_t field : {3, 4}) {
        const auto id = field < begin.size() ? decimal(begin[field]) : std::nullopt;
        if (!id || *id < 1 || *id > max_team_id || find_team(league, static_cast<int32_t>(*id)) == nullptr) {
            return "команды матча нет среди загруженных";
        }
    }
    if (!has_kind(contents, usable, TKind::ready)) {
        return "журнал оборвался, пока матч готовился";
    }
    return std::nullopt;
}

bool TMatchJournal::fits(std::size_t fields, std::size_t wanted) const {
    return fields == wanted || (newer_ && fields > wanted);
}

std::optional<std::string> TMatchJournal::replay_begin(const TJournalRecord& record,
                                                       const std::vector<int64_t>& numbers,
                                                       std::size_t fields) {
    auto team_id = [&](std::size_t i) {
        return i < numbers.size() && numbers[i] >= 1 && numbers[i] <= max_team_id;
    };
    // Since the third version the match's identity follows the short names.
    const std::size_t wanted = version_ >= 3 ? 5 : 4;
    if (!fits(fields, wanted) || !team_id(0) || !team_id(1) || numbers[0] == numbers[1] ||
        find_team(match_, static_cast<int32_t>(numbers[0])) == nullptr ||
        find_team(match_, static_cast<int32_t>(numbers[1])) == nullptr) {
        return "команды матча нет среди загруженных";
    }
    match_.match_teams = {-1, static_cast<int32_t>(numbers[0]), static_cast<int32_t>(numbers[1])};
    match_.identity = wanted == 5 && is_match_identity(record[7]) ? record[7] : new_match_identity();
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay_team(const std::vector<int64_t>& numbers,
                                                      std::size_t fields) {
    if (!fits(fields, 2) || numbers[0] < 0 || numbers[0] > max_team_id || numbers[1] < INT32_MIN ||
        numbers[1] > INT32_MAX) {
        return "неверная запись о команде";
    }
    TTeam* team = find_team(match_, static_cast<int32_t>(numbers[0]));
    if (team == nullptr) {
        skipped_.push_back("команда № " + std::to_string(numbers[0]) + " (счёт " +
                           std::to_string(numbers[1]) + "): её нет среди загруженных");
        return std::nullopt;
    }
    team->score = static_cast<int32_t>(numbers[1]);
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay_player(const std::vector<int64_t>& numbers,
                                                        std::size_t fields) {
    if (!fits(fields, 8) || numbers[0] < 0 || numbers[0] > INT32_MAX) {
        return "неверная запись об игроке";
    }
    for (std::size_t i = 3; i < 8; ++i) {
        if (numbers[i] < INT32_MIN || numbers[i] > INT32_MAX) {
            return "неверные счётчики игрока";
        }
    }
    if (numbers[1] < 0 || numbers[1] > role_count - 1 || numbers[2] < 0 || numbers[2] > 1) {
        return "неверная позиция игрока";
    }
    TPlayer* player = find_player(match_, static_cast<int32_t>(numbers[0]));
    if (player == nullptr) {
        skipped_.push_back("игрок № " + std::to_string(numbers[0]) +
                           ": его нет среди загруженных, его счётчики не восстановлены");
        return std::nullopt;
    }
    player->position = static_cast<uint8_t>(numbers[1]);
    player->on_field = static_cast<uint8_t>(numbers[2]);
    player->fouls = static_cast<int32_t>(numbers[3]);
    player->tech_fouls = static_cast<int32_t>(numbers[4]);
    player->goals = static_cast<int32_t>(numbers[5]);
    player->own_goals = static_cast<int32_t>(numbers[6]);
    player->rating = static_cast<int32_t>(numbers[7]);
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay_lineup(const TJournalRecord& record,
                                                        const std::vector<int64_t>& numbers) {
    std::vector<std::string> lineup;
    for (std::size_t i = 0; i + 3 < record.size(); ++i) {
        if (numbers[i] < 0 || numbers[i] > INT32_MAX) {
            return "неверный стартовый состав";
        }
        if (find_player(match_, static_cast<int32_t>(numbers[i])) == nullptr) {
            skipped_.push_back("игрок № " + std::to_string(numbers[i]) +
                               " стартового состава: его нет среди загруженных");
            continue;
        }
        lineup.push_back(record[i + 3]);
    }
    match_.starting_lineup = std::move(lineup);
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay_row(const TJournalRecord& record, int& snapshot_row) {
    const std::optional<int64_t> counts = fits(record.size() - 3, 6) ? decimal(record[7]) : std::nullopt;
    if (!counts || (*counts != 0 && *counts != 1)) {
        return "неверная строка журнала событий";
    }
    ++snapshot_row;
    while (log_.row_count() <= snapshot_row) {
        log_.append_row();
    }
    for (int column = 0; column < log_columns; ++column) {
        log_.set_cell(snapshot_row, column, record[static_cast<std::size_t>(3 + column)]);
    }
    log_.set_counted(snapshot_row, *counts == 1 ? std::optional<std::string>(record[8]) : std::nullopt);
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay_effect(const TJournalRecord& record, bool undo) {
    const std::optional<int64_t> row = fits(record.size() - 3, 2) ? decimal(record[3]) : std::nullopt;
    if (!row || *row < -1 || *row > INT32_MAX) {
        return "неверная запись о команде";
    }
    const std::string& command = record[4];
    const bool in_log = *row >= 1 && *row < log_.row_count();
    if (undo && in_log && !log_.counted(static_cast<int>(*row))) {
        return std::nullopt;  // its command could not be counted when restored: nothing to take back
    }
    if (!engine_.effect(command, undo)) {
        // As a reopened protocol does: the row stays as it was written, counting nothing.
        const std::string time = in_log ? log_.cell(static_cast<int>(*row), log_time_column) : std::string();
        std::string where = in_log ? "строка журнала " + std::to_string(*row) + " (" : std::string("(");
        where += (time.empty() ? "" : time + ", ") + "«" + command + "»): ";
        skipped_.push_back(where + (undo ? "не удалось отменить: " : "") +
                           validate_command(match_, command).text);
        if (in_log) {
            log_.set_counted(static_cast<int>(*row), std::nullopt);
        }
        return std::nullopt;
    }
    if (in_log) {
        log_.set_counted(static_cast<int>(*row), undo ? std::nullopt : std::optional<std::string>(command));
    }
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay_settings(const TJournalRecord& record,
                                                          const std::vector<int64_t>& numbers) {
    if (version_ < 3) {
        // The settings in the order of the menu, 0 or 1 each.
        if (!fits(record.size() - 3, 3) ||
            std::any_of(numbers.begin(), numbers.begin() + 3, [](int64_t n) { return n != 0 && n != 1; })) {
            return "неверные настройки";
        }
        settings_ = {numbers[0] == 1, numbers[1] == 1, numbers[2] == 1};
        return std::nullopt;
    }
    // name=value pairs: a setting this version does not know is passed over, one it knows and
    // that is missing keeps its default.
    TSessionSettings read;
    for (std::size_t i = 3; i < record.size(); ++i) {
        const std::size_t equals = record[i].find('=');
        const std::string value = equals == std::string::npos ? std::string() : record[i].substr(equals + 1);
        if (equals == std::string::npos || (value != "0" && value != "1")) {
            return "неверные настройки";
        }
        for (const auto& [setting, name] : setting_names) {
            if (record[i].compare(0, equals, name) == 0 && std::strlen(name) == equals) {
                read.set(setting, value == "1");
            }
        }
    }
    settings_ = read;
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay_setting(const TJournalRecord& record) {
    const std::optional<int64_t> value = fits(record.size() - 3, 2) ? decimal(record[4]) : std::nullopt;
    if (!value || (*value != 0 && *value != 1)) {
        return "неверная настройка";
    }
    const bool on = *value == 1;
    for (const auto& [setting, name] : setting_names) {
        if (record[3] == name) {
            settings_.set(setting, on);
            return std::nullopt;
        }
    }
    return newer_ ? std::nullopt : std::optional<std::string>("неизвестная настройка «" + record[3] + "»");
}

std::optional<std::string> TMatchJournal::replay(const TJournalRecord& record, int& snapshot_row) {
    if (record.size() < 3 || !decimal(record[2]) || *decimal(record[2]) < 0 ||
        *decimal(record[2]) > UINT32_MAX) {
        return "неполная запись";
    }
    std::vector<int64_t> numbers;  // the fields after the stamp that are numbers
    for (std::size_t i = 3; i < record.size(); ++i) {
        numbers.push_back(decimal(record[i]).value_or(INT64_MIN));
    }
    const std::size_t fields = record.size() - 3;
    const auto clock_ms = static_cast<uint32_t>(*decimal(record[2]));
    auto is_row = [this](int64_t row) { return row >= 1 && row < log_.row_count(); };
    std::optional<std::string> problem;
    switch (kind_named(record[0])) {
        case TKind::begin:
            problem = replay_begin(record, numbers, fields);
            break;
        case TKind::settings:
            problem = replay_settings(record, numbers);
            break;
        case TKind::team:
            problem = replay_team(numbers, fields);
            break;
        case TKind::player:
            problem = replay_player(numbers, fields);
            break;
        case TKind::lineup:
            problem = replay_lineup(record, numbers);
            break;
        case TKind::row:
            problem = replay_row(record, snapshot_row);
            break;
        case TKind::insert:
            // At the end as an entry adds it, or in the middle where an undone deletion puts it back.
            if (!fits(fields, 1) || numbers[0] < 1 || numbers[0] > log_.row_count()) {
                return "строка добавлена вне журнала событий";
            }
            log_.insert_row(static_cast<int>(numbers[0]));
            if (typed_ && typed_->row >= numbers[0]) {
                ++typed_->row;
            }
            break;
        case TKind::remove:
            if (!fits(fields, 1) || !is_row(numbers[0]) ||
                !log_.remove_log_row(static_cast<int>(numbers[0]))) {
                return "удалена строка, которой нет";
            }
            if (typed_ && typed_->row == numbers[0]) {
                typed_.reset();
            } else if (typed_ && typed_->row > numbers[0]) {
                --typed_->row;
            }
            break;
        case TKind::cell:
            if (!fits(fields, 3) || !is_row(numbers[0]) || numbers[1] < 0 || numbers[1] >= log_columns) {
                return "ячейка вне журнала событий";
            }
            log_.set_cell(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]), record[5]);
            if (typed_ && typed_->row == numbers[0] && typed_->column == numbers[1]) {
                typed_.reset();  // what was typed there is committed (or given up for this)
            }
            break;
        case TKind::typing:
            // Only ever a note: what was being typed is no part of the match. The last one that
            // was never committed is named after the restore.
            if (fits(fields, 3) && is_row(numbers[0]) && numbers[1] >= 0 && numbers[1] < log_columns) {
                typed_ = TTyped{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]), record[5]};
            }
            break;
        case TKind::apply:
        case TKind::undo:
            problem = replay_effect(record, kind_named(record[0]) == TKind::undo);
            break;
        case TKind::clock:
            if (!fits(fields, 1) || (record[3] != "start" && record[3] != "stop" && record[3] != "reset")) {
                return "неверная запись о часах матча";
            }
            if (record[3] != "reset") {
                match_.clock_running = record[3] == "start";
            }
            break;
        case TKind::setting:
            problem = replay_setting(record);
            break;
        case TKind::officials:
            if (auto read = read_particulars_pairs(TJournalRecord(record.begin() + 3, record.end()))) {
                match_.particulars = std::move(*read);
            } else {
                return "неверные сведения о матче";
            }
            break;
        case TKind::entered:
            if (!fits(fields, 2) || !is_row(numbers[0])) {
                return "неверная запись о строке журнала событий";
            }
            log_.set_entered(static_cast<int>(numbers[0]),
                             record[4].empty() ? std::nullopt : std::optional<std::string>(record[4]));
            break;
        case TKind::saved:
            if (fields >= 1 && !record[3].empty()) {
                saved_to_ = record[3];
            }
            break;
        case TKind::ready:
        case TKind::answer:
        case TKind::restored:
        case TKind::end:
        case TKind::commit:
            break;
        case TKind::unknown:
            if (!newer_) {
                return "неизвестная запись «" + record[0] + "»";
            }
            skipped_.push_back(newer_version_text);
            break;
    }
    if (problem) {
        return problem;
    }
    match_.clock_accumulated = clock_ms;
    return std::nullopt;
}

std::string TMatchJournal::lost_text(const std::vector<TJournalRecord>& lost) const {
    // The events among what was lost: the commands that took effect, each with the description
    // its row was given in the lost part (or has now), as the log would have shown it.
    std::vector<std::string> events;
    for (std::size_t i = 0; i < lost.size(); ++i) {
        if (lost[i].size() < 5 || lost[i][0] != name_of(TKind::apply)) {
            continue;
        }
        const std::string& row = lost[i][3];
        auto describes = [&](const TJournalRecord& record) {
            return record.size() >= 6 && record[0] == name_of(TKind::cell) && record[3] == row &&
                   record[4] == std::to_string(log_description_column) && !record[5].empty();
        };
        // The description the entry wrote after the command took effect, else one written before.
        auto after = std::find_if(lost.begin() + static_cast<std::ptrdiff_t>(i) + 1, lost.end(), describes);
        auto before = std::find_if(lost.rbegin() + static_cast<std::ptrdiff_t>(lost.size() - i), lost.rend(),
                                   describes);
        events.push_back(after != lost.end()     ? (*after)[5]
                         : before != lost.rend() ? (*before)[5]
                                                 : lost[i][4]);
    }
    const std::string after = " после " + format_match_time(match_.clock_accumulated);
    if (events.empty()) {
        return "не восстановлены последние изменения" + after + " (событий среди них нет)";
    }
    std::string text =
        std::string(events.size() % 10 == 1 && events.size() % 100 != 11 ? "не восстановлено "
                                                                         : "не восстановлены ") +
        events_text(events.size()) + after + ": ";
    constexpr std::size_t named = 5;
    for (std::size_t i = 0; i < events.size() && i < named; ++i) {
        text += (i > 0 ? ", " : "") + events[i];
    }
    return text + (events.size() > named ? ", …" : "");
}

TMatchJournal::TRestored TMatchJournal::restore(const std::filesystem::path& path, bool in_new_journal) {
    TRestored result;
    const std::string bytes = read_journal_file(path).value_or(std::string());
    const TJournalContents contents = read_journal(bytes);
    newer_ = contents.version > journal_version;
    version_ = contents.version;
    typed_.reset();
    // A journal of another version is never written under its version line.
    in_new_journal = in_new_journal || contents.version != journal_version;
    skipped_.clear();
    saved_to_.clear();
    const std::size_t usable = usable_records(contents);
    if (usable == 0 || contents.records.front()[0] != name_of(TKind::begin)) {
        result.left_out.push_back(contents.problem.value_or("в журнале нет матча"));
        return result;
    }
    if (!has_kind(contents, usable, TKind::ready)) {
        result.left_out.push_back("журнал оборвался, пока матч готовился");
        return result;
    }
    // The day the match was set up: the journal's first record's ("2026-12-15 09:45:12").
    if (const std::string& stamp = contents.records[0].size() > 1 ? contents.records[0][1] : std::string();
        stamp.size() >= 10) {
        result.match_date = stamp.substr(8, 2) + "." + stamp.substr(5, 2) + "." + stamp.substr(0, 4);
    }
    std::size_t trusted = usable;
    int snapshot_row = 0;
    std::optional<std::string> broken;
    for (std::size_t i = 0; i < usable; ++i) {
        if (auto why = replay(contents.records[i], snapshot_row)) {
            if (i == 0) {
                result.left_out.push_back(*why);
                return result;  // not even the match's teams: nothing to rebuild
            }
            broken = "запись журнала " + std::to_string(i + 2) + ": " + *why;
            trusted = i;
            break;
        }
    }
    std::sort(skipped_.begin(), skipped_.end());
    skipped_.erase(std::unique(skipped_.begin(), skipped_.end()), skipped_.end());
    result.left_out = std::move(skipped_);
    skipped_.clear();
    std::vector<TJournalRecord> lost(contents.records.begin() + static_cast<std::ptrdiff_t>(trusted),
                                     contents.records.end());
    lost.insert(lost.end(), contents.beyond.begin(), contents.beyond.end());
    if (!lost.empty() || contents.problem) {
        result.left_out.push_back(lost_text(lost) + (broken ? " (" + *broken + ")" : std::string()));
    }
    unconfirmed(result.left_out);
    result.restored = true;
    result.protocol_file = saved_to_;
    result.clock_was_running = match_.clock_running;
    result.clock_recorded = match_.clock_accumulated;
    result.recorded_at = stamp_moment(contents.records[trusted - 1][1]);
    // The clock stands at its last value until the secretary says otherwise.
    match_.clock_running = false;
    if (in_new_journal) {
        // Read already: the other journals of the folder need not be read to know.
        const std::optional<TKept> described = describe_kept(path, contents, match_);
        const bool offered = described && described->offered();
        if (const auto problem = start(path.parent_path())) {
            result.journal_problem = *problem;
        }
        record({name_of(TKind::restored), path.filename().string()});
        if (offered) {  // it goes on elsewhere: not offered again at the next start
            std::error_code ignored;
            std::filesystem::rename(
                path, free_name(path.parent_path(), path.stem().string() + continued_mark, journal_extension),
                ignored);
        }
        return result;
    }
    // The journal goes on where it can be trusted; what followed is kept in a copy first.
    std::size_t keep = bytes.size();
    if (trusted < contents.records.size() || contents.problem) {
        keep = contents.record_ends[trusted - 1];
        std::error_code ignored;
        std::filesystem::copy_file(
            path, free_name(path.parent_path(), path.stem().string() + copy_mark, journal_extension),
            ignored);
    }
    if (const auto error = writer_.reopen(path, keep)) {
        result.journal_problem = path.string() + ": " + *error;
    }
    record({name_of(TKind::restored)});
    return result;
}

void TMatchJournal::unconfirmed(std::vector<std::string>& told) {
    auto tell = [&told, this](int row, int column, const std::string& text) {
        const std::string where = "строки " + std::to_string(row) + " «" + text + "»";
        if (column == log_code_column) {
            told.push_back(log_.cell(row, column).empty() && !log_.counted(row)
                               ? "команда " + where + " не была подтверждена и не восстановлена"
                               : "исправление " + where + " не было подтверждено и не восстановлено");
        } else if (column == log_comment_column) {
            told.push_back("комментарий " + where + " не был подтверждён и не восстановлен");
        } else {
            told.push_back("изменение " + where + " не было подтверждено и не восстановлено");
        }
    };
    if (version_ < 3) {
        // Until the third version every character typed into the log was written down as the
        // cell's text, committed or not. A row whose text is not what it counts, or a command typed
        // into the last row that never got its time, was being typed when the program stopped: the
        // row is given back as it counted.
        for (int row = 1; row + 1 < log_.row_count(); ++row) {
            const std::string shown = log_.cell(row, log_code_column);
            const std::optional<std::string>& counted = log_.counted(row);
            const bool typed_new = !counted && !shown.empty() && log_.cell(row, log_time_column).empty() &&
                                   log_.cell(row, log_description_column).empty() &&
                                   validate_command(match_, shown).status == command_valid;
            if ((counted && *counted != shown) || typed_new) {
                log_.set_cell(row, log_code_column, counted.value_or(""));
                tell(row, log_code_column, shown);
            }
        }
        return;
    }
    if (typed_ && typed_->row < log_.row_count() && log_.cell(typed_->row, typed_->column) != typed_->text) {
        tell(typed_->row, typed_->column, typed_->text);
    }
    typed_.reset();
}

void TMatchJournal::decline(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::rename(
        path, free_name(path.parent_path(), path.stem().string() + declined_mark, journal_extension),
        ignored);
}
