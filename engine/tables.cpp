/*
 * Turns the match model into the texts and colour indexes that the player table and the score
 * labels show. player_table_rows takes a row's colour from the player himself, while row_colour
 * recovers it from two shown cells, so both depend on the same role letters and player numbers.
 */
#include "tables.h"

#include "integer.h"
#include "text.h"

const std::array<std::string, player_table_columns> player_table_headers = {"Игрок", "№", "Амплуа", "Фолы",
                                                                            "Голы"};

std::array<std::string, player_table_columns> player_row_cells(const TPlayer& player) {
    std::string goals = std::to_string(player.goals);
    // Own goals are added only when there are some: 3 goals and 1 own goal read "3 (1)".
    if (player.own_goals != 0) {
        goals += " (" + std::to_string(player.own_goals) + ")";
    }
    return {display_name(player), std::to_string(number_of_player(player.id)), role_letter(player.position),
            std::to_string(player.fouls) + "/" + std::to_string(player.tech_fouls), goals};
}

std::vector<TPlayerRow> player_table_rows(const TTeam* team) {
    std::vector<TPlayerRow> rows;
    if (team == nullptr) {
        return rows;
    }
    // One pass per role makes the groups and keeps the order of team->players within each.
    for (int position = 0; position < role_count; ++position) {
        for (const auto& player : team->players) {
            if (player && player->position == position) {
                rows.push_back(
                    {player_row_cells(*player), player->on_field == 1 ? position : off_field_colour});
            }
        }
    }
    return rows;
}

std::optional<int> row_colour(const TTeam* team, std::string_view number_cell, std::string_view role_cell) {
    if (number_cell.empty()) {
        return std::nullopt;
    }
    int role = off_field_colour;
    const std::string letter = utf8_prefix(role_cell, 1);
    for (int position = 0; position < role_count; ++position) {
        if (!letter.empty() && role_letter(position) == letter) {
            role = position;
            break;
        }
    }
    const auto number = parse_integer(number_cell);
    // The number serves as an index into players. The sign is tested before the cast, which would
    // turn -1 into a huge index.
    if (team == nullptr || !number || *number < 0 ||
        static_cast<std::size_t>(*number) >= team->players.size()) {
        return off_field_colour;
    }
    const TPlayer* player = team->players[static_cast<std::size_t>(*number)].get();
    return player != nullptr && player->on_field == 1 ? role : off_field_colour;
}

std::optional<std::string> score_label_text(const TMatch& match, int side) {
    const TTeam* team = find_team(match, team_of_side(match, side));
    if (team == nullptr) {
        return std::nullopt;
    }
    return std::to_string(team->score);
}
