#include "ScoreboardUnit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStringList>

#include "ClockLabel.h"
#include "qt_text.h"
#include "ui_common.h"

namespace {
const char* const caption_text = "Табло";
const char* const penalties_caption = "Удаление: ";
const char* const snitch_text = "Снитч поймал: %1";
const char* const titled_caption = "Табло: %1 — %2";
const char* const timeout_text = "Таймаут";
const char* const stopped_text = "Часы остановлены";
const char* const place_key = "board/geometry";
// The board as it opens, and the smallest it is put at beside the desk.
const QSize opening_board(800, 450);
const QSize smallest_board(320, 180);

// A screen reader meets the board as a window of its own, titled with its match.
QAccessibleInterface* board_as_window(const QString& key, QObject* object) {
    if (key == QLatin1String("TScoreboardForm") && object != nullptr && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}
const QColor ground(12, 12, 16);
const QColor bright(255, 255, 255);
const QColor score_colour(255, 214, 0);
const QColor stopped_colour(120, 160, 255);

// Digits that keep their width, so that a changing number never shifts.
const QStringList digit_faces = {"DejaVu Sans Mono", "Liberation Mono", "Monospace"};
}  // namespace

TScoreboardForm::TScoreboardForm(TMatchSession& session) : QWidget(nullptr), session_(session) {
    setObjectName(QStringLiteral("Scoreboard"));
    setWindowTitle(QString::fromUtf8(caption_text));
    static const bool factory_installed = (QAccessible::installFactory(board_as_window), true);
    (void)factory_installed;
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, ground);
    dark.setColor(QPalette::WindowText, bright);
    setPalette(dark);
    resize(800, 450);

    auto label = [this](const char* name, Qt::Alignment alignment, QLabel* made = nullptr) {
        made = named(made != nullptr ? made : new QLabel(this), name);
        made->setTextFormat(Qt::PlainText);  // the teams' and players' names, as the audience reads them
        made->setAlignment(alignment);
        return made;
    };
    Team1 = label("Team1", Qt::AlignCenter);
    Team2 = label("Team2", Qt::AlignCenter);
    Score1 = label("Score1", Qt::AlignCenter);
    Score2 = label("Score2", Qt::AlignCenter);
    Clock = label("Clock", Qt::AlignCenter, new TClockLabel(QString(), this));
    Snitch = label("Snitch", Qt::AlignCenter);
    Penalties = label("Penalties", Qt::AlignHCenter | Qt::AlignTop);
    State = label("State", Qt::AlignCenter);
    // The window's size is the audience's, never the texts': every line takes the room the
    // layout gives it, whatever it holds.
    for (QLabel* any : {Team1, Team2, Score1, Score2, Clock, Snitch, Penalties, State}) {
        any->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        any->setMinimumSize(1, 1);
    }
    for (QLabel* score : {Score1, Score2}) {
        QPalette gold = score->palette();
        gold.setColor(QPalette::WindowText, score_colour);
        score->setPalette(gold);
    }
    auto* grid = new QGridLayout(this);
    grid->addWidget(Team1, 0, 0);
    grid->addWidget(State, 0, 1);
    grid->addWidget(Team2, 0, 2);
    grid->addWidget(Score1, 1, 0);
    grid->addWidget(Clock, 1, 1);
    grid->addWidget(Score2, 1, 2);
    grid->addWidget(Snitch, 2, 0, 1, 3);
    grid->addWidget(Penalties, 3, 0, 1, 3);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    grid->setRowStretch(0, 2);
    grid->setRowStretch(1, 4);
    grid->setRowStretch(2, 1);

    session_.add_listener(this);
    show_board();
    fit_fonts();
}

TScoreboardForm::~TScoreboardForm() {
    session_.remove_listener(this);
}

void TScoreboardForm::show_board() {
    const TScoreboard board = scoreboard_of(session_);
    if (board == shown_ && !Clock->text().isEmpty()) {
        return;  // nothing to redraw
    }
    // Most redraws are the clock's tenth: the other texts are fitted again only when they change.
    TScoreboard others = board;
    others.clock = shown_.clock;
    const bool clock_only = others == shown_ && !Clock->text().isEmpty();
    shown_ = board;
    setWindowTitle(board.left.name.empty() || board.right.name.empty()
                       ? QString::fromUtf8(caption_text)
                       : QString::fromUtf8(titled_caption)
                             .arg(to_qstring(board.left.name), to_qstring(board.right.name)));
    Clock->setText(to_qstring(board.clock));
    if (const QColor colour = board.running ? bright : stopped_colour;
        Clock->palette().color(QPalette::WindowText) != colour) {
        QPalette clock_palette = Clock->palette();
        clock_palette.setColor(QPalette::WindowText, colour);
        Clock->setPalette(clock_palette);
    }
    if (!clock_only) {
        fit_texts();
    }
}

QRect board_place(const QRect& room, const QRect& taken, const QMargins& frame) {
    // One screen: the board takes the room beside the desk (the wider side), at the audience's
    // proportions and no larger than it opens; a screen too narrow for both puts it below the desk,
    // and one with no room at all in its top right corner, as small as it may be.
    const int right = room.right() - taken.right() - frame.left() - frame.right();
    const int left = taken.left() - room.left() - frame.left() - frame.right();
    const int below = room.bottom() - taken.bottom() - frame.top() - frame.bottom();
    const int side = std::max(right, left);
    if (side >= smallest_board.width()) {
        const int w = std::min(opening_board.width(), side);
        const int h = std::min(w * 9 / 16, room.height() - frame.top() - frame.bottom());
        const int x = right >= left ? taken.right() + 1 + frame.left() : taken.left() - w - frame.right();
        const int y = std::clamp(taken.top() + frame.top(), room.top() + frame.top(),
                                 std::max(room.top() + frame.top(), room.bottom() - frame.bottom() - h + 1));
        return QRect(x, y, w, h);
    }
    if (below >= smallest_board.height()) {
        const int h = std::min(opening_board.height(), below);
        const int w = std::min(h * 16 / 9, room.width() - frame.left() - frame.right());
        const int x = std::clamp(taken.left() + frame.left(), room.left() + frame.left(),
                                 std::max(room.left() + frame.left(), room.right() - frame.right() - w + 1));
        return QRect(x, taken.bottom() + 1 + frame.top(), w, h);
    }
    // No room at all: the top right corner, over the desk's clock rather than its log, until the
    // secretary puts it elsewhere (remembered for the next time).
    return QRect(room.right() - frame.right() - smallest_board.width() + 1, room.top() + frame.top(),
                 smallest_board.width(), smallest_board.height());
}

void TScoreboardForm::place_beside(const QWidget& desk) {
    placing_ = true;
    const QRect remembered = QSettings(QStringLiteral("Fieldtally"), QStringLiteral("Fieldtally"))
                                 .value(QLatin1String(place_key))
                                 .toRect();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (remembered.isValid() && screen->availableGeometry().contains(remembered)) {
            move(remembered.topLeft());
            resize(remembered.size());
            placing_ = false;
            return;
        }
    }
    const QScreen* desk_screen = desk.screen();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != desk_screen) {
            const QRect room = screen->availableGeometry();
            move(room.topLeft());
            resize(std::min(width(), room.width()), std::min(height(), room.height()));
            placing_ = false;
            return;
        }
    }
    if (desk_screen == nullptr) {
        placing_ = false;
        return;
    }
    // The window's frame, where it is known (shown once): the board's frame must not cover the desk.
    const QMargins frame = isVisible() ? QMargins(geometry().left() - frameGeometry().left(),
                                                  geometry().top() - frameGeometry().top(),
                                                  frameGeometry().right() - geometry().right(),
                                                  frameGeometry().bottom() - geometry().bottom())
                                       : QMargins();
    setGeometry(board_place(desk_screen->availableGeometry(), desk.frameGeometry(), frame));
    placing_ = false;
}

void TScoreboardForm::remember_place() {
    if (placing_ || !isVisible() || (windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized))) {
        return;
    }
    QSettings(QStringLiteral("Fieldtally"), QStringLiteral("Fieldtally"))
        .setValue(QLatin1String(place_key), geometry());
}

void TScoreboardForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    remember_place();
}

void TScoreboardForm::fit_fonts() {
    if (layout() != nullptr) {
        layout()->activate();  // the places first: the texts are fitted to them
    }
    // The clock keeps to its column: its size never comes from its text, only from its place.
    const QRect room = Clock->contentsRect();
    int clock_size = std::max(8, std::min(room.height() * 3 / 4, 400));
    while (clock_size > 6) {
        const QFontMetrics metrics(face(digit_faces, clock_size, true));
        if (metrics.horizontalAdvance(QStringLiteral("000:00:0")) <= room.width() &&
            metrics.height() <= room.height()) {
            break;
        }
        clock_size = clock_size * 9 / 10;
    }
    Clock->setFont(face(digit_faces, clock_size, true));
    fit_texts();
}

void TScoreboardForm::fit_texts() {
    struct TFit {
        QLabel* label;
        QString text;
        const QStringList* faces;
        bool bold;
        bool name;  // one line, cut with an ellipsis when even the smallest type is too wide
    };
    const QString snitch =
        shown_.snitch.empty() ? QString() : QString::fromUtf8(snitch_text).arg(to_qstring(shown_.snitch));
    QStringList box;
    for (const TPenaltyShown& penalty : shown_.penalties) {
        QString line = to_qstring(penalty.player + " " + penalty.left);
        box << line.replace(QLatin1Char(' '), QChar(0x00A0));  // a name and its time never parted
    }
    const QString penalties =
        box.isEmpty() ? QString() : QString::fromUtf8(penalties_caption) + box.join(QLatin1Char('\n'));
    const QString state = shown_.timeout   ? QString::fromUtf8(timeout_text)
                          : shown_.running ? QString()
                                           : QString::fromUtf8(stopped_text);
    const TFit fits[] = {
        {Team1, to_qstring(shown_.left.name), &sans_faces, true, true},
        {Team2, to_qstring(shown_.right.name), &sans_faces, true, true},
        {Score1, QString::number(shown_.left.score), &digit_faces, true, false},
        {Score2, QString::number(shown_.right.score), &digit_faces, true, false},
        {Snitch, snitch, &sans_faces, false, true},
        {Penalties, penalties, &sans_faces, false, false},
        {State, state, &sans_faces, false, false},
    };
    // Each penalty a line of its own: the box's row takes room for all of them from the scores' row.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int lines = std::max(1, static_cast<int>(box.size()));
        if (grid->rowStretch(3) != lines) {
            grid->setRowStretch(3, lines);
            grid->activate();
        }
    }
    for (const TFit& fit : fits) {
        const QRect room = fit.label->contentsRect();
        const int lines = fit.name ? 1 : static_cast<int>(fit.text.count(QLatin1Char('\n'))) + 1;
        // The type as large as the place's height allows a line, no larger than a fifth of the board.
        int size = std::max(6, std::min(room.height() / lines * 4 / 5, height() / 5));
        QFont font = face(*fit.faces, size, fit.bold);
        while (size > 6) {
            const QFontMetrics metrics(font);
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, fit.text);
            if (needed.height() <= room.height() && (fit.name || needed.width() <= room.width())) {
                if (!fit.name || needed.width() <= room.width() || size <= std::max(6, room.height() / 3)) {
                    break;  // a name is cut rather than made smaller than a third of its place
                }
            }
            size = std::max(6, size * 9 / 10);
            font = face(*fit.faces, size, fit.bold);
        }
        fit.label->setFont(font);
        const QString shown =
            fit.name ? QFontMetrics(font).elidedText(fit.text, Qt::ElideRight, room.width()) : fit.text;
        if (fit.label->text() != shown) {
            fit.label->setText(shown);
        }
        fit.label->setAccessibleName(fit.text);  // a screen reader hears the whole name
    }
}

void TScoreboardForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_fonts();
    remember_place();
}

void TScoreboardForm::keyPressEvent(QKeyEvent* event) {
    // The only keys it takes: full screen on and off.
    if (event->key() == Qt::Key_F11 || (event->key() == Qt::Key_Escape && isFullScreen())) {
        // Back from full screen, the board has the size and place it had before.
        if (isFullScreen()) {
            showNormal();
            if (normal_geometry_.isValid()) {
                setGeometry(normal_geometry_);
            }
        } else {
            normal_geometry_ = geometry();
            showFullScreen();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
