// What the player tables and the score board show, as plain data the window paints.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

inline constexpr int player_table_columns = 5;
inline constexpr int player_table_data_rows = 16;  // rows below the header; more players add rows

extern const std::array<std::string, player_table_columns> player_table_headers;

// Cell colours by role index (0..3 the roles on the field, 4 off the field or no role),
// as the window system writes them: 0xBBGGRR.
inline constexpr std::array<uint32_t, 5> role_colours = {0xAAAAFF, 0xAAFFAA, 0x88FFFF, 0xFFCCCC, 0xDDDDDD};
inline constexpr int off_field_colour = 4;

struct TRgb {
    int red;
    int green;
    int blue;
    bool operator==(const TRgb&) const = default;
};
constexpr TRgb rgb_of(uint32_t bgr) {
    return {static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
            static_cast<int>((bgr >> 16) & 0xFF)};
}

struct TPlayerRow {
    std::array<std::string, player_table_columns> cells;  // name, number, role letter, fouls, goals
    int colour = off_field_colour;                        // index into role_colours
};

// The rows of a team's table: chasers, beaters, seekers, keepers, each group by player
// number. Players whose position is none of the four are not listed. No team: no rows.
std::vector<TPlayerRow> player_table_rows(const TTeam* team);

// The five cell texts of one player.
std::array<std::string, player_table_columns> player_row_cells(const TPlayer& player);

// The colour of a painted row, decided from what the row shows: the role letter in column 2
// picks the role, the number in column 1 finds the player, whose on_field turns the row grey
// when he is off. nullopt for a row that keeps the grid's own look (column 1 empty).
// A number that names no player paints grey.
std::optional<int> row_colour(const TTeam* team, std::string_view number_cell, std::string_view role_cell);

// The score label of a side: the team's score in decimal; nullopt when the side has no team.
std::optional<std::string> score_label_text(const TMatch& match, int side);
