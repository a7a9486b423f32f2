/*
 * Turns the state of the desks and the counted results into JSON text by appending to a string.
 * The desks and results builders return bare members without outer braces, so the same text can go
 * either alone into tournament_part or side by side into tournament_state, which add the braces
 * and the version. Team and player names are looked up in the league by id rather than taken from
 * the protocols or totals. No state is kept between calls.
 */
#include "tournament_state.h"

#include <algorithm>
#include <ctime>

#include "json.h"

namespace {

// Only the text is escaped; the name goes in as it stands, so it must need no escaping. Pass first
// for the member that opens an object, or a comma would follow the brace.
void member(std::string& out, const char* name, const std::string& text, bool first = false) {
    out += first ? "\"" : ",\"";
    out += name;
    out += "\":";
    append_json_string(out, text);
}

// Writes the comma unconditionally, so a number cannot open an object through it; rows that begin
// with a place write that member by hand.
void member(std::string& out, const char* name, int64_t number) {
    out += ",\"";
    out += name;
    out += "\":" + std::to_string(number);
}

}  // namespace

std::string iso_moment(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    // Fills the caller's own tm, so calls from several threads do not share a buffer.
    localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso = text;
    // The length check keeps size() - 2 from wrapping round on a short text.
    if (iso.size() >= 5) {
        iso.insert(iso.size() - 2, ":");  // +0300 as +03:00
    }
    return iso;
}

std::string tournament_desks_json(const std::vector<TDeskView>& desks) {
    std::string out = "\"desks\":[";
    for (std::size_t i = 0; i < desks.size(); ++i) {
        const TDeskView& desk = desks[i];
        out += i == 0 ? "{" : ",{";
        member(out, "url", desk.url, true);
        member(out, "name", desk.name);
        out += std::string(",\"online\":") + (desk.online ? "true" : "false");
        out += ",\"last_seen\":";
        if (desk.last_seen) {
            append_json_string(out, iso_moment(*desk.last_seen));
        } else {
            out += "null";
        }
        member(out, "problem", desk.problem);
        out += ",\"board\":";
        if (desk.board) {
            // The board is nested as JSON, not as a quoted string, so it is not escaped; the
            // newlines at its end are cut to let the object go on after it.
            std::string board = scoreboard_json(*desk.board);
            while (!board.empty() && board.back() == '\n') {
                board.pop_back();
            }
            out += board;
        } else {
            out += "null";
        }
        out += "}";
    }
    return out + "]";
}

std::string tournament_results_json(const TTournamentResults& results,
                                    const std::vector<TRefusedProtocol>& refused,
                                    const std::function<std::string(const std::filesystem::path&)>& desk_of) {
    const TMatch& league = results.tournament().league();
    // A copy, so sorting it leaves the order inside the results alone.
    std::vector<TTournamentResults::TCountedMatch> matches = results.counted();
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) {
        return a.gathered->saved > b.gathered->saved;  // the latest first; equal ones in file order
    });
    std::string out = "\"matches\":[";
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const TGathered& gathered = *matches[i].gathered;
        // Both ids must be in the league, since the lookup is dereferenced at once.
        const TTeam& first = *find_team(league, gathered.protocol.team1);
        const TTeam& second = *find_team(league, gathered.protocol.team2);
        out += i == 0 ? "{" : ",{";
        member(out, "team1", first.name, true);
        member(out, "team2", second.name);
        member(out, "short1", first.shortname);
        member(out, "short2", second.shortname);
        member(out, "score1", matches[i].totals->score(0));
        member(out, "score2", matches[i].totals->score(1));
        member(out, "file", gathered.file.filename().string());
        member(out, "desk", desk_of(gathered.file));
        member(out, "saved", gathered.saved);
        out += "}";
    }
    out += "],\"standings\":[";
    // Zero marks the first row until the increment below makes it 1. Places simply follow the
    // order of standings(), so teams level on everything still get different numbers.
    int place = 0;
    for (const TTeamTotals* team : standings(results.tournament())) {
        const TTeam& source = *find_team(league, team->id);
        out += place == 0 ? "{" : ",{";
        out += "\"place\":" + std::to_string(++place);
        member(out, "team", source.name);
        member(out, "short", source.shortname);
        member(out, "played", team->matches);
        member(out, "won", team->wins);
        member(out, "drawn", team->draws);
        member(out, "lost", team->losses);
        member(out, "points_for", team->points_for);
        member(out, "points_against", team->points_against);
        member(out, "difference", team->points_for - team->points_against);
        out += "}";
    }
    out += "],\"scorers\":[";
    // A scorer's place comes ready from scorers(), so a separate flag decides the comma here.
    bool first_scorer = true;
    for (const TScorer& scorer : scorers(results.tournament())) {
        out += first_scorer ? "{" : ",{";
        first_scorer = false;
        out += "\"place\":" + std::to_string(scorer.place);
        member(out, "player", display_name(*find_player(league, scorer.player->id)));
        const TTeam& team = *find_team(league, scorer.team->id);
        member(out, "team", team.name);
        member(out, "short", team.shortname);
        member(out, "goals", scorer.player->goals);
        member(out, "matches", scorer.player->matches);
        out += "}";
    }
    out += "],\"refused\":[";
    for (std::size_t i = 0; i < refused.size(); ++i) {
        out += i == 0 ? "{" : ",{";
        member(out, "desk", refused[i].desk, true);
        member(out, "file", refused[i].file);
        member(out, "reason", refused[i].reason);
        out += "}";
    }
    return out + "]";
}

// The members must not be empty or start with a comma: "desks":[] becomes
// {"version":1,"desks":[]}.
std::string tournament_part(const std::string& members) {
    return "{\"version\":1," + members + "}\n";
}

std::string tournament_state(const std::string& desks, const std::string& results) {
    return "{\"version\":1," + desks + "," + results + "}\n";
}
