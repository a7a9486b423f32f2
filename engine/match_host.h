// What applying an event needs of the window around the engine. The engine opens nothing
// itself; the main window implements this, and tests use a scripted fake.
#pragma once

#include <string>

class TMatchHost {
public:
    virtual ~TMatchHost();

    // A rejected command's message, in the status bar panel kept for it.
    virtual void show_rejection(const std::string& message) = 0;
    // A player has reached a foul limit: a plain message with an OK button.
    virtual void warn_removal(const std::string& message) = 0;
    // "Do the referees confirm the snitch catch?" True only for Yes.
    virtual bool referees_confirm_snitch() = 0;
    // The match clock's start/stop button: starts a stopped clock, stops a running one.
    virtual void toggle_clock() = 0;
    // A caught snitch stops the match clock (a stopped clock stays stopped); its take-back starts
    // the clock again only where the catch had stopped it.
    virtual void catch_stops_clock(bool undo) = 0;
    // The timeout dialog for the event in log row `row`, shown modally.
    virtual void run_timeout(int row) = 0;
    // Whether the setting to offer the protocol save right after a caught snitch is on.
    virtual bool offer_save_after_snitch() = 0;
    // The protocol save command.
    virtual void save_protocol() = 0;
    // Removes one row of the event log, the rows below moving up.
    virtual void remove_log_row(int row) = 0;
    // Redraw the player tables, then the score board.
    virtual void refresh_team_grids() = 0;
    virtual void refresh_score_labels() = 0;
    // A valid command has just been applied (or taken back) to the counters, for log row `row`
    // (-1 when no row is named); told before any question that follows it.
    virtual void effect_done(const std::string& /*command*/, int /*row*/, bool /*undo*/) {}
};

// The host of a replay, which applies effects alone: nothing is asked (a catch counts as
// confirmed), shown or saved.
class TReplayHost : public TMatchHost {
public:
    void show_rejection(const std::string&) override {}
    void warn_removal(const std::string&) override {}
    bool referees_confirm_snitch() override { return true; }
    void toggle_clock() override {}
    void catch_stops_clock(bool) override {}
    void run_timeout(int) override {}
    bool offer_save_after_snitch() override { return false; }
    void save_protocol() override {}
    void remove_log_row(int) override {}
    void refresh_team_grids() override {}
    void refresh_score_labels() override {}
};
