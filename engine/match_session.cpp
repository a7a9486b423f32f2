#include "match_session.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <utility>

#include "atomic_file.h"
#include "command.h"
#include "companion.h"
#include "ini.h"
#include "match_clock.h"
#include "match_identity.h"
#include "moments.h"
#include "protocol.h"
#include "scoped_flag.h"
#include "sha256.h"

namespace {

// Answers as a replay does when nobody was asked to answer: the catch confirmed, the deletion
// wanted, the first role taken, nothing shown.
class TUnattended : public TUnasked<TMatchQuestions> {
public:
    bool confirm_delete() override { return true; }
    TValue choose_position(const std::string&, const std::vector<std::string>& answers) override {
        return TValue{0, answers.empty() ? std::string() : answers.front()};
    }
};

}  // namespace

TMatchSession::TMatchSession(TTickSource tick) : tick_(std::move(tick)) {
    TMatchHost& engine_host = *this;
    TEntryHost& entry_host = *this;
    TLogEditHost& edit_host = *this;
    engine_ = std::make_unique<TMatchEngine>(match_, engine_host);
    editor_ = std::make_unique<TLogEditor>(log_, edit_, *engine_, engine_host, edit_host);
    entry_ = std::make_unique<TEventEntry>(match_, log_, *editor_, *engine_, entry_host);
    keyboard_ = std::make_unique<TKeyboardEntry>(match_, *entry_, entry_host);
    journal_ = std::make_unique<TMatchJournal>(
        match_, log_, settings_, *engine_, [this] { return match_time(match_, tick_()); }, wall_);
    log_.add_observer(static_cast<TLogObserver*>(this));
    log_.add_observer(journal_.get());
    log_.add_observer(&history_);
    log_.set_header({"Время", "Описание события", "Код", "Комментарий"});
    clock_text_ = format_match_time(0);
}

TMatchSession::~TMatchSession() {
    log_.remove_observer(&history_);
    log_.remove_observer(journal_.get());
}

void TMatchSession::set_wall_clock(TWallClock wall) {
    wall_ = wall;
    journal_->set_wall_clock(std::move(wall));
}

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
        log_facts_.reset();        // other names for the same ids
    }
    // A listener may start an operation of its own (the window moving the log's cursor): that
    // one is told on its own, after this.
    const std::vector<TSessionListener*> listeners = listeners_;
    const bool outermost = !telling_;
    telling_ = true;
    for (TSessionListener* listener : listeners) {
        listener->session_changed(change);
    }
    telling_ = !outermost;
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
    forget_history_ = true;  // nothing to save yet
    base_dir_ = base_dir;
    protocol_folder_ = base_dir / "logs";
    journal_folder_ = base_dir / "logs";
    saved_protocols_->keep_in(journal_folder_ / saved_protocols_name);
    match_.teams_table = std::move(configuration.teams);
    match_.clock_accumulated = 0;
    match_.clock_start_tick = 0;
    match_.event_types = std::move(configuration.event_types);
    match_.event_kinds = std::move(configuration.event_kinds);
    keyboard_->assign_keys();
    match_.match_teams = {-1, -1, -1};
    match_.param_queue.clear();
    penalties_.recount_all();  // other event types, other times
    return loaded;
}

void TMatchSession::set_folders(std::filesystem::path protocols, std::filesystem::path journals) {
    protocol_folder_ = std::move(protocols);
    journal_folder_ = std::move(journals);
    saved_protocols_->keep_in(journal_folder_ / saved_protocols_name);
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
    event_stopped_clock_ = false;  // the secretary's own start or stop: the event's is past
    if (match_.clock_running) {
        stop_clock(match_, tick_());
    } else {
        start_clock(match_, tick_());
    }
    change_.clock = true;
    journal_->clock_changed(match_.clock_running);
    if (match_.clock_running && match_.particulars.kickoff.empty() && !match_.identity.empty()) {
        // The match began now: its sheet says so.
        TMatchParticulars particulars = match_.particulars;
        particulars.kickoff = shown_minute(wall_());
        set_particulars(particulars);
    }
}

void TMatchSession::event_stops_clock(bool undo, int row) {
    // An event that ends play never starts the clock: it stops a running one, at the moment the event
    // happened (the time in its row: the clock when its entry began), however long the referees took
    // to answer meanwhile. Taken back, it gives the time back only where it took it away: the clock
    // runs on from the event's time, and the same event applied again stops it there once more.
    const TOperation operation(*this);
    if (undo) {
        if (event_stopped_clock_ && !match_.clock_running) {
            start_clock(match_, tick_());
            event_stopped_clock_ = false;
            change_.clock = true;
            journal_->clock_changed(true);
        }
        return;
    }
    if (!match_.clock_running) {
        return;
    }
    const uint32_t now = match_time(match_, tick_());
    const std::optional<uint32_t> happened = parse_match_time(log_.cell(row, log_time_column));
    stop_clock(match_, tick_());
    if (happened && *happened <= now) {
        match_.clock_accumulated = *happened;
    }
    clock_text_ = format_match_time(match_.clock_accumulated);
    event_stopped_clock_ = true;
    change_.clock = true;
    journal_->clock_changed(false);
}

void TMatchSession::reset_clock() {
    const TOperation operation(*this);
    ::reset_clock(match_, tick_());
    change_.clock = true;
    journal_->clock_reset();
}

// ---- setting a match up ----

void TMatchSession::begin_new_match() {
    const TOperation operation(*this);
    editor_->settle_pending_edit();  // checked against the match it was typed for
    teams_before_ = match_.match_teams;
    match_.match_teams = {-1, -1, -1};
}

bool TMatchSession::teams_chosen(const std::optional<TMatchTeams>& teams) {
    const TOperation operation(*this);
    if (!teams || teams->first == teams->second || find_team(match_, teams->first) == nullptr ||
        find_team(match_, teams->second) == nullptr) {
        // Abandoning the selection does not end the match in progress.
        match_.match_teams = teams_before_;
        return false;
    }
    seat_teams(match_, teams->first, teams->second);
    change_.teams = true;
    change_.counters = true;   // the score board shows the new teams' scores
    forget_history_ = false;   // the log's commands named the teams before; the new match is not saved
    opened_protocol_.clear();  // a new match is saved under a name of its own
    match_date_ = shown_day(wall_());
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

void TMatchSession::lineup_confirmed(const std::vector<int32_t>& on_field) {
    const TOperation operation(*this);
    std::vector<std::string> lineup;
    for (int side = 1; side <= 2; ++side) {
        if (const TTeam* team = find_team(match_, team_of_side(match_, side))) {
            for (const auto& player : team->players) {
                if (!player) {
                    continue;
                }
                const bool on = std::find(on_field.begin(), on_field.end(), player->id) != on_field.end();
                player->on_field = on ? 1 : 0;
                if (on) {
                    lineup.push_back(std::to_string(player->id));
                }
            }
        }
    }
    match_.starting_lineup = std::move(lineup);
    match_.identity = identity_source_();  // a match of its own from here on
    // Played where the desk stands, by officials not named yet.
    match_.particulars = TMatchParticulars{};
    match_.particulars.tournament = venue_.tournament;
    match_.particulars.place = venue_.place;
    match_.particulars.pitch = venue_.pitch;
    change_.counters = true;
    forget_history_ = false;  // a match starts here: undo goes back to this and no further
    start_journal();
}

bool TMatchSession::set_up_match(TMatchTeams teams, const std::vector<int32_t>& on_field) {
    const TOperation operation(*this);
    begin_new_match();
    if (!teams_chosen(teams)) {
        return false;
    }
    choose_positions();
    lineup_confirmed(on_field);
    return true;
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
    if (column == log_code_column) {
        editor_->lbAllEventsSetEditText(column, row, text, closing);
    } else if (closing) {
        // Time, description and comment are plain text: the editor's text becomes the cell's as it
        // closes, and not before.
        if (row >= 1 && row < log_.row_count() && log_.cell(row, column) != text) {
            log_.set_cell(row, column, text);
        }
    } else {
        editor_->lbAllEventsSetEditText(column, row, text, closing);
    }
    if (!closing) {
        // Only what was typed is noted, never as the record: a restore after a crash names it as
        // left unconfirmed.
        journal_->typing(row, column, text);
    }
}

void TMatchSession::cell_selected(int column, int row) {
    const TOperation operation(*this);
    editor_->lbAllEventsSelectCell(column, row);
}

bool TMatchSession::key_down(TLogKey key) {
    const TOperation operation(*this);
    const bool handled = editor_->lbAllEventsKeyDown(key);
    if (key == TLogKey::escape && view_ != nullptr) {
        // The editor shows the cell's own text again, or closes without handing its text over:
        // what was typed there is given up either way.
        const int row = view_->current_row();
        const int column = view_->current_column();
        journal_->typing(row, column, log_.cell(row, column));
    }
    return handled;
}

void TMatchSession::settle_pending_edit() {
    const TOperation operation(*this);
    editor_->settle_pending_edit();
}

// ---- the penalty box ----

const std::vector<TPenalty>& TMatchSession::penalties() const {
    return penalties_.read(match_, log_);
}

const TLogFacts& TMatchSession::log_facts() const {
    if (!log_facts_) {
        log_facts_ = log_facts_of(match_, log_);
    }
    return *log_facts_;
}

std::optional<std::string> TMatchSession::uncounted_reason(int row) const {
    if (row < 1 || row >= log_.trailing_row() || log_.counted(row)) {
        return std::nullopt;
    }
    if (!match_.param_queue.empty() && log_.last_event_row() == row) {
        return std::nullopt;  // being entered: it counts once its last parameter is in
    }
    const std::string& code = log_.cell(row, log_code_column);
    if (code.empty()) {
        for (int column = 0; column < log_columns; ++column) {
            if (!log_.cell(row, column).empty()) {
                return std::string("в строке нет команды события");
            }
        }
        return std::nullopt;  // an empty row is no event
    }
    const TValue check = validate_command(match_, code);
    return check.status != command_valid ? check.text : std::string("событие не засчитано");
}

std::vector<int> TMatchSession::uncounted_rows() const {
    std::vector<int> rows;
    for (int row = 1; row < log_.trailing_row(); ++row) {
        if (uncounted_reason(row)) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<TPenaltyShown> TMatchSession::penalty_box() const {
    return penalty_board(match_, penalties(), match_time(match_, tick_()));
}

// ---- a protocol read back ----

std::vector<std::string> TMatchSession::open_protocol(const TProtocol& protocol,
                                                      const std::filesystem::path& path,
                                                      const std::string& identity,
                                                      const std::optional<TCompanion>& companion) {
    const TOperation operation(*this);
    journal_wanted_ = false;
    if (journal_->is_open()) {
        journal_->end("open-protocol");
    }
    // An empty match and nothing pending, then the match of the file.
    clear_match();
    TProtocol saved = protocol;
    if (companion) {
        saved.uncounted = companion->uncounted;
    }
    const std::vector<std::string> problems = rebuild_from_protocol(
        match_, log_, *engine_, saved,
        [this, &companion](const TPlayer& player, const TTeam& team, const std::vector<std::string>& roles) {
            if (companion) {  // the position he played, as the desk that saved the match knew it
                if (const auto known = companion->positions.find(player.id);
                    known != companion->positions.end()) {
                    return TValue{0, role_names[static_cast<std::size_t>(known->second)]};
                }
            }
            const TValue answer = ask().choose_position(position_question(player, team, roles.size()), roles);
            match_.last_choice = answer.text;
            return answer;
        });
    opened_protocol_ = path;
    match_.identity = is_match_identity(identity) ? identity : identity_source_();
    // The day the protocol was last saved: the match's, as far as the file can tell.
    match_date_ = shown_day(file_written_at(path).value_or(wall_()));
    if (companion) {
        // What the protocol's format cannot say, as its desk knew it.
        if (!companion->day.empty()) {
            match_date_ = companion->day;
        }
        match_.particulars = companion->particulars.value_or(TMatchParticulars{});
        for (const auto& [row, command] : companion->entered) {
            if (row < log_.trailing_row()) {
                log_.set_entered(row, command);
            }
        }
    }
    change_.teams = true;
    change_.counters = true;
    change_.clock = true;
    change_.log = true;
    start_journal();
    forget_history_ = true;  // the match is what its file holds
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
        // What the protocol's fixed format cannot say, beside it: the match it is a save of.
        saved.companion_error =
            write_file_atomically(companion_path(path), companion_file(companion_of_match(bytes)));
        // Offered to the tournament from now on, also after a restart. The list is the desk's own
        // record: when it cannot be written the save still stands, and the protocol is offered
        // until the desk ends.
        saved_protocols_->saved(path);
        history_.mark_saved();
        // One match, one file: the next save proposes this one again.
        opened_protocol_ = std::filesystem::absolute(path);
        journal_->saved(opened_protocol_);
    }
    return saved;
}

TCompanion TMatchSession::companion_of_match(const std::string& bytes) const {
    TCompanion companion;
    companion.identity = match_.identity.empty() ? identity_of_bytes(bytes) : match_.identity;
    companion.protocol_sha256 = sha256_hex(bytes);
    companion.protocol_size = bytes.size();
    companion.saved = written_moment(wall_(), false);
    companion.day = match_date_;
    companion.particulars = match_.particulars;
    for (int side = 1; side <= 2; ++side) {
        if (const TTeam* team = find_team(match_, team_of_side(match_, side))) {
            for (const auto& player : team->players) {
                if (player && role_choices(player->rolecode).size() > 1) {
                    companion.positions[player->id] = player->position;
                }
            }
        }
    }
    for (int row = 1; row < log_.row_count(); ++row) {
        if (log_.corrected(row)) {
            companion.entered[row] = *log_.entered(row);
        }
        // A command this desk does not count (a catch the referees were never asked to confirm, a
        // refused correction) must not count where the file is read back either.
        if (!log_.counted(row) && read_command(match_, log_.cell(row, log_code_column)).command) {
            companion.uncounted.insert(row);
        }
    }
    return companion;
}

// ---- the game sheet ----

std::optional<std::string> TMatchSession::set_particulars(const TMatchParticulars& particulars) {
    const TOperation operation(*this);
    if (particulars == match_.particulars) {
        return std::nullopt;
    }
    match_.particulars = particulars;
    journal_->particulars_changed();
    if (has_unsaved_changes() || opened_protocol_.empty()) {
        return std::nullopt;  // the next save writes them beside the protocol
    }
    // The protocol on disk is this match as it stands: its companion says the new particulars now,
    // so that what is printed of the file names them. A file changed under the desk keeps its own.
    const std::string& bytes = protocol_writer_.file(
        match_, log_.row_count(),
        [this](int row, int column) -> const std::string& { return log_.cell(row, column); }, nullptr);
    const TProtocolFile on_disk = read_protocol_file(opened_protocol_);
    if (!on_disk.bytes || *on_disk.bytes != bytes) {
        return std::nullopt;
    }
    return write_file_atomically(companion_path(opened_protocol_), companion_file(companion_of_match(bytes)));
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
    journal_->referees_answered(yes);
    return yes;
}

void TMatchSession::effect_done(const TCommand& command, int row, bool undo) {
    // The row counts the command from the moment the counters do, before any question that follows
    // (the journal says so in the same record).
    if (row >= 1 && row < log_.row_count()) {
        log_.set_counted(row, undo ? std::nullopt : std::optional<TCommand>(command));
    }
    journal_->effect(command, row, undo);
    history_.effect(command, row, undo);
}

std::optional<std::string> TMatchSession::run_timeout(int row) {
    std::optional<std::string> comment;
    {
        // The board and the files say so while it lasts (asking shows the change first).
        const TScopedFlag timing(timeout_running_);
        change_.clock = true;
        comment = ask().run_timeout(row);
    }
    change_.clock = true;
    // The timeout's row says how long it lasted, and what the secretary had to say of it.
    if (comment) {
        log_.set_cell(row, log_comment_column, *comment);
    }
    journal_->timeout_ended(row);
    return comment;
}

void TMatchSession::save_protocol() {
    // Asked in the middle of the catch: its row is not complete yet (the entry describes it after
    // the counters). The offer waits for the end of the operation.
    save_asked_ = true;
}

void TMatchSession::offer_save_if_asked() {
    if (!save_asked_) {
        return;
    }
    save_asked_ = false;
    const TOperation operation(*this);
    ask().save_protocol();
}

void TMatchSession::show_choices(const std::vector<std::string>& lines, const std::string& hint) {
    change_.choices = TChoices{lines, hint};
}

void TMatchSession::rows_inserted(int first, int last) {
    log_facts_.reset();
    penalties_.rows_inserted(first, last);
    change_.log = true;
}

void TMatchSession::rows_removed(int first, int last) {
    log_facts_.reset();
    penalties_.rows_removed(first, last);
    change_.log = true;
}

void TMatchSession::cell_changed(int row, int column) {
    log_facts_.reset();
    if (column == log_time_column) {
        penalties_.row_changed(row);  // a penalty starts at its row's time
    }
    change_.log = true;
}

void TMatchSession::counted_changed(int row) {
    log_facts_.reset();
    penalties_.row_changed(row);
}

// ---- the settings ----

void TMatchSession::set_setting(TSetting which, bool on) {
    const TOperation operation(*this);
    settings_.set(which, on);
    journal_->setting_changed(which, on);
}

void TMatchSession::clear_match() {
    editor_->settle_pending_edit();
    editor_->forget();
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
    log_.set_entered(1, std::nullopt);
    reset_counters(match_);
    match_.match_teams = {-1, -1, -1};
    match_.param_queue.clear();
    match_.starting_lineup.reset();
    match_.identity.clear();
    match_.particulars = TMatchParticulars{};
    match_.clock_accumulated = 0;
    match_.clock_running = false;
    match_.clock_start_tick = tick_();
    event_stopped_clock_ = false;
    clock_text_ = format_match_time(0);
    opened_protocol_.clear();
    change_.teams = true;
    change_.counters = true;
    change_.clock = true;
    change_.log = true;
    change_.rejection = std::string();  // the match before's refusals are no concern of the next
    forget_history_ = true;
}

void TMatchSession::start_over() {
    const TOperation operation(*this);
    journal_wanted_ = false;
    if (journal_->is_open()) {
        journal_->end("next-match");
    }
    clear_match();
    restored_clock_.reset();
}
