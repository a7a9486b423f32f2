// Applying event commands to the match and taking them back: scores, the players' counters,
// who is on the field, and the plus/minus rating.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "match_host.h"
#include "model.h"

inline constexpr int32_t goal_points = 10;
inline constexpr int32_t snitch_points = 50;
inline constexpr int32_t goal_rating_step = 1;
inline constexpr int32_t snitch_rating_step = 5;

class TMatchEngine {
public:
    TMatchEngine(TMatch& match, TMatchHost& host) : match_(match), host_(host) {}

    const TMatch& match() const { return match_; }

    // Validates and applies one command held in log row `row`. False (and nothing changed,
    // nothing redrawn) when the command is rejected; true otherwise, also when the referees
    // did not confirm a snitch catch.
    bool apply_event(std::string_view command, int row);

    // Takes one command back with the opposite signs; asks nothing and shows no dialog.
    bool undo_event(std::string_view command);

    // Every on-field player of `team_id` gains `step`, every on-field player of the other
    // match team loses it.
    void rate_on_field(int32_t team_id, int32_t step);

    // The other team of the match: its id XOR both match team ids.
    int32_t other_match_team(int32_t team_id) const;

    // The text of the warning that a player must leave the field.
    static std::string removal_warning(const TPlayer& player, const TTeam& team);

private:
    bool run(std::string_view command, int row, bool undo);
    void carry_out(const std::string& code, const std::vector<int32_t>& values, int row, bool undo);

    TMatch& match_;
    TMatchHost& host_;
};
