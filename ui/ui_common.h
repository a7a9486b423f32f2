// Small helpers the windows share: fonts with Cyrillic fallbacks and named controls.
#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QStringList>

// Faces the machine may lack fall back to one with Cyrillic letters. Liberation keeps the
// metrics of the common Windows faces, so captions fit where they were laid out.
inline const QStringList sans_faces = {"MS Sans Serif", "Liberation Sans", "DejaVu Sans", "Sans Serif"};
inline const QStringList serif_faces = {"Times New Roman", "Liberation Serif", "DejaVu Serif", "Serif"};
inline const QStringList script_faces = {"Vladimir Script", "Liberation Serif", "DejaVu Serif", "Serif"};
inline const QStringList gothic_faces = {"Old English Text MT", "Liberation Serif", "DejaVu Serif", "Serif"};
inline const QStringList clock_faces = {"Trebuchet MS", "Liberation Sans", "DejaVu Sans", "Sans Serif"};

inline QFont face(const QStringList& families, int pixel_size, bool bold = false, bool italic = false) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The font every window of the program uses by default.
inline QFont form_font() {
    return face(sans_faces, 11);
}

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A label at its place; an empty size lets it take the size of its text.
inline QLabel* make_label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = named(new QLabel(text, parent), name);
    if (geometry.size().isEmpty()) {
        label->move(geometry.topLeft());
        label->adjustSize();
    } else {
        label->setGeometry(geometry);
    }
    return label;
}
