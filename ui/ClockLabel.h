// A label for a clock: its text changes ten times a second and is digits and colons only.
#pragma once

#include <QLabel>
#include <QRawFont>
#include <array>

// A plain label lays its text out and shapes it again at every paint. A clock's characters are
// few and fixed, so this one looks their glyphs and advances up once per font and a paint only
// places them: the same pixels for a fraction of the work. Any other text (or a frame, margin,
// indent or wrapping, which the quick way does not place) is painted as any label paints it.
class TClockLabel : public QLabel {
public:
    TClockLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Glyphs of '0'..'9' and ':' in the label's font, found at the first paint after a change.
    bool glyphs_ready_ = false;
    QRawFont raw_font_;
    std::array<quint32, 11> glyph_{};
    std::array<qreal, 11> advance_{};
    qreal ascent_ = 0;
    qreal line_height_ = 0;
};
