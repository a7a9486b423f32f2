// Undo and redo: every kind of change taken back to exactly what was before and applied again to
// exactly what was after, asking nothing; a whole match undone to its set-up and redone; and the
// journal, which hears the undos as any change, giving back the match as shown.
#include <gtest/gtest.h>

#include <functional>

#include "journal_fixture.h"
#include "record_check.h"
#include "session_state.h"

namespace {

// The secretary at the table, counting the questions and dialogs the session opens.
std::string without_settings(const std::string& state) {
    return state.substr(0, state.find("\nsettings "));
}

class TCountingDriver : public TSessionDriver {
public:
    using TSessionDriver::TSessionDriver;
    int asked = 0;
    bool referees_confirm_snitch() override {
        ++asked;
        return true;
    }
    std::optional<std::string> run_timeout(int row) override {
        ++asked;
        return TSessionDriver::run_timeout(row);
    }
    void save_protocol() override { ++asked; }
    bool confirm_delete() override {
        ++asked;
        return true;
    }
};

class Undo : public Journal {
public:
    void pass(uint32_t ms) { now += ms; }
    // The number of a player of `side` on the field (or off it) in position `position` (any: -1).
    int number_of(TMatchSession& session, int side, bool on_field, int position = -1) {
        for (const auto& player : session.match().teams_table[static_cast<std::size_t>(side)]->players) {
            if (player && (player->on_field == 1) == on_field &&
                (position < 0 || player->position == position)) {
                return number_of_player(player->id);
            }
        }
        ADD_FAILURE() << "no such player on side " << side;
        return 0;
    }
    std::string restored_state(const TMatchSession& session) {
        TMatchSession again([this] { return now; });
        again.load_configuration(folder.path());
        const TMatchSession::TRestored restored = again.restore_journal(session.journal_path());
        EXPECT_TRUE(restored.restored);
        EXPECT_TRUE(restored.left_out.empty()) << restored.left_out.front();
        return session_state(again);
    }
};

TEST_F(Undo, EveryKindOfChangeComesBackExactlyAndGoesAgainAskingNothing) {
    using TAct = std::function<void(Undo&, TMatchSession&, TCountingDriver&)>;
    struct TCase {
        const char* what;
        TAct act;
        std::string name;  // what the menu calls it ("" for the row's description)
        bool clock_running = false;
    };
    const auto goal_row = 1;  // every case starts from a match with one goal, in row 1
    const TCase cases[] = {
        {"a goal entered with the mouse",
         [](Undo& t, TMatchSession& s, TCountingDriver&) {
             s.choose_event_type(0);
             s.pick_player(2, std::to_string(t.number_of(s, 2, true)));
         },
         ""},
        {"a foul with its reason",
         [](Undo& t, TMatchSession& s, TCountingDriver&) {
             s.choose_event_type(1);
             s.pick_player(1, std::to_string(t.number_of(s, 1, true)));
             s.pick_choice(0);
         },
         ""},
        {"a substitution",
         [](Undo& t, TMatchSession& s, TCountingDriver&) {
             s.choose_event_type(3);
             s.pick_player(1, std::to_string(t.number_of(s, 1, true)));
             s.pick_player(1, std::to_string(t.number_of(s, 1, false)));
         },
         ""},
        {"a command typed into the trailing row",
         [](Undo& t, TMatchSession& s, TCountingDriver& d) {
             d.move_to(s.log().trailing_row(), log_code_column);
             d.open_editor();
             d.type("a " + std::to_string(200 + t.number_of(s, 2, true)));
             d.step(8, static_cast<uint8_t>(TLogKey::enter));
         },
         ""},
        {"a correction",
         [](Undo& t, TMatchSession& s, TCountingDriver& d) {
             d.move_to(goal_row, log_code_column);
             d.open_editor();
             d.type("g " + std::to_string(200 + t.number_of(s, 2, true)));
             d.step(8, static_cast<uint8_t>(TLogKey::enter));
         },
         "исправление строки 1: "},
        {"a deletion",
         [](Undo&, TMatchSession&, TCountingDriver& d) {
             d.move_to(goal_row, log_code_column);
             d.step(8, static_cast<uint8_t>(TLogKey::del));
         },
         "удаление строки 1: Гол"},
        {"a comment",
         [](Undo&, TMatchSession&, TCountingDriver& d) {
             d.move_to(goal_row, log_comment_column);
             d.open_editor();
             d.type("с");
             d.type("со штрафной");
             d.step(8, static_cast<uint8_t>(TLogKey::enter));
         },
         "изменение строки 1"},
        {"a catch that stops the running clock",
         [](Undo& t, TMatchSession& s, TCountingDriver&) {
             s.choose_event_type(6);
             s.pick_player(1, std::to_string(t.number_of(s, 1, true, 2)));
             t.pass(1000);
         },
         "", true},
        {"a timeout and its dialog's comment",
         [](Undo&, TMatchSession& s, TCountingDriver&) {
             s.choose_event_type(5);
             s.pick_team(2);
         },
         ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TMatchSession session([this] { return now; });
        session.load_configuration(folder.path());
        TCountingDriver secretary(session);
        set_up_match(session);
        EXPECT_FALSE(session.undo());  // the set-up is where undo stops
        session.choose_event_type(0);
        session.pick_player(1, std::to_string(number_of(session, 1, true)));
        if (c.clock_running) {
            session.toggle_clock();
            now += 1000;
        }
        const std::string before = session_state(session);
        const bool clock_before = session.clock_running();

        c.act(*this, session, secretary);
        const std::string after = session_state(session);
        const bool clock_after = session.clock_running();
        ASSERT_NE(after, before);
        const std::string name = session.undo_name();
        EXPECT_EQ(
            name.rfind(c.name.empty() ? session.log().cell(session.log().row_count() - 2, 1) : c.name, 0), 0u)
            << name;

        const int asked = secretary.asked;
        ASSERT_TRUE(session.undo());
        EXPECT_EQ(session_state(session), before);
        EXPECT_EQ(session.clock_running(), clock_before);
        EXPECT_EQ(session.redo_name(), name);
        ASSERT_TRUE(session.redo());
        EXPECT_EQ(session_state(session), after);
        EXPECT_EQ(session.clock_running(), clock_after);
        ASSERT_TRUE(session.undo());
        EXPECT_EQ(session_state(session), before);
        EXPECT_EQ(secretary.asked, asked);  // no question, no dialog, no save offered
        EXPECT_FALSE(session.has_unsaved_changes() && session.journal_path().empty());

        // The journal heard all of it: a restore gives the match as shown.
        EXPECT_EQ(restored_state(session), before);
        // A new change drops what could be redone.
        session.choose_event_type(0);
        session.pick_player(2, std::to_string(number_of(session, 2, true)));
        EXPECT_FALSE(session.redo());
        EXPECT_EQ(session.redo_name(), "");
    }
}

TEST_F(Undo, AnEntryInProgressIsGivenUpAndItsRowTakenBack) {
    TMatchSession session([this] { return now; });
    session.load_configuration(folder.path());
    TCountingDriver secretary(session);
    set_up_match(session);
    const std::string before = session_state(session);
    session.choose_event_type(1);  // a foul: the player still to be picked
    ASSERT_EQ(session.log().row_count(), 3);
    ASSERT_TRUE(session.undo());
    EXPECT_TRUE(session.match().param_queue.empty());
    EXPECT_EQ(session_state(session), before);
    EXPECT_EQ(restored_state(session), before);
}

// The record check goes on from its last replay while the log only grows, and replays from the
// start once the log has lost or changed a row it replayed (here, by an undo): either way it finds
// a counter the log does not give, and finds nothing where there is nothing.
TEST_F(Undo, TheRecordCheckFindsACounterTheLogDoesNotGive) {
    TMatchSession session([this] { return now; });
    session.load_configuration(folder.path());
    TSessionDriver secretary(session);
    set_up_match(session);
    TRecordCheck record(session.match());
    auto check = [&] { return record.check(session.match(), session.log(), session.edit_state()); };
    TPlayer* player = find_player(session.match(), 100 + number_of(session, 1, true));
    ASSERT_NE(player, nullptr);
    auto found_with_a_foul_more = [&] {
        ++player->fouls;
        const bool found = check().find("the log gives") != std::string::npos;
        --player->fouls;
        return found;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int goal = 0; goal < 3; ++goal) {  // a row added at the end, checked at each
            const int side = 1 + goal % 2;
            session.choose_event_type(0);
            session.pick_player(side, std::to_string(number_of(session, side, true)));
            ASSERT_TRUE(session.log().counted(session.log().row_count() - 2));
            EXPECT_EQ(check(), "");
            EXPECT_TRUE(found_with_a_foul_more());
        }
        ASSERT_TRUE(session.undo());  // the last goal's row goes
        EXPECT_EQ(check(), "");
        EXPECT_TRUE(found_with_a_foul_more());
    }
}

// Random matches undone to their set-up and redone to their end, then undone and redone at random
// among further steps: the record stays true throughout, and the journal gives back what is shown.
TEST_F(Undo, WholeMatchesGoBackToTheirSetUpAndForwardToTheirEnd) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TMatchSession session([this] { return now; });
        session.load_configuration(folder.path());
        TSessionDriver secretary(session);
        set_up_match(session);
        TRecordCheck record(session.match());
        auto record_true = [&] { return record.check(session.match(), session.log(), session.edit_state()); };
        const std::string set_up = session_state(session, false);
        play(session, secretary, seed, 150);
        session.settle_pending_edit();
        const std::string end = session_state(session, false);

        int undone = 0;
        while (session.undo()) {
            ++undone;
            ASSERT_EQ(record_true(), "");
        }
        EXPECT_GT(undone, 10);
        // The settings changed in the menu meanwhile are no change of the log: they stay.
        EXPECT_EQ(without_settings(session_state(session, false)), without_settings(set_up));
        EXPECT_EQ(session.log().row_count(), 2);
        int redone = 0;
        while (session.redo()) {
            ++redone;
            ASSERT_EQ(record_true(), "");
        }
        EXPECT_EQ(redone, undone);
        EXPECT_EQ(session_state(session, false), end);

        std::mt19937 random(seed);
        for (int step = 0; step < 200; ++step) {
            if (random() % 4 == 0) {
                secretary.step(12, static_cast<uint8_t>(random()));
            } else {
                play(session, secretary, seed * 1000 + static_cast<unsigned>(step), 1);
            }
            ASSERT_EQ(record_true(), "") << "step " << step;
        }
        secretary.close_editor();  // what an open cell shows is handed over and committed
        session.settle_pending_edit();
        EXPECT_EQ(restored_state(session), session_state(session));
    }
}

}  // namespace
