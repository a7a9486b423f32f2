// What the game sheet needs of a match besides its protocol: its particulars (the venue, the
// kick-off, the officials) and the rows corrected by hand, kept by the session, its journal and the
// companion file beside each saved protocol; and the sheet's contents read back from a protocol.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "companion.h"
#include "journal_fixture.h"
#include "protocol.h"
#include "session_state.h"
#include "sha256.h"
#include "sheet_contents.h"

namespace fs = std::filesystem;

namespace {

class Sheet : public Journal {
protected:
    void SetUp() override {
        Journal::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        first.set_wall_clock([this] { return wall + now; });
    }
    // A match of Драконы (1) and Совы (2): a goal of each, a foul, a yellow card for a rough game, a
    // red card, a timeout, an own goal and the catch, the clock started a minute after the set-up.
    void play_match(TMatchSession& session) {
        set_up_match(session);
        now += 60000;
        session.toggle_clock();
        now += 30000;
        event(session, 0, {{1, "1"}});      // g 101
        event(session, 1, {{2, "3"}}, 1);   // f 203 2
        event(session, 0, {{2, "7"}});      // g 207
        event(session, 7, {{1, "3"}}, 2);   // y 103 3
        event(session, 8, {{2, "11"}}, 0);  // x 211 1
        session.choose_event_type(5);       // t 2
        session.pick_team(2);
        event(session, 4, {{2, "17"}});  // a 217: ten for Драконы
        event(session, 6, {{1, "7"}});   // s 107
    }
    void event(TMatchSession& session, int type, std::vector<std::pair<int, std::string>> players,
               int choice = -1) {
        now += 20000;
        session.choose_event_type(type);
        for (const auto& [side, number] : players) {
            session.pick_player(side, number);
        }
        if (choice >= 0) {
            session.pick_choice(choice);
        }
    }
    // Types a new command over the code of `row` and commits it with Enter, as the secretary does.
    static void retype(TSessionDriver& secretary, int row, const std::string& command) {
        secretary.move_to(row, log_code_column);
        secretary.open_editor();
        secretary.type(command);
        secretary.step(8, static_cast<uint8_t>(TLogKey::enter));
    }
    std::vector<int> corrected_rows(const TMatchSession& session) {
        std::vector<int> rows;
        for (int row = 1; row < session.log().row_count(); ++row) {
            if (session.corrected(row)) {
                rows.push_back(row);
            }
        }
        return rows;
    }
    std::string restored_state(const fs::path& journal) {
        TMatchSession again([this] { return now; });
        again.load_configuration(folder.path());
        const TMatchSession::TRestored restored = again.restore_journal(journal);
        EXPECT_TRUE(restored.restored);
        EXPECT_TRUE(restored.left_out.empty()) << restored.left_out.front();
        return session_state(again);
    }

    int64_t wall = 1765791912000;  // 2025-12-15 09:45:12 UTC
};

TMatchParticulars officials() {
    TMatchParticulars particulars;
    particulars.tournament = "Кубок Волги";
    particulars.place = "Казань, стадион «Ракета»";
    particulars.pitch = "Поле 2";
    particulars.head_referee = "Иванов И. И.";
    particulars.assistant_referees = "Петров П. П., Сидоров С. С.";
    particulars.snitch_referee = "Кузнецов К. К.";
    particulars.secretary = "Смирнова А. А.";
    particulars.timekeeper = "Попов Д. Д.";
    return particulars;
}

TEST_F(Sheet, ANewMatchIsPlayedAtTheDesksVenueByOfficialsNotNamedYet) {
    TMatchParticulars venue;
    venue.tournament = "Кубок Волги";
    venue.place = "Казань";
    venue.pitch = "Поле 1";
    venue.head_referee = "never taken from the desk";
    first.remember_venue(venue);
    set_up_match(first);
    TMatchParticulars expected;
    expected.tournament = venue.tournament;
    expected.place = venue.place;
    expected.pitch = venue.pitch;
    EXPECT_EQ(first.particulars(), expected);

    // The clock's first start is the kick-off; a later start changes nothing.
    now += 90000;
    first.toggle_clock();
    expected.kickoff = "09:46";
    EXPECT_EQ(first.particulars(), expected);
    now += 120000;
    first.toggle_clock();
    first.toggle_clock();
    EXPECT_EQ(first.particulars().kickoff, "09:46");

    TMatchParticulars named = officials();
    named.kickoff = "09:46";
    EXPECT_EQ(first.set_particulars(named), std::nullopt);
    EXPECT_EQ(first.particulars(), named);
    // The officials go with their match: the next one is set up at the desk's venue, nobody named.
    set_up_match(first);
    expected.kickoff.clear();
    EXPECT_EQ(first.particulars(), expected);
    first.start_over();
    EXPECT_EQ(first.particulars(), TMatchParticulars{});
}

TEST_F(Sheet, ARowIsCorrectedWhileItHoldsAnotherCommandThanItWasEntered) {
    using TAct = std::function<void(TMatchSession&, TSessionDriver&)>;
    struct TCase {
        const char* what;
        TAct act;
        std::vector<int> corrected;
        std::string entered_first = "g 101";  // what row 1 was entered with
    };
    // Every case starts from a goal in row 1 and a foul given up before its reason, in row 2.
    const TCase cases[] = {
        {"nothing done", [](TMatchSession&, TSessionDriver&) {}, {}},
        {"another scorer typed over the goal",
         [](TMatchSession&, TSessionDriver& d) { retype(d, 1, "g 102"); },
         {1}},
        {"the goal taken back by hand, its row emptied",
         [](TMatchSession&, TSessionDriver& d) { retype(d, 1, ""); },
         {1}},
        {"corrected and then corrected back",
         [](TMatchSession&, TSessionDriver& d) {
             retype(d, 1, "g 102");
             retype(d, 1, "g 101");
         },
         {}},
        {"the foul given up completed by hand",
         [](TMatchSession&, TSessionDriver& d) { retype(d, 2, "f 102 1"); },
         {2}},
        {"a command typed into the trailing row",
         [](TMatchSession& s, TSessionDriver& d) { retype(d, s.log().trailing_row(), "g 203"); },
         {}},
        {"a new event entered",
         [](TMatchSession& s, TSessionDriver&) {
             s.choose_event_type(0);
             s.pick_player(2, "3");
         },
         {}},
        {"a correction taken back",
         [](TMatchSession& s, TSessionDriver& d) {
             retype(d, 1, "g 102");
             ASSERT_TRUE(s.undo());
         },
         {}},
        {"a correction taken back and applied again",
         [](TMatchSession& s, TSessionDriver& d) {
             retype(d, 1, "g 102");
             ASSERT_TRUE(s.undo());
             ASSERT_TRUE(s.redo());
         },
         {1}},
        {"a corrected row deleted and wanted back",
         [](TMatchSession& s, TSessionDriver& d) {
             retype(d, 1, "g 102");
             d.move_to(2, log_code_column);  // a key on the cell just edited would edit it again
             d.move_to(1, log_code_column);
             d.step(8, static_cast<uint8_t>(TLogKey::del));
             ASSERT_EQ(s.log().cell(1, log_code_column), "f 101");
             ASSERT_TRUE(s.undo());
         },
         {1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TMatchSession session([this] { return now; });
        session.load_configuration(folder.path());
        TSessionDriver secretary(session);
        secretary.referees = ~0u;  // every catch confirmed
        set_up_match(session);
        session.choose_event_type(0);
        session.pick_player(1, "1");
        session.choose_event_type(1);
        session.pick_player(1, "1");
        session.choose_event_type(0);  // the foul given up: its row counts nothing
        session.pick_player(1, "2");
        ASSERT_EQ(session.log().cell(2, log_code_column), "f 101");
        ASSERT_FALSE(session.log().counted(2));
        secretary.delete_answer = true;

        c.act(session, secretary);
        EXPECT_EQ(corrected_rows(session), c.corrected);
        for (const int row : c.corrected) {
            EXPECT_EQ(session.log().entered(row), row == 1 ? c.entered_first : "f 101");
        }
        // The journal heard it all: a restore gives the same rows corrected.
        EXPECT_EQ(restored_state(session.journal_path()), session_state(session));
    }
}

TEST_F(Sheet, TheParticularsAndTheCorrectedRowsComeBackFromEveryJournalOfTheMatch) {
    TSessionDriver secretary(first);
    secretary.referees = ~0u;  // the catch confirmed
    play_match(first);
    retype(secretary, 1, "g 102");
    ASSERT_EQ(first.set_particulars([&] {
        TMatchParticulars named = officials();
        named.kickoff = first.particulars().kickoff;
        return named;
    }()),
              std::nullopt);
    const std::string shown = session_state(first);
    ASSERT_NE(shown.find("corrected from g 101"), std::string::npos) << shown;
    ASSERT_NE(shown.find("particulars head_referee Иванов И. И."), std::string::npos) << shown;
    ASSERT_NE(shown.find("particulars kickoff 09:46"), std::string::npos) << shown;
    EXPECT_EQ(restored_state(first.journal_path()), shown);

    // Chosen from the list, the match goes on in a journal of its own that starts with the match as
    // it stands: that one gives it back as well.
    TMatchSession second([this] { return now; });
    second.load_configuration(folder.path());
    ASSERT_TRUE(second.restore_journal(first.journal_path(), true).restored);
    ASSERT_NE(second.journal_path(), first.journal_path());
    EXPECT_EQ(session_state(second), shown);
    EXPECT_EQ(restored_state(second.journal_path()), shown);
}

TEST_F(Sheet, TheCompanionSaysWhatTheProtocolCannotAndTheProtocolStaysAsItWas) {
    TSessionDriver secretary(first);
    secretary.referees = ~0u;  // the catch confirmed
    play_match(first);
    retype(secretary, 2, "f 203 3");
    const fs::path path = folder.path() / "logs" / "match.fty";
    ASSERT_EQ(first.save_protocol(path).error, std::nullopt);
    const std::string bytes = read_file(path);
    // The protocol is what it always was: the officials, the day and the corrections are not in it.
    EXPECT_EQ(bytes,
              protocol_file(
                  first.match(), first.log().row_count(),
                  [this](int row, int column) -> const std::string& { return first.log().cell(row, column); },
                  nullptr));

    std::optional<TCompanion> companion = companion_of(path, bytes);
    ASSERT_TRUE(companion.has_value());
    EXPECT_EQ(companion->day, "15.12.2025");
    ASSERT_TRUE(companion->particulars.has_value());
    EXPECT_EQ(companion->particulars->kickoff, "09:46");
    EXPECT_EQ(companion->particulars->head_referee, "");
    EXPECT_EQ(companion->entered, (std::map<int, std::string>{{2, "f 203 2"}}));
    // Лебедь (104) plays as the first of his two roles, Крыло (211) and Филин (299) likewise.
    EXPECT_EQ(companion->positions,
              (std::map<int32_t, int>{
                  {104, 0}, {109, 0}, {110, 0}, {112, 1}, {211, 0}, {277, 0}, {288, 0}, {299, 0}}));

    // Officials named after the save: the companion says them at once, the protocol stays.
    const TMatchParticulars named = [&] {
        TMatchParticulars particulars = officials();
        particulars.kickoff = "09:46";
        return particulars;
    }();
    EXPECT_EQ(first.set_particulars(named), std::nullopt);
    EXPECT_FALSE(first.has_unsaved_changes());
    EXPECT_EQ(read_file(path), bytes);
    companion = companion_of(path, bytes);
    ASSERT_TRUE(companion.has_value());
    EXPECT_EQ(companion->particulars, named);

    // A protocol changed under the desk keeps its own companion: the desk's is no longer of it.
    std::ofstream(path, std::ios::binary | std::ios::app) << "\r\n";
    TMatchParticulars later = named;
    later.timekeeper = "Другой";
    first.set_particulars(later);
    EXPECT_EQ(companion_of(path, read_file(path)), std::nullopt);
    const std::optional<TCompanion> kept = read_companion(read_file(companion_path(path)));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->particulars, named);
}

TEST(Companion, RecordsOfALaterVersionArePassedOverAndAnEarlierCompanionStillReads) {
    TCompanion companion;
    companion.identity = "0123456789abcdef0123456789abcdef";
    companion.protocol_sha256 = std::string(64, 'a');
    companion.protocol_size = 120;
    companion.saved = "2026-12-15 10:30:00";
    const std::string earlier = companion_file(companion);
    const std::optional<TCompanion> read_earlier = read_companion(earlier);
    ASSERT_TRUE(read_earlier.has_value());
    EXPECT_EQ(read_earlier->particulars, std::nullopt);
    EXPECT_TRUE(read_earlier->positions.empty() && read_earlier->entered.empty() &&
                read_earlier->day.empty());

    companion.day = "15.12.2026";
    companion.particulars = officials();
    companion.positions = {{104, 3}, {211, 0}};
    companion.entered = {{3, "g 101"}, {12, "y 103 1"}};
    const std::string later = companion_file(companion) + journal_line({"weather", "rain"}) +
                              journal_line({"officials", "umpire=X"});
    const std::optional<TCompanion> read = read_companion(later);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->day, companion.day);
    EXPECT_EQ(read->positions, companion.positions);
    EXPECT_EQ(read->entered, companion.entered);
    // The last officials record counts; a name this version does not know is passed over.
    EXPECT_EQ(read->particulars, TMatchParticulars{});
    EXPECT_EQ(read_companion(companion_file(companion))->particulars, companion.particulars);
}

TEST_F(Sheet, TheSheetOfASavedProtocolHasEveryEventWithTheRunningScore) {
    TSessionDriver secretary(first);
    secretary.referees = ~0u;  // the catch confirmed
    play_match(first);
    retype(secretary, 2, "f 203 3");
    first.cell_loaded(log_comment_column, 6, "", true);
    first.cell_edited(log_comment_column, 6, "по просьбе капитана", true);
    TMatchParticulars named = officials();
    named.kickoff = first.particulars().kickoff;
    first.set_particulars(named);
    const fs::path path = folder.path() / "logs" / "match.fty";
    ASSERT_EQ(first.save_protocol(path).error, std::nullopt);

    const TSheetRead read = sheet_of_protocol(path, first.match());
    ASSERT_TRUE(read.sheet.has_value()) << read.problem;
    const TSheetContents& sheet = *read.sheet;
    EXPECT_EQ(sheet.particulars, named);
    EXPECT_EQ(sheet.date, "15.12.2025");
    EXPECT_EQ(sheet.protocol_name, "match.fty");
    EXPECT_EQ(sheet.protocol_sha256, sha256_hex(read_file(path)));
    EXPECT_EQ(sheet.teams[0].name, "Драконы Подмосковья");
    EXPECT_EQ(sheet.teams[1].name, "Полярные совы Мурманска");
    EXPECT_EQ(sheet.teams[0].score, 70);
    EXPECT_EQ(sheet.teams[1].score, 10);
    EXPECT_EQ(sheet.winner, "Драконы Подмосковья");

    struct TExpected {
        const char* event;
        const char* score;
        const char* note;
    };
    const TExpected expected[] = {
        {"Гол Волк(О) (Драконы)", "10:0", ""},
        {"Фол Белка(О) (Совы) Атака без мяча", "",
         "исправлено вручную, было: Фол Белка(О) (Совы) Захват соперника"},
        {"Гол Ёрш(О) (Совы)", "10:10", ""},
        {"Жёлтая карточка Иван Петрович Морозов(О) (Драконы) Грубая игра", "",
         "удаление 1:00 или до гола соперника"},
        {"Красная карточка Крыло(О) (Совы) Вторая жёлтая карточка", "", "удаление 2:00"},
        {"Таймаут Совы", "", "по просьбе капитана"},
        {"Автогол Елена Дмитриевна Гусева(О) (Совы)", "20:10", ""},
        {"Снитч пойман Федя(Л) (Драконы)", "70:10", ""},
    };
    ASSERT_EQ(sheet.events.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheet.events[i].event, expected[i].event);
        EXPECT_EQ(sheet.events[i].score, expected[i].score);
        EXPECT_EQ(sheet.events[i].note, expected[i].note);
        EXPECT_EQ(sheet.events[i].time, first.log().cell(static_cast<int>(i) + 1, log_time_column));
        EXPECT_EQ(sheet.events[i].corrected, i == 1);
    }
    // Every player of both team files, the starters marked, each at the position he played.
    ASSERT_EQ(sheet.teams[0].players.size(), 12u);
    EXPECT_EQ(sheet.teams[0].players[0],
              (TSheetPlayer{"1", "Алексей Сергеевич Волков («Волк»)", "Охотник", true}));
    EXPECT_EQ(sheet.teams[0].players[2], (TSheetPlayer{"3", "Иван Петрович Морозов", "Охотник", true}));
    EXPECT_EQ(sheet.teams[0].players[11].started, false);
    EXPECT_EQ(sheet.teams[1].players[6],
              (TSheetPlayer{"55", "Светлана Олеговна Чайкина («Чайка»)", "Ловец", true}));
}

TEST_F(Sheet, WithoutItsCompanionTheSheetLeavesTheParticularsToBeFilledInByHand) {
    play_match(first);
    TMatchParticulars named = officials();
    named.kickoff = first.particulars().kickoff;
    first.set_particulars(named);
    const fs::path path = folder.path() / "logs" / "match.fty";
    ASSERT_EQ(first.save_protocol(path).error, std::nullopt);
    const TSheetRead with = sheet_of_protocol(path, first.match());
    ASSERT_TRUE(with.sheet.has_value());

    fs::remove(companion_path(path));
    const TSheetRead without = sheet_of_protocol(path, first.match());
    ASSERT_TRUE(without.sheet.has_value());
    EXPECT_EQ(without.sheet->particulars, TMatchParticulars{});
    EXPECT_EQ(without.sheet->events, with.sheet->events);
    EXPECT_EQ(without.sheet->teams[0].score, with.sheet->teams[0].score);
    // Лебедь has two roles and no row shows which he played: the sheet names both.
    EXPECT_EQ(without.sheet->teams[0].players[3].position, "Охотник / Вратарь");
    EXPECT_EQ(with.sheet->teams[0].players[3].position, "Охотник");

    // What cannot be read as a protocol of the league says why.
    std::ofstream(folder.path() / "logs" / "broken.fty", std::ios::binary) << "1\r\n77\r\n";
    const TSheetRead broken = sheet_of_protocol(folder.path() / "logs" / "broken.fty", first.match());
    EXPECT_FALSE(broken.sheet.has_value());
    EXPECT_FALSE(broken.problem.empty());
    const TSheetRead missing = sheet_of_protocol(folder.path() / "logs" / "missing.fty", first.match());
    EXPECT_FALSE(missing.sheet.has_value());
    EXPECT_FALSE(missing.problem.empty());
}

TEST_F(Sheet, AProtocolReopenedWithItsCompanionIsTheMatchAsItWasSaved) {
    TSessionDriver secretary(first);
    secretary.referees = ~0u;  // the catch confirmed
    play_match(first);
    retype(secretary, 1, "g 102");
    TMatchParticulars named = officials();
    named.kickoff = first.particulars().kickoff;
    first.set_particulars(named);
    const fs::path path = folder.path() / "logs" / "match.fty";
    ASSERT_EQ(first.save_protocol(path).error, std::nullopt);
    const std::string bytes = read_file(path);

    TMatchSession again([this] { return now; });
    again.load_configuration(folder.path());
    const TProtocolRead read = read_protocol(bytes, again.match());
    ASSERT_TRUE(read.protocol.has_value());
    // Nobody is asked about a position: the companion knows them all.
    EXPECT_TRUE(again.open_protocol(*read.protocol, path, {}, companion_of(path, bytes)).empty());
    EXPECT_EQ(session_state(again), session_state(first));
    EXPECT_EQ(again.match_date(), "15.12.2025");
    EXPECT_EQ(restored_state(again.journal_path()), session_state(first));
}

}  // namespace
