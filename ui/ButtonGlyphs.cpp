/*
 * Paints the signs of the clock buttons as vector shapes instead of loading pictures. button_glyph
 * wraps an engine in a QIcon; Qt then asks it either to paint straight onto a widget or for a
 * pixmap, and pixmap goes through the same paint. The engine keeps only which sign it is: the
 * colour is read from the application's palette at each paint.
 */
#include "ButtonGlyphs.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <utility>

namespace {

class TGlyphEngine final : public QIconEngine {
public:
    explicit TGlyphEngine(TButtonGlyph glyph) : glyph_(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QGuiApplication::palette();
        const QColor colour = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                            QPalette::ButtonText);
        // A square in the middle of the rectangle, the sign in its inner part as the theme's are.
        const qreal side = std::min(rect.width(), rect.height());
        // A rectangle of 40 by 20 gives a side of 20 and a left offset of 10, so the sign is
        // centred and never stretched.
        const QRectF box(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0,
                         side, side);
        // Turns fractions of the square into painter coordinates: (0, 0) is its top left corner,
        // (1, 1) its bottom right.
        const auto at = [&box](qreal x, qreal y) {
            return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
        };
        const auto fill_triangle = [painter, &colour](QPointF a, QPointF b, QPointF c) {
            QPainterPath triangle(a);
            triangle.lineTo(b);
            triangle.lineTo(c);
            triangle.closeSubpath();
            painter->fillPath(triangle, colour);
        };
        // The painter belongs to the caller, so the hint set here is undone by restore().
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        switch (glyph_) {
            case TButtonGlyph::start:
                fill_triangle(at(0.25, 0.15), at(0.85, 0.5), at(0.25, 0.85));
                break;
            case TButtonGlyph::stop:
                painter->fillRect(QRectF(at(0.2, 0.2), at(0.8, 0.8)), colour);
                break;
            case TButtonGlyph::reset: {
                // Most of a circle, and the arrow at its end turning it clockwise.
                const QRectF circle(at(0.2, 0.2), at(0.8, 0.8));
                QPainterPath arc;
                arc.arcMoveTo(circle, 60);
                // Qt counts degrees counter-clockwise from three o'clock: the arc runs from 60 to
                // 340 and leaves a gap of 80, with the arrow head at the 60 end.
                arc.arcTo(circle, 60, 280);
                painter->strokePath(arc, QPen(colour, side * 0.12, Qt::SolidLine, Qt::FlatCap));
                fill_triangle(at(0.5, 0.02), at(0.78, 0.22), at(0.5, 0.42));
                break;
            }
        }
        painter->restore();
    }

    // The default leaves the pixmap's pixels as they came: the sign would stand on noise.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is moved away below; an image
            // must not be given up while it is being painted on.
            QPainter painter(&image);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        return QPixmap::fromImage(std::move(image));
    }

    QIconEngine* clone() const override { return new TGlyphEngine(glyph_); }

private:
    TButtonGlyph glyph_;
};

}  // namespace

QIcon button_glyph(TButtonGlyph glyph) {
    // QIcon takes ownership of the engine and deletes it.
    return QIcon(new TGlyphEngine(glyph));
}
