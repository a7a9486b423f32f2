/*
 * Replays protocols on one shared league, sums what they give per team and player, and lays the
 * sums out as workbook sheets. load_configuration comes first: it fills match_ and teams_ and
 * makes the engine that count replays with. count leaves teams_ alone but plays on match_, so each
 * result is copied out into a TMatchTotals, which add then sums. standings, scorers and
 * tournament_sheets only read the totals and take names from the league by id.
 */
#include "tournament.h"

#include <algorithm>
#include <set>

#include "event_log.h"
#include "integer.h"
#include "match_host.h"
#include "protocol_rebuild.h"
#include "text.h"

TTournament::TLoaded TTournament::load_configuration(const std::filesystem::path& folder) {
    TConfiguration configuration = read_configuration(folder);
    TLoaded loaded{std::move(configuration.missing), std::move(configuration.skipped)};
    match_ = TMatch{};
    match_.teams_table = std::move(configuration.teams);
    match_.event_types = std::move(configuration.event_types);
    match_.event_kinds = std::move(configuration.event_kinds);
    // Made once match_ holds the new league, replacing the engine of an earlier load.
    engine_ = std::make_unique<TMatchEngine>(match_, host_);
    teams_.clear();
    matches_ = 0;
    for (const auto& team : match_.teams_table) {
        if (!team) {
            continue;
        }
        // Each team and player starts with a zero entry, so teams() also returns teams that have
        // not played; standings, scorers and the sheets leave those out by their matches.
        TTeamTotals& totals = teams_[team->id];
        totals.id = team->id;
        for (const auto& player : team->players) {
            if (player) {
                totals.players[player->id].id = player->id;
            }
        }
    }
    return loaded;
}

std::vector<std::string> TTournament::add(const TProtocol& protocol) {
    TMatchTotals match = count(protocol);
    add(match);
    return std::move(match.problems);
}

// Plays the protocol on match_ and reads the result from the teams' own counters, which is why it
// is not const. It needs a loaded configuration, since engine_ is null before that, and both team
// ids in the league. The counters are taken as this match's alone, so the rebuild has to start
// them from zero.
TMatchTotals TTournament::count(const TProtocol& protocol) {
    TEventLog log;
    std::set<int32_t> played;
    // Adds those on the field at this moment. The set holds an id once however many rows see the
    // player there, so his match counts as 1.
    auto note_on_field = [&] {
        for (const int32_t id : {protocol.team1, protocol.team2}) {
            for (const auto& player : find_team(match_, id)->players) {
                if (player && player->on_field == 1) {
                    played.insert(player->id);
                }
            }
        }
    };
    std::map<int32_t, int> caught;
    TMatchTotals result;
    result.problems = rebuild_from_protocol(
        match_, log, *engine_, protocol,
        [](const TPlayer&, const TTeam&, const std::vector<std::string>& roles) {
            return TValue{0, roles.front()};  // the first of the player's roles: counting needs no position
        },
        [&](const TCommand& command, const TEffect& effect) {
            if (effect.done && effect.toggles_clock) {  // a catch: its player's team
                ++caught[team_of_player(command.value(0))];
            }
            // Looked at on each call and not only at the end: a player replaced during the match
            // no longer has on_field 1 when the replay is over.
            note_on_field();
        });
    note_on_field();  // the line-up, when no row counted
    const TTeam& first = *find_team(match_, protocol.team1);
    const TTeam& second = *find_team(match_, protocol.team2);
    // Each side is read against the other, so exactly one of wins, draws and losses is 1. At 90:60
    // the first team gets points_for 90, points_against 60 and a win, the second 60, 90 and a
    // loss.
    for (const TTeam* team : {&first, &second}) {
        const TTeam& other = team == &first ? second : first;
        TTeamTotals& totals = result.teams[team == &first ? 0 : 1];
        totals.id = team->id;
        totals.matches = 1;
        totals.points_for = team->score;
        totals.points_against = other.score;
        totals.wins = team->score > other.score ? 1 : 0;
        totals.draws = team->score == other.score ? 1 : 0;
        totals.losses = team->score < other.score ? 1 : 0;
        totals.snitches = caught[team->id];
        for (const auto& player : team->players) {
            if (!player) {
                continue;
            }
            // Players who stayed off get an entry too, with matches 0, so the team's sheet can
            // list them.
            TPlayerTotals& sums = totals.players[player->id];
            sums.id = player->id;
            sums.matches = played.count(player->id) > 0 ? 1 : 0;
            sums.goals = player->goals;
            sums.fouls = player->fouls;
            sums.tech_fouls = player->tech_fouls;
            sums.rating = player->rating;
        }
    }
    return result;
}

// Sums a counted match without replaying it. A match passed twice counts twice, so choosing what
// to add is up to the caller.
void TTournament::add(const TMatchTotals& match) {
    for (const TTeamTotals& team : match.teams) {
        TTeamTotals& totals = teams_[team.id];
        totals.id = team.id;
        totals.matches += team.matches;
        totals.wins += team.wins;
        totals.draws += team.draws;
        totals.losses += team.losses;
        totals.points_for += team.points_for;
        totals.points_against += team.points_against;
        totals.snitches += team.snitches;
        for (const auto& [id, player] : team.players) {
            TPlayerTotals& sums = totals.players[id];
            sums.id = id;
            sums.matches += player.matches;
            sums.goals += player.goals;
            sums.fouls += player.fouls;
            sums.tech_fouls += player.tech_fouls;
            sums.rating += player.rating;
        }
    }
    ++matches_;
}

// Puts fresh entries under the same keys. Pointers to a team's totals stay good, but its players
// map is replaced, so pointers to TPlayerTotals, as in TScorer, do not outlive this call.
void TTournament::clear_totals() {
    for (auto& [id, team] : teams_) {
        TTeamTotals cleared;
        cleared.id = id;
        for (const auto& [player, sums] : team.players) {
            cleared.players[player].id = player;
        }
        team = std::move(cleared);
    }
    matches_ = 0;
}

std::vector<const TTeamTotals*> TTournament::teams() const {
    std::vector<const TTeamTotals*> result;
    for (const auto& [id, totals] : teams_) {
        result.push_back(&totals);
    }
    return result;
}

namespace {

const char* const results_sheet = "Команды";
const char* const scorers_sheet = "Бомбардиры";
const char* const results_header[] = {"Команда", "Матчи",     "Победы",  "Ничьи", "Поражения",
                                      "Забито",  "Пропущено", "Разница", "Снитчи"};
const char* const scorers_header[] = {"Место", "Игрок", "Команда", "Голы", "Матчи"};
const char* const team_header[] = {"№", "Игрок", "Матчи", "Голы", "Фолы", "Технические фолы", "Рейтинг +/-"};
const char* const total_text = "Итого";

// N comes from the array itself, so a header can grow without a count to keep in step. Index 0
// goes to column 1.
template <std::size_t N>
void add_header(std::vector<TReportCell>& cells, int row, const char* const (&texts)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        cells.push_back(TReportCell::of_text(row, static_cast<int>(i) + 1, texts[i]));
    }
}

}  // namespace

std::vector<const TTeamTotals*> standings(const TTournament& tournament) {
    std::vector<const TTeamTotals*> ranked;
    for (const TTeamTotals* team : tournament.teams()) {
        if (team->matches > 0) {
            ranked.push_back(team);
        }
    }
    // The order by id among full ties comes from teams() walking a map and from the sort being
    // stable; std::sort would not keep it. With equal wins, 200:150 (+50) ranks above 230:190
    // (+40), although the latter team scored more.
    std::stable_sort(ranked.begin(), ranked.end(), [](const TTeamTotals* a, const TTeamTotals* b) {
        const int a_difference = a->points_for - a->points_against;
        const int b_difference = b->points_for - b->points_against;
        if (a->wins != b->wins) {
            return a->wins > b->wins;
        }
        if (a_difference != b_difference) {
            return a_difference > b_difference;
        }
        return a->points_for > b->points_for;
    });
    return ranked;
}

std::vector<TScorer> scorers(const TTournament& tournament) {
    std::vector<TScorer> scoring;
    for (const TTeamTotals* team : tournament.teams()) {
        if (team->matches == 0) {
            continue;
        }
        for (const auto& [id, player] : team->players) {
            if (player.goals > 0) {
                scoring.push_back({&player, team, 0});
            }
        }
    }
    std::stable_sort(scoring.begin(), scoring.end(),
                     [](const TScorer& a, const TScorer& b) { return a.player->goals > b.player->goals; });
    for (std::size_t i = 0; i < scoring.size(); ++i) {
        // A tie takes the place of the row before, otherwise the place is the position in the
        // list, so places are skipped after a tie: goals 5, 4, 4, 2 give places 1, 2, 2, 4.
        scoring[i].place = i > 0 && scoring[i].player->goals == scoring[i - 1].player->goals
                               ? scoring[i - 1].place
                               : static_cast<int>(i) + 1;
    }
    return scoring;
}

std::vector<TSheet> tournament_sheets(const TTournament& tournament) {
    const TMatch& league = tournament.league();
    std::vector<const TTeamTotals*> played;
    for (const TTeamTotals* team : tournament.teams()) {
        if (team->matches > 0) {
            played.push_back(team);
        }
    }
    // The result of find_team is used at once, so every id in the totals must belong to a team of
    // the league.
    auto name_of = [&league](int32_t id) { return find_team(league, id)->name; };

    // A sheet with its header row in bold, kept in view and on every printed page.
    auto sheet_of = [](std::string name, std::vector<double> widths, int header_row) {
        TSheet sheet;
        sheet.name = std::move(name);
        sheet.widths = std::move(widths);
        sheet.header_rows = header_row;
        sheet.fit_page_width = true;
        return sheet;
    };
    TSheet results = sheet_of(results_sheet, {32, 8, 8, 8, 10, 8, 10, 9, 8}, 1);
    add_header(results.cells, 1, results_header);
    int row = 2;
    for (const TTeamTotals* team : standings(tournament)) {
        results.cells.push_back(TReportCell::of_text(row, 1, name_of(team->id)));
        // In the order of results_header after the team's name; a column added or moved there must
        // change here and in the widths too.
        const int values[] = {team->matches,
                              team->wins,
                              team->draws,
                              team->losses,
                              team->points_for,
                              team->points_against,
                              team->points_for - team->points_against,
                              team->snitches};
        for (std::size_t i = 0; i < std::size(values); ++i) {
            results.cells.push_back(TReportCell::of_number(row, static_cast<int>(i) + 2, values[i]));
        }
        ++row;
    }

    TSheet scoring = sheet_of(scorers_sheet, {8, 28, 32, 8, 8}, 1);
    add_header(scoring.cells, 1, scorers_header);
    row = 2;
    for (const TScorer& scorer : scorers(tournament)) {
        scoring.cells.push_back(TReportCell::of_number(row, 1, scorer.place));
        scoring.cells.push_back(
            TReportCell::of_text(row, 2, display_name(*find_player(league, scorer.player->id))));
        scoring.cells.push_back(TReportCell::of_text(row, 3, name_of(scorer.team->id)));
        scoring.cells.push_back(TReportCell::of_number(row, 4, scorer.player->goals));
        scoring.cells.push_back(TReportCell::of_number(row, 5, scorer.player->matches));
        ++row;
    }

    std::vector<TSheet> sheets{std::move(results), std::move(scoring)};
    // Names already in use, handed to sheet_name for each team. It starts with the two fixed
    // sheets and grows by each name given, since two teams may share a short name.
    std::vector<std::string> taken{results_sheet, scorers_sheet};
    for (const TTeamTotals* team : played) {
        const TTeam& source = *find_team(league, team->id);
        TSheet sheet = sheet_of(sheet_name(source.shortname.empty() ? source.name : source.shortname, taken),
                                {5, 28, 8, 8, 8, 18, 12}, 2);
        taken.push_back(sheet.name);
        sheet.cells.push_back(TReportCell::of_text(1, 1, source.name));
        add_header(sheet.cells, 2, team_header);
        row = 3;
        // Gathers the total row. Matches are left out on purpose: two players in the same match
        // would add up to 2, so that cell takes team->matches instead.
        TPlayerTotals sum;
        for (const auto& [id, player] : team->players) {
            const int values[] = {player.matches, player.goals, player.fouls, player.tech_fouls,
                                  player.rating};
            sheet.cells.push_back(TReportCell::of_number(row, 1, number_of_player(id)));
            sheet.cells.push_back(TReportCell::of_text(row, 2, display_name(*find_player(league, id))));
            for (std::size_t i = 0; i < std::size(values); ++i) {
                sheet.cells.push_back(TReportCell::of_number(row, static_cast<int>(i) + 3, values[i]));
            }
            sum.goals += player.goals;
            sum.fouls += player.fouls;
            sum.tech_fouls += player.tech_fouls;
            sum.rating += player.rating;
            ++row;
        }
        // The loop leaves row just below the last player: with 15 players in rows 3 to 17, the
        // total stands in row 18.
        sheet.cells.push_back(TReportCell::of_text(row, 2, total_text));
        sheet.cells.push_back(TReportCell::of_number(row, 3, team->matches));
        sheet.cells.push_back(TReportCell::of_number(row, 4, sum.goals));
        sheet.cells.push_back(TReportCell::of_number(row, 5, sum.fouls));
        sheet.cells.push_back(TReportCell::of_number(row, 6, sum.tech_fouls));
        sheet.cells.push_back(TReportCell::of_number(row, 7, sum.rating));
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}
