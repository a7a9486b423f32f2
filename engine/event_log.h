// The event log: the only store of the recorded events. Row 0 is the header, rows 1..R-2 the
// events oldest first (R-2 the last event row), row R-1 the trailing row kept empty for the
// next event. Cells: time, description, command, comment.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "command.h"

inline constexpr int log_time_column = 0;
inline constexpr int log_description_column = 1;
inline constexpr int log_code_column = 2;
inline constexpr int log_comment_column = 3;
inline constexpr int log_columns = 4;

// The row operations the entry and the hand editing work through; the window's grid model
// implements them so that the view follows every change.
class TLogRows {
public:
    virtual ~TLogRows();
    virtual int row_count() const = 0;
    // Out-of-range cells read as empty and ignore writes.
    virtual const std::string& cell(int row, int column) const = 0;
    virtual void set_cell(int row, int column, const std::string& text) = 0;
    // A new empty trailing row; the former trailing row becomes the last event row.
    virtual void append_row() = 0;
    // Every row below `row` moves up by one. The header and out-of-range rows are never removed,
    // nor the only trailing row.
    virtual bool remove_log_row(int row) = 0;

    // The command the match's counters hold for a row: set when a command of the row is applied,
    // cleared when it is taken back; nothing for a row whose command was refused, never finished
    // or never entered. It moves with its row and never reaches the protocol file.
    virtual const std::optional<TCommand>& counted(int row) const = 0;
    virtual void set_counted(int row, std::optional<TCommand> command) = 0;
    // A hand edit is about to change the command of `row`, which holds `held`: a row that never
    // counted a command remembers what it held as the command it was entered with.
    virtual void hand_edit_of(int /*row*/, const std::string& /*held*/) {}

    // The row just above the trailing row, when there is at least one event row.
    std::optional<int> last_event_row() const;
    int trailing_row() const { return row_count() - 1; }
};

// Told of every change of a log as it happens: rows before and after they come or go (as item
// views need), and each cell written.
class TLogObserver {
public:
    virtual ~TLogObserver();
    virtual void rows_inserting(int /*first*/, int /*last*/) {}
    virtual void rows_inserted(int /*first*/, int /*last*/) {}
    virtual void rows_removing(int /*first*/, int /*last*/) {}
    virtual void rows_removed(int /*first*/, int /*last*/) {}
    virtual void cell_changing(int /*row*/, int /*column*/) {}  // the cell still holds its old text
    virtual void cell_changed(int /*row*/, int /*column*/) {}
    virtual void counted_changed(int /*row*/) {}  // what the counters hold for the row
    // The command a row was entered with changed from `before`: by its first count (`by_count`,
    // which a replay of the counts does again by itself), or put there (set_entered).
    virtual void entered_changed(int /*row*/, const std::optional<std::string>& /*before*/,
                                 bool /*by_count*/) {}
    virtual void header_changed() {}
};

class TEventLog : public TLogRows {
public:
    using TRow = std::array<std::string, log_columns>;

    TEventLog();

    int row_count() const override { return static_cast<int>(rows_.size()); }
    const std::string& cell(int row, int column) const override;
    void set_cell(int row, int column, const std::string& text) override;
    void append_row() override;
    bool remove_log_row(int row) override;
    const std::optional<TCommand>& counted(int row) const override;
    // The first command a row counts becomes the command it was entered with, too.
    void set_counted(int row, std::optional<TCommand> command) override;
    void hand_edit_of(int row, const std::string& held) override;

    // The command a row was entered with: the first it counted, or what it held (counting nothing)
    // when a hand edit first changed it. It moves with its row and never reaches the protocol file;
    // a row whose command differs from it now was corrected by hand. set_entered puts one there (or
    // none: an undo, a row deleted and wanted again, a match read back) and tells the observers.
    const std::optional<std::string>& entered(int row) const;
    void set_entered(int row, std::optional<std::string> command);
    bool corrected(int row) const;

    // An empty row put in at `row` (1 up to row_count(); the rows from there move down by one): a
    // row deleted and then wanted back. At row_count() it is append_row().
    void insert_row(int row);

    // The header, written once when the window is created.
    void set_header(const TRow& header);

    void add_observer(TLogObserver* observer);
    void remove_observer(TLogObserver* observer);

private:
    std::vector<TLogObserver*> observers_;
    struct TLine {
        TRow cells;
        std::optional<TCommand> counted;
        std::optional<std::string> entered;
    };
    std::vector<TLine> rows_;
};

// What the hand editing of the log keeps between the grid's notifications.
struct TLogEditState {
    std::string edit_old_code;    // a code cell's text when the editor loaded it
    std::string edit_new_code;    // the latest text typed into a code cell
    int edit_row = 0;             // the row of the code cell the editor loaded last
    bool edit_watch = false;      // changes in the editor are being watched
    bool edit_begun = false;      // an edit has begun since the selection last moved or Esc
    bool log_autoselect = false;  // the table refresh is moving the selection

    void discard_pending_edit() {
        edit_old_code.clear();
        edit_new_code.clear();
    }
};
