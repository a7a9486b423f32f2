#include "match_session.h"

#include <algorithm>

#include "atomic_file.h"
#include "ini.h"
#include "match_clock.h"
#include "protocol.h"

namespace {

const char* const position_question_1 = "Игрок ";
const char* const position_question_2 = " из команды ";
const char* const position_question_3 = " имеет ";
const char* const position_question_4 = " амплуа. На какой позиции он(а) играет в этом матче?";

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
    if (!change_.any()) {
        return;
    }
    const TSessionChange change = std::move(change_);
    change_ = TSessionChange{};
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
    const TOperation operation(*this);
    TLoaded loaded;
    base_dir_ = base_dir;
    match_.teams_table = load_teams(base_dir / "teams", loaded.skipped);
    match_.clock_accumulated = 0;
    match_.clock_start_tick = 0;
    auto required = [&loaded](const std::filesystem::path& path) {
        TIniFile ini = TIniFile::open(path);
        if (!ini.exists()) {
            loaded.missing.push_back(path);
        }
        return ini;
    };
    match_.event_types = read_event_types(required(base_dir / "event_types.ini"));
    match_.event_kinds = read_event_kinds(required(base_dir / "events.ini"));
    match_.match_teams = {-1, -1, -1};
    match_.param_queue.clear();
    unsaved_ = false;
    return loaded;
}

// ---- the match clock ----

const std::string& TMatchSession::read_clock() {
    clock_text_ = format_match_time(match_time(match_, tick_()));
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
}

void TMatchSession::reset_clock() {
    const TOperation operation(*this);
    ::reset_clock(match_, tick_());
    change_.clock = true;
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
            std::vector<std::string> names;
            int single_role = 0;  // a player without any role bit plays as a chaser
            for (int role = 0; role < role_count; ++role) {
                if (player->rolecode & (1 << role)) {
                    names.push_back(role_names[role]);
                    single_role = role;
                }
            }
            if (names.size() < 2) {
                player->position = static_cast<uint8_t>(single_role);
                continue;
            }
            const std::string question = position_question_1 + display_name(*player) + position_question_2 +
                                         "\"" + team->name + "\"" + position_question_3 +
                                         std::to_string(names.size()) + position_question_4;
            const TValue answer = ask().choose_position(question, names);
            match_.last_choice = answer.text;
            const auto found = std::find(role_names.begin(), role_names.end(), answer.text);
            player->position =
                static_cast<uint8_t>(found != role_names.end() ? found - role_names.begin() : 0);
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
}

// ---- recording events ----

void TMatchSession::choose_event_type(int index) {
    const TOperation operation(*this);
    entry_->lbEventsClick(index);
}

void TMatchSession::pick_player(int side, const std::string& number_cell) {
    const TOperation operation(*this);
    entry_->StringGridClick(side, number_cell);
}

void TMatchSession::pick_team(int side) {
    const TOperation operation(*this);
    entry_->lbTitleClick(side);
}

void TMatchSession::pick_choice(int line) {
    const TOperation operation(*this);
    entry_->lbAuxParamsClick(line);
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

// ---- the protocol ----

TMatchSession::TSaved TMatchSession::save_protocol(const std::filesystem::path& path) {
    const TOperation operation(*this);
    editor_->settle_pending_edit();
    TSaved saved;
    const std::string bytes = protocol_file(
        match_, log_.row_count(),
        [this](int row, int column) -> const std::string& { return log_.cell(row, column); },
        &saved.replaced);
    saved.error = write_file_atomically(path, bytes);
    if (!saved.error) {
        unsaved_ = false;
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
    return ask().referees_confirm_snitch();
}

void TMatchSession::run_timeout(int row) {
    ask().run_timeout(row);
}

void TMatchSession::save_protocol() {
    ask().save_protocol();
}

void TMatchSession::show_choices(const std::vector<std::string>& lines, const std::string& hint) {
    change_.choices = TChoices{lines, hint};
}

void TMatchSession::process_pending_messages() {
    if (view_ != nullptr) {
        view_->let_pending_input_run();
    }
}
