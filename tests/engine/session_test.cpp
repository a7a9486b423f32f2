// The match session without any window: a configuration folder of its own, the questions
// answered from a script, the log's cursor a pair of numbers, and a listener that writes down
// what it was told.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "commands.h"
#include "encoding.h"
#include "lineups.h"
#include "match_collection.h"
#include "match_session.h"
#include "protocol.h"
#include "protocol_reader.h"
#include "session_state.h"
#include "sha256.h"
#include "test_files.h"

namespace {

class TScript : public TMatchQuestions, public TLogView {
public:
    std::vector<std::string> asked;
    std::deque<bool> referees;  // answers in order; Yes when none is left
    int row = 1;
    int column = 2;
    bool yes_to_delete = true;
    std::function<void()> on_question;          // what the window would see behind a dialog
    std::optional<std::string> timeout_answer;  // what the timeout's dialog answers

    bool referees_confirm_snitch() override {
        seen("referees");
        const bool yes = referees.empty() || referees.front();
        if (!referees.empty()) {
            referees.pop_front();
        }
        return yes;
    }
    std::optional<std::string> run_timeout(int at) override {
        seen("timeout " + std::to_string(at));
        return timeout_answer;
    }
    void warn_removal(const std::string& message) override { seen("warning: " + message); }
    void save_protocol() override { seen("save"); }
    bool confirm_delete() override {
        seen("delete?");
        return yes_to_delete;
    }
    TValue choose_position(const std::string& question, const std::vector<std::string>& answers) override {
        seen(question);
        return TValue{static_cast<int32_t>(answers.size() - 1), answers.back()};
    }
    int current_row() override { return row; }
    int current_column() override { return column; }

private:
    void seen(const std::string& what) {
        asked.push_back(what);
        if (on_question) {
            on_question();
        }
    }
};

class TListener : public TSessionListener {
public:
    std::vector<TSessionChange> changes;
    std::vector<std::string> rows;  // "+r" inserted, "-r" removed, as told
    int redraws() const {
        return static_cast<int>(std::count_if(changes.begin(), changes.end(),
                                              [](const TSessionChange& change) { return change.counters; }));
    }
    void session_changed(const TSessionChange& change) override { changes.push_back(change); }
    void rows_inserted(int first, int) override { rows.push_back("+" + std::to_string(first)); }
    void rows_removed(int first, int) override { rows.push_back("-" + std::to_string(first)); }
};

class Session : public testing::Test {
protected:
    void SetUp() override {
        // Team 3: number 1 a chaser, 2 a beater, 3 a seeker, 4 a keeper on the field, 5 a chaser or
        // keeper on the bench; team 5 the same.
        for (const auto& [id, name] : {std::pair{3, "Третьи"}, std::pair{5, "Пятые"}}) {
            std::string text = "[General]\nid=" + std::to_string(id) + "\nname=" + name + "\nshortname=T" +
                               std::to_string(id) + "\n";
            const int rolecodes[] = {0, 1, 2, 4, 8, 9};
            for (int number = 1; number <= 5; ++number) {
                text += "[Player" + std::to_string(number) + "]\nid=" + std::to_string(number) + "\nfio=P" +
                        std::to_string(id * 100 + number) +
                        "\nrolecode=" + std::to_string(rolecodes[number]) + "\n";
            }
            config.write("teams/" + std::to_string(id) + ".ini", utf8_to_cp1251(text));
        }
        config.write("event_types.ini",
                     utf8_to_cp1251("[event1]\nname=Гол\ncode=g\nparams=?\n"
                                    "[event2]\nname=Фол\ncode=f\nparams=*\n"
                                    "[event3]\nname=Таймаут\ncode=t\nparams=t\n"
                                    "[event4]\nname=Снитч\ncode=s\nparams=c\n"
                                    "[event5]\nname=Карточка\ncode=g\nkey=k\nparams=* reason\n"
                                    "[event6]\nname=Остановка игры\ncode=p\nparams=t\nclock=stop\n"));
        config.write("events.ini", "[reason]\nkind1=Push\n");
        session.set_questions(&script);
        session.set_log_view(&script);
        session.set_tick_source([this] { return now; });
        loaded = session.load_configuration(config.path());
        session.add_listener(&listener);
    }
    // Teams 3 and 5, every multi-role player as the last of his roles, numbers 1-4 on the field.
    void set_up_match() {
        ASSERT_TRUE(session.set_up_match({3, 5}, numbers_up_to(session.match(), {3, 5}, 4)));
        listener.changes.clear();
        script.asked.clear();
    }
    void goal(int32_t id) {
        session.choose_event_type(0);
        session.pick_player(id / 100 == 3 ? 1 : 2, std::to_string(id % 100));
    }
    const TPlayer& player(int32_t id) { return *find_player(session.match(), id); }
    int score(int32_t team) { return find_team(session.match(), team)->score; }
    const std::string& cell(int row, int column) { return session.log().cell(row, column); }

    TTempFolder config;
    TScript script;
    TListener listener;
    uint32_t now = 1000;
    TMatchSession session;
    TMatchSession::TLoaded loaded;
};

TEST_F(Session, LoadsTheConfigurationAndNamesWhatIsMissing) {
    EXPECT_TRUE(loaded.missing.empty());
    EXPECT_EQ(session.match().event_types.size(), 6u);
    EXPECT_TRUE(session.match().event_types[5].stops_clock);  // clock=stop
    EXPECT_FALSE(session.match().event_types[0].stops_clock);
    EXPECT_EQ(session.match().teams_table.size(), 6u);
    EXPECT_EQ(session.log().row_count(), 2);
    EXPECT_EQ(cell(0, 2), "Код");
    EXPECT_FALSE(session.has_unsaved_changes());
    EXPECT_EQ(session.protocol_folder(), config.path() / "logs");

    TMatchSession empty;
    const auto nothing = empty.load_configuration(config.path() / "nowhere");
    EXPECT_EQ(nothing.missing,
              (std::vector<std::filesystem::path>{config.path() / "nowhere" / "event_types.ini",
                                                  config.path() / "nowhere" / "events.ini"}));
}

TEST_F(Session, SettingAMatchUpAsksForPositionsAndKeepsTheLineUp) {
    session.begin_new_match();
    ASSERT_TRUE(session.teams_chosen(TMatchTeams{5, 3}));
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_TRUE(listener.changes[0].teams);
    session.choose_positions();
    EXPECT_EQ(script.asked, (std::vector<std::string>{
                                "Игрок P505 из команды \"Пятые\" имеет 2 амплуа. На какой позиции он(а) "
                                "играет в этом матче?",
                                "Игрок P305 из команды \"Третьи\" имеет 2 амплуа. На какой позиции он(а) "
                                "играет в этом матче?"}));  // side 1 first
    EXPECT_EQ(player(505).position, 3);
    EXPECT_EQ(session.match().last_choice, "Вратарь");
    session.lineup_confirmed({502});
    EXPECT_EQ(*session.match().starting_lineup, std::vector<std::string>{"502"});
    EXPECT_TRUE(session.has_unsaved_changes());

    // A selection abandoned later keeps the match that was in progress.
    session.begin_new_match();
    EXPECT_EQ(session.match().match_teams[1], -1);
    EXPECT_FALSE(session.teams_chosen(std::nullopt));
    EXPECT_EQ(session.match().match_teams[1], 5);
    EXPECT_EQ(session.match().match_teams[2], 3);
}

TEST_F(Session, AnEventIsRecordedByIntentAndToldOnceWhenDone) {
    set_up_match();
    session.choose_event_type(0);
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_EQ(listener.changes[0].prompt, "Выберите игрока в поле");
    EXPECT_FALSE(listener.changes[0].counters);
    EXPECT_EQ(listener.rows, std::vector<std::string>{"+2"});
    session.pick_player(1, "5");  // on the bench: nothing happens, nothing is told
    EXPECT_EQ(listener.changes.size(), 1u);
    session.pick_player(1, "1");
    ASSERT_EQ(listener.changes.size(), 2u);
    EXPECT_TRUE(listener.changes[1].counters);
    EXPECT_EQ(listener.changes[1].prompt, "");
    EXPECT_EQ(cell(1, 2), "g 301");
    EXPECT_EQ(cell(1, 1), "Гол P301(О) (T3)");
    EXPECT_EQ(counted_text(session.log(), 1), "g 301");
    EXPECT_EQ(score(3), 10);
    EXPECT_TRUE(session.has_unsaved_changes());
}

TEST_F(Session, EveryOperationRedrawsOnce) {
    set_up_match();
    goal(301);
    EXPECT_EQ(listener.redraws(), 1);

    // A hand edit: the old goal taken back and the new one applied, one redraw for both.
    listener.changes.clear();
    session.cell_loaded(2, 1, "g 301", true);
    session.cell_edited(2, 1, "g 302", false);
    session.key_down(TLogKey::enter);
    EXPECT_EQ(listener.redraws(), 1);
    EXPECT_EQ(player(302).goals, 1);
    EXPECT_EQ(player(301).goals, 0);

    listener.changes.clear();
    session.cell_selected(0, 1);
    script.row = 1;
    session.key_down(TLogKey::del);
    EXPECT_EQ(listener.redraws(), 1);
    EXPECT_EQ(score(3), 0);
    EXPECT_EQ(script.asked, std::vector<std::string>{"delete?"});
}

TEST_F(Session, QuestionsComeWhereTheRulesPutThemWithTheScreenUpToDate) {
    set_up_match();
    // Behind every dialog the window has been told what has changed so far: the clock that the
    // catch toggled is shown before the save is offered.
    std::vector<bool> clock_told;
    script.on_question = [&] {
        clock_told.push_back(!listener.changes.empty() && listener.changes.back().clock);
    };
    session.toggle_clock();
    listener.changes.clear();
    session.choose_event_type(3);
    session.pick_player(1, "3");
    EXPECT_EQ(script.asked, (std::vector<std::string>{"referees", "save"}));
    EXPECT_EQ(clock_told, (std::vector<bool>{false, true}));
    EXPECT_EQ(score(3), 50);
    EXPECT_FALSE(session.clock_running());  // the catch stopped it
    EXPECT_EQ(listener.redraws(), 1);

    session.set_setting(TSetting::offer_save_after_snitch, false);
    script.asked.clear();
    session.choose_event_type(3);
    session.pick_player(2, "3");
    EXPECT_EQ(script.asked, std::vector<std::string>{"referees"});
}

// A catch never starts the match clock; taken back, it restarts the clock only where it stopped it.
TEST_F(Session, ACatchStopsARunningClockAndNeverStartsOne) {
    set_up_match();
    session.set_setting(TSetting::offer_save_after_snitch, false);
    auto catch_and_take_back = [&](bool running) {
        if (session.clock_running() != running) {
            session.toggle_clock();
        }
        session.choose_event_type(3);
        session.pick_player(1, "3");
        const bool after_catch = session.clock_running();
        const int row = session.log().last_event_row().value_or(-1);
        session.cell_selected(0, row);
        script.row = row;
        session.key_down(TLogKey::del);
        return std::pair{after_catch, session.clock_running()};
    };
    EXPECT_EQ(catch_and_take_back(false), std::pair(false, false));
    EXPECT_EQ(catch_and_take_back(true), std::pair(false, true));
    EXPECT_EQ(score(3), 0);
}

TEST_F(Session, AHandEditAsksBeforeItTakesTheOldCommandBack) {
    set_up_match();
    goal(301);
    std::vector<int> score_behind;
    script.on_question = [&] { score_behind.push_back(score(3)); };
    script.referees = {false};
    session.cell_loaded(2, 1, "g 301", true);
    session.cell_edited(2, 1, "s 303", false);
    session.key_down(TLogKey::enter);
    EXPECT_EQ(script.asked, std::vector<std::string>{"referees"});
    EXPECT_EQ(score_behind, std::vector<int>{10});  // the goal still counts while they are asked
    EXPECT_EQ(score(3), 10);                        // denied: the row keeps its goal
    EXPECT_EQ(session.log().row_count(), 3);
    EXPECT_EQ(session.log().cell(1, log_code_column), "g 301");
}

TEST_F(Session, ADeniedCatchRemovesItsRowAndATimeoutPausesTheClock) {
    set_up_match();
    session.toggle_clock();
    ASSERT_TRUE(session.clock_running());
    script.referees = {false};
    session.choose_event_type(3);
    session.pick_player(2, "3");
    EXPECT_EQ(session.log().row_count(), 2);
    EXPECT_EQ(listener.rows.back(), "-1");
    EXPECT_EQ(score(5), 0);

    std::vector<bool> running_behind;
    script.on_question = [&] {
        running_behind.push_back(session.clock_running() || !listener.changes.back().clock);
    };
    script.timeout_answer = "Длился 00:12:0 (травма)";
    session.choose_event_type(2);
    session.pick_team(2);
    EXPECT_EQ(script.asked.back(), "timeout 1");
    EXPECT_EQ(running_behind.back(), false);  // paused around the dialog, and shown so
    EXPECT_TRUE(session.clock_running());
    EXPECT_EQ(cell(1, log_comment_column), "Длился 00:12:0 (травма)");  // the dialog's answer, in its row
}

// The clock counts only time played: a timeout at a standing clock leaves it standing and adds
// nothing; a catch confirmed after the referees took their time, or a stoppage, stands the clock at
// the moment in its row; an undo of the catch immediately redone gives the clock back as it stood,
// and every change reaches the journal, whose restore gives the clock back.
TEST_F(Session, TheClockCountsOnlyTimePlayed) {
    set_up_match();
    session.set_setting(TSetting::offer_save_after_snitch, false);
    session.toggle_clock();
    now += 438700;  // 07:18:7
    session.read_clock();
    session.toggle_clock();                        // stopped there
    script.on_question = [this] { now += 8300; };  // every question is open for eight seconds
    session.choose_event_type(2);
    session.pick_team(1);
    ASSERT_EQ(script.asked.back(), "timeout 1");
    EXPECT_FALSE(session.clock_running());
    EXPECT_EQ(session.read_clock(), "07:18:7");
    session.toggle_clock();
    session.choose_event_type(2);  // called while it runs: it stands for the timeout, then runs on
    session.pick_team(2);
    EXPECT_TRUE(session.clock_running());
    EXPECT_EQ(session.read_clock(), "07:18:7");

    now += 53800;  // 08:12:5
    session.read_clock();
    session.choose_event_type(3);
    session.pick_player(1, "3");  // the referees take eight seconds: the clock stands at the catch
    EXPECT_FALSE(session.clock_running());
    EXPECT_EQ(session.read_clock(), "08:12:5");
    EXPECT_EQ(cell(session.log().last_event_row().value(), 0), "08:12:5");
    now += 20000;
    ASSERT_TRUE(session.undo());  // the catch taken back: the clock runs on from the catch
    EXPECT_TRUE(session.clock_running());
    EXPECT_EQ(session.read_clock(), "08:12:5");
    now += 5000;
    ASSERT_TRUE(session.redo());  // and stands there again
    EXPECT_FALSE(session.clock_running());
    EXPECT_EQ(session.read_clock(), "08:12:5");

    session.toggle_clock();
    now += 10000;  // 08:22:5
    session.read_clock();
    session.choose_event_type(5);  // a stoppage of play stops the clock at its row's time
    now += 4000;
    session.pick_team(1);
    EXPECT_FALSE(session.clock_running());
    EXPECT_EQ(session.read_clock(), "08:22:5");

    TMatchSession again([this] { return now; });
    again.load_configuration(config.path());
    const auto restored = again.restore_journal(session.journal_path());
    ASSERT_TRUE(restored.restored);
    EXPECT_EQ(again.match().clock_accumulated, 502500u);
}

TEST_F(Session, TheClockStampsNewRowsWithWhatItLastShowed) {
    set_up_match();
    session.toggle_clock();
    now += 12345;
    EXPECT_EQ(session.read_clock(), "00:12:3");
    now += 5000;  // not read yet
    goal(301);
    EXPECT_EQ(cell(1, 0), "00:12:3");
    session.reset_clock();
    EXPECT_EQ(session.read_clock(), "00:00:0");
    ASSERT_FALSE(listener.changes.empty());
    EXPECT_TRUE(listener.changes.back().clock);
}

TEST_F(Session, SavingWritesTheProtocolAndClearsTheChanges) {
    set_up_match();
    goal(301);
    session.cell_loaded(3, 2, "", true);
    session.cell_edited(3, 2, "ahead", false);
    session.cell_edited(3, 2, "ahead", true);  // the editor closes before the save: its text is the cell's
    const auto path = config.path() / "match.fty";
    const TMatchSession::TSaved saved = session.save_protocol(path);
    EXPECT_EQ(saved.error, std::nullopt);
    EXPECT_FALSE(session.has_unsaved_changes());
    const std::string expected = protocol_file(
        session.match(), session.log().row_count(),
        [this](int row, int column) -> const std::string& { return cell(row, column); }, nullptr);
    EXPECT_EQ(read_file(path), expected);
    EXPECT_NE(cp1251_to_utf8(expected).find("g 301\r\n\r\n\r\n\r\n\r\nahead\r\n"), std::string::npos);
    session.cell_loaded(3, 1, "", true);
    session.cell_edited(3, 1, "x", false);
    EXPECT_FALSE(session.has_unsaved_changes());  // typed, not yet the record
    session.cell_edited(3, 1, "x", true);
    EXPECT_TRUE(session.has_unsaved_changes());

    const TMatchSession::TSaved failed = session.save_protocol(config.path() / "missing" / "match.fty");
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_TRUE(session.has_unsaved_changes());
}

// Saved is a point of the change history: undo away from it is a change, redo back to it is not.
TEST_F(Session, TheSavedStateFollowsUndoAndRedo) {
    set_up_match();
    EXPECT_TRUE(session.has_unsaved_changes());  // a match set up is not saved yet
    goal(301);
    goal(302);
    ASSERT_FALSE(session.save_protocol(config.path() / "match.fty").error);
    EXPECT_FALSE(session.has_unsaved_changes());
    ASSERT_TRUE(session.undo());
    EXPECT_TRUE(session.has_unsaved_changes());
    ASSERT_TRUE(session.redo());
    EXPECT_FALSE(session.has_unsaved_changes());  // back where it was saved
    ASSERT_TRUE(session.undo());
    goal(303);  // another way from the save: the saved log can no longer be come back to
    EXPECT_TRUE(session.has_unsaved_changes());
    ASSERT_TRUE(session.undo());
    EXPECT_TRUE(session.has_unsaved_changes());
    EXPECT_FALSE(session.redo() && !session.has_unsaved_changes());

    // Saved halfway through an entry: giving it up is no change, finishing one is.
    session.choose_event_type(0);
    ASSERT_FALSE(session.save_protocol(config.path() / "match.fty").error);
    EXPECT_FALSE(session.has_unsaved_changes());
    session.press_entry_key(TEntryKey{TEntryKey::backspace, {}, 0});
    EXPECT_FALSE(session.has_unsaved_changes());
    session.choose_event_type(0);
    session.pick_player(1, "4");
    EXPECT_TRUE(session.has_unsaved_changes());
}

// A catch killed while the referees were asked comes back counting nothing: saved as it is, it
// counts nothing wherever the protocol is read back with its companion, as at the desk.
TEST_F(Session, ACommandThatCountsNothingAtTheDeskCountsNothingReadBack) {
    namespace fs = std::filesystem;
    set_up_match();
    goal(301);
    const fs::path killed = config.path() / "killed.ftj";
    script.on_question = [&] {  // the referees' question: the desk is killed while it stands open
        if (!fs::exists(killed)) {
            fs::copy_file(session.journal_path(), killed);
        }
    };
    script.referees = {true};
    session.choose_event_type(3);
    session.pick_player(2, "3");
    ASSERT_TRUE(fs::exists(killed));

    TMatchSession again;
    again.load_configuration(config.path());
    ASSERT_TRUE(again.restore_journal(killed).restored);
    ASSERT_EQ(again.log().cell(2, log_code_column), "s 503");
    ASSERT_FALSE(again.log().counted(2));
    const fs::path path = config.path() / "match.fty";
    ASSERT_EQ(again.save_protocol(path).error, std::nullopt);

    const std::string bytes = read_file(path);
    TMatchSession reader;
    reader.load_configuration(config.path());
    const TProtocolRead read = read_protocol(bytes, reader.match());
    ASSERT_TRUE(read.protocol.has_value()) << read.problem;
    reader.open_protocol(*read.protocol, path, protocol_identity(path, bytes), companion_of(path, bytes));
    EXPECT_EQ(find_team(reader.match(), 3)->score, 10);
    EXPECT_EQ(find_team(reader.match(), 5)->score, 0);
    EXPECT_FALSE(reader.log().counted(2));
    EXPECT_EQ(gathered(path, *read.protocol, bytes).protocol.uncounted, std::set<int>{2});
}

// Every protocol the desk saves is offered by its board from then on, also by the desk started
// again on the same folders; a save that failed offers nothing.
TEST_F(Session, WhatTheDeskSavedIsOfferedAlsoAfterARestart) {
    set_up_match();
    goal(301);
    ASSERT_EQ(session.save_protocol(config.path() / "match.fty").error, std::nullopt);
    goal(302);
    ASSERT_EQ(session.save_protocol(config.path() / "match.fty").error, std::nullopt);
    ASSERT_TRUE(session.save_protocol(config.path() / "missing" / "x.fty").error.has_value());
    const auto offered = session.saved_protocols()->offered();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].name, "match.fty");
    EXPECT_EQ(offered[0].sha256, sha256_hex(read_file(config.path() / "match.fty")));
    EXPECT_TRUE(offered[0].companion);

    TMatchSession restarted;
    restarted.load_configuration(config.path());
    const auto again = restarted.saved_protocols()->offered();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].sha256, offered[0].sha256);
}

// ---- a protocol read back ----

TEST_F(Session, AProtocolOpenedBackIsTheMatchThatWasSaved) {
    set_up_match();
    session.toggle_clock();
    goal(301);
    goal(504);
    session.choose_event_type(1);  // a foul on a player on the bench
    session.pick_player(2, "5");
    session.choose_event_type(2);  // a timeout, its dialog answered
    session.pick_team(1);
    session.cell_loaded(3, session.log().trailing_row(), "", true);  // a comment typed ahead
    session.cell_edited(3, session.log().trailing_row(), "заранее", false);
    session.cell_edited(3, session.log().trailing_row(), "заранее", true);
    session.choose_event_type(3);
    session.pick_player(1, "3");
    ASSERT_EQ(score(3), 60);
    const auto path = config.path() / "match.fty";
    ASSERT_EQ(session.save_protocol(path).error, std::nullopt);
    const std::string bytes = read_file(path);

    TScript again_script;
    TMatchSession again;
    again.set_questions(&again_script);
    again.set_log_view(&again_script);
    again.load_configuration(config.path());
    const TProtocolRead read = read_protocol(bytes, again.match());
    ASSERT_TRUE(read.protocol) << read.problem;
    EXPECT_TRUE(again.open_protocol(*read.protocol, path).empty());
    // Only a player with several roles whom no row shows is asked about (P505's foul row shows his
    // position); the catch and the timeout ask nothing.
    EXPECT_EQ(
        again_script.asked,
        (std::vector<std::string>{
            "Игрок P305 из команды \"Третьи\" имеет 2 амплуа. На какой позиции он(а) играет в этом матче?"}));
    // The protocol alone cannot say when the match began: that is its companion's (sheet_test.cpp).
    EXPECT_EQ(session_state(again), without_particulars(session_state(session)));
    EXPECT_FALSE(again.has_unsaved_changes());
    EXPECT_FALSE(again.clock_running());
    EXPECT_EQ(again.clock_text(), "00:00:0");
    EXPECT_EQ(again.opened_protocol(), path);
    EXPECT_FALSE(again.journal_path().empty());  // the reopened match is journalled like any other
    ASSERT_EQ(again.save_protocol(config.path() / "again.fty").error, std::nullopt);
    EXPECT_EQ(read_file(config.path() / "again.fty"), bytes);
}

TEST_F(Session, WhatCannotBeRebuiltIsListedAndKeptAsSaved) {
    set_up_match();
    goal(301);  // the match in progress, replaced below
    const std::string chaser = role_letter(0);
    const std::string text =
        "5\r\n3\r\n501\r\n502\r\n301\r\n"
        "00:01:0\r\nГол P505(" +
        chaser +
        ") (T5)\r\ng 505\r\n\r\n"
        "00:02:0\r\nГол P399\r\ng 399\r\nсудья ошибся\r\n"
        "00:03:0\r\nСнитч\r\ns 503\r\n\r\n"
        "00:04:0\r\nТаймаут\r\nt 3\r\nДлился 00:30:0\r\n"
        "\r\n\r\nf 777\r\n\r\n";
    const TProtocolRead read = read_protocol(utf8_to_cp1251(text), session.match());
    ASSERT_TRUE(read.protocol) << read.problem;
    const std::vector<std::string> problems =
        session.open_protocol(*read.protocol, config.path() / "hand.fty");
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "строка журнала 2 (00:02:0, «g 399»): В команде T3 нет игрока с ID=399",
                            "строка журнала 5 («f 777»): На поле нет команды с ID=7"}));
    EXPECT_EQ(player(505).position, 0);  // the chaser his row shows, not asked
    EXPECT_EQ(std::count_if(script.asked.begin(), script.asked.end(),
                            [](const std::string& asked) { return asked.find("P505") != std::string::npos; }),
              0);
    EXPECT_EQ(player(505).goals, 1);
    EXPECT_EQ(score(5), 60);  // a goal and the catch
    EXPECT_EQ(std::count(script.asked.begin(), script.asked.end(), std::string("referees")), 0);
    EXPECT_EQ(std::count_if(script.asked.begin(), script.asked.end(),
                            [](const std::string& asked) { return asked.rfind("timeout", 0) == 0; }),
              0);
    EXPECT_EQ(player(301).goals, 0);  // nothing of the match it replaced
    EXPECT_EQ(*session.match().starting_lineup, (std::vector<std::string>{"501", "502", "301"}));
    EXPECT_EQ(session.log().row_count(), 6);  // the refused last row stays the trailing row
    EXPECT_EQ(cell(2, 2), "g 399");
    EXPECT_EQ(cell(2, 3), "судья ошибся");
    EXPECT_EQ(counted_text(session.log(), 2), std::nullopt);
    EXPECT_EQ(counted_text(session.log(), 3), "s 503");
    EXPECT_EQ(cell(5, 2), "f 777");

    // A hand-written file whose last row counts gets an empty row to record the next event in.
    const TProtocolRead counted =
        read_protocol(utf8_to_cp1251("3\r\n5\r\n301\r\n00:01:0\r\n\r\ng 301\r\n\r\n"), session.match());
    ASSERT_TRUE(counted.protocol) << counted.problem;
    EXPECT_TRUE(session.open_protocol(*counted.protocol, config.path() / "hand.fty").empty());
    EXPECT_EQ(session.log().row_count(), 3);
    EXPECT_EQ(session.log().trailing_row(), 2);
    EXPECT_EQ(cell(2, 2), "");
}

// ---- the keyboard ----

TEST(EventTypeKeys, TheConfiguredKeyThenTheCodeThenAFreeLetter) {
    auto type = [](std::string code, std::string key) {
        return TEvent{0, "x", std::move(code), {}, std::move(key), {}};
    };
    const std::vector<TEvent> types = {type("g", ""),  type("f", "G"), type("g", ""), type("7", ""),
                                       type("s", "ж"), type("a", "5"), type("r", "f")};
    // "G" is taken first as configured, so the goal falls back to a free letter after the codes have
    // been given out ("a" to the own goal, whose configured "5" is a digit: digits are for numbers).
    EXPECT_EQ(event_type_keys(types), (std::vector<std::string>{"b", "g", "c", "d", "ж", "a", "f"}));
    EXPECT_EQ(other_layout("G"), "п");
    EXPECT_EQ(other_layout("П"), "g");
    EXPECT_EQ(other_layout("1"), "");
}

// What keys do in a match of teams 3 and 5 (numbers 1-4 on the field: a chaser, a beater, a
// seeker, a keeper; number 5 on the bench): each line a sequence, what the log's last event row
// then holds, and the prompt.
TEST_F(Session, KeysEnterEventsAndRefuseWhatDoesNotFit) {
    set_up_match();
    struct TCase {
        const char* keys;  // letters as typed, digits, '<' and '>' for the arrows, '\n' Enter, '~' Backspace
        const char* code;  // the code cell of the row the keys wrote
        const char* prompt;
    };
    const TCase cases[] = {
        {"g1", "g", "1: ← P301 (T3) · → P501 (T5)"},
        {"g1<", "g 301", ""},
        {"g1\n", "g", "№ 1 есть в обеих командах: ← или →"},
        {"g5", "g", "Игрока № 5 здесь выбрать нельзя"},  // on the bench
        {"g5\n", "g", "Игрока № 5 здесь выбрать нельзя"},
        {"g9>", "g", "У команды T5 нет игрока с этим номером, которого можно выбрать здесь"},
        {"f5>", "f 505", ""},  // any player, the bench too
        {"s3>", "s 503", ""},
        {"s1>", "s", "У команды T5 нет игрока с этим номером, которого можно выбрать здесь"},  // no seeker
        {"t>", "t 5", ""},
        {"t\n", "t", "← T3 · → T5"},
        {"k2<1", "g 302 1", ""},  // the card's key "k" (its code is "g" too); a line's digit alone
        {"k2<2", "g 302 2", ""},  // the free choice after the listed one
        {"k2<3", "g 302", "Варианта № 3 нет"},
        {"k2<0", "g 302", "Варианта № 0 нет"},
        {"g12~", "g", "1: ← P301 (T3) · → P501 (T5)"},
        {"g1~", "g", "Выберите игрока в поле"},
        {"g~", "g",
         "Ввод события прерван: его строка в журнале не засчитана — Ctrl+Z уберёт её"},  // abandoned
        {"п1>", "g 501", ""},  // the same key in the other layout
    };
    script.referees = std::deque<bool>(10, true);
    session.set_setting(TSetting::offer_save_after_snitch, false);
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.keys);
        for (const char* at = item.keys; *at != '\0';) {
            TEntryKey key;
            const unsigned char c = static_cast<unsigned char>(*at);
            if (c >= '0' && c <= '9') {
                key.kind = TEntryKey::digit;
                key.value = c - '0';
            } else if (c == '<' || c == '>') {
                key.kind = c == '<' ? TEntryKey::left : TEntryKey::right;
            } else if (c == '\n') {
                key.kind = TEntryKey::enter;
            } else if (c == '~') {
                key.kind = TEntryKey::backspace;
            } else {
                const std::size_t length = c < 0x80 ? 1 : 2;  // Latin or Cyrillic
                key.text = std::string(at, length);
                at += length - 1;
            }
            EXPECT_TRUE(session.press_entry_key(key));
            ++at;
        }
        const int row = session.log().row_count() - 2;
        EXPECT_EQ(cell(row, 2), item.code);
        EXPECT_EQ(listener.changes.back().prompt.value_or("<none>"), item.prompt);
        session.press_entry_key(TEntryKey{TEntryKey::backspace, {}, 0});  // leave nothing in progress
        session.press_entry_key(TEntryKey{TEntryKey::backspace, {}, 0});
        session.press_entry_key(TEntryKey{TEntryKey::backspace, {}, 0});
    }
    // Keys that mean nothing now are left to the focused control.
    EXPECT_FALSE(session.press_entry_key(TEntryKey{TEntryKey::character, "z", 0}));
    EXPECT_FALSE(session.press_entry_key(TEntryKey{TEntryKey::digit, {}, 7}));
    EXPECT_FALSE(session.press_entry_key(TEntryKey{TEntryKey::enter, {}, 0}));
    EXPECT_EQ(player(301).goals, 1);
    EXPECT_EQ(player(501).goals, 1);
    EXPECT_EQ(player(505).fouls, 1);
}

// The first digit of a number that someone acceptable has is no mistake yet: 5 is on the bench, 53
// on the field.
TEST_F(Session, AFirstDigitThatCanStillGrowIsNoMistake) {
    set_up_match();
    auto& players = session.match().teams_table[5]->players;
    players.resize(54);
    players[53] = std::make_unique<TPlayer>(TPlayer{"P553", "", 553, 1, 0, 0, 0, 0, 0, 1, 0});
    auto press = [this](TEntryKey key) {
        EXPECT_TRUE(session.press_entry_key(key));
        return listener.changes.back().prompt.value_or("<none>");
    };
    press(TEntryKey{TEntryKey::character, "g", 0});
    EXPECT_EQ(press(TEntryKey{TEntryKey::digit, {}, 5}), "№ 5…");
    EXPECT_EQ(press(TEntryKey{TEntryKey::digit, {}, 3}), "Enter — P553 (53, T5)");
    EXPECT_EQ(press(TEntryKey{TEntryKey::digit, {}, 9}), "Игрока № 9 здесь выбрать нельзя");
}

}  // namespace
