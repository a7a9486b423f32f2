#include "match_journal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>

#include "command.h"
#include "match_clock.h"

namespace {

const char* const declined_mark = " (не восстановлен)";
const char* const copy_mark = " (до восстановления)";
const char* const newer_version_text = "журнал записан более новой версией программы";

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
    unknown
};
constexpr std::array<std::pair<TKind, const char*>, 18> kind_names{{
    {TKind::begin, "begin"},
    {TKind::settings, "settings"},
    {TKind::team, "team"},
    {TKind::player, "player"},
    {TKind::lineup, "lineup"},
    {TKind::row, "row"},
    {TKind::ready, "ready"},
    {TKind::insert, "insert"},
    {TKind::remove, "remove"},
    {TKind::cell, "cell"},
    {TKind::apply, "apply"},
    {TKind::undo, "undo"},
    {TKind::answer, "answer"},
    {TKind::clock, "clock"},
    {TKind::setting, "setting"},
    {TKind::saved, "saved"},
    {TKind::restored, "restored"},
    {TKind::end, "end"},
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

// The local date and time of a moment, "YYYY-MM-DD HH:MM:SS".
std::string local_time_text(int64_t wall_ms) {
    const auto moment = static_cast<std::time_t>(wall_ms / 1000);
    std::tm local{};
    localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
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

void TMatchJournal::record(TJournalRecord fields) {
    if (!writer_.is_open()) {
        return;
    }
    fields.insert(fields.begin() + 1, {local_time_text(wall_()), std::to_string(match_clock_())});
    writer_.add(fields);
}

std::optional<std::string> TMatchJournal::commit() {
    return writer_.commit();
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
        return path.string() + ": " + *error;
    }
    // The match as it stands when it is set up: every record of it, so that the journal alone
    // rebuilds it (a second match of a run keeps the log and the counters of the first).
    record({name_of(TKind::begin), std::to_string(first->id), std::to_string(second->id), first->shortname,
            second->shortname});
    record({name_of(TKind::settings), flag(settings_.confirm_deletes), flag(settings_.warn_lineup_size),
            flag(settings_.offer_save_after_snitch)});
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
    record({name_of(TKind::ready)});
    if (const auto error = commit()) {
        return path.string() + ": " + *error;
    }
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

void TMatchJournal::saved(const std::filesystem::path& protocol) {
    record({name_of(TKind::saved), protocol.string()});
}

void TMatchJournal::rows_inserted(int first, int /*last*/) {
    record({name_of(TKind::insert), std::to_string(first)});
}

void TMatchJournal::rows_removed(int first, int /*last*/) {
    record({name_of(TKind::remove), std::to_string(first)});
}

void TMatchJournal::cell_changed(int row, int column) {
    record({name_of(TKind::cell), std::to_string(row), std::to_string(column), log_.cell(row, column)});
}

// ---- reading ----

std::optional<TMatchJournal::TUnfinished> TMatchJournal::find_unfinished(const std::filesystem::path& folder,
                                                                         const TMatch& league) {
    std::optional<TUnfinished> newest;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != journal_extension ||
            path.filename().string().find(declined_mark) != std::string::npos ||
            path.filename().string().find(copy_mark) != std::string::npos || !entry.is_regular_file(error)) {
            continue;
        }
        const TJournalContents contents = read_journal(read_journal_file(path).value_or(std::string()));
        if (contents.records.empty() || contents.records.front().size() < 7 ||
            contents.records.front()[0] != name_of(TKind::begin) ||
            contents.records.back()[0] == name_of(TKind::end)) {
            continue;  // nothing of a match in it, or its match ended cleanly
        }
        TUnfinished found{path, contents.records.front()[5], contents.records.front()[6],
                          contents.records.back().size() > 1 ? contents.records.back()[1] : std::string()};
        for (int side = 1; side <= 2; ++side) {
            if (const auto id = decimal(contents.records.front()[static_cast<std::size_t>(2 + side)])) {
                if (const TTeam* team = find_team(league, static_cast<int32_t>(*id))) {
                    (side == 1 ? found.team1 : found.team2) = team->name;
                }
            }
        }
        if (!newest || found.last_change > newest->last_change) {
            newest = std::move(found);
        }
    }
    return newest;
}

std::optional<std::string> TMatchJournal::replay_begin(const std::vector<int64_t>& numbers,
                                                       std::size_t fields) {
    auto team_id = [&](std::size_t i) {
        return i < numbers.size() && numbers[i] >= 1 && numbers[i] <= max_team_id;
    };
    if (fields != 4 || !team_id(0) || !team_id(1) || numbers[0] == numbers[1] ||
        find_team(match_, static_cast<int32_t>(numbers[0])) == nullptr ||
        find_team(match_, static_cast<int32_t>(numbers[1])) == nullptr) {
        return "команды матча нет среди загруженных";
    }
    match_.match_teams = {-1, static_cast<int32_t>(numbers[0]), static_cast<int32_t>(numbers[1])};
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay_team(const std::vector<int64_t>& numbers,
                                                      std::size_t fields) {
    TTeam* team = fields == 2 && numbers[0] >= 0 && numbers[0] <= max_team_id && numbers[1] >= INT32_MIN &&
                          numbers[1] <= INT32_MAX
                      ? find_team(match_, static_cast<int32_t>(numbers[0]))
                      : nullptr;
    if (team == nullptr) {
        return "команды нет среди загруженных";
    }
    team->score = static_cast<int32_t>(numbers[1]);
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay_player(const std::vector<int64_t>& numbers,
                                                        std::size_t fields) {
    TPlayer* player = fields == 8 && numbers[0] >= 0 && numbers[0] <= INT32_MAX
                          ? find_player(match_, static_cast<int32_t>(numbers[0]))
                          : nullptr;
    if (player == nullptr) {
        return "игрока нет среди загруженных";
    }
    for (std::size_t i = 3; i < 8; ++i) {
        if (numbers[i] < INT32_MIN || numbers[i] > INT32_MAX) {
            return "неверные счётчики игрока";
        }
    }
    if (numbers[1] < 0 || numbers[1] > role_count - 1 || numbers[2] < 0 || numbers[2] > 1) {
        return "неверная позиция игрока";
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
    std::vector<std::string> lineup(record.begin() + 3, record.end());
    for (std::size_t i = 0; i < lineup.size(); ++i) {
        if (numbers[i] < 0 || numbers[i] > INT32_MAX ||
            find_player(match_, static_cast<int32_t>(numbers[i])) == nullptr) {
            return "игрока стартового состава нет среди загруженных";
        }
    }
    match_.starting_lineup = std::move(lineup);
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay_row(const TJournalRecord& record, int& snapshot_row) {
    const std::optional<int64_t> counts = record.size() == 3 + 6 ? decimal(record[7]) : std::nullopt;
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
    const std::optional<int64_t> row = record.size() == 3 + 2 ? decimal(record[3]) : std::nullopt;
    if (!row || *row < -1 || *row > INT32_MAX || !engine_.effect(record[4], undo)) {
        return "команда «" + (record.size() > 4 ? record[4] : std::string()) + "» не подходит к этому матчу";
    }
    if (*row >= 1 && *row < log_.row_count()) {
        log_.set_counted(static_cast<int>(*row), undo ? std::nullopt : std::optional<std::string>(record[4]));
    }
    return std::nullopt;
}

std::optional<std::string> TMatchJournal::replay_setting(const TJournalRecord& record) {
    const std::optional<int64_t> value = record.size() == 3 + 2 ? decimal(record[4]) : std::nullopt;
    if (!value || (*value != 0 && *value != 1)) {
        return "неверная настройка";
    }
    const bool on = *value == 1;
    for (const auto& [setting, name] : setting_names) {
        if (record[3] == name) {
            switch (setting) {
                case TSetting::confirm_deletes:
                    settings_.confirm_deletes = on;
                    break;
                case TSetting::warn_lineup_size:
                    settings_.warn_lineup_size = on;
                    break;
                case TSetting::offer_save_after_snitch:
                    settings_.offer_save_after_snitch = on;
                    break;
            }
            return std::nullopt;
        }
    }
    return "неизвестная настройка «" + record[3] + "»";
}

std::optional<std::string> TMatchJournal::replay(const TJournalRecord& record, int& snapshot_row) {
    if (record.size() < 3 || !decimal(record[2])) {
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
            problem = replay_begin(numbers, fields);
            break;
        case TKind::settings:
            if (fields != 3 ||
                std::any_of(numbers.begin(), numbers.end(), [](int64_t n) { return n != 0 && n != 1; })) {
                return "неверные настройки";
            }
            settings_ = {numbers[0] == 1, numbers[1] == 1, numbers[2] == 1};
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
            if (fields != 1 || numbers[0] != log_.row_count()) {
                return "строка добавлена не в конец журнала событий";
            }
            log_.append_row();
            break;
        case TKind::remove:
            if (fields != 1 || !is_row(numbers[0]) || numbers[0] >= log_.row_count() ||
                !log_.remove_log_row(static_cast<int>(numbers[0]))) {
                return "удалена строка, которой нет";
            }
            break;
        case TKind::cell:
            if (fields != 3 || !is_row(numbers[0]) || numbers[1] < 0 || numbers[1] >= log_columns) {
                return "ячейка вне журнала событий";
            }
            log_.set_cell(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]), record[5]);
            break;
        case TKind::apply:
        case TKind::undo:
            problem = replay_effect(record, kind_named(record[0]) == TKind::undo);
            break;
        case TKind::clock:
            if (fields != 1 || (record[3] != "start" && record[3] != "stop" && record[3] != "reset")) {
                return "неверная запись о часах матча";
            }
            if (record[3] != "reset") {
                match_.clock_running = record[3] == "start";
            }
            break;
        case TKind::setting:
            problem = replay_setting(record);
            break;
        case TKind::ready:
        case TKind::answer:
        case TKind::saved:
        case TKind::restored:
        case TKind::end:
            break;
        case TKind::unknown:
            return "неизвестная запись «" + record[0] + "»";
    }
    if (problem) {
        return problem;
    }
    match_.clock_accumulated = clock_ms;
    return std::nullopt;
}

TMatchJournal::TRestored TMatchJournal::restore(const std::filesystem::path& path) {
    TRestored result;
    const std::string bytes = read_journal_file(path).value_or(std::string());
    const TJournalContents contents = read_journal(bytes);
    std::vector<std::string> problems;
    if (contents.version > journal_version) {
        problems.push_back(newer_version_text);
    }
    if (contents.records.empty()) {
        problems.push_back(contents.problem.value_or("в журнале нет матча"));
    }
    std::size_t trusted = contents.records.size();
    int snapshot_row = 0;
    // The day the match was set up: the journal's first record's ("2026-12-15 09:45:12").
    if (!contents.records.empty() && contents.records[0].size() > 1 && contents.records[0][1].size() >= 10) {
        const std::string& stamp = contents.records[0][1];
        result.match_date = stamp.substr(8, 2) + "." + stamp.substr(5, 2) + "." + stamp.substr(0, 4);
    }
    for (std::size_t i = 0; i < contents.records.size(); ++i) {
        if (i == 0 && contents.records[0][0] != name_of(TKind::begin)) {
            problems.push_back("строка 2: нет начала матча");
            trusted = 0;
            break;
        }
        if (const auto why = replay(contents.records[i], snapshot_row)) {
            problems.push_back("строка " + std::to_string(i + 2) + ": " + *why);
            trusted = i;
            break;
        }
    }
    if (trusted == contents.records.size() && contents.problem && !contents.records.empty()) {
        problems.push_back(*contents.problem);
    }
    for (const std::string& problem : problems) {
        result.left_out += (result.left_out.empty() ? "" : "; ") + problem;
    }
    if (trusted == 0) {
        return result;  // not even the match's teams: nothing to rebuild
    }
    result.restored = true;
    // The clock stands at its last value; the secretary starts it again.
    match_.clock_running = false;
    // The journal goes on where it can be trusted; what followed is kept in a copy first.
    std::size_t keep = bytes.size();
    if (trusted < contents.records.size() || contents.problem) {
        keep = trusted < contents.record_ends.size() ? contents.record_ends[trusted - 1]
                                                     : contents.trusted_bytes;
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

void TMatchJournal::decline(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::rename(
        path, free_name(path.parent_path(), path.stem().string() + declined_mark, journal_extension),
        ignored);
}
