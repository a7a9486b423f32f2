/*
 * Checks how match commands change scores, counters, ratings and field flags, and in what order
 * the engine calls back to its host. Each test starts from its own fixture match with teams 7 and
 * 8 seated, sends commands through apply_event or undo_event, then reads the match directly and
 * compares the calls the host recorded. A player's id is his team's number times 100 plus his own,
 * so 702 belongs to team 7. The last test sends random valid commands through apply and undo and
 * compares text snapshots of the match.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "command.h"
#include "fixture.h"
#include "match_engine.h"

namespace {

class MatchEngine : public testing::Test {
protected:
    // Members are initialised in the order they are declared, so match and host have to stand
    // before the engine that is handed both.
    TMatch match = make_fixture_match();
    TFakeHost host;
    TMatchEngine engine{match, host};

    // The lookup is dereferenced without a check, so ask only for ids the fixture holds. Team 9 is
    // one of them although it is not seated.
    TPlayer& player(int32_t id) { return *find_player(match, id); }
    TTeam& team(int32_t id) { return *find_team(match, id); }
    std::vector<int32_t> ratings(int32_t team_id) {
        std::vector<int32_t> values;
        for (const auto& p : team(team_id).players) {
            // An empty slot counts as 0 instead of being skipped, which keeps index 3 of the
            // result on player 3.
            values.push_back(p ? p->rating : 0);
        }
        return values;
    }
    // Players 1..7 of teams 7 and 8 start on the field, 8 and 9 on the bench.
    static std::vector<int32_t> field_minus_bench(int32_t on_field) {
        return {0, on_field, on_field, on_field, on_field, on_field, on_field, on_field, 0, 0};
    }
    using Calls = std::vector<std::string>;
};

TEST_F(MatchEngine, AGoalScoresTenAndRatesBothFieldsButNotTheBenches) {
    // The second argument is the command's log row. It shows only where the engine passes it on to
    // the host, as in "timeout 4" or "remove 6" below.
    EXPECT_TRUE(engine.apply_event("g 702", 1));
    EXPECT_EQ(team(7).score, 10);
    EXPECT_EQ(team(8).score, 0);
    EXPECT_EQ(player(702).goals, 1);
    EXPECT_EQ(ratings(7), field_minus_bench(1));
    EXPECT_EQ(ratings(8), field_minus_bench(-1));
    EXPECT_EQ(host.calls, (Calls{"grids", "scores"}));
}

TEST_F(MatchEngine, AnOwnGoalScoresForTheOtherTeam) {
    EXPECT_TRUE(engine.apply_event("a 803", 1));
    EXPECT_EQ(player(803).own_goals, 1);
    EXPECT_EQ(team(7).score, 10);
    EXPECT_EQ(team(8).score, 0);
    EXPECT_EQ(ratings(7), field_minus_bench(1));
    EXPECT_EQ(ratings(8), field_minus_bench(-1));
}

TEST_F(MatchEngine, FoulsWarnFromTheFifthAndAtEveryFurtherOne) {
    const std::string warning = "warning: Загонщик Игрок 805 из команды Команда 8 имеет ";
    for (int foul = 1; foul <= 4; ++foul) {
        engine.apply_event("f 805 1", 1);
    }
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "grids"), 4);
    // Four fouls make four pairs of grids and scores, 4 * 2 = 8, so a single warning would already
    // break this count.
    EXPECT_EQ(host.calls.size(), 8u);  // no warning yet
    host.calls.clear();
    engine.apply_event("f 805 1", 1);
    // Another reason number, yet the count goes on from 5 to 6: reasons are not counted apart. The
    // warning has to come before the redraw.
    engine.apply_event("f 805 2", 1);
    EXPECT_EQ(
        host.calls,
        (Calls{warning + "5 фолов и 0 технических фолов и должен быть удален с поля!", "grids", "scores",
               warning + "6 фолов и 0 технических фолов и должен быть удален с поля!", "grids", "scores"}));
}

TEST_F(MatchEngine, TechnicalFoulLimits) {
    struct TStep {
        std::string command;
        bool warns;
    };
    // Player 701: a technical foul, then fouls: the fourth foul warns.
    for (const TStep& step : {TStep{"r 701", false}, TStep{"f 701 1", false}, TStep{"f 701 1", false},
                              TStep{"f 701 1", false}, TStep{"f 701 1", true}}) {
        // Cleared at each step so the size covers one command: 2 is the redraw pair, 3 means a
        // warning came first.
        host.calls.clear();
        engine.apply_event(step.command, 1);
        EXPECT_EQ(host.calls.size(), step.warns ? 3u : 2u) << step.command;
    }
    // Player 702: four fouls, then a technical foul warns.
    for (int i = 0; i < 4; ++i) {
        engine.apply_event("f 702 1", 1);
    }
    host.calls.clear();
    // The same 4 fouls and 1 technical foul as player 701 had, reached in the other order, so the
    // limit has to be checked after either kind of foul.
    engine.apply_event("r 702", 1);
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0],
              "warning: Охотник Игрок 702 из команды Команда 7 имеет 4 фолов и 1 технических фолов и "
              "должен быть удален с поля!");
    // Player 703: the second technical foul warns at no fouls; a foul then passes silently.
    engine.apply_event("r 703", 1);
    host.calls.clear();
    engine.apply_event("r 703", 1);
    EXPECT_EQ(host.calls.size(), 3u);
    host.calls.clear();
    // Player 703 now stands at 1 foul and 2 technical fouls. A plain rule of "two or more
    // technical fouls" would warn again here, and this pins that it does not.
    engine.apply_event("f 703 1", 1);
    EXPECT_EQ(host.calls, (Calls{"grids", "scores"}));
}

TEST_F(MatchEngine, ASubstitutionSwapsTheFlagsAndKeepsPositions) {
    EXPECT_TRUE(engine.apply_event("c 702 708", 1));
    EXPECT_EQ(player(702).on_field, 0);
    EXPECT_EQ(player(708).on_field, 1);
    EXPECT_EQ(player(708).position, 0);
    // Both parameters the same player: he stays on the field.
    EXPECT_TRUE(engine.apply_event("c 703 703", 1));
    EXPECT_EQ(player(703).on_field, 1);
}

TEST_F(MatchEngine, ATimeoutPausesTheClockAroundItsDialog) {
    EXPECT_TRUE(engine.apply_event("t 8", 4));
    // Each "clock" is a toggle, so the pair must enclose the dialog; losing one would leave the
    // clock in the wrong state afterwards.
    EXPECT_EQ(host.calls, (Calls{"clock", "timeout 4", "clock", "grids", "scores"}));
}

TEST_F(MatchEngine, AConfirmedSnitchScoresFiftyStopsTheClockAndOffersTheSave) {
    EXPECT_TRUE(engine.apply_event("s 806", 3));
    EXPECT_EQ(team(8).score, 50);
    // The rating step is a tenth of the points: 50 points move it by 5, as a goal's 10 move it by
    // 1. The catcher's goal counter stays out of it.
    EXPECT_EQ(ratings(8), field_minus_bench(5));
    EXPECT_EQ(ratings(7), field_minus_bench(-5));
    EXPECT_EQ(player(806).goals, 0);
    EXPECT_EQ(host.calls, (Calls{"snitch?", "clock", "save", "grids", "scores"}));

    host.calls.clear();
    host.offer_save = false;
    engine.apply_event("s 706", 5);
    EXPECT_EQ(host.calls, (Calls{"snitch?", "clock", "grids", "scores"}));
}

TEST_F(MatchEngine, ASnitchTheRefereesDenyRemovesItsRowAndChangesNothing) {
    host.snitch_answers = {false};
    // True here means the command was valid, not that it scored. The clock is left alone, but the
    // redraw still follows.
    EXPECT_TRUE(engine.apply_event("s 806", 6));
    EXPECT_EQ(team(8).score, 0);
    EXPECT_EQ(ratings(8), field_minus_bench(0));
    EXPECT_EQ(host.calls, (Calls{"snitch?", "remove 6", "grids", "scores"}));
}

TEST_F(MatchEngine, OtherCodesOnlyRedraw) {
    for (const char* command : {"y 701 1", "p", "goal 701", "x 701 704 706 707"}) {
        host.calls.clear();
        EXPECT_TRUE(engine.apply_event(command, 1)) << command;
        EXPECT_EQ(host.calls, (Calls{"grids", "scores"})) << command;
    }
    EXPECT_EQ(team(7).score, 0);
    EXPECT_EQ(player(701).goals, 0);  // "goal" is not the code g
}

TEST_F(MatchEngine, AnInvalidCommandIsReportedAndChangesNothing) {
    EXPECT_FALSE(engine.apply_event("g 905", 1));
    EXPECT_FALSE(engine.undo_event("g 905"));
    // Undo validates the command just as apply does, and a rejected command causes no redraw.
    EXPECT_EQ(host.calls,
              (Calls{"rejection: На поле нет команды с ID=9", "rejection: На поле нет команды с ID=9"}));
    EXPECT_EQ(team(9).score, 0);
}

TEST_F(MatchEngine, UndoMirrorsApplyWithoutDialogs) {
    engine.apply_event("g 702", 1);
    for (int i = 0; i < 5; ++i) {
        engine.apply_event("f 805 1", 1);
    }
    engine.apply_event("r 805", 1);
    engine.apply_event("a 803", 1);
    engine.apply_event("s 806", 1);
    // By now the score is 10 + 10 = 20 to 50, and the field ratings are 1 + 1 - 5 = -3 for team 7
    // and 3 for team 8. The undos below do not follow the exact reverse order; that still works
    // because each takes back its own amount and no substitution lies between.
    host.calls.clear();

    EXPECT_TRUE(engine.undo_event("f 805 1"));
    EXPECT_EQ(player(805).fouls, 4);
    EXPECT_TRUE(engine.undo_event("r 805"));
    EXPECT_EQ(player(805).tech_fouls, 0);
    EXPECT_TRUE(engine.undo_event("s 806"));  // no question, no save, the clock toggled back
    EXPECT_TRUE(engine.undo_event("a 803"));
    EXPECT_TRUE(engine.undo_event("g 702"));
    // This timeout was never applied; undoing one only redraws and leaves the clock alone.
    EXPECT_TRUE(engine.undo_event("t 7"));
    EXPECT_EQ(host.calls, (Calls{"grids", "scores", "grids", "scores", "clock", "grids", "scores", "grids",
                                 "scores", "grids", "scores", "grids", "scores"}));
    EXPECT_EQ(team(7).score, 0);
    EXPECT_EQ(team(8).score, 0);
    EXPECT_EQ(player(702).goals, 0);
    EXPECT_EQ(player(803).own_goals, 0);
    EXPECT_EQ(ratings(7), field_minus_bench(0));
    EXPECT_EQ(ratings(8), field_minus_bench(0));
}

TEST_F(MatchEngine, UndoingAfterASubstitutionMovesTheRatingToWhoIsOnTheFieldNow) {
    // The goal gives 1 to players 701 to 707. Its undo takes 1 from whoever is on the field at
    // that moment: 701 goes 1 - 1 = 0, 708 goes 0 - 1 = -1. Across a substitution, only undoing in
    // reverse order restores the ratings.
    engine.apply_event("g 702", 1);
    engine.apply_event("c 703 708", 2);
    engine.undo_event("g 702");
    EXPECT_EQ(team(7).score, 0);
    EXPECT_EQ(player(702).goals, 0);
    EXPECT_EQ(player(703).rating, 1);   // went off and keeps the point
    EXPECT_EQ(player(708).rating, -1);  // came on and loses one he never got
    EXPECT_EQ(player(701).rating, 0);
}

TEST_F(MatchEngine, UndoingASubstitutionSetsTheFlagsWhateverTheyWere) {
    engine.apply_event("c 702 708", 1);
    engine.undo_event("c 702 708");
    EXPECT_EQ(player(702).on_field, 1);
    EXPECT_EQ(player(708).on_field, 0);
    // Both are on the bench at this point. Flipping the flags would send 709 on as well, so the
    // undo has to write fixed values.
    engine.undo_event("c 708 709");  // never applied: 708 goes on, 709 off
    EXPECT_EQ(player(708).on_field, 1);
    EXPECT_EQ(player(709).on_field, 0);
}

TEST_F(MatchEngine, CountersHaveNoLowerBound) {
    // Nothing was applied before, and undo does not check for that: it subtracts from 0. Pairing
    // each undo with an earlier apply is up to the caller.
    engine.undo_event("f 701 1");
    EXPECT_EQ(player(701).fouls, -1);
}

TEST_F(MatchEngine, UndoFailsOnceTheTeamHasLeftTheMatch) {
    engine.apply_event("g 702", 1);
    // Team 9 takes the seat of team 7, which stays in the table with its 10 points. The undo is
    // refused because the team is not seated, not because the player is unknown.
    seat_teams(match, 9, 8);
    host.calls.clear();
    EXPECT_FALSE(engine.undo_event("g 702"));
    EXPECT_EQ(host.calls, (Calls{"rejection: На поле нет команды с ID=7"}));
    EXPECT_EQ(team(7).score, 10);
}

TEST_F(MatchEngine, TheOtherTeamIsFoundByXor) {
    EXPECT_EQ(engine.other_match_team(7), 8);
    EXPECT_EQ(engine.other_match_team(8), 7);
}

// Built-in codes whose types declare fewer parameters than their effect reads, or parameters
// that name no player: nothing is read past what exists, nothing changes, the secretary is told.
TEST_F(MatchEngine, ShortConfiguredTypesNeverReadPastTheirParameters) {
    // The types are cut down so that the commands below still pass validation but give the effect
    // no player to work on: "s 1" carries a choice number, "a 7" a team id.
    match.event_types[0].params = {};        // g without a scorer
    match.event_types[3].params = {"?"};     // c with one player
    match.event_types[6].params = {"card"};  // s with a choice instead of a player
    match.event_types[4].params = {"t"};     // a with a team instead of a player
    for (const char* command : {"g", "c 702", "s 1", "a 7"}) {
        host.calls.clear();
        EXPECT_TRUE(engine.apply_event(command, 1)) << command;
        ASSERT_EQ(host.calls.size(), 3u) << command;
        // rfind with start position 0 can match only at the beginning, so this is a prefix test
        // and the rest of the message is free to vary.
        EXPECT_EQ(host.calls[0].rfind("rejection: Событие не учтено", 0), 0u) << host.calls[0];
        EXPECT_TRUE(engine.undo_event(command)) << command;
    }
    EXPECT_EQ(team(7).score, 0);
    EXPECT_EQ(team(8).score, 0);
    EXPECT_EQ(player(702).on_field, 1);
    EXPECT_EQ(ratings(7), field_minus_bench(0));
}

TEST_F(MatchEngine, ASubstitutionWhoseSecondNumberNamesNobodyInTheTeamChangesNothing) {
    // Declared as a plain choice, the second number is not checked as a player, so 799 gets
    // through to the effect. The swap must then be refused whole: taking 702 off first would leave
    // his team one short.
    match.event_types[3].params = {"?", "reason"};
    host.calls.clear();
    EXPECT_TRUE(engine.apply_event("c 702 799", 1));
    EXPECT_EQ(player(702).on_field, 1);
    EXPECT_EQ(host.calls.front().rfind("rejection: Событие не учтено", 0), 0u);
}

// A snapshot of everything apply and undo may change.
std::string snapshot(const TMatch& match) {
    // Teams and players are written in table order, so equal strings mean equal values. The flag
    // is cast to int so that it prints as a number whatever its type; position is not included.
    std::ostringstream out;
    for (const auto& team : match.teams_table) {
        if (!team) {
            continue;
        }
        out << team->id << ':' << team->score << ' ';
        for (const auto& p : team->players) {
            if (p) {
                out << p->id << '/' << p->fouls << '/' << p->tech_fouls << '/' << p->goals << '/'
                    << p->own_goals << '/' << int(p->on_field) << '/' << p->rating << ' ';
            }
        }
    }
    return out.str();
}

// A command the entry could have built in this state: players picked under their kind's rule.
std::string random_command(const TMatch& match, std::mt19937& random) {
    const TEvent& type = match.event_types[random() % 10];  // the ten types with usable codes
    std::string command = type.code;
    for (const std::string& kind : type.params) {
        if (kind == "t") {
            command += " " + std::to_string(match.match_teams[1 + random() % 2]);
            continue;
        }
        if (!is_player_kind(kind)) {
            // The generator's result is unsigned, so it is cast before the subtraction; otherwise
            // 0 - 1 would wrap. The choices run from -1 to 3.
            command += " " + std::to_string(static_cast<int>(random() % 5) - 1);
            continue;
        }
        std::vector<int32_t> fitting;
        // For a substitution's second player the command already reads like "c 702", and 702 / 100
        // = 7 keeps him in the first one's team. Otherwise either seated team is drawn.
        const int32_t team_id = command[0] == 'c' && command.size() > 1 ? std::stoi(command.substr(2)) / 100
                                                                        : match.match_teams[1 + random() % 2];
        for (const auto& p : find_team(match, team_id)->players) {
            if (!p) {
                continue;
            }
            const bool on = p->on_field == 1;
            // "*" takes anyone, "?" a player on the field, "o" one off it. A letter of "hbcg"
            // takes a fielded player whose position equals the letter's index, so "c" needs
            // position 2.
            const bool fits = kind == "*" || (kind == "?" && on) || (kind == "o" && !on) ||
                              (kind.size() == 1 && on && std::string("hbcg").find(kind[0]) == p->position);
            if (fits) {
                fitting.push_back(p->id);
            }
        }
        if (fitting.empty()) {
            // "p" takes no parameters and only redraws. Returning it here also keeps the modulo
            // below from dividing by zero.
            return "p";
        }
        command += " " + std::to_string(fitting[random() % fitting.size()]);
    }
    return command;
}

TEST_F(MatchEngine, ApplyingThenUndoingAtOnceRestoresEverything) {
    // The fixed seed repeats the same commands on each run with the same library, so a failing
    // step can be reproduced.
    std::mt19937 random(4242);
    int applied = 0;
    for (int step = 0; step < 4000; ++step) {
        const std::string command = random_command(match, random);
        // Checks the generator itself: a command the validator refuses would make the round trip
        // below meaningless.
        ASSERT_EQ(validate_command(match, command).status, 0) << command;
        const std::string before = snapshot(match);
        host.snitch_answers = {random() % 2 == 0};
        host.calls.clear();
        ASSERT_TRUE(engine.apply_event(command, 1)) << command;
        const bool denied_snitch =
            std::find(host.calls.begin(), host.calls.end(), "remove 1") != host.calls.end();
        if (denied_snitch) {
            EXPECT_EQ(snapshot(match), before) << command;
            continue;  // the log row is gone, so there is nothing to take back
        }
        ASSERT_TRUE(engine.undo_event(command)) << command;
        ASSERT_EQ(snapshot(match), before) << command;
        // Keep the match moving: every third command stays applied.
        if (step % 3 == 0) {
            engine.apply_event(command, 1);
        }
        ++applied;
    }
    // Denied snitches skip the counter, so this makes sure that more than half of the 4000 steps
    // went through the full apply and undo.
    EXPECT_GT(applied, 2000);
}

}  // namespace
