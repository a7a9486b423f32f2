// Paints each line of the event type list with its key at the right, so that the keys are found
// where the types are chosen; the line's text stays the type's name.
#pragma once

#include <QStyledItemDelegate>
#include <functional>
#include <string>

class TEventTypeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // `key_of(row)` gives the key of the type on that line (empty for none).
    TEventTypeDelegate(std::function<std::string(int row)> key_of, QObject* parent)
        : QStyledItemDelegate(parent), key_of_(std::move(key_of)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // How a key is written for the secretary: upper case, with its twin of the other layout.
    static QString key_label(const std::string& key);

private:
    std::function<std::string(int row)> key_of_;
};
