/*
 * Builds a log command from mouse picks, one parameter at a time. lbEventsClick opens a row and
 * copies the event type's parameters into match_.param_queue, whose front is the one awaited; an
 * empty queue means no entry is in progress. getparam asks for the front; an accepted pick goes
 * through append_value into the row's code cell, and wait_for_next_param drops the front and asks
 * again or, with none left, has the command applied. Before a pick is taken, settle_pending_edit
 * commits a hand edit and checks that the row is still the entry's own.
 */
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

std::string TEventEntry::prompt_of(TParamKind kind) {
    switch (kind) {
        case TParamKind::any_player:
            return "Выберите игрока";
        case TParamKind::on_field:
            return "Выберите игрока в поле";
        case TParamKind::off_field:
            return "Выберите игрока вне поля";
        case TParamKind::team:
            return "Выберите команду";
        case TParamKind::keeper:
            return "Выберите вратаря";
        case TParamKind::chaser:
            return "Выберите охотника";
        case TParamKind::beater:
            return "Выберите загонщика";
        case TParamKind::seeker:
            return "Выберите ловца";
        case TParamKind::choice:
            break;
    }
    return {};
}

std::optional<TParamKind> TEventEntry::awaited_kind() const {
    if (match_.param_queue.empty()) {
        return std::nullopt;
    }
    return param_kind(match_.param_queue.front());
}

const TEventKind* TEventEntry::awaited_list() const {
    return awaited_kind() == TParamKind::choice ? find_choice_list(match_, match_.param_queue.front())
                                                : nullptr;
}

void TEventEntry::lbEventsClick(int type_index) {
    if (type_index < 0 || static_cast<std::size_t>(type_index) >= match_.event_types.size()) {
        return;
    }
    editor_.settle_pending_edit();
    host_.entry_starting();
    const TEvent& type = match_.event_types[static_cast<std::size_t>(type_index)];
    log_.append_row();
    // append_row turns the old trailing row into the last event row, the one filled here: a log of
    // 2 rows grows to 3 and row_ is 1.
    row_ = log_.row_count() - 2;
    code_ = type.code;
    values_.clear();
    command_ = code_;
    log_.set_cell(row_, log_time_column, host_.match_clock_text());
    log_.set_cell(row_, log_description_column, type.name);
    log_.set_cell(row_, log_code_column, command_);
    match_.param_queue = type.params;
    // wait_for_next_param returns at once on an empty queue, so an empty token is put in for it to
    // drop; it then finds nothing left to ask and finishes the entry.
    if (match_.param_queue.empty()) {
        // Nothing to ask for: the event is complete as it stands.
        match_.param_queue.push_back({});
        wait_for_next_param();
        return;
    }
    getparam();
}

void TEventEntry::getparam() {
    const std::string& token = match_.param_queue.front();
    const TParamKind kind = param_kind(token);
    // A choice token of one character or none is not looked up as a list; prompt_of gives it an
    // empty text, which brings up the unanswerable notice.
    if (kind != TParamKind::choice || utf8_length(token) <= 1) {
        host_.clear_choices();
        const std::string prompt = prompt_of(kind);
        // A kind nobody can pick would leave the secretary waiting without a word.
        host_.show_prompt(prompt.empty() ? with_value(unanswerable_notice, token) : prompt);
        return;
    }
    if (const TEventKind* list = find_choice_list(match_, token)) {
        std::vector<std::string> lines;
        // Lines are numbered from 1 with the default last: three variants give 1 to 4, and
        // lbAuxParamsClick turns index 3 into the value 4.
        for (std::size_t i = 0; i < list->variants.size(); ++i) {
            lines.push_back(std::to_string(i + 1) + "." + list->variants[i]);
        }
        lines.push_back(std::to_string(list->variants.size() + 1) + "." + list->default_text);
        host_.show_choices(lines, list->hint);
        host_.show_prompt(list->hint);
        return;
    }
    // The parameter stays in the queue, so the entry remains in progress until it is abandoned or
    // another type is chosen.
    host_.clear_choices();
    host_.show_prompt(with_value(unknown_list_notice, token));
}

bool TEventEntry::still_on_its_row() {
    // With no event row left, last_event_row() is empty and compares unequal to row_, so that case
    // abandons the entry too.
    if (log_.last_event_row() == row_ && log_.cell(row_, log_code_column) == command_) {
        return true;
    }
    abandon(row_changed_notice);
    return false;
}

bool TEventEntry::settle_pending_edit() {
    editor_.settle_pending_edit();
    // The commit may have ended the entry or changed its row, so both are tested after it. The
    // queue goes first: an entry already over must not be abandoned again with a new notice.
    return !match_.param_queue.empty() && still_on_its_row();
}

bool TEventEntry::accepts(TParamKind kind, const TPlayer& player) {
    // Only the value 1 counts as on the field. The team and choice kinds end in false below, so no
    // player answers them.
    const bool on = player.on_field == 1;
    switch (kind) {
        case TParamKind::any_player:
            return true;
        case TParamKind::on_field:
            return on;
        case TParamKind::off_field:
            return !on;
        case TParamKind::chaser:
            return on && player.position == 0;
        case TParamKind::beater:
            return on && player.position == 1;
        case TParamKind::seeker:
            return on && player.position == 2;
        case TParamKind::keeper:
            return on && player.position == 3;
        case TParamKind::team:
        case TParamKind::choice:
            break;
    }
    return false;
}

int32_t TEventEntry::team_required() const {
    const std::optional<TParamKind> kind = awaited_kind();
    if (!kind || !is_player_kind(*kind)) {
        return -1;
    }
    // The substitution's two players must be of one team (a command of two teams is refused).
    if (code_ != "c" || values_.size() != 1) {
        return -1;
    }
    return team_of_player(values_[0]);
}

void TEventEntry::abandon_entry() {
    if (!match_.param_queue.empty()) {
        abandon(abandoned_notice);
    }
}

void TEventEntry::abandon(const std::string& notice) {
    // The empty queue is what ends the entry: later picks return at their first test. The row
    // keeps its partial command.
    match_.param_queue.clear();
    host_.clear_choices();
    host_.show_prompt(notice);
}

void TEventEntry::append_value(int32_t value) {
    values_.push_back(value);
    // command_ and the cell change together, since still_on_its_row takes a difference between
    // them as a sign that the row was changed elsewhere.
    command_ = command_text(code_, values_);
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
    if (const TPlayer* player = team->players[static_cast<std::size_t>(*number)].get()) {
        player_chosen(side, *player);
    }
}

void TEventEntry::player_chosen(int side, const TPlayer& player) {
    if (match_.param_queue.empty() || !settle_pending_edit()) {
        return;
    }
    const std::optional<TParamKind> kind = awaited_kind();
    if (!kind || !accepts(*kind, player) || team_of_player(player.id) != team_of_side(match_, side)) {
        return;
    }
    append_value(player.id);
    wait_for_next_param();
}

void TEventEntry::lbTitleClick(int side) {
    // The kind is tested first, so a title clicked while something else is awaited does not commit
    // a pending edit.
    if (awaited_kind() != TParamKind::team || !settle_pending_edit()) {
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
    // The entry is complete: its command is read once, here, and goes on as a value.
    const TCommandRead read = read_command(match_, command_);
    // Applying may remove the row, and row_ then names the trailing row: with 5 rows and row_ 3, 4
    // remain and row 3 is the last. Comparing the counts keeps the text below out of the row that
    // must stay empty.
    const int rows_before = log_.row_count();
    if (read.command) {
        engine_.apply_event(*read.command, row_);
    } else {
        engine_.show_refusal(read.check.text);
    }
    editor_.discard_pending_edit();
    if (log_.row_count() == rows_before) {  // an unconfirmed snitch removes the row
        // A refused command stays in the log with its text described, but no count is recorded for
        // it here.
        if (read.command) {
            log_.set_counted(row_, read.command);
        }
        log_.set_cell(row_, log_description_column,
                      read.command ? describe(match_, *read.command) : describe_command(match_, command_));
    }
    host_.clear_choices();
    host_.show_prompt({});
}
