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

void TMatchHistory::effect(const std::string& command, int row, bool undo) {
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
        open_.push_back(std::move(step));
    }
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

bool TMatchHistory::changes_something(const std::vector<TStep>& steps) {
    // Only cells written and written back change nothing; rows and effects always count.
    std::vector<const TStep*> cells;
    for (const TStep& step : steps) {
        if (step.kind != TStep::TKind::cell) {
            return true;
        }
        cells.push_back(&step);
    }
    for (const TStep* step : cells) {
        const auto first = std::find_if(cells.begin(), cells.end(), [step](const TStep* other) {
            return other->row == step->row && other->column == step->column;
        });
        const auto last = std::find_if(cells.rbegin(), cells.rend(), [step](const TStep* other) {
            return other->row == step->row && other->column == step->column;
        });
        if ((*first)->before != (*last)->after) {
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

bool TMatchHistory::close_change() {
    if (open_.empty()) {
        return false;
    }
    std::vector<TStep> steps = std::move(open_);
    open_.clear();
    if (!changes_something(steps)) {
        return false;
    }
    std::string name = name_of(steps);
    done_.push_back(TChange{std::move(steps), std::move(name)});
    undone_.clear();
    return true;
}

void TMatchHistory::clear() {
    open_.clear();
    done_.clear();
    undone_.clear();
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
            }
            return true;
        case TStep::TKind::effect:
            return effects.replay_effect(step.command, step.row, step.undo != backwards);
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
