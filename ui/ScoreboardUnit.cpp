#include "ScoreboardUnit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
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
    for (QLabel* name : {Team1, Team2, Snitch}) {
        name->setWordWrap(true);
    }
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
    shown_ = board;
    setWindowTitle(board.left.name.empty() || board.right.name.empty()
                       ? QString::fromUtf8(caption_text)
                       : QString::fromUtf8(titled_caption)
                             .arg(to_qstring(board.left.name), to_qstring(board.right.name)));
    State->setText(board.timeout   ? QString::fromUtf8(timeout_text)
                   : board.running ? QString()
                                   : QString::fromUtf8(stopped_text));
    Team1->setText(to_qstring(board.left.name));
    Team2->setText(to_qstring(board.right.name));
    Score1->setText(QString::number(board.left.score));
    Score2->setText(QString::number(board.right.score));
    Clock->setText(to_qstring(board.clock));
    if (const QColor colour = board.running ? bright : stopped_colour;
        Clock->palette().color(QPalette::WindowText) != colour) {
        QPalette clock_palette = Clock->palette();
        clock_palette.setColor(QPalette::WindowText, colour);
        Clock->setPalette(clock_palette);
    }
    Snitch->setText(board.snitch.empty() ? QString()
                                         : QString::fromUtf8(snitch_text).arg(to_qstring(board.snitch)));
    // One penalty a line, its name and its time never parted.
    QStringList box;
    for (const TPenaltyShown& penalty : board.penalties) {
        QString line = to_qstring(penalty.player + " " + penalty.left);
        box << line.replace(QLatin1Char(' '), QChar(0x00A0));
    }
    Penalties->setText(box.isEmpty() ? QString()
                                     : QString::fromUtf8(penalties_caption) + box.join(QLatin1Char('\n')));
}

void TScoreboardForm::place_beside(const QWidget& desk) {
    const QScreen* desk_screen = desk.screen();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != desk_screen) {
            const QRect room = screen->availableGeometry();
            move(room.topLeft());
            resize(std::min(width(), room.width()), std::min(height(), room.height()));
            return;
        }
    }
    if (desk_screen == nullptr) {
        return;
    }
    const QRect room = desk_screen->availableGeometry();
    const QRect taken = desk.frameGeometry();
    // The wider side of the desk, and as much of the board as fits there; the rest over the desk's
    // edge rather than off the screen.
    const int right = room.right() - taken.right();
    const int left = taken.left() - room.left();
    const int x = right >= left ? std::min(taken.right() + 1, room.right() + 1 - width())
                                : std::max(room.left(), taken.left() - width());
    move(std::max(room.left(), x),
         std::clamp(taken.top(), room.top(), std::max(room.top(), room.bottom() + 1 - height())));
}

void TScoreboardForm::fit_fonts() {
    // Everything grows with the window: from a corner of a desk to a projector across the pitch.
    const int unit = std::max(6, std::min(height() / 2, width() / 4) / 6);
    Team1->setFont(face(sans_faces, std::max(10, unit), true));
    Team2->setFont(Team1->font());
    Score1->setFont(face(digit_faces, std::max(16, unit * 4), true));
    Score2->setFont(Score1->font());
    // The clock keeps to its column (a quarter of the width): its size never comes from its text.
    int clock_size = std::max(12, unit * 2);
    const int room = std::max(40, width() / 4 - 12);
    while (clock_size > 8 &&
           QFontMetrics(face(digit_faces, clock_size, true)).horizontalAdvance(QStringLiteral("00:00:0")) >
               room) {
        clock_size = clock_size * 9 / 10;
    }
    Clock->setFont(face(digit_faces, clock_size, true));
    Snitch->setFont(face(sans_faces, std::max(9, unit * 3 / 4), false));
    Penalties->setFont(Snitch->font());
    State->setFont(Snitch->font());
}

void TScoreboardForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_fonts();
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
