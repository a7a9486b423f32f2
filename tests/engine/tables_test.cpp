/*
 * Checks the text and colours of a team's player table and the score label of each side, all
 * computed from plain match data. A row holds five text cells and a colour index, which
 * role_colours turns into RGB. Going on or off the field changes a row's colour but neither its
 * cells nor its place, so the tests compare the two separately.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "tables.h"

namespace {

using Cells = std::array<std::string, 5>;

TEST(PlayerTable, ListsByPositionThenNumberWithTheirStatistics) {
    auto team = make_team(3, "Третья", "Т3");
    add_player(*team, 1, 3, true, "Вратарь Один");
    add_player(*team, 2, 0, true, "Охотник Два", "Двойка");
    add_player(*team, 4, 0, false, "Охотник Четыре");
    add_player(*team, 5, 1, true, "Загонщик Пять");
    // The players are indexed by their number, not by the order they were added: slot 2 is Двойка,
    // slot 4 is Охотник Четыре.
    team->players[2]->fouls = 2;
    team->players[2]->tech_fouls = 1;
    team->players[2]->goals = 3;
    team->players[2]->own_goals = 1;
    team->players[4]->goals = 3;

    const auto rows = player_table_rows(team.get());
    ASSERT_EQ(rows.size(), 4u);
    // A nickname replaces the full name. Fouls read 2/1 with the technical ones after the slash,
    // and goals read 3 (1) with own goals in brackets, which are left out when there are none.
    EXPECT_EQ(rows[0].cells, (Cells{"Двойка", "2", "О", "2/1", "3 (1)"}));
    EXPECT_EQ(rows[1].cells, (Cells{"Охотник Четыре", "4", "О", "0/0", "3"}));
    EXPECT_EQ(rows[2].cells, (Cells{"Загонщик Пять", "5", "З", "0/0", "0"}));
    EXPECT_EQ(rows[3].cells, (Cells{"Вратарь Один", "1", "В", "0/0", "0"}));
    EXPECT_EQ(rows[0].colour, 0);
    EXPECT_EQ(rows[1].colour, off_field_colour);  // on the bench: grey
    EXPECT_EQ(rows[2].colour, 1);
    EXPECT_EQ(rows[3].colour, 3);
    EXPECT_TRUE(player_table_rows(nullptr).empty());
}

TEST(PlayerTable, ASubstitutionTurnsTheRowGreyWithoutMovingIt) {
    TMatch match = make_fixture_match();
    const auto before = player_table_rows(find_team(match, 7));
    // Player ids are the team's id times 100 plus the number, so 702 is number 2 of team 7.
    find_player(match, 702)->on_field = 0;
    find_player(match, 708)->on_field = 1;
    const auto after = player_table_rows(find_team(match, 7));
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(before[i].cells, after[i].cells);
    }
    EXPECT_EQ(after[1].cells[1], "2");
    EXPECT_EQ(after[1].colour, off_field_colour);
    EXPECT_EQ(after[3].cells[1], "8");
    EXPECT_EQ(after[3].colour, 0);
    EXPECT_EQ(rgb_of(role_colours[off_field_colour]), (TRgb{221, 221, 221}));
}

TEST(PlayerTable, EveryPlayerWithAPositionIsListedEvenBeyondSixteen) {
    for (int count : {16, 20}) {
        auto team = make_team(4, "Большая", "Б");
        for (int number = 0; number < count; ++number) {
            // Numbers start at 0 and the positions cycle through 0 to 3, so number 0 and the bench
            // must be listed too.
            add_player(*team, number, number % 4, number < 7, "Игрок");
        }
        EXPECT_EQ(player_table_rows(team.get()).size(), static_cast<std::size_t>(count));
    }
}

TEST(PlayerTable, RowColoursFollowWhatTheRowShows) {
    TMatch match = make_fixture_match();
    const TTeam* team = find_team(match, 7);
    struct TCase {
        std::string number;
        std::string role;
        std::optional<int> colour;
    };
    // An empty number gives no colour at all, while a benched player, an unknown role or a number
    // that matches nobody gives 4.
    for (const TCase& c : {TCase{"", "О", std::nullopt}, TCase{"1", "О", 0}, TCase{"4", "З", 1},
                           TCase{"6", "Л", 2}, TCase{"7", "В", 3}, TCase{"8", "О", 4},  // bench
                           TCase{"1", "Х", 4}, TCase{"1", "", 4},                       // no such role
                           TCase{"55", "О", 4}, TCase{"x", "О", 4}, TCase{"0", "О", 4}}) {
        EXPECT_EQ(row_colour(team, c.number, c.role), c.colour) << c.number << ' ' << c.role;
    }
    EXPECT_EQ(row_colour(nullptr, "1", "О"), 4);
    EXPECT_EQ(rgb_of(role_colours[0]), (TRgb{255, 170, 170}));
    EXPECT_EQ(rgb_of(role_colours[2]), (TRgb{255, 255, 136}));
    EXPECT_EQ(rgb_of(role_colours[3]), (TRgb{204, 204, 255}));
}

TEST(ScoreBoard, ShowsEachSidesScoreAndNothingForAnEmptySide) {
    TMatch match = make_fixture_match();
    find_team(match, 8)->score = 60;
    EXPECT_EQ(score_label_text(match, 1), "0");
    EXPECT_EQ(score_label_text(match, 2), "60");
    // With -1 both sides are left without a team, which must differ from a seated team's score of
    // 0.
    seat_teams(match, -1, -1);
    EXPECT_EQ(score_label_text(match, 1), std::nullopt);
}

}  // namespace
