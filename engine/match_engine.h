// Applying event commands to the match and taking them back: scores, the players' counters,
// who is on the field, and the plus/minus rating.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command.h"
#include "match_host.h"
#include "model.h"

inline constexpr int32_t goal_points = 10;
inline constexpr int32_t snitch_points = 50;
inline constexpr int32_t goal_rating_step = 1;
inline constexpr int32_t snitch_rating_step = 5;

// What one command's effect did, apart from the counters it changed. The effect itself never
// asks anything: the questions around it are asked by whoever runs it, at the points where the
// rules put them.
struct TEffect {
    bool done = false;                   // the counters changed as the code says
    std::string rejection;               // why the effect was left out (the configuration), for panel 1
    bool toggles_clock = false;          // a snitch catch, or its take-back: the clock stops or resumes
    bool stops_clock = false;            // a catch or a type that stops the clock (or a take-back of one)
    std::optional<std::string> warning;  // a player has reached a foul limit
};

class TMatchEngine {
public:
    TMatchEngine(TMatch& match, TMatchHost& host) : match_(match), host_(host) {}

    const TMatch& match() const { return match_; }

    // Applies one command held in log row `row`, asking the host what the rules ask (the referees
    // before a catch counts, the timeout dialog between its two clock toggles, the removal warning
    // and the save offer once the counters are done).
    void apply_event(const TCommand& command, int row);
    // The same for a command's text, read first: false (nothing changed, nothing redrawn, the
    // reason shown) when the command is refused.
    bool apply_event(std::string_view text, int row);

    // A command refused before it could be applied: the reason shown where refusals are.
    void show_refusal(const std::string& reason) { host_.show_rejection(reason); }

    // Takes one command back with the opposite signs; asks nothing and shows no dialog. `row` is
    // the log row the command stood in, where there is one.
    void undo_event(const TCommand& command, int row = -1);
    // The same for a command's text, read first: false (nothing changed, the reason shown) when
    // the command is refused.
    bool undo_event(std::string_view text, int row = -1);

    // apply_event in two steps, for a caller that must change something in between (a hand edit
    // takes the old command back): first the questions that come before anything changes (the
    // referees before a catch counts, the timeout's dialog between its two clock toggles), then
    // the command applied with those answers.
    struct TAnswers {
        bool snitch_denied = false;
    };
    TAnswers ask_before(const TCommand& command, int row);
    void apply_answered(const TCommand& command, int row, const TAnswers& answers);

    // The effect of a command alone, as a replay needs it: applied or taken back, a catch counted as
    // confirmed; nothing asked, shown, toggled or redrawn.
    TEffect effect(const TCommand& command, bool undo);

    // Every on-field player of `team_id` gains `step`, every on-field player of the other
    // match team loses it.
    void rate_on_field(int32_t team_id, int32_t step);

    // The other team of the match: its id XOR both match team ids.
    int32_t other_match_team(int32_t team_id) const;

    // The text of the warning that a player must leave the field.
    static std::string removal_warning(const TPlayer& player, const TTeam& team);

private:
    void run(const TCommand& command, int row, bool undo, const TAnswers& answers);
    // What the command's effect acts on, found once; the reason when its parameters do not name what
    // the effect needs.
    struct TTargets {
        TPlayer* player = nullptr;    // the first parameter's player
        TTeam* team = nullptr;        // his team (a catch's team, when the catcher is no player)
        TPlayer* entering = nullptr;  // a substitution's second player
        std::optional<std::string> unfit;
    };
    TTargets targets(const TCommand& command) const;
    TEffect carry_out(const TCommand& command, bool undo);

    TMatch& match_;
    TMatchHost& host_;
};
