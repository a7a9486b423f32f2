// The penalty box counted on the match clock, with the tick in the test's hands: cards entered
// through the session, the clock stopped and started, the log corrected and cut.
#include <gtest/gtest.h>

#include "commands.h"
#include "config_loader.h"
#include "encoding.h"
#include "lineups.h"
#include "match_session.h"
#include "protocol_reader.h"
#include "session_driver.h"
#include "test_files.h"

namespace {

class Penalties : public testing::Test {
protected:
    void SetUp() override {
        for (const int id : {3, 5}) {
            std::string text = "[General]\nid=" + std::to_string(id) + "\nname=Команда " +
                               std::to_string(id) + "\nshortname=K" + std::to_string(id) + "\n";
            for (int number = 1; number <= 4; ++number) {
                text += "[Player" + std::to_string(number) + "]\nid=" + std::to_string(number) + "\nfio=P" +
                        std::to_string(id * 100 + number) + "\nrolecode=1\n";
            }
            config.write("teams/" + std::to_string(id) + ".ini", utf8_to_cp1251(text));
        }
        // A yellow card: a minute, half a minute for its second reason, ended by the other team's
        // goal; a red one: two minutes, served in full.
        config.write(
            "event_types.ini",
            utf8_to_cp1251("[event1]\nname=Гол\ncode=g\nparams=?\n"
                           "[event2]\nname=Жёлтая карточка\ncode=y\nparams=* card\npenalty=1:00 0:30\n"
                           "release=goal\n"
                           "[event3]\nname=Красная карточка\ncode=x\nparams=*\npenalty=120\n"
                           "[event4]\nname=Автогол\ncode=a\nparams=?\n"));
        config.write("events.ini", utf8_to_cp1251("[card]\nkind1=Грубость\nkind2=Задержка\nkind3=Спор\n"));
        session.set_tick_source([this] { return now; });
        ASSERT_TRUE(session.load_configuration(config.path()).missing.empty());
        ASSERT_TRUE(session.set_up_match(
            {3, 5}, lineup_where(session.match(), {3, 5}, [](const TPlayer&, int) { return true; })));
        session.toggle_clock();  // at match time 00:00
    }
    // The match clock moves on by `ms` (read as the desk's timer reads it).
    void play(uint32_t ms) {
        now += ms;
        session.read_clock();
    }
    void card(const char* type, int side, const char* number, int reason = -1) {
        session.choose_event_type(type[0] == 'y' ? 1 : 2);
        session.pick_player(side, number);
        if (reason >= 0) {
            session.pick_choice(reason);
        }
    }
    void goal(int side, const char* number) {
        session.choose_event_type(0);
        session.pick_player(side, number);
    }
    void own_goal(int side, const char* number) {
        session.choose_event_type(3);
        session.pick_player(side, number);
    }
    // A row's code typed over in the log and committed with Enter, as the secretary corrects it.
    void correct_code(int row, const std::string& code) {
        secretary.row = row;
        secretary.column = log_code_column;
        session.cell_loaded(log_code_column, row, session.log().cell(row, log_code_column), true);
        session.cell_edited(log_code_column, row, code, false);
        session.key_down(TLogKey::enter);
    }
    std::vector<std::string> box() {
        std::vector<std::string> shown;
        for (const TPenaltyShown& penalty : session.penalty_box()) {
            shown.push_back(penalty.player + " " + penalty.left);
        }
        return shown;
    }

    TTempFolder config;
    uint32_t now = 1000;
    TMatchSession session;
    TSessionDriver secretary{session};
};

TEST_F(Penalties, AMinuteFromFiveMinutesEndsAtSixWhateverTheStopsBetween) {
    play(300000);
    card("y", 1, "1", 0);
    ASSERT_EQ(session.log().cell(1, log_code_column), "y 301 1");
    EXPECT_EQ(box(), std::vector<std::string>{"P301 (K3) 1:00"});
    play(20000);
    session.toggle_clock();  // stopped at 05:20
    now += 500000;           // a long stop counts nothing
    EXPECT_EQ(box(), std::vector<std::string>{"P301 (K3) 0:40"});
    session.toggle_clock();
    play(39500);
    EXPECT_EQ(box(), std::vector<std::string>{"P301 (K3) 0:01"});
    play(500);  // 06:00: the time is up, shown as such for a while; the return is the secretary's to enter
    EXPECT_EQ(box(), std::vector<std::string>{"P301 (K3) время вышло"});
    play(penalty_over_shown_ms);
    EXPECT_TRUE(box().empty());
}

// A card between two seconds counts on the seconds the clock shows, from the second it was recorded
// at: the box is the same whenever within a second it is looked at (the desk each second, the board
// and the files more often), also while the clock stands, and the time is up at a whole second.
TEST_F(Penalties, TheTimeLeftTurnsWithTheClocksSeconds) {
    play(5300);
    card("y", 1, "1", 0);  // at 00:05:3: served from 00:05, up at 01:05
    play(6750);            // 00:12:05
    EXPECT_EQ(box(), std::vector<std::string>{"P301 (K3) 0:53"});
    play(900);  // 00:12:95
    EXPECT_EQ(box(), std::vector<std::string>{"P301 (K3) 0:53"});
    session.toggle_clock();
    now += 60000;  // stopped: the same box whenever it is looked at
    EXPECT_EQ(box(), std::vector<std::string>{"P301 (K3) 0:53"});
    session.toggle_clock();
    play(50);  // 00:13:00
    EXPECT_EQ(box(), std::vector<std::string>{"P301 (K3) 0:52"});
    play(51300);  // 01:04:3
    EXPECT_EQ(box(), std::vector<std::string>{"P301 (K3) 0:01"});
    play(700);  // 01:05
    EXPECT_EQ(box(), std::vector<std::string>{"P301 (K3) время вышло"});
}

// A card given while the clock stands (most are, at a stoppage) is served at once with its whole
// time, whatever tenths the clock stands at.
TEST_F(Penalties, ACardAtAStandingClockIsServedAtOnceWithItsWholeTime) {
    play(7700);
    session.toggle_clock();  // stopped at 00:07:7
    now += 3000;
    card("y", 1, "1", 0);
    EXPECT_EQ(box(), std::vector<std::string>{"P301 (K3) 1:00"});
}

// A one-minute card ends when the opposing team scores; of two such penalties of the team, the one
// with the least time left goes; a red card's time is served in full; an own goal of the carded
// team releases as the other team's goal; taking the goal back puts the player back in the box.
TEST_F(Penalties, AGoalOfTheOtherTeamReleasesTheOneMinuteCardWithTheLeastTimeLeft) {
    play(1000);
    card("y", 1, "1", 0);  // 301 at 00:01, up at 01:01
    play(10000);
    card("y", 1, "2", 0);  // 302 at 00:11, up at 01:11
    card("x", 1, "3", 0);  // 303, a red card at 00:11 (no release)
    play(5000);
    goal(2, "1");  // 00:16: Пятые score
    EXPECT_EQ(box(), (std::vector<std::string>{"P302 (K3) 0:55", "P303 (K3) 1:55"}));  // 301 is back
    goal(1, "4");  // the carded team's own goal is no release
    EXPECT_EQ(box().size(), 2u);
    own_goal(1, "4");  // an own goal of Третьи scores for Пятые: 302 is back
    EXPECT_EQ(box(), std::vector<std::string>{"P303 (K3) 1:55"});
    ASSERT_TRUE(session.undo());  // the own goal taken back
    EXPECT_EQ(box(), (std::vector<std::string>{"P302 (K3) 0:55", "P303 (K3) 1:55"}));
    EXPECT_EQ(session.penalties(), penalties_of(session.match(), session.log()));
}

TEST_F(Penalties, EachCardCountsAndTheLogDecides) {
    play(60000);
    card("y", 1, "1", 1);  // the second reason: half a minute
    play(10000);
    card("x", 1, "1");     // the same player, two minutes more
    card("y", 2, "2", 2);  // a reason beyond the listed times: the last time
    EXPECT_EQ(box(), (std::vector<std::string>{"P301 (K3) 0:20", "P301 (K3) 2:00", "P502 (K5) 0:30"}));

    // The first card corrected to another player: the penalty goes with it at once.
    correct_code(1, "y 303 2");
    ASSERT_EQ(counted_text(session.log(), 1), "y 303 2");
    EXPECT_EQ(box(), (std::vector<std::string>{"P303 (K3) 0:20", "P301 (K3) 2:00", "P502 (K5) 0:30"}));

    // The red card deleted: no penalty.
    secretary.row = 2;
    secretary.column = log_code_column;
    ASSERT_TRUE(session.key_down(TLogKey::del));
    EXPECT_EQ(box(), (std::vector<std::string>{"P303 (K3) 0:20", "P502 (K5) 0:30"}));

    // The clock set back to nothing: cards given after that moment are not served.
    session.reset_clock();
    EXPECT_TRUE(box().empty());
}

// The box is kept up to date row by row as the log changes (so an event costs the same however long
// the log is); whatever the secretary does, it must hold what a recount of the whole log gives.
TEST_F(Penalties, TheBoxKeptRowByRowIsTheBoxRecountedFromTheLog) {
    const auto recounted = [this] { return penalties_of(session.match(), session.log()); };
    const auto same = [&](const char* step) { EXPECT_EQ(session.penalties(), recounted()) << step; };
    play(10000);
    card("y", 1, "1", 0);
    same("a card");
    session.choose_event_type(0);
    session.pick_player(2, "2");
    card("x", 2, "2");
    card("y", 1, "3", 1);
    same("a goal between cards");
    ASSERT_EQ(session.penalties().size(), 3u);

    // The first row deleted: the cards below it move up a row and keep their penalties.
    secretary.row = 1;
    secretary.column = log_code_column;
    ASSERT_TRUE(session.key_down(TLogKey::del));
    same("the first card deleted");
    ASSERT_EQ(session.penalties().size(), 2u);
    EXPECT_EQ(session.penalties()[0].row, 2);

    // A card's time typed over by hand: its penalty starts then.
    session.cell_loaded(log_time_column, 2, session.log().cell(2, log_time_column), true);
    session.cell_edited(log_time_column, 2, "00:05:0", true);
    same("a card's time corrected");
    EXPECT_EQ(session.penalties()[0].start_ms, 5000u);

    // The goal corrected into a card, then a card into a goal.
    correct_code(1, "x 504");
    same("a goal corrected into a card");
    EXPECT_EQ(session.penalties().size(), 3u);
    correct_code(3, "g 303");
    same("a card corrected into a goal");
    EXPECT_EQ(session.penalties().size(), 2u);

    // Many rows between two readings (a long replay): still the recount's answer.
    for (int card_number = 0; card_number < 600; ++card_number) {
        card("y", 1 + card_number % 2, card_number % 2 == 0 ? "4" : "3", card_number % 2);
    }
    same("six hundred cards unread");
    EXPECT_EQ(session.penalties().size(), 602u);

    // A new match starts from nothing.
    session.begin_new_match();
    ASSERT_TRUE(session.teams_chosen(TMatchTeams{3, 5}));
    same("a new match");
}

TEST_F(Penalties, AReopenedProtocolHasItsPenaltiesBack) {
    play(120000);
    card("y", 2, "3", 0);
    play(5000);
    card("x", 1, "4");
    const auto path = config.path() / "match.fty";
    ASSERT_EQ(session.save_protocol(path).error, std::nullopt);

    TMatchSession again([this] { return now; });
    TSessionDriver other(again);
    ASSERT_TRUE(again.load_configuration(config.path()).missing.empty());
    const TProtocolRead read = read_protocol(read_file(path), again.match());
    ASSERT_TRUE(read.protocol) << read.problem;
    again.open_protocol(*read.protocol, path);
    EXPECT_EQ(again.penalties(), session.penalties());
    ASSERT_EQ(again.penalties().size(), 2u);
    EXPECT_EQ(again.penalties()[0].start_ms, 120000u);
    EXPECT_EQ(again.penalties()[1].end_ms, 245000u);
}

TEST_F(Penalties, TheTimesOfTheKeyAndAFileWithoutIt) {
    EXPECT_EQ(parse_penalty_times("1:00 0:30 90"), (std::vector<uint32_t>{60000, 30000, 90000}));
    EXPECT_EQ(parse_penalty_times(""), std::vector<uint32_t>{});
    EXPECT_EQ(parse_penalty_times("2:00 x 1:00"),
              std::vector<uint32_t>{120000});  // up to what cannot be read
    EXPECT_EQ(parse_penalty_times("1:75"), std::vector<uint32_t>{});
    EXPECT_EQ(parse_match_time("05:00:0"), 300000u);
    EXPECT_EQ(parse_match_time("125:59:9"), 7559900u);
    EXPECT_EQ(parse_match_time("5:00"), std::nullopt);
    EXPECT_EQ(parse_match_time("05:60:0"), std::nullopt);
    // The goal has no key: it sends nobody to the box.
    EXPECT_TRUE(session.match().event_types[0].penalty_ms.empty());
    play(1000);
    session.choose_event_type(0);
    session.pick_player(1, "1");
    EXPECT_TRUE(session.penalties().empty());
}

}  // namespace
