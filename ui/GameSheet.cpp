/*
 * Lays a match protocol out on A4 pages and paints it on a paged device: a PDF built in memory,
 * which can then be written to a file, or a printer. TPages does the layout: its constructor
 * measures the parts with no painter and settles which events go on which page, and its paint
 * draws a page with the same methods, now given a painter. Measured and drawn heights agree only
 * while both go through the same parts and gaps in the same order. The device must have its page
 * layout before TPages is built, because size and resolution are read once, in the constructor.
 */
#include "GameSheet.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>
#include <QTextOption>
#include <array>
#include <vector>

#include "atomic_file.h"
#include "qt_text.h"

namespace {

// The sheet's own texts.
const char* const title_text = "ПРОТОКОЛ МАТЧА ПО КВИДДИЧУ";
// Markers in the order continued_heading fills them: the two team names, the two scores, the date.
const char* const continued_text = "Протокол матча %1 — %2, счёт %3 : %4, %5 (продолжение)";
const char* const tournament_label = "Турнир: ";
const char* const place_label = "Место: ";
const char* const pitch_label = "Поле: ";
const char* const date_label = "Дата: ";
// Starts with a comma because it follows the date on the same line of the heading.
const char* const kickoff_label = ", начало: ";
const char* const head_referee_label = "Главный судья: ";
const char* const assistants_label = "Помощники главного судьи: ";
const char* const snitch_referee_label = "Судья снитча: ";
const char* const secretary_label = "Секретарь: ";
const char* const timekeeper_label = "Хронометрист: ";
// Ends with a comma and a space: the winner's or the draw's text is appended straight after it.
const char* const score_text = "Итоговый счёт %1 : %2, ";
const char* const winner_text = "победитель: %1";
const char* const draw_text = "ничья";
const char* const lineups_title = "Составы команд";
const std::array<const char*, 4> lineup_headers{"№", "Игрок", "Позиция", "Старт"};
const char* const started_mark = "да";
const char* const events_title = "Ход матча";
const std::array<const char*, 5> event_headers{"№", "Время", "Событие", "Счёт", "Примечание"};
const char* const no_events_text = "Событий нет.";
const char* const signatures_title = "Подписи";
const char* const head_referee_signature = "Главный судья";
const char* const captain_signature = "Капитан команды «%1»";
const char* const secretary_signature = "Секретарь";
const char* const page_text = "стр. %1 из %2";
const char* const protocol_text = "Протокол %1, SHA-256 %2";
const char* const blank = "________________________";
const char* const signature_line = "_________________________";
const char* const name_line = "____________________";
const char* const document_title = "Протокол матча %1 — %2, %3";

// Column widths in millimetres: the events fill the width between the margins, each team's
// line-up half of it.
constexpr std::array<double, 5> event_columns{7, 14, 98, 12, 55};
// These add up to 90 mm. A4 is 210 mm wide, less two side margins of 12 leaves 186, and half of
// that is 93; lineups starts the second team 2 mm past the middle, which leaves 91. The event
// columns above add up to the full 186. A wider column in either table has to be taken from
// another one.
constexpr std::array<double, 4> lineup_columns{7, 52, 22, 9};
constexpr double side_margin = 12;
constexpr double top_margin = 8;
constexpr double bottom_margin = 8;
constexpr double gap = 2.2;      // between the parts of a page
constexpr double padding = 0.3;  // above and below a table cell's text
constexpr double inset = 0.8;    // between a table cell's text and its lines

// Whatever the printer's resolution, the letters keep their design widths: the printed pages break
// where the PDF's do.
QFont sheet_font(double points, bool bold = false) {
    QFont font;
    // The first of these families that is installed is used. Letter widths differ between them, so
    // the line breaks, and with them the page breaks, can depend on which one it is.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// An empty particular becomes a run of underscores, so its label still has a visible place beside
// it.
QString filled(const std::string& text) {
    return text.empty() ? QString::fromUtf8(blank) : to_qstring(text);
}

// The pages of one sheet on one device: measured once, then painted page by page.
class TPages {
public:
    // Keeps references to both arguments, so the sheet and the device must outlive this object.
    TPages(const TSheetContents& sheet, const QPaintDevice& device);
    int count() const { return static_cast<int>(pages_.size()); }
    void paint(QPainter& painter, int page) const;

private:
    struct TPage {
        bool first = false;
        // A half-open range of indexes into the sheet's events: from 0 to 5 prints the rows
        // numbered 1 to 5. Equal ends mean that the page has no events.
        std::size_t from = 0, to = 0;  // the events on it
        // Set on the last page only.
        bool signatures = false;
    };
    // Each part is drawn from `top` when a painter is given, else only measured; its height.
    double heading(QPainter* painter, double top) const;
    double continued_heading(QPainter* painter, double top) const;
    double lineups(QPainter* painter, double top) const;
    double events_header(QPainter* painter, double top, bool titled) const;
    double event_row(QPainter* painter, double top, std::size_t index) const;
    double signatures(QPainter* painter, double top) const;
    double footer_height() const;
    void footer(QPainter& painter, int page) const;
    // A cell's text, wrapped in the width of `area`; its height.
    double text(QPainter* painter, const QFont& font, const QRectF& area, int flags,
                const QString& text) const;
    // A row of table cells from `left`, each `widths` millimetres wide; its height, padding included.
    template <std::size_t N>
    double cells(QPainter* painter, double left, double top, const std::array<double, N>& widths,
                 const std::array<QString, N>& texts, const QFont& font, bool shaded) const;
    // Millimetres to device units: at 600 dots per inch, 25.4 mm is 600 units and the side margin
    // of 12 mm about 283. The vertical resolution serves for both directions.
    double mm(double millimetres) const { return millimetres * dpi_ / 25.4; }

    const TSheetContents& sheet_;
    const QPaintDevice& device_;
    double dpi_;
    double width_, height_;  // the page
    QFont body_, bold_, small_, title_, teams_, table_, table_bold_;
    // In printing order, and not empty once the constructor is done: it ends by adding the last
    // page.
    std::vector<TPage> pages_;
};

// Fills the pages greedily: `y` runs down the current page as rows are measured, and a row that
// would pass `bottom` opens the next page.
TPages::TPages(const TSheetContents& sheet, const QPaintDevice& device)
    : sheet_(sheet),
      device_(device),
      dpi_(device.logicalDpiY()),
      width_(device.width()),
      height_(device.height()),
      body_(sheet_font(8)),
      bold_(sheet_font(8, true)),
      small_(sheet_font(6.5)),
      title_(sheet_font(13, true)),
      teams_(sheet_font(11, true)),
      table_(sheet_font(7)),
      table_bold_(sheet_font(7, true)) {
    const double top = mm(top_margin);
    // The lowest point that rows and signatures may reach; footer() starts its own block exactly
    // here.
    const double bottom = height_ - mm(bottom_margin) - footer_height();
    TPage page{true, 0, 0, false};
    // Must add up the same parts and gaps that paint() draws on a first page. The parts return
    // heights, not positions, so measuring some of them from 0 makes no difference.
    double y = top + heading(nullptr, top) + mm(gap) + lineups(nullptr, 0) + mm(gap) +
               events_header(nullptr, 0, true);
    const std::size_t events = sheet_.events.size();
    for (std::size_t i = 0; i < events; ++i) {
        const double row = event_row(nullptr, 0, i);
        // The second condition keeps at least one event on a page. With a page that begins at
        // event 20, a row 20 too tall for it still stays there, since 20 > 20 is false; otherwise
        // the page would be closed empty.
        if (y + row > bottom && i > page.from) {
            // The end is exclusive: event `i` is left out of this page and begins the next, under
            // the shorter continued heading.
            page.to = i;
            pages_.push_back(page);
            page = TPage{false, i, i, false};
            y = top + continued_heading(nullptr, top) + mm(gap) + events_header(nullptr, 0, false);
        }
        y += row;
    }
    if (events == 0) {
        y += event_row(nullptr, 0, 0);  // a line that says so
    }
    page.to = events;
    // With 40 events and a last page holding 30 to 40, the page is cut to 30 to 37, and a new one
    // takes 37 to 40 with the signatures. With no events nothing is carried, and the signatures
    // stand alone under the continued heading.
    if (y + mm(gap) + signatures(nullptr, 0) > bottom) {
        // The signatures go over with the last few events: a page of signatures alone would sign
        // nothing that is on it.
        const std::size_t carried = std::min<std::size_t>(3, page.to - page.from);
        page.to -= carried;
        pages_.push_back(page);
        page = TPage{false, events - carried, events, false};
    }
    // By now `page` is the last one, whether or not the signatures had to move.
    page.signatures = true;
    pages_.push_back(page);
}

// The height of `area` is ignored, so callers pass 0: the text takes as much as it needs. The
// result is at least one line high even for an empty string, which keeps table rows with blank
// cells from collapsing.
double TPages::text(QPainter* painter, const QFont& font, const QRectF& area, int flags,
                    const QString& text) const {
    const QFontMetricsF metrics(font, &device_);
    const QRectF needed = metrics.boundingRect(QRectF(area.left(), area.top(), area.width(), 1e9),
                                               flags | Qt::TextWordWrap, text);
    // The half unit lets rounding in the measured width pass without a switch to the slower layout
    // below.
    if (needed.width() > area.width() + 0.5) {
        // A word wider than its column (a name typed without a space) would run past the column and
        // off the paper: such a text is broken at its spaces where it can be, and inside the word
        // where it must.
        QTextLayout layout(text, font, &device_);
        // Only the horizontal part of the flags is kept; the lines are placed from the top down by
        // hand.
        QTextOption option(Qt::Alignment(flags) & Qt::AlignHorizontal_Mask);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        double height = 0;
        layout.beginLayout();
        // A line's height is known only after its width is set, because that is what decides the
        // text it holds. Each line goes under the sum of the heights before it, relative to the
        // layout's own origin.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        if (painter != nullptr) {
            layout.draw(painter, area.topLeft());
        }
        return std::max(height, metrics.height());
    }
    if (painter != nullptr) {
        painter->setFont(font);
        // Drawn with the flags it was measured with, so the lines break in the same places.
        painter->drawText(QRectF(area.left(), area.top(), area.width(), needed.height()),
                          flags | Qt::TextWordWrap, text);
    }
    return std::max(needed.height(), metrics.height());
}

// Measures each cell first and draws afterwards: the tallest one sets the height of the row, which
// the shading and the upright lines need before any text is painted.
template <std::size_t N>
double TPages::cells(QPainter* painter, double left, double top, const std::array<double, N>& widths,
                     const std::array<QString, N>& texts, const QFont& font, bool shaded) const {
    double height = 0;
    for (std::size_t i = 0; i < N; ++i) {
        // The text gets the column less an inset on both sides: a 7 mm column leaves 5.4 mm. The
        // drawing pass below must use the same width, or the text could wrap into more lines than
        // the row has room for.
        height =
            std::max(height, text(nullptr, font, QRectF(0, 0, mm(widths[i] - 2 * inset), 0), 0, texts[i]));
    }
    height += 2 * mm(padding);
    if (painter == nullptr) {
        return height;
    }
    double width = 0;
    for (const double column : widths) {
        width += mm(column);
    }
    if (shaded) {
        // Filled before the text and the lines, which would otherwise be covered.
        painter->fillRect(QRectF(left, top, width, height), QColor(0xe6, 0xe6, 0xe6));
    }
    double x = left;
    for (std::size_t i = 0; i < N; ++i) {
        text(painter, font, QRectF(x + mm(inset), top + mm(padding), mm(widths[i] - 2 * inset), 0), 0,
             texts[i]);
        painter->drawLine(QPointF(x, top), QPointF(x, top + height));
        x += mm(widths[i]);
    }
    // After the loop `x` is the right edge of the table, so this closes the last cell. The next
    // row starts at this one's bottom, so the two share a line there.
    painter->drawLine(QPointF(x, top), QPointF(x, top + height));
    painter->drawLine(QPointF(left, top), QPointF(x, top));
    painter->drawLine(QPointF(left, top + height), QPointF(x, top + height));
    return height;
}

double TPages::heading(QPainter* painter, double top) const {
    const double left = mm(side_margin);
    const double width = width_ - 2 * left;
    const TMatchParticulars& p = sheet_.particulars;
    double y = top;
    y += text(painter, title_, QRectF(left, y, width, 0), Qt::AlignHCenter, QString::fromUtf8(title_text));
    y += mm(gap);
    // Where and when on the left, who ran it on the right.
    const double half = width / 2;
    // The two halves run down separately, since a long entry may wrap in one and not in the other;
    // the heading goes on below the longer.
    double at_left = y;
    const std::array<QString, 4> place{
        QString::fromUtf8(tournament_label) + filled(p.tournament),
        QString::fromUtf8(place_label) + filled(p.place),
        QString::fromUtf8(pitch_label) + filled(p.pitch),
        QString::fromUtf8(date_label) + filled(sheet_.date) + QString::fromUtf8(kickoff_label) +
            filled(p.kickoff),
    };
    for (const QString& line : place) {
        // Stops 4 mm short of the middle, to keep a gap before the officials.
        at_left += text(painter, body_, QRectF(left, at_left, half - mm(4), 0), 0, line);
    }
    double at_right = y;
    const std::array<QString, 5> officials{
        QString::fromUtf8(head_referee_label) + filled(p.head_referee),
        QString::fromUtf8(assistants_label) + filled(p.assistant_referees),
        QString::fromUtf8(snitch_referee_label) + filled(p.snitch_referee),
        QString::fromUtf8(secretary_label) + filled(p.secretary),
        QString::fromUtf8(timekeeper_label) + filled(p.timekeeper),
    };
    for (const QString& line : officials) {
        at_right += text(painter, body_, QRectF(left + half, at_right, half, 0), 0, line);
    }
    y = std::max(at_left, at_right) + mm(gap);
    y += text(painter, teams_, QRectF(left, y, width, 0), Qt::AlignHCenter,
              to_qstring(sheet_.teams[0].name) + QStringLiteral(" — ") + to_qstring(sheet_.teams[1].name));
    // An empty winner stands for a draw. The winner's text is filled by itself and joined on
    // afterwards, so the score's arguments touch only the score's markers.
    const QString result =
        QString::fromUtf8(score_text).arg(sheet_.teams[0].score).arg(sheet_.teams[1].score) +
        (sheet_.winner.empty() ? QString::fromUtf8(draw_text)
                               : QString::fromUtf8(winner_text).arg(to_qstring(sheet_.winner)));
    y += text(painter, bold_, QRectF(left, y, width, 0), Qt::AlignHCenter, result);
    return y - top;
}

// Shows the same team scores as the first page's heading, not the score reached where the page
// begins. Long names may wrap, so its height is measured, not assumed.
double TPages::continued_heading(QPainter* painter, double top) const {
    const double left = mm(side_margin);
    return text(painter, bold_, QRectF(left, top, width_ - 2 * left, 0), 0,
                QString::fromUtf8(continued_text)
                    .arg(to_qstring(sheet_.teams[0].name), to_qstring(sheet_.teams[1].name))
                    .arg(sheet_.teams[0].score)
                    .arg(sheet_.teams[1].score)
                    .arg(to_qstring(sheet_.date)));
}

double TPages::lineups(QPainter* painter, double top) const {
    const double left = mm(side_margin);
    const double width = width_ - 2 * left;
    double y = top;
    y += text(painter, bold_, QRectF(left, y, width, 0), 0, QString::fromUtf8(lineups_title));
    double bottom = y;
    for (std::size_t side = 0; side < 2; ++side) {
        const TSheetTeam& team = sheet_.teams[side];
        // The first team starts at the left margin, the second 2 mm past the middle: on A4 that is
        // 12 + 93 + 2 = 107 mm from the paper's edge.
        const double x = left + static_cast<double>(side) * (width / 2 + mm(2));
        double at = y;
        at += text(painter, bold_, QRectF(x, at, width / 2 - mm(2), 0), 0, to_qstring(team.name));
        std::array<QString, 4> header;
        for (std::size_t i = 0; i < header.size(); ++i) {
            header[i] = QString::fromUtf8(lineup_headers[i]);
        }
        at += cells(painter, x, at, lineup_columns, header, table_bold_, true);
        for (const TSheetPlayer& player : team.players) {
            at += cells(painter, x, at, lineup_columns,
                        std::array<QString, 4>{to_qstring(player.number), to_qstring(player.name),
                                               to_qstring(player.position),
                                               player.started ? QString::fromUtf8(started_mark) : QString()},
                        table_, false);
        }
        // The longer team decides how much height the whole block takes.
        bottom = std::max(bottom, at);
    }
    return bottom - top;
}

// Repeated on later pages that hold events, but `titled` only on the first, so the two kinds of
// page start their rows at different heights.
double TPages::events_header(QPainter* painter, double top, bool titled) const {
    const double left = mm(side_margin);
    double y = top;
    if (titled) {
        y += text(painter, bold_, QRectF(left, y, width_ - 2 * left, 0), 0, QString::fromUtf8(events_title));
    }
    std::array<QString, 5> header;
    for (std::size_t i = 0; i < header.size(); ++i) {
        header[i] = QString::fromUtf8(event_headers[i]);
    }
    return y - top + cells(painter, left, y, event_columns, header, table_bold_, true);
}

// An index past the last event gives the line saying that there are none; the constructor and
// paint() both ask for row 0 of an empty sheet this way. That line has the padding of a table row
// but no cell borders.
double TPages::event_row(QPainter* painter, double top, std::size_t index) const {
    const double left = mm(side_margin);
    if (index >= sheet_.events.size()) {
        return text(painter, table_, QRectF(left + mm(inset), top + mm(padding), width_ - 2 * left, 0), 0,
                    QString::fromUtf8(no_events_text)) +
               2 * mm(padding);
    }
    const TSheetEvent& event = sheet_.events[index];
    // `index` counts through the whole sheet, not the page, so the numbering goes on from page to
    // page: index 0 prints as 1.
    return cells(
        painter, left, top, event_columns,
        std::array<QString, 5>{QString::number(index + 1), to_qstring(event.time), to_qstring(event.event),
                               to_qstring(event.score), to_qstring(event.note)},
        table_, false);
}

double TPages::signatures(QPainter* painter, double top) const {
    const double left = mm(side_margin);
    const double width = width_ - 2 * left;
    double y = top;
    y += text(painter, bold_, QRectF(left, y, width, 0), 0, QString::fromUtf8(signatures_title));
    // Side by side, each with room above its line to sign on, the name below it where it is known.
    const std::array<std::pair<QString, std::string>, 4> signers{{
        {QString::fromUtf8(head_referee_signature), sheet_.particulars.head_referee},
        {QString::fromUtf8(captain_signature).arg(to_qstring(sheet_.teams[0].shortname)), {}},
        {QString::fromUtf8(captain_signature).arg(to_qstring(sheet_.teams[1].shortname)), {}},
        {QString::fromUtf8(secretary_signature), sheet_.particulars.secretary},
    }};
    // Four equal columns: on A4 186 / 4 = 46.5 mm each, of which 3 mm are kept free on the right.
    const double column = width / static_cast<double>(signers.size());
    double height = 0;
    for (std::size_t i = 0; i < signers.size(); ++i) {
        const QRectF area(left + static_cast<double>(i) * column, y, column - mm(3), 0);
        double at = y;
        // `area` stays at the top of the column; moving it by `at - y` puts each piece below the
        // one before it.
        at += text(painter, table_bold_, area.translated(0, at - y), 0, signers[i].first);
        at += mm(5);
        at += text(painter, table_, area.translated(0, at - y), 0, QString::fromUtf8(signature_line));
        // The captains have no name in `signers`, so they get an underscored line here, as does an
        // official left empty in the particulars.
        at += text(
            painter, small_, area.translated(0, at - y), 0,
            QStringLiteral("/ ") +
                (signers[i].second.empty() ? QString::fromUtf8(name_line) : to_qstring(signers[i].second)) +
                QStringLiteral(" /"));
        height = std::max(height, at - y);
    }
    return y - top + height;
}

// Two lines of small type and 1.5 mm for the rule above them. The constructor reserves this height
// and footer() draws into it, so a third line there needs a change here.
double TPages::footer_height() const {
    return 2 * QFontMetricsF(small_, &device_).lineSpacing() + mm(1.5);
}

void TPages::footer(QPainter& painter, int page) const {
    const double left = mm(side_margin);
    const double width = width_ - 2 * left;
    const double top = height_ - mm(bottom_margin) - footer_height();
    painter.drawLine(QPointF(left, top + mm(0.5)), QPointF(left + width, top + mm(0.5)));
    const double line = QFontMetricsF(small_, &device_).lineSpacing();
    const double y = top + mm(1.5);
    // The team names have four fifths of the width and the page number the rest, on one line.
    text(&painter, small_, QRectF(left, y, width * 0.8, 0), 0,
         to_qstring(sheet_.teams[0].name) + QStringLiteral(" — ") + to_qstring(sheet_.teams[1].name));
    text(&painter, small_, QRectF(left + width * 0.8, y, width * 0.2, 0), Qt::AlignRight,
         QString::fromUtf8(page_text).arg(page + 1).arg(count()));
    // Prints the first 16 characters of the hash; substr takes a shorter or empty one as it is.
    text(&painter, small_, QRectF(left, y + line, width, 0), 0,
         QString::fromUtf8(protocol_text)
             .arg(QStringLiteral("«") + to_qstring(sheet_.protocol_name) + QStringLiteral("»"),
                  to_qstring(sheet_.protocol_sha256.substr(0, 16))));
}

// `index` counts from 0 and must be below count(); it is not checked. The parts and gaps follow
// the constructor's sums, so a change to one has to be made in the other.
void TPages::paint(QPainter& painter, int index) const {
    const TPage& page = pages_[static_cast<std::size_t>(index)];
    QPen pen(Qt::black);
    // 0.15 mm whatever the resolution, about 3.5 units at 600 dots per inch. The pen serves the
    // text and the table lines alike.
    pen.setWidthF(mm(0.15));
    painter.setPen(pen);
    double y = mm(top_margin);
    if (page.first) {
        y += heading(&painter, y) + mm(gap);
        y += lineups(&painter, y) + mm(gap);
    } else {
        y += continued_heading(&painter, y) + mm(gap);
    }
    // A page whose events were all carried over with the signatures gets no table header. An empty
    // sheet still shows the titled header and its one line, on the first page only.
    if (page.from < page.to || (page.first && sheet_.events.empty())) {
        y += events_header(&painter, y, page.first);
        for (std::size_t i = page.from; i < page.to; ++i) {
            y += event_row(&painter, y, i);
        }
        if (sheet_.events.empty()) {
            y += event_row(&painter, y, 0);
        }
    }
    if (page.signatures) {
        signatures(&painter, y + mm(gap));
    }
    footer(painter, index);
}

}  // namespace

// False when the device cannot be painted on, a new page is refused or the painter cannot finish.
// Pages already sent to the device by then are not taken back.
bool TGameSheet::paint(QPagedPaintDevice& device) const {
    // Set before the painter begins and before TPages reads the device's size. With zero margins
    // the coordinates start at the paper's edge, and the sheet's own margins are the ones that
    // count.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const TPages pages(contents_, device);
    for (int page = 0; page < pages.count(); ++page) {
        // Beginning to paint already opens the first page, so a new one is asked for only between
        // pages.
        if (page > 0 && !device.newPage()) {
            return false;
        }
        pages.paint(painter, page);
    }
    return painter.end();
}

QByteArray TGameSheet::pdf() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer's life before `bytes` is returned. A failed paint gives
        // an empty array, which write_pdf takes as its sign of failure.
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Fieldtally"));
        writer.setTitle(QString::fromUtf8(document_title)
                            .arg(to_qstring(contents_.teams[0].name), to_qstring(contents_.teams[1].name),
                                 to_qstring(contents_.date)));
        if (!paint(writer)) {
            return {};
        }
    }
    return bytes;
}

// Nothing returned means success; otherwise the text says what went wrong. The pages are built in
// memory first, so a failure there leaves a file already at `path` as it was.
std::optional<QString> TGameSheet::write_pdf(const QString& path) const {
    const QByteArray bytes = pdf();
    if (bytes.isEmpty()) {
        return QStringLiteral("не удалось построить страницы");
    }
    if (const auto error = write_file_atomically(
            path.toStdString(),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        return to_qstring(*error);
    }
    return std::nullopt;
}

// Goes through the same paint as the PDF, but the pages are measured anew for the printer's own
// size and resolution.
bool TGameSheet::print(QPrinter& printer) const {
    printer.setFullPage(true);  // the sheet keeps its own margins, wider than a printer's
    return paint(printer);
}
