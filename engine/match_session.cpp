#include "match_session.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "atomic_file.h"
#include "command.h"
#include "ini.h"
#include "match_clock.h"
#include "protocol.h"

namespace {

const char* const declined_mark = " (не восстановлен)";
const char* const copy_mark = " (до восстановления)";
const char* const newer_version_text = "журнал записан более новой версией программы";

// The local date and time of a moment, "YYYY-MM-DD HH:MM:SS".
std::string local_time_text(int64_t wall_ms) {
    const std::time_t now = static_cast<std::time_t>(wall_ms / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The day of a moment, as a person reads a date: "15.12.2026".
std::string day_text(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &local);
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

// Answers as a replay does when nobody was asked to answer: the catch confirmed, the deletion
// wanted, the first role taken, nothing shown.
class TUnattended : public TMatchQuestions {
public:
    bool referees_confirm_snitch() override { return true; }
    void run_timeout(int) override {}
    void warn_removal(const std::string&) override {}
    void save_protocol() override {}
    bool confirm_delete() override { return true; }
    TValue choose_position(const std::string&, const std::vector<std::string>& answers) override {
        return TValue{0, answers.empty() ? std::string() : answers.front()};
    }
};

}  // namespace

TMatchQuestions::~TMatchQuestions() = default;
TLogView::~TLogView() = default;

TMatchSession::TMatchSession(TTickSource tick) : tick_(std::move(tick)) {
    TMatchHost& engine_host = *this;
    TEntryHost& entry_host = *this;
    TLogEditHost& edit_host = *this;
    engine_ = std::make_unique<TMatchEngine>(match_, engine_host);
    editor_ = std::make_unique<TLogEditor>(log_, edit_, *engine_, engine_host, edit_host);
    entry_ = std::make_unique<TEventEntry>(match_, log_, *editor_, *engine_, entry_host);
    keyboard_ = std::make_unique<TKeyboardEntry>(match_, *entry_, entry_host);
    log_.add_observer(static_cast<TLogObserver*>(this));
    log_.set_header({"Время", "Описание события", "Код", "Комментарий"});
    clock_text_ = format_match_time(0);
}

TMatchSession::~TMatchSession() = default;

void TMatchSession::add_listener(TSessionListener* listener) {
    listeners_.push_back(listener);
    log_.add_observer(listener);
}

void TMatchSession::remove_listener(TSessionListener* listener) {
    std::erase(listeners_, listener);
    log_.remove_observer(listener);
}

void TMatchSession::flush() {
    commit_journal();  // on disk before anything is shown
    if (!change_.any()) {
        return;
    }
    const TSessionChange change = std::move(change_);
    change_ = TSessionChange{};
    if (change.teams) {
        penalties_.recount_all();  // a match set up, restored or opened: other players, other rows
    }
    // A listener may start an operation of its own (the window moving the log's cursor): that
    // one is told on its own, after this.
    const std::vector<TSessionListener*> listeners = listeners_;
    for (TSessionListener* listener : listeners) {
        listener->session_changed(change);
    }
}

TMatchQuestions& TMatchSession::ask() {
    flush();
    static TUnattended unattended;
    return questions_ != nullptr ? *questions_ : unattended;
}

// ---- the configuration ----

TMatchSession::TLoaded TMatchSession::load_configuration(const std::filesystem::path& base_dir) {
    return use_configuration(base_dir, read_configuration(base_dir));
}

TMatchSession::TLoaded TMatchSession::use_configuration(const std::filesystem::path& base_dir,
                                                        TConfiguration configuration) {
    const TOperation operation(*this);
    TLoaded loaded{std::move(configuration.missing), std::move(configuration.skipped)};
    base_dir_ = base_dir;
    protocol_folder_ = base_dir / "logs";
    journal_folder_ = base_dir / "logs";
    match_.teams_table = std::move(configuration.teams);
    match_.clock_accumulated = 0;
    match_.clock_start_tick = 0;
    match_.event_types = std::move(configuration.event_types);
    match_.event_kinds = std::move(configuration.event_kinds);
    keyboard_->assign_keys();
    match_.match_teams = {-1, -1, -1};
    match_.param_queue.clear();
    penalties_.recount_all();  // other event types, other times
    unsaved_ = false;
    return loaded;
}

void TMatchSession::set_folders(std::filesystem::path protocols, std::filesystem::path journals) {
    protocol_folder_ = std::move(protocols);
    journal_folder_ = std::move(journals);
}

void TMatchSession::use_teams(std::vector<std::unique_ptr<TTeam>> teams) {
    const TOperation operation(*this);
    match_.teams_table = std::move(teams);
}

// ---- the match clock ----

const std::string& TMatchSession::read_clock() {
    std::string text = format_match_time(match_time(match_, tick_()));
    if (text != clock_text_) {
        clock_text_ = std::move(text);
        const std::vector<TSessionListener*> listeners = listeners_;
        for (TSessionListener* listener : listeners) {
            listener->clock_shown(clock_text_);
        }
    }
    return clock_text_;
}

void TMatchSession::toggle_clock() {
    const TOperation operation(*this);
    if (match_.clock_running) {
        stop_clock(match_, tick_());
    } else {
        start_clock(match_, tick_());
    }
    change_.clock = true;
    journal({"clock", match_.clock_running ? "start" : "stop"});
}

void TMatchSession::reset_clock() {
    const TOperation operation(*this);
    ::reset_clock(match_, tick_());
    change_.clock = true;
    journal({"clock", "reset"});
}

// ---- setting a match up ----

void TMatchSession::begin_new_match() {
    const TOperation operation(*this);
    editor_->settle_pending_edit();  // checked against the match it was typed for
    teams_before_ = match_.match_teams;
    match_.match_teams = {-1, -1, -1};
}

bool TMatchSession::teams_chosen() {
    const TOperation operation(*this);
    if (find_team(match_, match_.match_teams[1]) == nullptr ||
        find_team(match_, match_.match_teams[2]) == nullptr) {
        // Abandoning the selection does not end the match in progress.
        match_.match_teams = teams_before_;
        return false;
    }
    change_.teams = true;
    change_.counters = true;  // the score board shows the new teams' scores
    unsaved_ = true;
    opened_protocol_.clear();  // a new match is saved under a name of its own
    match_date_ = day_text(static_cast<std::time_t>(wall_() / 1000));
    return true;
}

void TMatchSession::choose_positions() {
    const TOperation operation(*this);
    for (int side = 1; side <= 2; ++side) {
        TTeam* team = find_team(match_, team_of_side(match_, side));
        if (team == nullptr) {
            continue;
        }
        for (const auto& player : team->players) {
            if (!player) {
                continue;
            }
            const std::vector<std::string> names = role_choices(player->rolecode);
            if (names.size() < 2) {
                player->position = only_position(names);
                continue;
            }
            const TValue answer =
                ask().choose_position(position_question(*player, *team, names.size()), names);
            match_.last_choice = answer.text;
            player->position = role_position(answer.text);
        }
    }
}

void TMatchSession::lineup_confirmed() {
    const TOperation operation(*this);
    std::vector<std::string> lineup;
    for (int side = 1; side <= 2; ++side) {
        if (const TTeam* team = find_team(match_, team_of_side(match_, side))) {
            for (const auto& player : team->players) {
                if (player && player->on_field == 1) {
                    lineup.push_back(std::to_string(player->id));
                }
            }
        }
    }
    match_.starting_lineup = std::move(lineup);
    change_.counters = true;
    unsaved_ = true;
    start_journal();
}

// ---- recording events ----

void TMatchSession::choose_event_type(int index) {
    const TOperation operation(*this);
    keyboard_->forget();  // the mouse took over
    entry_->lbEventsClick(index);
}

void TMatchSession::pick_player(int side, const std::string& number_cell) {
    const TOperation operation(*this);
    keyboard_->forget();  // the mouse took over
    entry_->StringGridClick(side, number_cell);
}

void TMatchSession::pick_team(int side) {
    const TOperation operation(*this);
    keyboard_->forget();  // the mouse took over
    entry_->lbTitleClick(side);
}

void TMatchSession::pick_choice(int line) {
    const TOperation operation(*this);
    keyboard_->forget();  // the mouse took over
    entry_->lbAuxParamsClick(line);
}

bool TMatchSession::press_entry_key(const TEntryKey& key) {
    const TOperation operation(*this);
    return keyboard_->press(key);
}

// ---- editing the log ----

void TMatchSession::cell_loaded(int column, int row, const std::string& text, bool opening) {
    const TOperation operation(*this);
    editor_->lbAllEventsGetEditText(column, row, text, opening);
}

void TMatchSession::cell_edited(int column, int row, const std::string& text, bool closing) {
    const TOperation operation(*this);
    log_.set_cell(row, column, text);
    editor_->lbAllEventsSetEditText(column, row, text, closing);
}

void TMatchSession::cell_selected(int column, int row) {
    const TOperation operation(*this);
    editor_->lbAllEventsSelectCell(column, row);
}

bool TMatchSession::key_down(TLogKey key) {
    const TOperation operation(*this);
    return editor_->lbAllEventsKeyDown(key);
}

void TMatchSession::settle_pending_edit() {
    const TOperation operation(*this);
    editor_->settle_pending_edit();
}

// ---- the penalty box ----

const std::vector<TPenalty>& TMatchSession::penalties() const {
    return penalties_.read(match_, log_);
}

std::vector<TPenaltyShown> TMatchSession::penalty_box() const {
    return penalty_board(match_, penalties(), match_time(match_, tick_()));
}

// ---- a protocol read back ----

std::vector<std::string> TMatchSession::open_protocol(const TProtocol& protocol,
                                                      const std::filesystem::path& path) {
    const TOperation operation(*this);
    if (journal_.is_open()) {
        journal({"end", "open-protocol"});
        commit_journal();
        journal_.close();
    }
    // An empty log and nothing pending, then the match of the file.
    editor_->settle_pending_edit();
    entry_->abandon_entry();
    edit_ = TLogEditState{};
    keyboard_->forget();
    while (log_.row_count() > 2) {
        log_.remove_log_row(log_.row_count() - 2);
    }
    for (int column = 0; column < log_columns; ++column) {
        log_.set_cell(1, column, {});
    }
    log_.set_counted(1, std::nullopt);
    const std::vector<std::string> problems = rebuild_from_protocol(
        match_, log_, *engine_, protocol,
        [this](const TPlayer& player, const TTeam& team, const std::vector<std::string>& roles) {
            const TValue answer = ask().choose_position(position_question(player, team, roles.size()), roles);
            match_.last_choice = answer.text;
            return answer;
        });
    match_.clock_accumulated = 0;
    match_.clock_running = false;
    match_.clock_start_tick = tick_();
    clock_text_ = format_match_time(0);
    opened_protocol_ = path;
    // The day the protocol was last saved: the match's, as far as the file can tell.
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    match_date_ =
        day_text(error ? static_cast<std::time_t>(wall_() / 1000)
                       : std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written)));
    change_.teams = true;
    change_.counters = true;
    change_.clock = true;
    change_.log = true;
    start_journal();
    unsaved_ = false;
    return problems;
}

// ---- the protocol ----

TMatchSession::TSaved TMatchSession::save_protocol(const std::filesystem::path& path) {
    const TOperation operation(*this);
    editor_->settle_pending_edit();
    TSaved saved;
    const std::string& bytes = protocol_writer_.file(
        match_, log_.row_count(),
        [this](int row, int column) -> const std::string& { return log_.cell(row, column); },
        &saved.replaced);
    saved.error = write_file_atomically(path, bytes);
    if (!saved.error) {
        unsaved_ = false;
        journal({"saved", path.string()});
    }
    return saved;
}

// ---- what the parts need ----

void TMatchSession::show_rejection(const std::string& message) {
    change_.rejection = message;
}

void TMatchSession::warn_removal(const std::string& message) {
    ask().warn_removal(message);
}

bool TMatchSession::referees_confirm_snitch() {
    const bool yes = ask().referees_confirm_snitch();
    journal({"answer", "referees", yes ? "yes" : "no"});
    return yes;
}

void TMatchSession::effect_done(const std::string& command, int row, bool undo) {
    // The row counts the command from the moment the counters do, before any question that follows
    // (the journal says so in the same record).
    if (row >= 1 && row < log_.row_count()) {
        log_.set_counted(row, undo ? std::nullopt : std::optional<std::string>(command));
    }
    journal({undo ? "undo" : "apply", std::to_string(row), command});
}

void TMatchSession::run_timeout(int row) {
    ask().run_timeout(row);
    // What the timeout's dialog left in the row: its length and the secretary's comment.
    journal({"answer", "timeout", log_.cell(row, log_comment_column)});
}

void TMatchSession::save_protocol() {
    ask().save_protocol();
}

void TMatchSession::show_choices(const std::vector<std::string>& lines, const std::string& hint) {
    change_.choices = TChoices{lines, hint};
}

void TMatchSession::process_pending_messages() {
    commit_journal();  // the window repaints while it handles what is waiting
    if (view_ != nullptr) {
        view_->let_pending_input_run();
    }
}

void TMatchSession::rows_inserted(int first, int last) {
    penalties_.rows_inserted(first, last);
    unsaved_ = true;
    change_.log = true;
    journal({"insert", std::to_string(first)});
}

void TMatchSession::rows_removed(int first, int last) {
    penalties_.rows_removed(first, last);
    unsaved_ = true;
    change_.log = true;
    journal({"remove", std::to_string(first)});
}

void TMatchSession::cell_changed(int row, int column) {
    if (column == log_time_column) {
        penalties_.row_changed(row);  // a penalty starts at its row's time
    }
    unsaved_ = true;
    change_.log = true;
    journal({"cell", std::to_string(row), std::to_string(column), log_.cell(row, column)});
}

void TMatchSession::counted_changed(int row) {
    penalties_.row_changed(row);
}

// ---- the settings ----

void TMatchSession::set_setting(TSetting which, bool on) {
    const TOperation operation(*this);
    const char* name = "confirm_deletes";
    switch (which) {
        case TSetting::confirm_deletes:
            settings_.confirm_deletes = on;
            break;
        case TSetting::warn_lineup_size:
            settings_.warn_lineup_size = on;
            name = "warn_lineup_size";
            break;
        case TSetting::offer_save_after_snitch:
            settings_.offer_save_after_snitch = on;
            name = "offer_save_after_snitch";
            break;
    }
    journal({"setting", name, on ? "1" : "0"});
}

// ---- the match journal ----

void TMatchSession::journal(TJournalRecord fields) {
    if (!journal_.is_open()) {
        return;
    }
    fields.insert(fields.begin() + 1, {local_time_text(wall_()), std::to_string(match_time(match_, tick_()))});
    journal_.add(fields);
}

void TMatchSession::commit_journal() {
    if (!journal_.is_open()) {
        return;
    }
    const std::filesystem::path path = journal_.path();
    if (const auto error = journal_.commit()) {
        change_.journal_problem = path.string() + ": " + *error;
    }
}

void TMatchSession::start_journal() {
    if (journal_.is_open()) {
        journal({"end", "new-match"});
        commit_journal();
        journal_.close();
    }
    const TTeam* first = find_team(match_, match_.match_teams[1]);
    const TTeam* second = find_team(match_, match_.match_teams[2]);
    if (first == nullptr || second == nullptr) {
        return;
    }
    const std::filesystem::path folder = journal_folder();
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    std::string stamp = local_time_text(wall_());
    std::replace(stamp.begin(), stamp.end(), ':', '.');
    const std::filesystem::path path = free_name(
        folder, file_name_part(first->shortname) + " - " + file_name_part(second->shortname) + " " + stamp,
        journal_extension);
    if (const auto error = journal_.create(path)) {
        change_.journal_problem = path.string() + ": " + *error;
        return;
    }
    // The match as it stands when it is set up: every record of it, so that the journal alone
    // rebuilds it (a second match of a run keeps the log and the counters of the first).
    journal({"begin", std::to_string(first->id), std::to_string(second->id), first->shortname,
             second->shortname});
    journal({"settings", settings_.confirm_deletes ? "1" : "0", settings_.warn_lineup_size ? "1" : "0",
             settings_.offer_save_after_snitch ? "1" : "0"});
    journal({"clock", match_.clock_running ? "start" : "stop"});
    for (const auto& team : match_.teams_table) {
        if (!team) {
            continue;
        }
        const bool playing = team->id == first->id || team->id == second->id;
        if (playing || team->score != 0) {
            journal({"team", std::to_string(team->id), std::to_string(team->score)});
        }
        for (const auto& player : team->players) {
            if (!player) {
                continue;
            }
            const TPlayer& p = *player;
            if (playing || p.position != 0 || p.on_field != 0 || p.fouls != 0 || p.tech_fouls != 0 ||
                p.goals != 0 || p.own_goals != 0 || p.rating != 0) {
                journal({"player", std::to_string(p.id), std::to_string(p.position),
                         std::to_string(p.on_field), std::to_string(p.fouls), std::to_string(p.tech_fouls),
                         std::to_string(p.goals), std::to_string(p.own_goals), std::to_string(p.rating)});
            }
        }
    }
    TJournalRecord lineup{"lineup"};
    if (match_.starting_lineup) {
        lineup.insert(lineup.end(), match_.starting_lineup->begin(), match_.starting_lineup->end());
    }
    journal(lineup);
    for (int row = 1; row < log_.row_count(); ++row) {
        const std::optional<std::string>& counted = log_.counted(row);
        journal({"row", log_.cell(row, 0), log_.cell(row, 1), log_.cell(row, 2), log_.cell(row, 3),
                 counted ? "1" : "0", counted.value_or("")});
    }
    journal({"ready"});
    commit_journal();
}

void TMatchSession::end_journal(const std::string& reason) {
    const TOperation operation(*this);
    journal({"end", reason});
    commit_journal();
    journal_.close();
}

std::optional<TMatchSession::TUnfinished> TMatchSession::find_unfinished_journal() const {
    std::optional<TUnfinished> newest;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(journal_folder(), error)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != journal_extension ||
            path.filename().string().find(declined_mark) != std::string::npos ||
            path.filename().string().find(copy_mark) != std::string::npos || !entry.is_regular_file(error)) {
            continue;
        }
        const TJournalContents contents = read_journal(read_journal_file(path).value_or(std::string()));
        if (contents.records.empty() || contents.records.front().size() < 7 ||
            contents.records.front()[0] != "begin" || contents.records.back()[0] == "end") {
            continue;  // nothing of a match in it, or its match ended cleanly
        }
        TUnfinished found{path, contents.records.front()[5], contents.records.front()[6],
                          contents.records.back().size() > 1 ? contents.records.back()[1] : std::string()};
        for (int side = 1; side <= 2; ++side) {
            if (const auto id = decimal(contents.records.front()[static_cast<std::size_t>(2 + side)])) {
                if (const TTeam* team = find_team(match_, static_cast<int32_t>(*id))) {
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

std::optional<std::string> TMatchSession::replay(const TJournalRecord& record, int& snapshot_row) {
    if (record.size() < 3 || !decimal(record[2])) {
        return "неполная запись";
    }
    const std::string& kind = record[0];
    std::vector<int64_t> numbers;  // the fields after the stamp that are numbers
    for (std::size_t i = 3; i < record.size(); ++i) {
        numbers.push_back(decimal(record[i]).value_or(INT64_MIN));
    }
    auto fields = [&record](std::size_t count) { return record.size() == 3 + count; };
    auto number = [&numbers](std::size_t i, int64_t low, int64_t high) {
        return i < numbers.size() && numbers[i] >= low && numbers[i] <= high;
    };
    auto is_row = [this](int64_t row) { return row >= 1 && row < log_.row_count(); };
    const auto clock_ms = static_cast<uint32_t>(*decimal(record[2]));
    if (kind == "begin") {
        if (!fields(4) || !number(0, 1, max_team_id) || !number(1, 1, max_team_id) ||
            numbers[0] == numbers[1] || find_team(match_, static_cast<int32_t>(numbers[0])) == nullptr ||
            find_team(match_, static_cast<int32_t>(numbers[1])) == nullptr) {
            return "команды матча нет среди загруженных";
        }
        match_.match_teams = {-1, static_cast<int32_t>(numbers[0]), static_cast<int32_t>(numbers[1])};
    } else if (kind == "settings") {
        if (!fields(3) || !number(0, 0, 1) || !number(1, 0, 1) || !number(2, 0, 1)) {
            return "неверные настройки";
        }
        settings_ = {numbers[0] == 1, numbers[1] == 1, numbers[2] == 1};
    } else if (kind == "team") {
        TTeam* team = fields(2) && number(0, 0, max_team_id) && number(1, INT32_MIN, INT32_MAX)
                          ? find_team(match_, static_cast<int32_t>(numbers[0]))
                          : nullptr;
        if (team == nullptr) {
            return "команды нет среди загруженных";
        }
        team->score = static_cast<int32_t>(numbers[1]);
    } else if (kind == "player") {
        TPlayer* player = fields(8) && number(0, 0, INT32_MAX)
                              ? find_player(match_, static_cast<int32_t>(numbers[0]))
                              : nullptr;
        if (player == nullptr) {
            return "игрока нет среди загруженных";
        }
        for (std::size_t i = 3; i < 8; ++i) {
            if (!number(i, INT32_MIN, INT32_MAX)) {
                return "неверные счётчики игрока";
            }
        }
        if (!number(1, 0, role_count - 1) || !number(2, 0, 1)) {
            return "неверная позиция игрока";
        }
        player->position = static_cast<uint8_t>(numbers[1]);
        player->on_field = static_cast<uint8_t>(numbers[2]);
        player->fouls = static_cast<int32_t>(numbers[3]);
        player->tech_fouls = static_cast<int32_t>(numbers[4]);
        player->goals = static_cast<int32_t>(numbers[5]);
        player->own_goals = static_cast<int32_t>(numbers[6]);
        player->rating = static_cast<int32_t>(numbers[7]);
    } else if (kind == "lineup") {
        std::vector<std::string> lineup(record.begin() + 3, record.end());
        for (std::size_t i = 0; i < lineup.size(); ++i) {
            if (!number(i, 0, INT32_MAX) ||
                find_player(match_, static_cast<int32_t>(numbers[i])) == nullptr) {
                return "игрока стартового состава нет среди загруженных";
            }
        }
        match_.starting_lineup = std::move(lineup);
    } else if (kind == "row") {
        if (!fields(6) || !number(4, 0, 1)) {
            return "неверная строка журнала событий";
        }
        ++snapshot_row;
        while (log_.row_count() <= snapshot_row) {
            log_.append_row();
        }
        for (int column = 0; column < log_columns; ++column) {
            log_.set_cell(snapshot_row, column, record[static_cast<std::size_t>(3 + column)]);
        }
        log_.set_counted(snapshot_row,
                         numbers[4] == 1 ? std::optional<std::string>(record[8]) : std::nullopt);
    } else if (kind == "insert") {
        if (!fields(1) || !number(0, log_.row_count(), log_.row_count())) {
            return "строка добавлена не в конец журнала событий";
        }
        log_.append_row();
    } else if (kind == "remove") {
        if (!fields(1) || !number(0, 1, log_.row_count() - 1) ||
            !log_.remove_log_row(static_cast<int>(numbers[0]))) {
            return "удалена строка, которой нет";
        }
    } else if (kind == "cell") {
        if (!fields(3) || !number(0, 1, log_.row_count() - 1) || !number(1, 0, log_columns - 1)) {
            return "ячейка вне журнала событий";
        }
        log_.set_cell(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]), record[5]);
    } else if (kind == "apply" || kind == "undo") {
        const bool undo = kind == "undo";
        if (!fields(2) || !number(0, -1, INT32_MAX) || !engine_->effect(record[4], undo)) {
            return "команда «" + (record.size() > 4 ? record[4] : std::string()) +
                   "» не подходит к этому матчу";
        }
        if (is_row(numbers[0])) {
            log_.set_counted(static_cast<int>(numbers[0]),
                             undo ? std::nullopt : std::optional<std::string>(record[4]));
        }
    } else if (kind == "clock") {
        if (!fields(1) || (record[3] != "start" && record[3] != "stop" && record[3] != "reset")) {
            return "неверная запись о часах матча";
        }
        if (record[3] != "reset") {
            match_.clock_running = record[3] == "start";
        }
    } else if (kind == "setting") {
        if (!fields(2) || !number(1, 0, 1)) {
            return "неверная настройка";
        }
        const bool on = numbers[1] == 1;
        if (record[3] == "confirm_deletes") {
            settings_.confirm_deletes = on;
        } else if (record[3] == "warn_lineup_size") {
            settings_.warn_lineup_size = on;
        } else if (record[3] == "offer_save_after_snitch") {
            settings_.offer_save_after_snitch = on;
        } else {
            return "неизвестная настройка «" + record[3] + "»";
        }
    } else if (kind != "ready" && kind != "answer" && kind != "saved" && kind != "restored" &&
               kind != "end") {
        return "неизвестная запись «" + kind + "»";
    }
    match_.clock_accumulated = clock_ms;
    return std::nullopt;
}

TMatchSession::TRestored TMatchSession::restore_journal(const std::filesystem::path& path) {
    const TOperation operation(*this);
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
        match_date_ = stamp.substr(8, 2) + "." + stamp.substr(5, 2) + "." + stamp.substr(0, 4);
    }
    for (std::size_t i = 0; i < contents.records.size(); ++i) {
        if (i == 0 && contents.records[0][0] != "begin") {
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
    match_.clock_start_tick = tick_();
    clock_text_ = format_match_time(match_.clock_accumulated);
    // A command typed and not yet committed when the program stopped is a pending edit again.
    for (int row = 1; row + 1 < log_.row_count(); ++row) {
        const std::string& shown = log_.cell(row, log_code_column);
        const std::optional<std::string>& counted = log_.counted(row);
        const bool pending = counted
                                 ? *counted != shown
                                 : !shown.empty() && validate_command(match_, shown).status == command_valid;
        if (pending) {
            edit_.edit_row = row;
            edit_.edit_old_code = counted.value_or("");
            edit_.edit_new_code = shown;
        }
    }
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
    if (const auto error = journal_.reopen(path, keep)) {
        change_.journal_problem = path.string() + ": " + *error;
    }
    journal({"restored"});
    change_.teams = true;
    change_.counters = true;
    change_.clock = true;
    change_.settings = true;
    unsaved_ = true;
    return result;
}

void TMatchSession::decline_journal(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::rename(
        path, free_name(path.parent_path(), path.stem().string() + declined_mark, journal_extension),
        ignored);
}
