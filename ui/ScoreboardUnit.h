// The scoreboard for the audience: the teams, their scores, the match clock and who caught the
// snitch, in large type on a dark ground, growing with the window (F11 toggles full screen). It
// follows every change of the session at once and takes no input that could change the match.
#pragma once

#include <QRect>
#include <QWidget>

#include "match_session.h"
#include "scoreboard.h"

class QLabel;

class TScoreboardForm : public QWidget, private TSessionListener {
    Q_OBJECT

public:
    explicit TScoreboardForm(TMatchSession& session);
    ~TScoreboardForm() override;

    // What it shows now.
    const TScoreboard& shown() const { return shown_; }

    // Where it first opens: on a screen other than the desk's where there is one (a projector),
    // otherwise beside the desk, over as little of it as the screen allows.
    void place_beside(const QWidget& desk);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void session_changed(const TSessionChange&) override { show_board(); }
    void clock_shown(const std::string&) override { show_board(); }
    void show_board();
    void fit_fonts();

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
};
