// A tournament's totals over the protocols of its matches: each protocol is replayed on the
// league's teams as a reopened match would be (nothing asked, a catch confirmed), and its
// counters are added up per player and per team.
#pragma once

#include <array>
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

// What one match adds to the totals: its two teams' results and their players' counters, and what
// of its protocol could not be counted. Kept by a program that counts matches as they come and go
// (the tournament's), so that a match is replayed once however often the totals are made again.
struct TMatchTotals {
    std::array<TTeamTotals, 2> teams;   // side 1 and side 2, each with the players of its team file
    std::vector<std::string> problems;  // row by row, as when reopened
    int score(int side) const { return teams[static_cast<std::size_t>(side)].points_for; }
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
    // What one match would add, the totals unchanged (its teams must be the league's, as
    // read_protocol checks).
    TMatchTotals count(const TProtocol& protocol);
    // Adds a match counted before.
    void add(const TMatchTotals& match);
    // Every total back to zero, the league kept.
    void clear_totals();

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

// The teams that played, in the order of the standings: most wins first, then the better point
// difference, then more points scored; teams equal in all three in the order of their ids.
std::vector<const TTeamTotals*> standings(const TTournament& tournament);

// Everyone who scored, most goals first; equal goals share a place.
struct TScorer {
    const TPlayerTotals* player = nullptr;
    const TTeamTotals* team = nullptr;
    int place = 0;
};
std::vector<TScorer> scorers(const TTournament& tournament);

// The workbook of the totals: the teams' results (in the order of the standings), the top scorers,
// then one sheet per team with every player of its file. Only the teams that played appear.
std::vector<TSheet> tournament_sheets(const TTournament& tournament);
