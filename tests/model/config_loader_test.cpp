/*
 * Checks how team and event configuration text becomes in-memory tables, and how player ids are
 * taken apart again. The team tests write small INI files into a temporary folder, run load_teams
 * over it and inspect both results: a table of owned teams indexed by team id, and a list of
 * issues naming what was left out. Slots without a team or player hold null, so code walking these
 * tables must test the pointer first. The event tests hand bytes straight to TIniFile and look at
 * the types or kinds read from it. The last test runs the same loaders over the shipped
 * configuration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "config_loader.h"
#include "ini.h"
#include "model.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// The vector holds unique_ptr elements and cannot be copied, so it is moved and the match becomes
// the owner of the teams. Nothing else is set, which leaves starting_lineup empty.
TMatch match_with(std::vector<std::unique_ptr<TTeam>> teams) {
    TMatch match;
    match.teams_table = std::move(teams);
    return match;
}

TEST(Model, PlayersAreShownByNicknameWhenTheyHaveOne) {
    TPlayer player;
    player.fio = "Иван Петрович Морозов";
    EXPECT_EQ(display_name(player), "Иван Петрович Морозов");
    player.nick = "Мороз";
    EXPECT_EQ(display_name(player), "Мороз");
    player.nick = " ";
    EXPECT_EQ(display_name(player), " ");  // blanks are a nickname too
    // Role indexes run from 0 to 3; 4 is the first one past the end and must give an empty text.
    EXPECT_EQ(role_letter(0), "О");
    EXPECT_EQ(role_letter(3), "В");
    EXPECT_EQ(role_letter(4), "");
}

// A player id is team * 100 + number, so 1203 is number 3 of team 12. find_player has to undo this
// and check both parts against the table sizes before it indexes anything.
TEST(Model, PlayerIdsDecodeToTeamAndNumberAndNeverIndexOutside) {
    TTempFolder folder;
    folder.write("t.ini", "[General]\nid=12\n[Player1]\nid=3\n[Player2]\nid=0\n");
    std::vector<TLoadIssue> skipped;
    const TMatch match = match_with(load_teams(folder.path(), skipped));
    ASSERT_NE(find_player(match, 1203), nullptr);
    EXPECT_EQ(find_player(match, 1203)->id, 1203);
    ASSERT_NE(find_player(match, 1200), nullptr);
    EXPECT_EQ(find_player(match, 1200)->id, 1200);
    // These ids miss in different ways: 1201 is an empty slot inside the player table, 1204 is the
    // first number past its four entries, 1300 names team 13 where the team table ends at 12, and
    // 0 meets the null slot of team 0. The negative and extreme values must fail the range checks
    // instead of becoming an index.
    for (int32_t id : {1201, 1204, 1299, 1300, -1203, -1, 0, 25599, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(find_player(match, id), nullptr) << id;
    }
    // With no starting lineup neither side has a team yet, so even the valid sides 1 and 2 give
    // -1.
    EXPECT_EQ(team_of_side(match, 1), -1);
    EXPECT_EQ(team_of_side(match, 2), -1);
    EXPECT_EQ(team_of_side(match, 0), -1);
    EXPECT_FALSE(match.starting_lineup.has_value());
    EXPECT_EQ(player_id(12, 3), 1203);
    EXPECT_EQ(team_of_player(1203), 12);
    EXPECT_EQ(number_of_player(1203), 3);
    EXPECT_EQ(team_of_player(-1203), -12);  // truncated towards zero: no team's player
}

TEST(LoadTeams, FillsTeamsAndPlayersFromTheirSections) {
    TTempFolder folder;
    folder.write("three.ini",
                 "[General]\nid=3\nname=Полное имя\nshortname=Кратко\n"
                 "[Player1]\nid=7\nfio=Игрок Семь\nnick=\nrolecode=1\n"
                 "[Player2]\nid=12\nfio=Игрок Двенадцать\nnick=Дюжина\nrolecode=10\n");
    std::vector<TLoadIssue> skipped;
    const auto teams = load_teams(folder.path(), skipped);
    // The table is one longer than the highest team id, here 3 + 1, and is indexed by id, not by
    // file order. The player table below follows the same rule: highest number 12 gives 13
    // entries.
    ASSERT_EQ(teams.size(), 4u);
    EXPECT_EQ(teams[0], nullptr);
    ASSERT_NE(teams[3], nullptr);
    const TTeam& team = *teams[3];
    EXPECT_EQ(team.id, 3);
    EXPECT_EQ(team.name, "Полное имя");
    EXPECT_EQ(team.shortname, "Кратко");
    EXPECT_EQ(team.score, 0);
    ASSERT_EQ(team.players.size(), 13u);
    ASSERT_NE(team.players[7], nullptr);
    // The stored id is the combined one, 3 * 100 + 7, and not the 7 written in the file.
    EXPECT_EQ(team.players[7]->id, 307);
    // The file has "nick=" with nothing after it; an empty nickname falls back to fio.
    EXPECT_EQ(display_name(*team.players[7]), "Игрок Семь");
    ASSERT_NE(team.players[12], nullptr);
    EXPECT_EQ(team.players[12]->id, 312);
    EXPECT_EQ(team.players[12]->rolecode, 10);
    EXPECT_EQ(display_name(*team.players[12]), "Дюжина");
    for (int number : {0, 1, 6, 8, 11}) {
        EXPECT_EQ(team.players[number], nullptr) << number;
    }
    EXPECT_TRUE(skipped.empty());
}

// The file names begin with a letter because load_teams goes through them in name order, and that
// order decides which of two files with the same id is kept.
TEST(LoadTeams, EdgeCasesOfTeamFiles) {
    TTempFolder folder;
    folder.write("a_general_only.ini", "[General]\nid=2\n");
    folder.write("b_duplicate_numbers.ini",
                 "[General]\nid=5\n[Player1]\nid=2\nfio=first\n[Player2]\nid=0\nfio=second\n"
                 "[Player3]\nid=2\nfio=third\n");
    folder.write("c_gap.ini", "[General]\nid=6\n[Player1]\nid=1\n[Player2]\nid=2\n[Player4]\nid=4\n");
    // Without an id key the team and its player both fall back to 0. The 60-character fio and the
    // rolecode above 255 exercise the length cut and the narrowing checked further down.
    folder.write("d_no_id.ini", "[General]\n[Player1]\nfio=" + std::string(60, 'x') + "\nrolecode=300\n");
    folder.write("e_same_id_first.ini", "[General]\nid=7\nname=Первая\n");
    // The upper-case extension must be accepted as well; otherwise the first team 7 would stay.
    folder.write("f_same_id_later.INI", "[General]\nid=7\nname=Вторая\n");
    folder.write("g_empty_player.ini", "[General]\nid=8\n[Player1]\n[Player2]\nid=1\n");
    folder.write("notes.txt", "[General]\nid=9\n");
    std::vector<TLoadIssue> skipped;
    const auto teams = load_teams(folder.path(), skipped);
    // The team replaced by a later file of its id is named, with the file that replaced it.
    ASSERT_EQ(skipped.size(), 1u) << describe_load_issues(skipped);
    EXPECT_EQ(describe_load_issues(skipped),
              "Файл e_same_id_first.ini, секция [General], id=7: тот же номер команды у файла "
              "f_same_id_later.INI, прочитанного позже; загружена команда из него\n");
    ASSERT_EQ(teams.size(), 9u);  // ids 0, 2, 5, 6, 7, 8; notes.txt is no team file
    for (int empty : {1, 3, 4}) {
        EXPECT_EQ(teams[empty], nullptr) << empty;
    }

    EXPECT_TRUE(teams[2]->players.empty());
    EXPECT_EQ(teams[2]->name, "<название не указано>");
    EXPECT_EQ(teams[2]->shortname, "<название не указано>");

    // Numbers 2, 0, 2 need three slots. Player3 repeats number 2 and replaces Player1, and unlike
    // a repeated team id this adds no entry to the issue list, which holds just one.
    ASSERT_EQ(teams[5]->players.size(), 3u);
    EXPECT_EQ(teams[5]->players[0]->fio, "second");
    EXPECT_EQ(teams[5]->players[1], nullptr);
    EXPECT_EQ(teams[5]->players[2]->fio, "third");

    // PlayerN sections are read from 1 upwards until one is absent, so the table ends at number 2.
    ASSERT_EQ(teams[6]->players.size(), 3u);  // Player4 lies beyond the gap
    EXPECT_NE(teams[6]->players[2], nullptr);

    ASSERT_NE(teams[0], nullptr);
    ASSERT_EQ(teams[0]->players.size(), 1u);
    EXPECT_EQ(teams[0]->players[0]->fio, std::string(50, 'x'));
    // The role code keeps its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(teams[0]->players[0]->rolecode, 300 & 0xFF);
    EXPECT_EQ(teams[0]->players[0]->id, 0);

    EXPECT_EQ(teams[7]->name, "Вторая");     // name order: the later file replaces the earlier team
    EXPECT_TRUE(teams[8]->players.empty());  // [Player1] without keys ends the list
}

TEST(LoadTeams, NamesAreCutToFiftyCharactersNotBytes) {
    TTempFolder folder;
    std::string long_name;
    for (int i = 0; i < 60; ++i) {
        // One byte in the file becomes two bytes in UTF-8, so the 50 characters kept take 100
        // bytes. A limit counted in bytes would give 25 letters, or split one in half.
        long_name += "\xC6";  // Ж in Windows-1251
    }
    folder.write("t.ini",
                 "[General]\nid=1\n[Player1]\nid=1\nfio=" + long_name + "\nnick=" + long_name + "\n");
    std::vector<TLoadIssue> skipped;
    const auto teams = load_teams(folder.path(), skipped);
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        expected += "Ж";
    }
    EXPECT_EQ(teams[1]->players[1]->fio, expected);
    EXPECT_EQ(teams[1]->players[1]->nick, expected);
}

// Team ids must lie in 0..255 and player numbers in 0..99. The check has to come before the table
// grows, or id=2000000000 would ask for two billion slots.
TEST(LoadTeams, OutOfRangeIdsAreSkippedAndReportedNeverSizingATable) {
    TTempFolder folder;
    folder.write("big.ini", "[General]\nid=2000000000\n[Player1]\nid=1\n");
    folder.write("neg.ini", "[General]\nid=-1\n");
    folder.write("over.ini", "[General]\nid=256\n");
    // Both upper limits are tried from each side: team 255 and number 99 are kept, number 100 is
    // not. Player3 still loads after two rejected players, so a bad number skips that player
    // without ending the list.
    folder.write("top.ini",
                 "[General]\nid=255\n[Player1]\nid=100\n[Player2]\nid=-5\n[Player3]\nid=99\n"
                 "[Player4]\nid=$7FFFFFFF\n");
    // A folder whose name ends in .ini cannot be read as a team file; it is reported with an empty
    // section and value.
    fs::create_directory(folder.path() / "folder.ini");
    std::vector<TLoadIssue> skipped;
    const auto teams = load_teams(folder.path(), skipped);
    ASSERT_EQ(teams.size(), 256u);
    ASSERT_NE(teams[255], nullptr);
    ASSERT_EQ(teams[255]->players.size(), 100u);
    EXPECT_NE(teams[255]->players[99], nullptr);

    // The count is checked before the issues go into a set, because the set would hide one
    // reported twice. Three teams, three players and the folder make seven.
    ASSERT_EQ(skipped.size(), 7u);
    std::set<std::string> seen;
    for (const TLoadIssue& issue : skipped) {
        seen.insert(issue.file + "|" + issue.section + "|" + issue.value);
        EXPECT_FALSE(issue.reason.empty());
    }
    // The value is quoted as written in the file, so $7FFFFFFF stays in its hexadecimal form and
    // can be searched for.
    EXPECT_EQ(seen, (std::set<std::string>{"big.ini|General|id=2000000000", "neg.ini|General|id=-1",
                                           "over.ini|General|id=256", "top.ini|Player1|id=100",
                                           "top.ini|Player2|id=-5", "top.ini|Player4|id=$7FFFFFFF",
                                           "folder.ini||"}));
    const std::string message = describe_load_issues(skipped);
    EXPECT_NE(message.find("Файл top.ini, секция [Player1], id=100: "), std::string::npos);
    EXPECT_NE(message.find("folder.ini"), std::string::npos);
}

TEST(LoadTeams, NoFolderGivesNoTeamsAndNoMessage) {
    std::vector<TLoadIssue> skipped;
    EXPECT_TRUE(load_teams("/nonexistent/teams", skipped).empty());
    EXPECT_TRUE(skipped.empty());
}

// Types are looked up by number, from event1 upwards, so event2 lands at index 1 although it
// stands last in the text.
TEST(EventConfig, TypesComeFromSectionsEventOneToN) {
    const auto types = read_event_types(TIniFile::from_bytes(
        "[event1]\nname=Гол\ncode=g\nparams=h\n[event3]\nname=Замена\ncode=change\nparams=? o\n"
        "[event2]\nname=Фол\ncode=f\nparams=* reason\n"));
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].number, 1);
    EXPECT_EQ(types[0].name, "Гол");
    EXPECT_EQ(types[1].name, "Фол");
    EXPECT_EQ(types[1].params, (std::vector<std::string>{"*", "reason"}));
    EXPECT_EQ(types[2].number, 3);
    EXPECT_EQ(types[2].code, "c");  // the first character only
    EXPECT_EQ(types[2].params, (std::vector<std::string>{"?", "o"}));
}

// A penalty ended by the other team's goal, and an event that stops the clock, are said in the
// type's section; any other value (or none) says neither.
TEST(EventConfig, ReleaseAndClockKeys) {
    const auto types =
        read_event_types(TIniFile::from_bytes("[event1]\npenalty=1:00\nrelease=Goal\n[event2]\nclock=STOP\n["
                                              "event3]\nrelease=catch\nclock=start\n"));
    ASSERT_EQ(types.size(), 3u);
    EXPECT_TRUE(types[0].release_on_goal);
    EXPECT_FALSE(types[0].stops_clock);
    EXPECT_TRUE(types[1].stops_clock);
    EXPECT_FALSE(types[1].release_on_goal);
    EXPECT_FALSE(types[2].release_on_goal);
    EXPECT_FALSE(types[2].stops_clock);
}

// The number of types equals the number of sections, whatever their names. Four sections mean
// event1 to event4 are looked up; event1 and event4 do not exist and get the defaults, while
// event3 and event2 are found.
TEST(EventConfig, SectionsWithOtherNamesGiveDefaultTypes) {
    const auto types = read_event_types(TIniFile::from_bytes(
        "[goal]\nname=Гол\n[foul]\n[event3]\nname=never read\n[event2]\ncode=\nparams=\n"));
    ASSERT_EQ(types.size(), 4u);
    EXPECT_EQ(types[0].name, "<неизвестное событие>");
    EXPECT_EQ(types[0].code, " ");
    EXPECT_EQ(types[0].params, (std::vector<std::string>{"*"}));
    EXPECT_EQ(types[1].code, " ");         // empty counts as the default
    EXPECT_TRUE(types[1].params.empty());  // present and empty: no parameters
    EXPECT_EQ(types[2].name, "never read");
    EXPECT_EQ(types[3].name, "<неизвестное событие>");
}

// Here every section becomes a kind, in file order. Variants stop at the first number that is
// absent or empty: kind3 is missing, so kind4 is dropped, and the empty kind1 of [Empty] hides its
// kind2.
TEST(EventConfig, KindsTakeVariantsUpToTheFirstGapAndDefaults) {
    const auto kinds = read_event_kinds(TIniFile::from_bytes(
        "[reason]\nkind1=Толчок\nkind2=Захват\nkind4=Лишний\nhint=Почему?\ndefault=Иное\n"
        "[Empty]\nkind1=\nkind2=x\n[plain]\nkind1=a\n"));
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[0].section, "reason");
    EXPECT_EQ(kinds[0].variants, (std::vector<std::string>{"Толчок", "Захват"}));
    EXPECT_EQ(kinds[0].hint, "Почему?");
    EXPECT_EQ(kinds[0].default_text, "Иное");
    EXPECT_EQ(kinds[1].section, "Empty");
    EXPECT_TRUE(kinds[1].variants.empty());
    EXPECT_EQ(kinds[2].hint, "Выберите вариант");
    EXPECT_EQ(kinds[2].default_text, "Другой вариант");
}

// The league that ships with the program must be one a secretary can play a real match with.
TEST(SampleLeague, LoadsCompletelyAndFitsAMatch) {
    const fs::path config = fs::path(FIELDTALLY_SOURCE_DIR) / "config";
    std::vector<TLoadIssue> skipped;
    const auto teams = load_teams(config / "teams", skipped);
    EXPECT_TRUE(skipped.empty()) << describe_load_issues(skipped);
    int team_count = 0;
    bool sparse_numbers = false;
    for (const auto& team : teams) {
        if (!team) {
            continue;
        }
        ++team_count;
        EXPECT_GE(team->id, 1);
        // The placeholder for a missing name begins with '<', so finding that character means the
        // team file has no usable name.
        EXPECT_EQ(team->name.find('<'), std::string::npos) << team->id;
        int players = 0;
        // One counter per role bit. A player with several bits set counts for each of them, so the
        // totals may exceed the number of players.
        int roles[4] = {0, 0, 0, 0};
        bool several_roles = false;
        for (const auto& player : team->players) {
            if (!player) {
                // An empty slot in a table of more than 20 entries shows that the sample data
                // covers numbering with gaps.
                sparse_numbers = sparse_numbers || team->players.size() > 20;
                continue;
            }
            ++players;
            EXPECT_FALSE(player->fio.empty());
            int count = 0;
            for (int role = 0; role < 4; ++role) {
                // Bit n of rolecode stands for role n: 10 is 2 + 8, which counts for roles 1 and
                // 3.
                if (player->rolecode & (1 << role)) {
                    ++roles[role];
                    ++count;
                }
            }
            EXPECT_GE(count, 1) << player->id;
            several_roles = several_roles || count > 1;
        }
        EXPECT_GE(players, 9) << team->name;
        EXPECT_LE(players, 14) << team->name;
        EXPECT_GE(roles[0], 3) << team->name;  // three chasers,
        EXPECT_GE(roles[1], 2) << team->name;  // two beaters,
        EXPECT_GE(roles[2], 1) << team->name;  // a seeker
        EXPECT_GE(roles[3], 1) << team->name;  // and a keeper on the field
        EXPECT_TRUE(several_roles) << team->name;
    }
    EXPECT_GE(team_count, 4);
    EXPECT_TRUE(sparse_numbers);
    ASSERT_GE(teams.size(), 4u);
    EXPECT_EQ(teams[3]->name, "Грифоны Казани");  // the UTF-8 file

    const auto types = read_event_types(TIniFile::open(config / "event_types.ini"));
    const auto kinds = read_event_kinds(TIniFile::open(config / "events.ini"));
    std::set<std::string> codes;
    std::set<std::string> sections;
    for (const TEventKind& kind : kinds) {
        sections.insert(kind.section);
        EXPECT_FALSE(kind.variants.empty()) << kind.section;
    }
    // A parameter outside this set must be the name of a section in events.ini, since its choices
    // come from there. The comparison is exact, including case.
    const std::set<std::string> built_in_kinds = {"*", "?", "o", "h", "b", "c", "g", "t"};
    int with_auxiliary = 0;
    for (const TEvent& type : types) {
        // insert reports false in its second member when the code is already there, which catches
        // two types sharing one code.
        EXPECT_TRUE(codes.insert(type.code).second) << "code given twice: " << type.code;
        EXPECT_EQ(type.name.find('<'), std::string::npos);
        bool auxiliary = false;
        for (const std::string& kind : type.params) {
            if (!built_in_kinds.count(kind)) {
                EXPECT_TRUE(sections.count(kind)) << type.name << ": no list " << kind;
                auxiliary = true;
            }
        }
        with_auxiliary += auxiliary ? 1 : 0;
    }
    for (const char* code : {"g", "f", "r", "c", "a", "t", "s"}) {
        EXPECT_TRUE(codes.count(code)) << code;
    }
    EXPECT_GE(types.size(), 9u);
    EXPECT_GE(with_auxiliary, 3);
}

}  // namespace
