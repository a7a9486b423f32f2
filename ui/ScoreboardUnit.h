// The scoreboard for the audience: the teams, their scores, the match clock and who caught the
// snitch, in large type on a dark ground, growing with the window (F11 toggles full screen). It
// follows every change of the session at once and takes no input that could change the match.
#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>

#include "match_session.h"
#include "scoreboard.h"

class QLabel;

// Where the board goes on the desk's only screen (`room`, the screen's free area), beside the desk
// (`taken`, its frame); `frame`: the board's own window frame. The rect of the board's client area.
QRect board_place(const QRect& room, const QRect& taken, const QMargins& frame);

class TScoreboardForm : public QWidget, private TSessionListener {
    Q_OBJECT

public:
    explicit TScoreboardForm(TMatchSession& session);
    ~TScoreboardForm() override;

    // What it shows now.
    const TScoreboard& shown() const { return shown_; }

    // Where it opens: where the secretary last put it, when that is on a screen; otherwise on a
    // screen other than the desk's where there is one (a projector); otherwise beside the desk, as
    // large as the room beside it allows and never over it, below it when the screen is too narrow,
    // and in the top right corner only when there is no room at all.
    void place_beside(const QWidget& desk);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void session_changed(const TSessionChange&) override { show_board(); }
    void clock_shown(const std::string&) override { show_board(); }
    void show_board();
    void fit_fonts();
    // Every text the board shows fits its place, whatever the window's size: the largest type that
    // fits, and a name too long for its place cut with an ellipsis.
    void fit_texts();
    // Where the secretary put it, kept for the next time it opens.
    void remember_place();

    TMatchSession& session_;
    TScoreboard shown_;
    QLabel* Team1 = nullptr;
    QLabel* Team2 = nullptr;
    QLabel* Score1 = nullptr;
    QLabel* Score2 = nullptr;
    QLabel* Clock = nullptr;
    QLabel* Snitch = nullptr;
    QLabel* Penalties = nullptr;
    QLabel* State = nullptr;  // «Таймаут», «Часы остановлены»
    QRect normal_geometry_;   // before F11, to come back to
    bool placing_ = false;    // the program is placing it: not the secretary's choice
};
