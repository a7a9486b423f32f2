// The event log's rows as the grid sees them: a thin table model over TEventLog.
// Log row 0 (the header) is the view's horizontal header; log row r is view row r - 1.
#pragma once

#include <QAbstractTableModel>

#include "event_log.h"

class TEventLogModel : public QAbstractTableModel, public TLogRows {
    Q_OBJECT

public:
    explicit TEventLogModel(QObject* parent = nullptr);

    const TEventLog& log() const { return log_; }

    // Row operations in log rows, telling the view as they go.
    void set_header(const TEventLog::TRow& header);
    int row_count() const override { return log_.row_count(); }
    const std::string& cell(int row, int column) const override { return log_.cell(row, column); }
    void set_cell(int row, int column, const std::string& text) override;
    void append_row() override;
    bool remove_log_row(int row) override;
    const std::optional<std::string>& counted(int row) const override { return log_.counted(row); }
    void set_counted(int row, std::optional<std::string> command) override;
    // True while rows are being inserted or removed: the view's current cell then moves by
    // itself, and that move is nobody's choice of a cell.
    bool rows_changing() const { return rows_changing_ > 0; }

    static int view_row(int log_row) { return log_row - 1; }
    static int log_row(int view_row) { return view_row + 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TEventLog log_;
    int rows_changing_ = 0;
};
