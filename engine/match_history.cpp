#include "match_history.h"

#include <algorithm>

#include "scoped_flag.h"
#include "text.h"

THistoryEffects::~THistoryEffects() = default;

namespace {

// A description short enough for a menu line.
std::string shortened(const std::string& text) {
    constexpr std::size_t longest = 48;
    const std::string line = one_line(text);
    return utf8_length(line) <= longest ? line : utf8_prefix(line, longest - 1) + "…";
}

}  // namespace

void TMatchHistory::effect(const TCommand& command, int row, bool undo) {
    if (replaying_) {
        return;
    }
    TStep step;
    step.kind = TStep::TKind::effect;
    step.row = row;
    step.command = command;
    step.undo = undo;
    open_.push_back(std::move(step));
}

void TMatchHistory::rows_inserted(int first, int last) {
    if (replaying_) {
        return;
    }
    for (int row = first; row <= last; ++row) {
        TStep step;
        step.kind = TStep::TKind::insert;
        step.row = row;
        open_.push_back(std::move(step));
    }
}

void TMatchHistory::rows_removing(int first, int last) {
    if (replaying_) {
        return;
    }
    // Each row goes from `first` in turn: the next one moves up into its place.
    for (int row = first; row <= last; ++row) {
        TStep step;
        step.kind = TStep::TKind::remove;
        step.row = first;
        for (int column = 0; column < log_columns; ++column) {
            step.cells[static_cast<std::size_t>(column)] = log_.cell(row, column);
        }
        step.entered = log_.entered(row);
        open_.push_back(std::move(step));
    }
}

void TMatchHistory::entered_changed(int row, const std::optional<std::string>& before, bool /*by_count*/) {
    if (replaying_) {
        return;
    }
    TStep step;
    step.kind = TStep::TKind::entered;
    step.row = row;
    step.entered_before = before;
    step.entered = log_.entered(row);
    open_.push_back(std::move(step));
}

void TMatchHistory::cell_changing(int row, int column) {
    if (!replaying_) {
        cell_before_ = log_.cell(row, column);
    }
}

void TMatchHistory::cell_changed(int row, int column) {
    if (replaying_) {
        return;
    }
    const std::string& after = log_.cell(row, column);
    if (!open_.empty() && open_.back().kind == TStep::TKind::cell && open_.back().row == row &&
        open_.back().column == column) {
        open_.back().after = after;  // typing into one cell: one step for all of it
        return;
    }
    TStep step;
    step.row = row;
    step.column = column;
    step.before = std::move(cell_before_);
    step.after = after;
    open_.push_back(std::move(step));
}

bool TMatchHistory::changes_something(const std::vector<TStep>& steps) const {
    // The steps played on the rows' identities: the rows there were before them keep their index
    // as identity, rows put in get new ones. Nothing changed when every row shows what the row at
    // its place showed before: the same row with each cell written back to its old text, or
    // another row (one put in, or moved up) that shows the same texts and counts nothing.
    int inserted = 0;
    bool moved = false;  // rows came or went: only then are identities worth tracking
    for (const TStep& step : steps) {
        if (step.kind == TStep::TKind::effect) {
            return true;  // the counters changed (a take-back and an apply of one command still
                          // change the rating of whoever is on the field between them)
        }
        moved = moved || step.kind == TStep::TKind::insert || step.kind == TStep::TKind::remove;
        inserted += step.kind == TStep::TKind::insert ? 1 : step.kind == TStep::TKind::remove ? -1 : 0;
    }
    if (inserted != 0) {
        return true;
    }
    std::vector<int> rows(moved ? static_cast<std::size_t>(std::max(log_.row_count(), 0)) : 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<int>(i);
    }
    int next_new = -1;
    struct TWritten {
        int identity, column;
        const std::string* before;
        const std::string* after;
    };
    std::vector<TWritten> written;
    std::vector<std::pair<int, const std::array<std::string, log_columns>*>> removed;
    // The command each row was entered with before the steps, for the rows whose mark they changed
    // and the rows they removed.
    std::vector<std::pair<int, const std::optional<std::string>*>> marked;
    std::vector<std::pair<int, const std::optional<std::string>*>> removed_marks;
    auto first_write = [&written](int identity, int column) {
        return std::find_if(written.begin(), written.end(), [&](const TWritten& cell) {
            return cell.identity == identity && cell.column == column;
        });
    };
    for (const TStep& step : steps) {
        const auto at = static_cast<std::size_t>(step.row);
        if (moved &&
            (step.row < 0 || at > rows.size() || (step.kind != TStep::TKind::insert && at == rows.size()))) {
            return true;
        }
        switch (step.kind) {
            case TStep::TKind::insert:
                rows.insert(rows.begin() + step.row, next_new--);
                break;
            case TStep::TKind::remove:
                removed.emplace_back(rows[at], &step.cells);
                removed_marks.emplace_back(rows[at], &step.entered);
                rows.erase(rows.begin() + step.row);
                break;
            case TStep::TKind::cell: {
                const int identity = moved ? rows[at] : step.row;
                if (auto found = first_write(identity, step.column); found != written.end()) {
                    found->after = &step.after;
                } else {
                    written.push_back({identity, step.column, &step.before, &step.after});
                }
                break;
            }
            case TStep::TKind::effect:
                break;
            case TStep::TKind::entered: {
                const int identity = moved ? rows[at] : step.row;
                if (std::none_of(marked.begin(), marked.end(),
                                 [identity](const auto& mark) { return mark.first == identity; })) {
                    marked.emplace_back(identity, &step.entered_before);
                }
                break;
            }
        }
    }
    if (std::any_of(written.begin(), written.end(), [&rows](const TWritten& cell) {
            const bool in_place =
                rows.empty() ||
                (cell.identity >= 0 && rows[static_cast<std::size_t>(cell.identity)] == cell.identity);
            return in_place && *cell.before != *cell.after;
        })) {
        return true;
    }
    // The text row `identity` (one there before) held in `column` before the steps.
    auto held = [&](int identity, int column) -> std::string {
        if (auto found = first_write(identity, column); found != written.end()) {
            return *found->before;
        }
        if (auto place = std::find(rows.begin(), rows.end(), identity); place != rows.end()) {
            return log_.cell(static_cast<int>(place - rows.begin()), column);
        }
        for (const auto& [gone, cells] : removed) {
            if (gone == identity) {
                return (*cells)[static_cast<std::size_t>(column)];
            }
        }
        return {};
    };
    // The command the row `identity` was entered with before the steps.
    auto held_mark = [&](int identity) -> std::optional<std::string> {
        for (const auto& [row, before] : marked) {
            if (row == identity) {
                return *before;
            }
        }
        if (auto place = std::find(rows.begin(), rows.end(), identity); place != rows.end()) {
            return log_.entered(static_cast<int>(place - rows.begin()));
        }
        for (const auto& [gone, mark] : removed_marks) {
            if (gone == identity) {
                return *mark;
            }
        }
        return std::nullopt;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == static_cast<int>(i)) {
            continue;
        }
        // Another row in this place: a change unless it counts nothing and shows what the row
        // there showed, its mark of a correction included.
        if (log_.counted(static_cast<int>(i)) ||
            log_.entered(static_cast<int>(i)) != held_mark(static_cast<int>(i))) {
            return true;
        }
        for (int column = 0; column < log_columns; ++column) {
            if (log_.cell(static_cast<int>(i), column) != held(static_cast<int>(i), column)) {
                return true;
            }
        }
    }
    // The same texts, but a row marked as corrected from another command than before (a row
    // retyped after the one below it moved up): the record says so, and the change must be one
    // that can be taken back with the rest.
    for (const auto& [identity, before] : marked) {
        int row = identity;
        if (moved) {
            const auto place = std::find(rows.begin(), rows.end(), identity);
            if (place == rows.end()) {
                continue;  // the row went again, its mark with it
            }
            row = static_cast<int>(place - rows.begin());
        }
        if (log_.entered(row) != *before) {
            return true;
        }
    }
    return false;
}

std::string TMatchHistory::name_of(const std::vector<TStep>& steps) const {
    const TStep* applied = nullptr;
    const TStep* taken_back = nullptr;
    const TStep* removed = nullptr;
    const TStep* inserted = nullptr;
    int first_row = 0;
    for (const TStep& step : steps) {
        switch (step.kind) {
            case TStep::TKind::effect:
                (step.undo ? taken_back : applied) = &step;
                break;
            case TStep::TKind::remove:
                if (!step.cells[log_code_column].empty() || !step.cells[log_description_column].empty()) {
                    removed = &step;
                }
                break;
            case TStep::TKind::insert:
                inserted = inserted != nullptr ? inserted : &step;
                break;
            case TStep::TKind::cell:
            case TStep::TKind::entered:
                break;
        }
        first_row = first_row != 0 ? first_row : step.row;
    }
    auto described = [this](int row) {
        const std::string& description = log_.cell(row, log_description_column);
        return shortened(description.empty() ? log_.cell(row, log_code_column) : description);
    };
    const std::string at = "строки ";
    if (removed != nullptr && applied == nullptr) {
        const std::string& description = removed->cells[log_description_column];
        return "удаление " + at + std::to_string(removed->row) + ": " +
               shortened(description.empty() ? removed->cells[log_code_column] : description);
    }
    if (applied != nullptr && taken_back == nullptr) {
        return described(applied->row);
    }
    if (applied != nullptr || taken_back != nullptr) {
        const int row = (applied != nullptr ? applied : taken_back)->row;
        return "исправление " + at + std::to_string(row) + ": " + described(row);
    }
    if (inserted != nullptr) {
        // An entry left unfinished, or a command typed that counts for nothing.
        const int row = std::max(1, inserted->row - 1);
        return "запись в строке " + std::to_string(row) + ": " + described(row);
    }
    return "изменение " + at + std::to_string(std::max(1, first_row));
}

std::string TMatchHistory::undo_name() const {
    if (changes_something(open_)) {
        return name_of(open_);
    }
    return done_.empty() ? std::string() : done_.back().name;
}

std::string TMatchHistory::redo_name() const {
    return undone_.empty() || changes_something(open_) ? std::string() : undone_.back().name;
}

bool TMatchHistory::close_change() {
    if (open_.empty()) {
        return false;
    }
    std::vector<TStep> steps = std::move(open_);
    open_.clear();
    // Where the save stood among the steps: before them, after them, or in their middle (a save
    // while an event was half entered, the change going on after it).
    const bool saved_here = saved_done_ == done_.size();
    const bool saved_after = saved_here && saved_open_ == steps.size() && saved_open_ > 0;
    const bool saved_inside = saved_here && saved_open_ > 0 && saved_open_ < steps.size();
    saved_open_ = 0;
    if (saved_inside) {
        saved_done_ = no_save;
    }
    if (!changes_something(steps)) {
        return false;  // the log is as before the steps: as it was saved, if it was saved after them
    }
    std::string name = name_of(steps);
    done_.push_back(TChange{std::move(steps), std::move(name)});
    if (saved_after) {
        saved_done_ = done_.size();
    } else if (saved_done_ != no_save && saved_done_ >= done_.size()) {
        saved_done_ = no_save;  // the save was of a change undone, which can no longer be redone
    }
    undone_.clear();
    return true;
}

void TMatchHistory::clear(bool saved) {
    open_.clear();
    done_.clear();
    undone_.clear();
    saved_done_ = saved ? 0 : no_save;
    saved_open_ = 0;
}

void TMatchHistory::mark_saved() {
    saved_done_ = done_.size();
    saved_open_ = open_.size();
}

bool TMatchHistory::at_saved() const {
    if (saved_done_ != done_.size()) {
        return false;
    }
    return open_.size() == saved_open_ || (saved_open_ == 0 && !changes_something(open_));
}

bool TMatchHistory::play(const TStep& step, bool backwards, THistoryEffects& effects) {
    const int rows = log_.row_count();
    switch (step.kind) {
        case TStep::TKind::cell:
            if (step.row < 1 || step.row >= rows) {
                return false;
            }
            log_.set_cell(step.row, step.column, backwards ? step.before : step.after);
            return true;
        case TStep::TKind::insert:
        case TStep::TKind::remove:
            if ((step.kind == TStep::TKind::insert) == backwards) {
                return log_.remove_log_row(step.row);
            }
            if (step.row < 1 || step.row > rows) {
                return false;
            }
            log_.insert_row(step.row);
            if (backwards) {  // a removed row comes back as it was
                for (int column = 0; column < log_columns; ++column) {
                    if (!step.cells[static_cast<std::size_t>(column)].empty()) {
                        log_.set_cell(step.row, column, step.cells[static_cast<std::size_t>(column)]);
                    }
                }
                if (step.entered) {  // a corrected row comes back corrected
                    log_.set_entered(step.row, step.entered);
                }
            }
            return true;
        case TStep::TKind::effect:
            return effects.replay_effect(step.command, step.row, step.undo != backwards);
        case TStep::TKind::entered:
            if (step.row < 1 || step.row >= rows) {
                return false;
            }
            log_.set_entered(step.row, backwards ? step.entered_before : step.entered);
            return true;
    }
    return false;
}

bool TMatchHistory::replay(std::vector<TChange>& from, std::vector<TChange>& to, bool backwards,
                           THistoryEffects& effects) {
    if (from.empty()) {
        return false;
    }
    TChange change = std::move(from.back());
    from.pop_back();
    const TScopedFlag own(replaying_);
    const std::size_t count = change.steps.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!play(change.steps[backwards ? count - 1 - i : i], backwards, effects)) {
            // The log is not what the change was made on: nothing more of the history can be trusted.
            clear();
            return false;
        }
    }
    to.push_back(std::move(change));
    return true;
}

bool TMatchHistory::undo(THistoryEffects& effects) {
    return replay(done_, undone_, true, effects);
}

bool TMatchHistory::redo(THistoryEffects& effects) {
    return replay(undone_, done_, false, effects);
}
