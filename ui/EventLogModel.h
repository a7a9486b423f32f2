// The event log's rows as the grid sees them: a thin table model over a TEventLog (the session's,
// or one of its own), following every change of it. Log row 0 (the header) is the view's
// horizontal header; log row r is view row r - 1.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <memory>

#include "event_log.h"

// The log's grid. A single click on the current cell of an event's row, or a key typed on it, opens
// no editor there: a row is changed only on purpose (Enter, F2, a double click), and keys typed on
// it go to the keyboard entry. Only the trailing row takes a command typed straight into it.
class TLogTable : public QTableView {
public:
    using QTableView::edit;
    using QTableView::QTableView;
    // Whether the row of a view index holds an event, counted or not (not the trailing row).
    std::function<bool(const QModelIndex&)> event_row;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        if ((trigger == SelectedClicked || trigger == AnyKeyPressed) && event_row && event_row(index)) {
            return false;
        }
        return QTableView::edit(index, trigger, event);
    }
};

class TEventLogModel : public QAbstractTableModel, public TLogRows, private TLogObserver {
    Q_OBJECT

public:
    // A model over a log of its own.
    explicit TEventLogModel(QObject* parent = nullptr);
    // A model over `log`, which must outlive it.
    explicit TEventLogModel(TEventLog& log, QObject* parent = nullptr);
    ~TEventLogModel() override;

    const TEventLog& log() const { return log_; }

    // Row operations in log rows; the view hears of each as the log changes.
    void set_header(const TEventLog::TRow& header) { log_.set_header(header); }
    int row_count() const override { return log_.row_count(); }
    const std::string& cell(int row, int column) const override { return log_.cell(row, column); }
    void set_cell(int row, int column, const std::string& text) override { log_.set_cell(row, column, text); }
    void append_row() override { log_.append_row(); }
    bool remove_log_row(int row) override { return log_.remove_log_row(row); }
    const std::optional<TCommand>& counted(int row) const override { return log_.counted(row); }
    void set_counted(int row, std::optional<TCommand> command) override {
        log_.set_counted(row, std::move(command));
    }
    void hand_edit_of(int row, const std::string& held) override { log_.hand_edit_of(row, held); }
    // True while rows are being inserted or removed: the view's current cell then moves by
    // itself, and that move is nobody's choice of a cell.
    bool rows_changing() const { return rows_changing_ > 0; }
    // Why a log row counts for nothing, when it does not count: such a row is shown so (its colour,
    // the reason on hover and for a screen reader), so that nothing looks counted that is not.
    std::function<std::optional<std::string>(int log_row)> uncounted_reason;

    static int view_row(int log_row) { return log_row - 1; }
    static int log_row(int view_row) { return view_row + 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void rows_inserting(int first, int last) override;
    void rows_inserted(int first, int last) override;
    void rows_removing(int first, int last) override;
    void rows_removed(int first, int last) override;
    void cell_changed(int row, int column) override;
    void counted_changed(int row) override;
    void header_changed() override;

    std::unique_ptr<TEventLog> own_;
    TEventLog& log_;
    int rows_changing_ = 0;
};
