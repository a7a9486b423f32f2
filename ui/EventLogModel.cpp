#include "EventLogModel.h"

#include "qt_text.h"

TEventLogModel::TEventLogModel(QObject* parent) : QAbstractTableModel(parent) {}

void TEventLogModel::set_header(const TEventLog::TRow& header) {
    log_.set_header(header);
    emit headerDataChanged(Qt::Horizontal, 0, log_columns - 1);
}

void TEventLogModel::set_cell(int row, int column, const std::string& text) {
    if (row < 1 || row >= log_.row_count() || column < 0 || column >= log_columns) {
        return;
    }
    log_.set_cell(row, column, text);
    const QModelIndex changed = index(view_row(row), column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

void TEventLogModel::set_counted(int row, std::optional<std::string> command) {
    log_.set_counted(row, std::move(command));
}

void TEventLogModel::append_row() {
    const int row = log_.row_count();
    ++rows_changing_;
    beginInsertRows({}, view_row(row), view_row(row));
    log_.append_row();
    endInsertRows();
    --rows_changing_;
}

bool TEventLogModel::remove_log_row(int row) {
    if (row < 1 || row >= log_.row_count() || log_.row_count() <= 2) {
        return false;
    }
    ++rows_changing_;
    beginRemoveRows({}, view_row(row), view_row(row));
    log_.remove_log_row(row);
    endRemoveRows();
    --rows_changing_;
    return true;
}

int TEventLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : log_.row_count() - 1;
}

int TEventLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : log_columns;
}

QVariant TEventLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    return to_qstring(log_.cell(log_row(index.row()), index.column()));
}

bool TEventLogModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) {
        return false;
    }
    set_cell(log_row(index.row()), index.column(), to_std_string(value.toString()));
    return true;
}

QVariant TEventLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= log_columns) {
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
