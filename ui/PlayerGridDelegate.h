// Paints a player table's rows in the colour of the player's role while he is on the field
// and grey while he is not, the text at the cell's top-left corner.
#pragma once

#include <QStyledItemDelegate>

#include "model.h"

class TPlayerGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    TPlayerGridDelegate(const TMatch& match, int side, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    const TMatch& match_;
    int side_;
};
