// What applying an event needs of the window around the engine. The engine opens nothing
// itself; the main window implements this, and tests use a scripted fake.
#pragma once

#include <optional>
#include <string>

struct TCommand;

// The questions the rules ask around a command's effect, and the dialogs they open: asked of the
// engine's host, and by the session of the people at the table.
class TEventQuestions {
public:
    virtual ~TEventQuestions();
    // "Do the referees confirm the snitch catch?" True only for Yes.
    virtual bool referees_confirm_snitch() = 0;
    // The timeout dialog for the event in log row `row`, shown modally. Its answer is what the row's
    // comment is to say (its length and the secretary's comment); nothing when it was closed
    // without ending the timeout.
    virtual std::optional<std::string> run_timeout(int row) = 0;
    // A player has reached a foul limit: a plain message with an OK button.
    virtual void warn_removal(const std::string& message) = 0;
    // The protocol save, offered right after a confirmed catch.
    virtual void save_protocol() = 0;
};

class TMatchHost : public TEventQuestions {
public:
    // A rejected command's message, in the status bar panel kept for it.
    virtual void show_rejection(const std::string& message) = 0;
    // The match clock's start/stop button: starts a stopped clock, stops a running one.
    virtual void toggle_clock() = 0;
    // Whether the match clock runs now.
    virtual bool clock_running() const = 0;
    // An event that ends play (a caught snitch, a type that stops the clock) in log row `row` stops a
    // running match clock at the moment it happened, the time in its row (a stopped clock stays
    // stopped); its take-back starts the clock again only where the event had stopped it.
    virtual void event_stops_clock(bool undo, int row) = 0;
    // Whether the setting to offer the protocol save right after a caught snitch is on.
    virtual bool offer_save_after_snitch() = 0;
    // Removes one row of the event log, the rows below moving up.
    virtual void remove_log_row(int row) = 0;
    // Redraw the player tables, then the score board.
    virtual void refresh_team_grids() = 0;
    virtual void refresh_score_labels() = 0;
    // A valid command has just been applied (or taken back) to the counters, for log row `row`
    // (-1 when no row is named); told before any question that follows it.
    virtual void effect_done(const TCommand& /*command*/, int /*row*/, bool /*undo*/) {}
};

// The questions answered as when nobody is there to be asked: a catch counts as confirmed, nothing
// is shown, no dialog opens, nothing is saved.
template <class THost>
class TUnasked : public THost {
public:
    bool referees_confirm_snitch() override { return true; }
    std::optional<std::string> run_timeout(int) override { return std::nullopt; }
    void warn_removal(const std::string&) override {}
    void save_protocol() override {}
};

// The host of a replay, which applies effects alone: nothing asked, shown, toggled or redrawn.
class TReplayHost : public TUnasked<TMatchHost> {
public:
    void show_rejection(const std::string&) override {}
    void toggle_clock() override {}
    bool clock_running() const override { return false; }
    void event_stops_clock(bool, int) override {}
    bool offer_save_after_snitch() override { return false; }
    void remove_log_row(int) override {}
    void refresh_team_grids() override {}
    void refresh_score_labels() override {}
};
