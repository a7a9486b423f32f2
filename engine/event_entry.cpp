#include "event_entry.h"

#include "command.h"
#include "integer.h"
#include "text.h"

namespace {

const char* const unknown_list_notice =
    "Список вариантов «%s» не найден в events.ini: выберите другое событие";
const char* const unanswerable_notice =
    "Параметр вида «%s» нельзя указать мышью: проверьте event_types.ini и выберите другое событие";
const char* const row_changed_notice = "Ввод события прерван: его строка в журнале изменилась";
const char* const abandoned_notice =
    "Ввод события прерван: его строка в журнале не засчитана — Ctrl+Z уберёт её";

}  // namespace

TEntryHost::~TEntryHost() = default;

std::string TEventEntry::prompt_of(const std::string& kind) {
    if (kind == "*")
        return "Выберите игрока";
    if (kind == "?")
        return "Выберите игрока в поле";
    if (kind == "o")
        return "Выберите игрока вне поля";
    if (kind == "t")
        return "Выберите команду";
    if (kind == "g")
        return "Выберите вратаря";
    if (kind == "h")
        return "Выберите охотника";
    if (kind == "b")
        return "Выберите загонщика";
    if (kind == "c")
        return "Выберите ловца";
    return {};
}

void TEventEntry::lbEventsClick(int type_index) {
    if (type_index < 0 || static_cast<std::size_t>(type_index) >= match_.event_types.size()) {
        return;
    }
    editor_.settle_pending_edit();
    host_.entry_starting();
    const TEvent& type = match_.event_types[static_cast<std::size_t>(type_index)];
    log_.append_row();
    row_ = log_.row_count() - 2;
    command_ = type.code;
    log_.set_cell(row_, log_time_column, host_.match_clock_text());
    log_.set_cell(row_, log_description_column, type.name);
    log_.set_cell(row_, log_code_column, command_);
    match_.param_queue = type.params;
    if (match_.param_queue.empty()) {
        // Nothing to ask for: the event is complete as it stands.
        match_.param_queue.push_back({});
        wait_for_next_param();
        return;
    }
    getparam();
}

void TEventEntry::getparam() {
    const std::string& kind = match_.param_queue.front();
    if (utf8_length(kind) <= 1) {
        host_.clear_choices();
        const std::string prompt = prompt_of(kind);
        // A kind nobody can pick would leave the secretary waiting without a word.
        host_.show_prompt(prompt.empty() ? with_value(unanswerable_notice, kind) : prompt);
        return;
    }
    for (const TEventKind& list : match_.event_kinds) {
        if (list.section == kind) {
            std::vector<std::string> lines;
            for (std::size_t i = 0; i < list.variants.size(); ++i) {
                lines.push_back(std::to_string(i + 1) + "." + list.variants[i]);
            }
            lines.push_back(std::to_string(list.variants.size() + 1) + "." + list.default_text);
            host_.show_choices(lines, list.hint);
            host_.show_prompt(list.hint);
            return;
        }
    }
    host_.clear_choices();
    host_.show_prompt(with_value(unknown_list_notice, kind));
}

bool TEventEntry::still_on_its_row() {
    if (log_.last_event_row() == row_ && log_.cell(row_, log_code_column) == command_) {
        return true;
    }
    abandon(row_changed_notice);
    return false;
}

bool TEventEntry::settle_pending_edit() {
    editor_.settle_pending_edit();
    return !match_.param_queue.empty() && still_on_its_row();
}

bool TEventEntry::accepts(const std::string& kind, const TPlayer& player) {
    const bool on = player.on_field == 1;
    return kind == "*" || (kind == "?" && on) || (kind == "o" && !on) ||
           (kind == "h" && on && player.position == 0) || (kind == "b" && on && player.position == 1) ||
           (kind == "c" && on && player.position == 2) || (kind == "g" && on && player.position == 3);
}

int32_t TEventEntry::team_required() const {
    if (match_.param_queue.empty() || !is_player_kind(match_.param_queue.front())) {
        return -1;
    }
    // The substitution's two players must be of one team (a command of two teams is refused).
    const std::vector<std::string> words = split_command(command_);
    if (words.size() != 2 || words[0] != "c") {
        return -1;
    }
    const std::optional<int32_t> first = parse_integer(words[1]);
    return first ? *first / 100 : -1;
}

void TEventEntry::abandon_entry() {
    if (!match_.param_queue.empty()) {
        abandon(abandoned_notice);
    }
}

void TEventEntry::abandon(const std::string& notice) {
    match_.param_queue.clear();
    host_.clear_choices();
    host_.show_prompt(notice);
}

void TEventEntry::append_value(int32_t value) {
    command_ += " " + std::to_string(value);
    log_.set_cell(row_, log_code_column, command_);
}

void TEventEntry::StringGridClick(int side, const std::string& number_cell) {
    if (match_.param_queue.empty() || !settle_pending_edit()) {
        return;
    }
    const TTeam* team = find_team(match_, team_of_side(match_, side));
    const auto number = parse_integer(number_cell);
    if (team == nullptr || !number || *number < 0 ||
        static_cast<std::size_t>(*number) >= team->players.size()) {
        return;  // no player in that row
    }
    const TPlayer* player = team->players[static_cast<std::size_t>(*number)].get();
    if (player == nullptr) {
        return;
    }
    if (!accepts(match_.param_queue.front(), *player)) {
        return;
    }
    append_value(player->id);
    wait_for_next_param();
}

void TEventEntry::lbTitleClick(int side) {
    if (match_.param_queue.empty() || match_.param_queue.front() != "t" || !settle_pending_edit()) {
        return;
    }
    const TTeam* team = find_team(match_, team_of_side(match_, side));
    if (team == nullptr) {
        return;  // no team on that side
    }
    append_value(team->id);
    wait_for_next_param();
}

void TEventEntry::lbAuxParamsClick(int line) {
    // The list only has lines while a choice is awaited.
    if (match_.param_queue.empty() || line < 0 || !settle_pending_edit()) {
        return;
    }
    append_value(line + 1);
    host_.clear_choices();
    wait_for_next_param();
}

void TEventEntry::wait_for_next_param() {
    if (match_.param_queue.empty()) {
        return;
    }
    match_.param_queue.erase(match_.param_queue.begin());
    if (!match_.param_queue.empty()) {
        getparam();
        return;
    }
    const std::string command = log_.cell(row_, log_code_column);
    const int rows_before = log_.row_count();
    const bool accepted = engine_.apply_event(command, row_);
    editor_.discard_pending_edit();
    if (log_.row_count() == rows_before) {  // an unconfirmed snitch removes the row
        if (accepted) {
            log_.set_counted(row_, command);
        }
        log_.set_cell(row_, log_description_column, describe_command(match_, command));
    }
    host_.clear_choices();
    host_.show_prompt({});
}
