// The event log grid's cell editor, turned into the log editing's notifications: the editor
// loading a cell, its text changing, keys going down in it.
#pragma once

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
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainForm& form_;
    mutable QSet<const QWidget*> opening_;  // editors that have not loaded their cell yet
    // A commit inside an editor's key handling lets pending messages run and may close that very
    // editor; it is deleted only once its key handling is over.
    int filtering_ = 0;
    mutable QList<QWidget*> closed_while_filtering_;
};
