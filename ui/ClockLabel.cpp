/*
 * Paints clock text from glyphs looked up beforehand, and leaves everything else to QLabel.
 * paintEvent first decides whether the quick way applies, fills the glyph table if a font change
 * or the first paint calls for it, then lines the glyphs up and draws them in one run. changeEvent
 * only marks the table stale, so the lookup waits for the next paint.
 */
#include "ClockLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVarLengthArray>
#include <algorithm>

namespace {

// The place of a clock character among the looked-up glyphs, or -1.
int clock_index(QChar character) {
    if (character >= u'0' && character <= u'9') {
        return character.unicode() - u'0';
    }
    // The order must match the string the glyphs are looked up from: digits at 0 to 9, the colon
    // at 10.
    return character == u':' ? 10 : -1;
}

}  // namespace

void TClockLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        glyphs_ready_ = false;
    }
    QLabel::changeEvent(event);
}

void TClockLabel::paintEvent(QPaintEvent* event) {
    const QString shown = text();
    // Checking every character here is what lets the index be used below without looking for -1. A
    // negative indent is QLabel's way of saying that none was set.
    const bool quick = !shown.isEmpty() && frameWidth() == 0 && margin() == 0 && indent() < 0 &&
                       !wordWrap() &&
                       std::all_of(shown.begin(), shown.end(), [](QChar c) { return clock_index(c) >= 0; });
    if (!quick) {
        QLabel::paintEvent(event);
        return;
    }
    if (!glyphs_ready_) {
        raw_font_ = QRawFont::fromFont(font());
        const QList<quint32> indexes = raw_font_.glyphIndexesForString(QStringLiteral("0123456789:"));
        const QList<QPointF> advances = raw_font_.advancesForGlyphIndexes(indexes);
        // Glyph 0 stands for a missing character. The table stays unready after this return, so
        // the next paint tries again.
        if (indexes.size() != static_cast<qsizetype>(glyph_.size()) || advances.size() != indexes.size() ||
            std::find(indexes.begin(), indexes.end(), 0U) != indexes.end()) {
            QLabel::paintEvent(event);  // a face without these glyphs: the label finds a fallback
            return;
        }
        for (std::size_t index = 0; index < glyph_.size(); ++index) {
            glyph_[index] = indexes[static_cast<qsizetype>(index)];
            advance_[index] = advances[static_cast<qsizetype>(index)].x();
        }
        const QFontMetricsF metrics(font());
        ascent_ = metrics.ascent();
        line_height_ = metrics.ascent() + metrics.descent();
        glyphs_ready_ = true;
    }
    // setRawData does not copy, so both arrays must stay alive and unchanged until the run is
    // drawn.
    QVarLengthArray<quint32, 16> glyphs;
    QVarLengthArray<QPointF, 16> positions;
    qreal width = 0;
    for (const QChar character : shown) {
        const auto index = static_cast<std::size_t>(clock_index(character));
        glyphs.append(glyph_[index]);
        positions.append(QPointF(width, 0));
        width += advance_[index];
    }
    QGlyphRun run;
    run.setRawFont(raw_font_);
    run.setRawData(glyphs.constData(), positions.constData(), static_cast<int>(glyphs.size()));

    // Placed in the label's rectangle as a label aligns its one line of text.
    const QRect area = contentsRect();
    // Swaps left and right for right-to-left layouts. With 100 pixels of room and 60 of text, the
    // text starts at 40 when aligned right, at 20 when centred.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal left = area.x();
    if (align & Qt::AlignRight) {
        left += area.width() - width;
    } else if (align & Qt::AlignHCenter) {
        left += (area.width() - width) / 2;
    }
    qreal top = area.y();
    if (align & Qt::AlignBottom) {
        top += area.height() - line_height_;
    } else if (align & Qt::AlignVCenter) {
        top += (area.height() - line_height_) / 2;
    }
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), 0));
    // A glyph run is placed by its baseline, hence the ascent added to the top.
    painter.drawGlyphRun(QPointF(left, top + ascent_), run);
}
