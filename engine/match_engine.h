// Applying event commands to the match and taking them back: scores, the players' counters,
// who is on the field, and the plus/minus rating.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

    // Validates and applies one command held in log row `row`, asking the host what the rules
    // ask (the referees before a catch counts, the timeout dialog between its two clock toggles,
    // the removal warning and the save offer once the counters are done). False (and nothing
    // changed, nothing redrawn) when the command is rejected; true otherwise, also when the
    // referees did not confirm a snitch catch.
    bool apply_event(std::string_view command, int row);

    // Takes one command back with the opposite signs; asks nothing and shows no dialog. `row` is
    // the log row the command stood in, where there is one.
    bool undo_event(std::string_view command, int row = -1);

    // apply_event in two steps, for a caller that must change something in between (a hand edit
    // takes the old command back): first the questions that come before anything changes (the
    // referees before a catch counts, the timeout's dialog between its two clock toggles), then
    // the command applied with those answers.
    struct TAnswers {
        bool snitch_denied = false;
    };
    TAnswers ask_before(std::string_view command, int row);
    bool apply_answered(std::string_view command, int row, const TAnswers& answers);

    // The effect of a command alone, as a replay needs it: validated, applied or taken back,
    // a catch counted as confirmed; nothing asked, shown, toggled or redrawn. Nothing when the
    // command is no valid command now.
    std::optional<TEffect> effect(std::string_view command, bool undo);

    // Every on-field player of `team_id` gains `step`, every on-field player of the other
    // match team loses it.
    void rate_on_field(int32_t team_id, int32_t step);

    // The other team of the match: its id XOR both match team ids.
    int32_t other_match_team(int32_t team_id) const;

    // The text of the warning that a player must leave the field.
    static std::string removal_warning(const TPlayer& player, const TTeam& team);

private:
    // A command that passed the check, split into its code and values.
    struct TParsed {
        std::string code;
        std::vector<int32_t> values;
    };
    std::optional<TParsed> parse(std::string_view command) const;
    bool run(std::string_view command, int row, bool undo, const TAnswers& answers);
    // Whether the command's parameters name what its effect needs; the reason when they do not.
    std::optional<std::string> unfit(const TParsed& parsed) const;
    TEffect carry_out(const TParsed& parsed, bool undo);

    TMatch& match_;
    TMatchHost& host_;
};
