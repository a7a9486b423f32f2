// The tournament's data as the page, streaming software and scripts read it: /state.json and the two
// parts of the push channel. Version 1, every field described in docs/tournament.md:
//
//   {"version":1,
//    "desks":[{"url":"http://…:8080","name":"Площадка
//    1","online":true,"last_seen":"2026-12-16T10:23:45+03:00",
//              "problem":"","board":{…the desk's own state.json…}}],
//    "matches":[{"team1":"…","team2":"…","short1":"…","short2":"…","score1":150,"score2":60,
//                "file":"…","desk":"Площадка 1","saved":"2026-12-16 10:21:07"}],
//    "standings":[{"place":1,"team":"…","short":"…","played":2,"won":2,"drawn":0,"lost":0,
//                  "points_for":300,"points_against":120,"difference":180}],
//    "scorers":[{"place":1,"player":"…","team":"…","short":"…","goals":7,"matches":2}],
//    "refused":[{"desk":"Площадка 2","file":"…","reason":"…"}]}
//
// The push channel sends "desks" ({"version":1,"desks":[…]}) whenever a desk changes, its clock at
// most ten times a second, and "results" (the rest, with "version") whenever a protocol comes or goes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scoreboard.h"
#include "tournament_results.h"

struct TDeskView {
    std::string url;
    std::string name;
    bool online = false;
    std::optional<std::chrono::system_clock::time_point> last_seen;
    std::string problem;               // why it is not online, in Russian
    std::optional<TScoreboard> board;  // its last known board
};

struct TRefusedProtocol {
    std::string desk;  // empty for a file put into the folder by hand
    std::string file;
    std::string reason;
};

// "desks":[…]
std::string tournament_desks_json(const std::vector<TDeskView>& desks);
// "matches":[…],"standings":[…],"scorers":[…],"refused":[…]; `desk_of` names the desk a file came
// from ("" when none). The matches newest first.
std::string tournament_results_json(const TTournamentResults& results,
                                    const std::vector<TRefusedProtocol>& refused,
                                    const std::function<std::string(const std::filesystem::path&)>& desk_of);
// A part as the push channel sends it, and the whole document: each {"version":1,…}.
std::string tournament_part(const std::string& members);
std::string tournament_state(const std::string& desks, const std::string& results);

// A moment as the documents write it: local time with its offset, "2026-12-16T10:23:45+03:00".
std::string iso_moment(std::chrono::system_clock::time_point moment);
