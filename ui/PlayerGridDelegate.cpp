/*
 * Paints a cell of a player table in the colour that the row's number and role give within the
 * team on this side of the match, and draws the text again on top.
 */
#include "PlayerGridDelegate.h"

#include <QPainter>

#include "qt_text.h"
#include "tables.h"

// Keeps a reference to the match, not a copy, so the match has to outlive the delegate.
TPlayerGridDelegate::TPlayerGridDelegate(const TMatch& match, int side, QObject* parent)
    : QStyledItemDelegate(parent), match_(match), side_(side) {}

void TPlayerGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QAbstractItemModel* model = index.model();
    // Whichever cell is painted, the number is read from column 1 and the role from column 2 of
    // its row; moving these columns in the model would break the colours.
    const std::string number = to_std_string(model->index(index.row(), 1).data().toString());
    const std::string role = to_std_string(model->index(index.row(), 2).data().toString());
    const auto colour = row_colour(find_team(match_, team_of_side(match_, side_)), number, role);
    if (!colour) {
        return;  // an empty row keeps the grid's own look
    }
    const TRgb rgb = rgb_of(role_colours[static_cast<std::size_t>(*colour)]);
    painter->save();
    // Covers what the base class has just drawn, its text and selection included, so the text has
    // to be drawn again below.
    painter->fillRect(option.rect, QColor(rgb.red, rgb.green, rgb.blue));
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data().toString());
    painter->restore();
}
