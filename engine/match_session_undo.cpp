// The session's undo and redo: when what the secretary did becomes one change of the history, and
// how a change is taken back or applied again through the engine's effects. The history itself
// (what the changes are) is TMatchHistory.
#include <utility>

#include "match_session.h"

void TMatchSession::close_history_change() {
    if (const std::optional<bool> saved = std::exchange(forget_history_, std::nullopt)) {
        history_.clear(*saved);
        change_.history = true;
        return;
    }
    if (!match_.param_queue.empty() || editor_->pending()) {
        return;  // still in the middle of it
    }
    change_.history = history_.close_change() || change_.history;
}

void TMatchSession::entry_starting() {
    if (!editor_->pending()) {
        change_.history = history_.close_change() || change_.history;  // the new event is a change of its own
    }
}

bool TMatchSession::replay_effect(const TCommand& command, int row, bool undo) {
    const TEffect done = engine_->effect(command, undo);
    effect_done(command, row, undo);
    if (done.stops_clock) {
        event_stops_clock(undo, row);  // as the catch and its take-back do
    }
    change_.counters = true;
    return true;
}

bool TMatchSession::undo() {
    return undo_or_redo(true);
}

bool TMatchSession::redo() {
    return undo_or_redo(false);
}

bool TMatchSession::undo_or_redo(bool undo) {
    const TOperation operation(*this);
    // What the secretary was in the middle of is finished first: a typed edit committed (a refused
    // one kept as typed), an entry in progress given up. That is the last change then.
    editor_->settle_pending_edit();
    entry_->abandon_entry();
    keyboard_->forget();
    change_.history = history_.close_change() || change_.history;
    const std::string name = undo ? history_.undo_name() : history_.redo_name();
    if (name.empty()) {
        change_.prompt = undo ? "Отменять нечего" : "Возвращать нечего";
        return false;
    }
    const bool done = undo ? history_.undo(*this) : history_.redo(*this);
    editor_->reset();
    change_.history = true;
    change_.counters = true;
    change_.prompt = done ? (undo ? "Отменено: " : "Возвращено: ") + name
                          : std::string(
                                "Отменить и вернуть больше нельзя: журнал событий не совпадает с "
                                "историей изменений");
    return done;
}
