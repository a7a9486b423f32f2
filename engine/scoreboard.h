// What the audience sees: the teams, their scores, the match clock, who caught the snitch and the
// last event. One function makes it from the match session, so that the scoreboard window and the
// live files for streaming software show the same thing.
#pragma once

#include <string>
#include <vector>

#include "event_log.h"
#include "model.h"
#include "penalties.h"

class TMatchSession;

// What the board reads of the log: the description of the latest event that counts, and who
// caught the snitch ("Имя (Команда)", empty until the catch). Found from the log's end once after
// each change of the log (the session keeps it), never at every reading of the clock.
struct TLogFacts {
    std::string last_event;
    std::string snitch;
};
TLogFacts log_facts_of(const TMatch& match, const TEventLog& log);

struct TScoreboard {
    struct TSide {
        std::string name;       // the team's full name; empty before a match is set up
        std::string shortname;  // its short name
        int score = 0;
        bool operator==(const TSide&) const = default;
    };
    TSide left, right;       // side 1 and side 2
    std::string clock;       // the match clock as the desk shows it (mm:ss:t)
    bool running = false;    // the match clock runs
    bool timeout = false;    // a timeout is being timed
    std::string snitch;      // who caught the snitch, "Имя (Команда)"; empty until it is caught
    std::string last_event;  // the description of the last event that counts
    std::vector<TPenaltyShown> penalties;  // who is in the penalty box, and for how long
    bool operator==(const TScoreboard&) const = default;
};

TScoreboard scoreboard_of(const TMatchSession& session);

// All of it as one JSON object (UTF-8):
// {"team1":{"name":"…","short":"…","score":10},"team2":{…},"clock":"12:34:5","running":true,
//  "timeout":false,"snitch":"…","last_event":"…","penalties":[{"player":"…","left":"0:40","over":false},…]}
// The text of the penalty box: one penalty a line, "Волк (Драконы) 0:40".
std::string penalties_text(const std::vector<TPenaltyShown>& penalties);
std::string scoreboard_json(const TScoreboard& board);
