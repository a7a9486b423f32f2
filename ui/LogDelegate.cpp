#include "LogDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "Main.h"

TLogDelegate::TLogDelegate(TMainForm& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

QWidget* TLogDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                    const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("lbAllEventsEditor"));
    editor->setFrame(false);
    const QPersistentModelIndex cell(index);
    TMainForm* form = &form_;
    connect(editor, &QLineEdit::textEdited, editor, [form, cell](const QString& text) {
        if (cell.isValid()) {
            form->log_text_edited(cell, text);
        }
    });
    connect(editor, &QObject::destroyed, this, [this, editor] { opening_.remove(editor); });
    opening_.insert(editor);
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
    // The editor closes: its text is the cell's, and the log hears of it once more.
    form_.log_text_edited(index, static_cast<QLineEdit*>(editor)->text());
}

bool TLogDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && form_.log_key_down(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
