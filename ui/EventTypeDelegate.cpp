/*
 * Paints a list line the usual way, then lays the key label over its right end in small type; a
 * row without a key gets no more than the usual line.
 */
#include "EventTypeDelegate.h"

#include <QPainter>

#include "keyboard_entry.h"
#include "qt_text.h"

QString TEventTypeDelegate::key_label(const std::string& key) {
    if (key.empty()) {
        return {};
    }
    const QString label = to_qstring(key).toUpper();
    const std::string twin = other_layout(key);
    return twin.empty() ? label : label + QStringLiteral(" / ") + to_qstring(twin).toUpper();
}

void TEventTypeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QString label = key_label(key_of_(index.row()));
    if (label.isEmpty()) {
        return;
    }
    painter->save();
    QFont small = option.font;
    // Three quarters of the line's pixel size, but at least 9: 16 gives 12, while a font set in
    // points reports -1 and gets 9.
    small.setPixelSize(std::max(9, option.font.pixelSize() * 3 / 4));
    painter->setFont(small);
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, label);
    painter->restore();
}
