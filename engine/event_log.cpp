/*
 * Stores the log as a vector of lines, each holding its cells, the command counted for it and the
 * command it was entered with, so that these move together when rows come or go. Methods that
 * change a given row check its number first, then tell the observers, for cells and rows both
 * before and after the change; a row out of range changes nothing and tells nobody. Readers given
 * such a row return a shared empty value.
 */
#include "event_log.h"

#include <utility>

namespace {
// The readers return references, so what they give for a bad row must outlive the call.
const std::string empty_cell;
const std::optional<TCommand> nothing_counted;
}  // namespace

TLogRows::~TLogRows() = default;
TLogObserver::~TLogObserver() = default;

void TEventLog::add_observer(TLogObserver* observer) {
    // The pointer is kept but not owned: an observer must be removed before it is destroyed.
    observers_.push_back(observer);
}

void TEventLog::remove_observer(TLogObserver* observer) {
    std::erase(observers_, observer);
}

std::optional<int> TLogRows::last_event_row() const {
    // Two rows are the header and the trailing row alone; with 3, the last event row is 1.
    if (row_count() <= 2) {
        return std::nullopt;
    }
    return row_count() - 2;
}

TEventLog::TEventLog() : rows_(2) {}

const std::string& TEventLog::cell(int row, int column) const {
    if (row < 0 || row >= row_count() || column < 0 || column >= log_columns) {
        return empty_cell;
    }
    return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

void TEventLog::set_cell(int row, int column, const std::string& text) {
    if (row < 0 || row >= row_count() || column < 0 || column >= log_columns) {
        return;
    }
    for (TLogObserver* observer : observers_) {
        observer->cell_changing(row, column);
    }
    rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
    for (TLogObserver* observer : observers_) {
        observer->cell_changed(row, column);
    }
}

const std::optional<TCommand>& TEventLog::counted(int row) const {
    if (row < 1 || row >= row_count()) {
        return nothing_counted;
    }
    return rows_[static_cast<std::size_t>(row)].counted;
}

void TEventLog::set_counted(int row, std::optional<TCommand> command) {
    if (row < 1 || row >= row_count()) {
        return;
    }
    TLine& line = rows_[static_cast<std::size_t>(row)];
    // Worked out before entered is filled and command is moved from. A row that counts A, is
    // cleared and then counts B keeps A as the command it was entered with.
    const bool first = command && !line.entered;
    if (first) {
        line.entered = command->text;
    }
    line.counted = std::move(command);
    for (TLogObserver* observer : observers_) {
        observer->counted_changed(row);
    }
    if (first) {
        for (TLogObserver* observer : observers_) {
            observer->entered_changed(row, std::nullopt, true);
        }
    }
}

void TEventLog::hand_edit_of(int row, const std::string& held) {
    if (!held.empty() && !entered(row)) {
        set_entered(row, held);
    }
}

const std::optional<std::string>& TEventLog::entered(int row) const {
    static const std::optional<std::string> nothing_entered;
    if (row < 1 || row >= row_count()) {
        return nothing_entered;
    }
    return rows_[static_cast<std::size_t>(row)].entered;
}

void TEventLog::set_entered(int row, std::optional<std::string> command) {
    if (row < 1 || row >= row_count()) {
        return;
    }
    const std::optional<std::string> before =
        std::exchange(rows_[static_cast<std::size_t>(row)].entered, std::move(command));
    for (TLogObserver* observer : observers_) {
        observer->entered_changed(row, before, false);
    }
}

bool TEventLog::corrected(int row) const {
    // A row with nothing entered is not corrected, whatever its cell holds.
    const std::optional<std::string>& first = entered(row);
    return first && *first != cell(row, log_code_column);
}

void TEventLog::set_header(const TRow& header) {
    rows_[0].cells = header;
    for (TLogObserver* observer : observers_) {
        observer->header_changed();
    }
}

void TEventLog::append_row() {
    insert_row(row_count());
}

void TEventLog::insert_row(int row) {
    if (row < 1 || row > row_count()) {
        return;  // never above the header, never past the end
    }
    for (TLogObserver* observer : observers_) {
        observer->rows_inserting(row, row);
    }
    // The new line starts with empty cells and nothing counted or entered. With 4 rows,
    // insert_row(4) adds row 4 as the trailing row, and the old row 3 becomes the last event row.
    rows_.emplace(rows_.begin() + row);
    for (TLogObserver* observer : observers_) {
        observer->rows_inserted(row, row);
    }
}

bool TEventLog::remove_log_row(int row) {
    // The header and the only trailing row stay: the layout needs both.
    if (row < 1 || row >= row_count() || row_count() <= 2) {
        return false;
    }
    // Told only after the checks, so a refused removal does not announce a start without its end.
    for (TLogObserver* observer : observers_) {
        observer->rows_removing(row, row);
    }
    rows_.erase(rows_.begin() + row);
    for (TLogObserver* observer : observers_) {
        observer->rows_removed(row, row);
    }
    return true;
}
