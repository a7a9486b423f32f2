/*
 * Lays a match out as cells: a header row, then for each side a team row followed by its players.
 * report_cells walks the two teams and leaves each player's line to add_player_row. A player's row
 * follows from the slot in the team, so empty slots leave gaps in the numbering.
 */
#include "report_layout.h"

namespace {

void add_player_row(std::vector<TReportCell>& cells, int row, const TPlayer& player) {
    // Own goals follow in brackets, 3 goals and 1 own goal giving "3 (1)", so this cell is text
    // while a team's score is a number.
    std::string goals = std::to_string(player.goals);
    if (player.own_goals > 0) {
        goals += " (" + std::to_string(player.own_goals) + ")";
    }
    const std::string role = player.position < role_count ? role_names[player.position] : std::string();
    cells.push_back(TReportCell::of_text(row, 1, display_name(player)));
    cells.push_back(TReportCell::of_text(row, 2, role));
    cells.push_back(TReportCell::of_text(row, 3, goals));
    cells.push_back(TReportCell::of_text(
        row, 4, std::to_string(player.fouls) + " \\ " + std::to_string(player.tech_fouls)));
    cells.push_back(TReportCell::of_number(row, 5, player.rating));
}

}  // namespace

std::vector<TReportCell> report_cells(const TMatch& match) {
    std::vector<TReportCell> cells;
    const TTeam* first = find_team(match, team_of_side(match, 1));
    const TTeam* second = find_team(match, team_of_side(match, 2));
    if (first == nullptr || second == nullptr) {
        return cells;
    }
    cells.push_back(TReportCell::of_text(1, 2, "Амплуа"));
    cells.push_back(TReportCell::of_text(1, 3, "Голы (автоголы)"));
    cells.push_back(TReportCell::of_text(1, 4, "Фолы\\технические фолы"));
    cells.push_back(TReportCell::of_text(1, 5, "Рейтинг +/-"));
    int team_row = 2;
    for (const TTeam* team : {first, second}) {
        cells.push_back(TReportCell::of_text(team_row, 1, team->name));
        cells.push_back(TReportCell::of_number(team_row, 3, team->score));
        for (std::size_t k = 0; k < team->players.size(); ++k) {
            if (team->players[k]) {
                add_player_row(cells, team_row + 1 + static_cast<int>(k), *team->players[k]);
            }
        }
        // Past the team's row, its slots and one blank row: with 12 slots the first team stands on
        // row 2 and the second on 16.
        team_row += static_cast<int>(team->players.size()) + 2;
    }
    return cells;
}
