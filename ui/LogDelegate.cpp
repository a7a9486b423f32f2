#include "LogDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "Main.h"
#include "ui_common.h"

TLogDelegate::TLogDelegate(TMainForm& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

QWidget* TLogDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                    const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("lbAllEventsEditor"));
    editor->setFrame(false);
    editor->setValidator(new TOneLineValidator(editor));
    const QPersistentModelIndex cell(index);
    TMainForm* form = &form_;
    connect(editor, &QLineEdit::textEdited, editor, [form, cell](const QString& text) {
        if (cell.isValid()) {
            form->log_text_edited(cell, text);
        }
    });
    connect(editor, &QObject::destroyed, this, [this, editor] {
        opening_.remove(editor);
        cells_.remove(editor);
    });
    opening_.insert(editor);
    cells_.insert(editor, cell);
    return editor;
}

void TLogDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (form_.writing_from_editor()) {
        return;  // the editor's own text going into the cell: nothing to load
    }
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    if (line->text() != text) {
        line->setText(text);
    }
    const bool opening = opening_.remove(editor);
    form_.log_edit_text_loaded(index, text, opening);
}

void TLogDelegate::setModelData(QWidget* editor, QAbstractItemModel* /*model*/,
                                const QModelIndex& index) const {
    // The editor closes: its text is committed to the cell now.
    form_.log_text_edited(index, static_cast<QLineEdit*>(editor)->text(), true);
}

bool TLogDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QStyledItemDelegate::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    auto* editor = static_cast<QWidget*>(watched);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The editor hands its text over and closes first (at once, not later as the item views
        // would), so the commit then moves the selection without an editor still open under it.
        // The key ends here: passed on to the grid it would open an editor again.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        form_.log_key_down(key);
        return true;
    }
    if (form_.log_key_down(key)) {
        if (key->key() == Qt::Key_Escape) {
            // What was typed is given up: the editor shows what the cell holds, and stays open.
            if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr && cells_.contains(editor)) {
                line->setText(cells_.value(editor).data(Qt::EditRole).toString());
            }
        }
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
