// The clocks' quick label paints what a plain label paints, pixel for pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QWidget>

#include "ClockLabel.h"
#include "ui_common.h"

namespace {

struct TClockCase {
    const char* text;
    QFont font;
    Qt::Alignment alignment;
    QSize size;
};

// Both labels side by side on one parent, so they are painted in the same palette and state.
QImage painted(QLabel& label, const TClockCase& clock, const QColor& ground) {
    label.setFont(clock.font);
    label.setAlignment(clock.alignment);
    label.resize(clock.size);
    label.setText(QString::fromUtf8(clock.text));
    set_background(&label, ground);
    return label.grab().toImage();
}

TEST(ClockLabel, PaintsTheSamePixelsAsAPlainLabel) {
    const QFont match_face = face(sans_faces, 16, true);
    const QFont day_face = face(clock_faces, 21, true);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const TClockCase cases[] = {
        // The match clock as the desk shows it, running and stood.
        {"00:00:0", match_face, left, {114, 20}},
        {"12:34:5", match_face, left, {114, 20}},
        {"59:59:9", match_face, left, {114, 20}},
        {"100:07:1", match_face, left, {114, 20}},
        // Other places and alignments, and a clock wider than its label.
        {"10:41:28", day_face, Qt::AlignCenter, {239, 39}},
        {"1:1", day_face, Qt::AlignRight | Qt::AlignBottom, {239, 39}},
        {"88888:88:8", day_face, Qt::AlignHCenter | Qt::AlignTop, {60, 20}},
        // Not a clock's text: painted the label's own way.
        {"Время матча: 00:00", match_face, left, {114, 20}},
        {"", match_face, left, {114, 20}},
    };
    QWidget parent;
    parent.resize(600, 100);
    auto* quick = new TClockLabel(QString(), &parent);
    auto* plain = new QLabel(&parent);
    plain->move(300, 0);
    parent.show();
    for (const TClockCase& clock : cases) {
        for (const QColor& ground : {QColor(0, 0, 255), QColor(240, 240, 240)}) {
            const QImage expected = painted(*plain, clock, ground);
            const QImage got = painted(*quick, clock, ground);
            EXPECT_EQ(got, expected) << clock.text << " on " << ground.name().toStdString();
        }
    }
    // A change of face is followed: the glyphs are looked up again.
    const TClockCase big{"23:59:9", face(sans_faces, 30), left, {200, 40}};
    EXPECT_EQ(painted(*quick, big, Qt::white), painted(*plain, big, Qt::white));
}

}  // namespace
