// The event log grid's cell editor, turned into the log editing's notifications: the editor
// loading a cell, its text changing, keys going down in it. What is typed stays in the editor until
// it is committed; the grid's cells show what the log holds.
#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStyledItemDelegate>

class TMainForm;

class TLogDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    TLogDelegate(TMainForm& form, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainForm& form_;
    mutable QSet<const QWidget*> opening_;  // editors that have not loaded their cell yet
    mutable QHash<const QWidget*, QPersistentModelIndex> cells_;  // the cell each open editor edits
};
