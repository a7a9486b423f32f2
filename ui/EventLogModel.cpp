/*
 * Shows an event log as an editable Qt table. Row 0 of the log holds the column titles and serves
 * as the header, so the table has one row fewer than the log. The model observes the log: edits go
 * into it through setData, and its notifications are turned into Qt's signals, which keeps views
 * in step with changes made elsewhere too.
 */
#include "EventLogModel.h"

#include <QColor>

#include "qt_text.h"
#include "ui_common.h"

// log_ refers to the log that own_ holds, so own_ has to be declared before it in the class.
TEventLogModel::TEventLogModel(QObject* parent)
    : QAbstractTableModel(parent), own_(std::make_unique<TEventLog>()), log_(*own_) {
    log_.add_observer(this);
}

// This log is borrowed and must outlive the model, whose destructor still calls it.
TEventLogModel::TEventLogModel(TEventLog& log, QObject* parent) : QAbstractTableModel(parent), log_(log) {
    log_.add_observer(this);
}

TEventLogModel::~TEventLogModel() {
    log_.remove_observer(this);
}

void TEventLogModel::rows_inserting(int first, int last) {
    // Raised before Qt's begin signal and lowered after its end signal, so slots run by either
    // already see a change under way. Each begin needs its matching end.
    ++rows_changing_;
    beginInsertRows({}, view_row(first), view_row(last));
}

void TEventLogModel::rows_inserted(int, int) {
    endInsertRows();
    --rows_changing_;
}

void TEventLogModel::rows_removing(int first, int last) {
    ++rows_changing_;
    beginRemoveRows({}, view_row(first), view_row(last));
}

void TEventLogModel::rows_removed(int, int) {
    endRemoveRows();
    --rows_changing_;
}

void TEventLogModel::cell_changed(int row, int column) {
    // The title row has no index in the table; header_changed speaks for it.
    if (row < 1) {
        return;
    }
    const QModelIndex changed = index(view_row(row), column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

void TEventLogModel::counted_changed(int row) {
    if (row < 1 || row >= log_.row_count()) {
        return;
    }
    // Counted or not, the row looks it: every cell of it is drawn again.
    emit dataChanged(index(view_row(row), 0), index(view_row(row), log_columns - 1),
                     {Qt::BackgroundRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

void TEventLogModel::header_changed() {
    emit headerDataChanged(Qt::Horizontal, 0, log_columns - 1);
}

int TEventLogModel::rowCount(const QModelIndex& parent) const {
    // Rows of a table have no children. A log with nothing but its titles gives 0.
    return parent.isValid() ? 0 : log_.row_count() - 1;
}

int TEventLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : log_columns;
}

QVariant TEventLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::BackgroundRole || role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        // The callback is optional: without one, no row is marked.
        const std::optional<std::string> reason =
            uncounted_reason ? uncounted_reason(log_row(index.row())) : std::nullopt;
        if (!reason) {
            return {};
        }
        if (role == Qt::BackgroundRole) {
            return QColor(255, 214, 214);  // a pale red: this row counts for nothing
        }
        const QString text = QStringLiteral("Не засчитано: ") + to_qstring(*reason);
        return role == Qt::ToolTipRole ? plain_tool_tip(text) : QVariant(text);
    }
    // Editing gets the same text as display, so an editor opens with what the cell shows.
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return {};
    }
    return to_qstring(log_.cell(log_row(index.row()), index.column()));
}

bool TEventLogModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) {
        return false;
    }
    // No signal is emitted here; dataChanged comes from cell_changed.
    log_.set_cell(log_row(index.row()), index.column(), to_std_string(value.toString()));
    return true;
}

QVariant TEventLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= log_columns) {
        // Row headings fall to Qt's default, which numbers them from 1.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return to_qstring(log_.cell(0, section));
}

Qt::ItemFlags TEventLogModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}
