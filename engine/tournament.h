// A tournament's totals over the protocols of its matches: each protocol is replayed on the
// league's teams as a reopened match would be (nothing asked, a catch confirmed), and its
// counters are added up per player and per team.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config_loader.h"
#include "match_engine.h"
#include "match_host.h"
#include "model.h"
#include "protocol_reader.h"
#include "workbook.h"

struct TPlayerTotals {
    int32_t id = 0;
    int matches = 0;  // matches in which the player was on the field at some time
    int goals = 0;
    int fouls = 0;
    int tech_fouls = 0;
    int rating = 0;
};

struct TTeamTotals {
    int32_t id = 0;
    int matches = 0;
    int wins = 0;
    int draws = 0;
    int losses = 0;
    int points_for = 0;
    int points_against = 0;
    int snitches = 0;                          // snitch catches
    std::map<int32_t, TPlayerTotals> players;  // every player of the team file, by id
};

class TTournament {
public:
    TTournament() = default;
    TTournament(const TTournament&) = delete;
    TTournament& operator=(const TTournament&) = delete;

    // The league of the configuration folder: its teams and the event types the commands name.
    struct TLoaded {
        std::vector<std::filesystem::path> missing;  // required files that are not there
        std::vector<TLoadIssue> skipped;             // team entries left out
    };
    TLoaded load_configuration(const std::filesystem::path& folder);

    // The teams and players that protocols are checked against.
    const TMatch& league() const { return match_; }

    // Counts one match; returns what of it could not be counted, row by row (as when reopened).
    std::vector<std::string> add(const TProtocol& protocol);

    int matches() const { return matches_; }
    // Every team of the league, in id order.
    std::vector<const TTeamTotals*> teams() const;

private:
    TMatch match_;
    TReplayHost host_;
    std::unique_ptr<TMatchEngine> engine_;
    std::map<int32_t, TTeamTotals> teams_;
    int matches_ = 0;
};

// The workbook of the totals: the teams' results (most wins first, then the better point
// difference), the top scorers (ties share a place), then one sheet per team with every player
// of its file. Only the teams that played appear.
std::vector<TSheet> tournament_sheets(const TTournament& tournament);
