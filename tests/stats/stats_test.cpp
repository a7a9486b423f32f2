// The tournament statistics on three matches written by hand, with every total worked out by hand
// below; the workbook is read back cell by cell, and the program's messages and exit status are
// what a person running it sees.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "commands.h"
#include "companion.h"
#include "encoding.h"
#include "lineups.h"
#include "match_session.h"
#include "protocol_rebuild.h"
#include "sha256.h"
#include "stats_cli.h"
#include "test_files.h"
#include "tournament.h"
#include "tournament_results.h"
#include "workbook.h"

namespace fs = std::filesystem;

namespace {

// A team of six: 1 and 2 chasers, 3 the seeker, 4 the keeper, 5 a chaser and 6 a chaser or keeper
// on the bench.
std::string team_file(int id, const std::string& name) {
    std::string text =
        "[General]\nid=" + std::to_string(id) + "\nname=" + name + "\nshortname=" + name + "\n";
    const int rolecodes[] = {0, 1, 1, 4, 8, 1, 9};
    for (int number = 1; number <= 6; ++number) {
        text += "[Player" + std::to_string(number) + "]\nid=" + std::to_string(number) + "\nfio=P" +
                std::to_string(id * 100 + number) + "\nrolecode=" + std::to_string(rolecodes[number]) + "\n";
    }
    return utf8_to_cp1251(text);
}

// A protocol as Fieldtally writes it: team ids, line-up, four lines a row, the empty trailing row.
std::string protocol(const std::vector<std::string>& head, const std::vector<std::string>& commands) {
    std::string text;
    for (const std::string& line : head) {
        text += line + "\r\n";
    }
    int minute = 0;
    for (const std::string& command : commands) {
        text += "00:0" + std::to_string(++minute) + ":0\r\nсобытие\r\n" + command + "\r\n\r\n";
    }
    return utf8_to_cp1251(text + "\r\n\r\n\r\n\r\n");
}

// The cells of one sheet of a written workbook, by reference ("B3"), numbers as written.
std::map<std::string, std::string> sheet_cells(const fs::path& workbook, int sheet) {
    std::vector<std::string> strings;
    const std::string shared = read_zip_entry(workbook, "xl/sharedStrings.xml").value_or("");
    const std::regex string_item("<si><t[^>]*>([^<]*)</t></si>");
    for (std::sregex_iterator at(shared.begin(), shared.end(), string_item), end; at != end; ++at) {
        strings.push_back((*at)[1]);
    }
    std::map<std::string, std::string> cells;
    const std::string xml =
        read_zip_entry(workbook, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml").value_or("");
    const std::regex cell("<c r=\"([A-Z]+[0-9]+)\"( [^>]*)?><v>([^<]*)</v></c>");
    for (std::sregex_iterator at(xml.begin(), xml.end(), cell), end; at != end; ++at) {
        const bool shared_string = (*at)[2].str().find("t=\"s\"") != std::string::npos;
        cells[(*at)[1]] = shared_string ? strings.at(std::stoul((*at)[3])) : (*at)[3].str();
    }
    return cells;
}

// One row of a sheet, from column A, as the cells hold it.
std::vector<std::string> row_of(const std::map<std::string, std::string>& cells, int row, int columns) {
    std::vector<std::string> values;
    for (int column = 0; column < columns; ++column) {
        const auto found = cells.find(std::string(1, static_cast<char>('A' + column)) + std::to_string(row));
        values.push_back(found == cells.end() ? "" : found->second);
    }
    return values;
}

class Stats : public testing::Test {
protected:
    void SetUp() override {
        folder.write("config/teams/1.ini", team_file(1, "Альфа"));
        folder.write("config/teams/2.ini", team_file(2, "Бета"));
        folder.write("config/teams/3.ini", team_file(3, "Гамма"));
        folder.write(
            "config/event_types.ini",
            utf8_to_cp1251(
                "[event1]\nname=Гол\ncode=g\nparams=?\n[event2]\nname=Фол\ncode=f\nparams=? reason\n"
                "[event3]\nname=Техфол\ncode=r\nparams=*\n[event4]\nname=Замена\ncode=c\nparams=? o\n"
                "[event5]\nname=Автогол\ncode=a\nparams=?\n[event6]\nname=Таймаут\ncode=t\nparams=t\n"
                "[event7]\nname=Снитч\ncode=s\nparams=c\n"));
        folder.write("config/events.ini", utf8_to_cp1251("[reason]\nkind1=Толчок\nkind2=Захват\n"));
        // A: Альфа 30 - Бета 50. 101 scores (Альфа +1, Бета -1), 105 comes on for 102 and scores,
        // 201's own goal counts for Альфа, 203 catches (Бета +5, Альфа -5).
        folder.write("protocols/a.fty",
                     protocol({"1", "2", "101", "102", "103", "104", "201", "202", "203", "204"},
                              {"g 101", "f 202 1", "c 102 105", "t 1", "g 105", "a 201", "r 205", "s 203"}));
        // B: Бета 20 - Гамма 60; g 399 names nobody and is not counted.
        folder.write("protocols/b.fty",
                     protocol({"2", "3", "201", "202", "203", "204", "301", "302", "303", "304"},
                              {"g 301", "g 201", "g 201", "g 399", "s 303"}));
        // C: Гамма 10 - Альфа 10, a draw; every rating comes back to nothing.
        folder.write("protocols/c.fty",
                     protocol({"3", "1", "301", "302", "303", "304", "101", "102", "103", "104"},
                              {"g 102", "g 302", "f 302 2", "f 302 1"}));
        folder.write("protocols/c copy.fty", read_file(folder.path() / "protocols/c.fty"));
        folder.write("protocols/broken.fty", "1\r\n2\r\n");
        folder.write("protocols/notes.txt", "not a protocol, not read");
    }
    int run(std::vector<std::string> arguments) {
        out.str({});
        err.str({});
        return run_stats(arguments, folder.path() / "nowhere", out, err, false);
    }

    TTempFolder folder;
    fs::path config = folder.path() / "config";
    fs::path workbook = folder.path() / "итоги.xlsx";
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(Stats, TotalsOverAFolderOfProtocolsAsWorkedOutByHand) {
    ASSERT_EQ(run({"-c", config.string(), "-o", workbook.string(), (folder.path() / "protocols").string()}),
              0)
        << err.str();
    const std::string p = (folder.path() / "protocols").string() + "/";
    EXPECT_EQ(
        err.str(),
        "Пропущен «" + p +
            "broken.fty»: число строк не сходится: после команд и стартового состава должно "
            "идти по четыре строки на строку журнала\n"
            "Чтение протоколов: 5 из 5\n"
            "«" +
            p +
            "b.fty»: не учтена строка журнала 4 (00:04:0, «g 399»): В команде Гамма нет игрока с ID=399\n"
            "Пропущен «" +
            p + "c.fty»: это тот же протокол, что и «" + p + "c copy.fty»\n");
    EXPECT_EQ(out.str(),
              "Матчей учтено: 3; файлов пропущено: 2.\nСтатистика записана в «" + workbook.string() + "».\n");

    const std::string names = read_zip_entry(workbook, "xl/workbook.xml").value_or("");
    for (const char* sheet : {"Команды", "Бомбардиры", "Альфа", "Бета", "Гамма"}) {
        EXPECT_NE(names.find("name=\"" + std::string(sheet) + "\""), std::string::npos) << sheet;
    }
    using TRow = std::vector<std::string>;
    // Гамма and Бета won once each, Гамма by the better difference; Альфа drew once.
    const auto results = sheet_cells(workbook, 1);
    EXPECT_EQ(row_of(results, 1, 9), (TRow{"Команда", "Матчи", "Победы", "Ничьи", "Поражения", "Забито",
                                           "Пропущено", "Разница", "Снитчи"}));
    EXPECT_EQ(row_of(results, 2, 9), (TRow{"Гамма", "2", "1", "1", "0", "70", "30", "40", "1"}));
    EXPECT_EQ(row_of(results, 3, 9), (TRow{"Бета", "2", "1", "0", "1", "70", "90", "-20", "1"}));
    EXPECT_EQ(row_of(results, 4, 9), (TRow{"Альфа", "2", "0", "1", "1", "40", "60", "-20", "0"}));
    EXPECT_EQ(results.size(), 4u * 9u);

    // 201 scored twice; five players once each share second place.
    const auto scorers = sheet_cells(workbook, 2);
    EXPECT_EQ(row_of(scorers, 2, 5), (TRow{"1", "P201", "Бета", "2", "2"}));
    EXPECT_EQ(row_of(scorers, 3, 5), (TRow{"2", "P101", "Альфа", "1", "2"}));
    EXPECT_EQ(row_of(scorers, 4, 5), (TRow{"2", "P102", "Альфа", "1", "2"}));
    EXPECT_EQ(row_of(scorers, 5, 5), (TRow{"2", "P105", "Альфа", "1", "1"}));
    EXPECT_EQ(row_of(scorers, 6, 5), (TRow{"2", "P301", "Гамма", "1", "2"}));
    EXPECT_EQ(row_of(scorers, 7, 5), (TRow{"2", "P302", "Гамма", "1", "2"}));
    EXPECT_EQ(scorers.size(), 7u * 5u);

    // Альфа: ratings from A (101, 103, 104: +1 +1 +1 -5; 102: +1 before going off; 105: +1 +1 -5)
    // and C (+1 -1).
    const auto alpha = sheet_cells(workbook, 3);
    EXPECT_EQ(row_of(alpha, 1, 1), TRow{"Альфа"});
    EXPECT_EQ(row_of(alpha, 2, 7),
              (TRow{"№", "Игрок", "Матчи", "Голы", "Фолы", "Технические фолы", "Рейтинг +/-"}));
    EXPECT_EQ(row_of(alpha, 3, 7), (TRow{"1", "P101", "2", "1", "0", "0", "-2"}));
    EXPECT_EQ(row_of(alpha, 4, 7), (TRow{"2", "P102", "2", "1", "0", "0", "1"}));
    EXPECT_EQ(row_of(alpha, 5, 7), (TRow{"3", "P103", "2", "0", "0", "0", "-2"}));
    EXPECT_EQ(row_of(alpha, 6, 7), (TRow{"4", "P104", "2", "0", "0", "0", "-2"}));
    EXPECT_EQ(row_of(alpha, 7, 7), (TRow{"5", "P105", "1", "1", "0", "0", "-3"}));
    EXPECT_EQ(row_of(alpha, 8, 7), (TRow{"6", "P106", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(row_of(alpha, 9, 7), (TRow{"", "Итого", "2", "3", "0", "0", "-8"}));
    // Бета: A (-1 -1 -1 +5 = +2 for 201-204), B (-1 +1 +1 -5 = -4); 205's technical foul from the
    // bench is counted, though he never played.
    const auto beta = sheet_cells(workbook, 4);
    EXPECT_EQ(row_of(beta, 3, 7), (TRow{"1", "P201", "2", "2", "0", "0", "-2"}));
    EXPECT_EQ(row_of(beta, 4, 7), (TRow{"2", "P202", "2", "0", "1", "0", "-2"}));
    EXPECT_EQ(row_of(beta, 7, 7), (TRow{"5", "P205", "0", "0", "0", "1", "0"}));
    EXPECT_EQ(row_of(beta, 9, 7), (TRow{"", "Итого", "2", "2", "1", "1", "-8"}));
    // Гамма: B (+1 -1 -1 +5 = +4 each on the field), C (-1 +1).
    const auto gamma = sheet_cells(workbook, 5);
    EXPECT_EQ(row_of(gamma, 4, 7), (TRow{"2", "P302", "2", "1", "2", "0", "4"}));
    EXPECT_EQ(row_of(gamma, 9, 7), (TRow{"", "Итого", "2", "2", "2", "0", "16"}));
}

// Three teams with one win each and no difference between them: the points scored decide, as the
// standings say; the league's ids decide nothing. A match counted once and kept is added again to
// totals made anew as often as needed, and gives what adding its protocol gives.
TEST_F(Stats, StandingsGoByWinsThenDifferenceThenPointsScored) {
    TTournament tournament;
    ASSERT_TRUE(tournament.load_configuration(config).missing.empty());
    auto goals = [](const char* player, int count) {
        return std::vector<std::string>(count, "g " + std::string(player));
    };
    auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string bytes[] = {
        // Альфа 30 - Бета 10, Бета 40 - Гамма 20, Гамма 50 - Альфа 30.
        protocol({"1", "2", "101", "102", "201", "202"}, joined(goals("101", 3), goals("201", 1))),
        protocol({"2", "3", "201", "202", "301", "302"}, joined(goals("201", 4), goals("301", 2))),
        protocol({"3", "1", "301", "302", "101", "102"}, joined(goals("301", 5), goals("102", 3))),
    };
    std::vector<TMatchTotals> counted;
    for (const std::string& each : bytes) {
        const TProtocolRead read = read_league_protocol(each, tournament.league());
        ASSERT_TRUE(read.protocol) << read.problem;
        counted.push_back(tournament.count(*read.protocol));
        EXPECT_TRUE(counted.back().problems.empty());
    }
    EXPECT_EQ(tournament.matches(), 0);  // counting alone adds nothing
    EXPECT_EQ(counted[0].score(0), 30);
    EXPECT_EQ(counted[0].score(1), 10);
    auto order = [&tournament] {
        std::vector<std::string> names;
        for (const TTeamTotals* team : standings(tournament)) {
            names.push_back(find_team(tournament.league(), team->id)->name + " " +
                            std::to_string(team->wins) + " " + std::to_string(team->points_for) + ":" +
                            std::to_string(team->points_against));
        }
        return names;
    };
    for (const TMatchTotals& match : counted) {
        tournament.add(match);
    }
    EXPECT_EQ(order(), (std::vector<std::string>{"Гамма 1 70:70", "Альфа 1 60:60", "Бета 1 50:50"}));
    // Made anew without the third match: Альфа won its one match, Бета and Гамма a win and a loss
    // each, Бета by the better difference.
    tournament.clear_totals();
    EXPECT_EQ(tournament.matches(), 0);
    EXPECT_TRUE(order().empty());
    tournament.add(counted[0]);
    tournament.add(counted[1]);
    EXPECT_EQ(order(), (std::vector<std::string>{"Альфа 1 30:10", "Бета 1 50:50", "Гамма 0 20:40"}));
    EXPECT_EQ(tournament.matches(), 2);

    // The same totals as a tournament that reads the protocols, players and workbook alike.
    TTournament read_whole;
    read_whole.load_configuration(config);
    for (const std::string& each : {bytes[0], bytes[1]}) {
        read_whole.add(*read_league_protocol(each, read_whole.league()).protocol);
    }
    const auto sheets = tournament_sheets(tournament);
    const auto whole_sheets = tournament_sheets(read_whole);
    ASSERT_EQ(sheets.size(), whole_sheets.size());
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        EXPECT_EQ(sheets[i].name, whole_sheets[i].name);
        EXPECT_TRUE(sheets[i].cells == whole_sheets[i].cells) << sheets[i].name;
    }
    std::vector<std::string> scoring;
    for (const TScorer& scorer : scorers(tournament)) {
        scoring.push_back(std::to_string(scorer.place) + " " + std::to_string(scorer.player->id) + " " +
                          std::to_string(scorer.player->goals));
    }
    EXPECT_EQ(scoring, (std::vector<std::string>{"1 201 5", "2 101 3", "3 301 2"}));
}

// The results while protocols come and go, as the tournament program keeps them: a match saved
// again (its companion naming the same match, saved later) takes the place of its earlier save at
// once, and gives it back when it goes; a file read again replaces what it held.
TEST_F(Stats, ResultsFollowTheProtocolsAsTheyComeAndGo) {
    TTournamentResults results;
    ASSERT_TRUE(results.tournament().load_configuration(config).missing.empty());
    auto put = [&](const std::string& name, const std::string& bytes, const char* identity,
                   const char* saved) {
        const fs::path file = folder.path() / "collected" / name;
        folder.write("collected/" + name, bytes);
        if (identity != nullptr) {
            folder.write("collected/" + companion_path(name).string(),
                         companion_file(plain_companion(identity, bytes, saved)));
        }
        const TProtocolRead read = read_league_protocol(bytes, results.tournament().league());
        ASSERT_TRUE(read.protocol) << read.problem;
        results.put(file, *read.protocol, bytes);
    };
    auto table = [&results] {
        results.recount();
        std::string text;
        for (const TTeamTotals* team : standings(results.tournament())) {
            text += find_team(results.tournament().league(), team->id)->name + " " +
                    std::to_string(team->points_for) + ":" + std::to_string(team->points_against) + "; ";
        }
        return text + std::to_string(results.counted().size());
    };
    const char* const first = "0123456789abcdef0123456789abcdef";
    const std::vector<std::string> head = {"1", "2", "101", "102", "201", "202"};
    put("Альфа - Бета.fty", protocol(head, {"g 101", "g 201"}), first, "2026-12-16 10:00:00");
    put("Бета - Гамма.fty", protocol({"2", "3", "201", "301"}, {"g 301"}), nullptr, nullptr);
    EXPECT_EQ(table(), "Гамма 10:0; Альфа 10:10; Бета 10:20; 2");
    EXPECT_TRUE(results.left_out().empty());

    // Saved again later with a goal more, under another name: it counts, the earlier save not.
    put("Альфа - Бета (2).fty", protocol(head, {"g 101", "g 201", "g 102"}), first, "2026-12-16 10:30:00");
    EXPECT_EQ(table(), "Альфа 20:10; Гамма 10:0; Бета 10:30; 2");
    ASSERT_EQ(results.left_out().size(), 1u);
    EXPECT_NE(results.left_out()[0].find("Альфа - Бета.fty»: это тот же матч, что и в"), std::string::npos)
        << results.left_out()[0];
    ASSERT_EQ(results.counted().size(), 2u);
    EXPECT_EQ(results.counted()[0].gathered->file.filename(), "Альфа - Бета (2).fty");
    EXPECT_EQ(results.counted()[0].totals->score(0), 20);

    // The later save gone: the earlier one counts again. A file read anew replaces what it held.
    EXPECT_TRUE(results.remove(folder.path() / "collected" / "Альфа - Бета (2).fty"));
    EXPECT_FALSE(results.remove(folder.path() / "collected" / "Альфа - Бета (2).fty"));
    EXPECT_EQ(table(), "Гамма 10:0; Альфа 10:10; Бета 10:20; 2");
    put("Бета - Гамма.fty", protocol({"2", "3", "201", "301"}, {"g 201", "g 201"}), nullptr, nullptr);
    EXPECT_EQ(table(), "Бета 30:10; Альфа 10:10; Гамма 0:20; 2");
    EXPECT_EQ(results.size(), 2u);
    EXPECT_TRUE(results.has(folder.path() / "collected" / "Бета - Гамма.fty"));
}

TEST_F(Stats, WrongCommandLinesAndUnwritableWorkbooksFail) {
    EXPECT_EQ(run({"-c", config.string()}), 2);
    EXPECT_NE(err.str().find("Не указано ни одного протокола."), std::string::npos);
    EXPECT_EQ(run({"--frobnicate", "a.fty"}), 2);
    EXPECT_EQ(err.str().rfind("Неизвестный ключ --frobnicate.", 0), 0u);
    EXPECT_EQ(run({"a.fty", "-o"}), 2);
    EXPECT_EQ(run({"-h"}), 0);
    EXPECT_EQ(out.str().rfind("Использование: fieldtally-stats", 0), 0u);
    // The default configuration (here a folder that is not there) names what is missing.
    EXPECT_EQ(run({(folder.path() / "protocols/a.fty").string()}), 2);
    EXPECT_NE(
        err.str().find("Не найден обязательный файл " + (folder.path() / "nowhere/event_types.ini").string()),
        std::string::npos);

    // Files that are not there are skipped by name; the workbook still holds what was read.
    const std::string a = (folder.path() / "protocols/a.fty").string();
    ASSERT_EQ(
        run({"-c", config.string(), "-o", workbook.string(), a, (folder.path() / "nothing.fty").string()}),
        0);
    EXPECT_NE(err.str().find("Пропущен «" + (folder.path() / "nothing.fty").string() + "»: нет такого файла"),
              std::string::npos);
    EXPECT_EQ(sheet_cells(workbook, 1).at("B2"), "1");

    // A workbook that cannot be written: a message, status 1, the old workbook untouched.
    const std::string before = read_file(workbook);
    EXPECT_EQ(run({"-c", config.string(), "-o", (folder.path() / "no/such/folder.xlsx").string(), a}), 1);
    EXPECT_NE(err.str().find("Не удалось записать книгу"), std::string::npos) << err.str();
    EXPECT_EQ(run({"-c", config.string(), "-o", folder.path().string(), a}),
              2);  // a folder: no workbook name
    EXPECT_NE(err.str().find("Книга статистики должна называться *.xlsx"), std::string::npos) << err.str();
    EXPECT_EQ(run({"-c", config.string(), "-o", a, a}), 2);  // a protocol named as the output
    EXPECT_EQ(read_file(workbook), before);
    // Written again over the old one, nothing is left beside it.
    ASSERT_EQ(run({"-c", config.string(), "-o", workbook.string(), a}), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 3);  // config, protocols, workbook
}

// The statistics never harm their inputs or what they wrote before: an output that is one of the
// protocols is refused, and a run that counts nothing keeps the old workbook and fails.
TEST_F(Stats, NeitherAProtocolNorTheLastWorkbookIsEverLost) {
    const fs::path disguised =
        folder.path() / "protocols" / "матч.xlsx";  // a protocol under a workbook's name
    fs::copy_file(folder.path() / "protocols/a.fty", disguised);
    const std::string protocol = read_file(disguised);
    EXPECT_EQ(run({"-c", config.string(), "-o", disguised.string(),
                   (folder.path() / "protocols/a.fty").string(), disguised.string()}),
              2);
    EXPECT_NE(err.str().find("это один из протоколов"), std::string::npos) << err.str();
    EXPECT_TRUE(read_file(disguised) == protocol);  // untouched (a failure would print a whole workbook)

    ASSERT_EQ(
        run({"-c", config.string(), "-o", workbook.string(), (folder.path() / "protocols/a.fty").string()}),
        0);
    const std::string before = read_file(workbook);
    EXPECT_EQ(
        run({"-c", config.string(), "-o", workbook.string(),
             (folder.path() / "protocols/broken.fty").string(), (folder.path() / "nothing.fty").string()}),
        1);
    EXPECT_NE(err.str().find("Ни один протокол не учтён: книга «" + workbook.string() + "» не изменена."),
              std::string::npos)
        << err.str();
    EXPECT_EQ(read_file(workbook), before);
}

// Each match counted once: a protocol of the same match saved earlier (its rows the beginning of
// another's) is named as a copy, and another league's match whose ids happen to be this league's
// is refused by the first row whose description names someone else; a damaged file is named too.
TEST_F(Stats, EachMatchCountsOnceAndOnlyForItsOwnLeague) {
    const std::vector<std::string> head = {"1", "2", "101", "102", "103", "104", "201", "202", "203", "204"};
    folder.write("day/1 early.fty", protocol(head, {"g 101", "f 202 1"}));
    folder.write("day/2 final.fty", protocol(head, {"g 101", "f 202 1", "g 201", "s 203"}));
    folder.write("day/3 other lineup.fty",
                 protocol({"1", "2", "101", "102", "103", "105", "201", "202", "203", "204"}, {"g 101"}));
    folder.write("day/4 foreign.fty", utf8_to_cp1251("1\r\n3\r\n101\r\n301\r\n"
                                                     "00:01:0\r\nГол P101(О) (Альфа)\r\ng 101\r\n\r\n"
                                                     "00:02:0\r\nГол Волк(О) (Драконы)\r\ng 301\r\n\r\n"
                                                     "\r\n\r\n\r\n\r\n"));
    folder.write("day/5 damaged.fty", protocol(head, {"g 101"}).substr(0, 30));
    ASSERT_EQ(run({"-c", config.string(), "-o", workbook.string(), (folder.path() / "day").string()}), 0)
        << err.str();
    EXPECT_EQ(out.str().rfind("Матчей учтено: 2; файлов пропущено: 3.", 0), 0u) << out.str();
    const std::string early = (folder.path() / "day/1 early.fty").string();
    const std::string final = (folder.path() / "day/2 final.fty").string();
    EXPECT_NE(err.str().find("Пропущен «" + early + "»: это тот же матч, что и в «" + final +
                             "», сохранённый раньше"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("Пропущен «" + (folder.path() / "day/4 foreign.fty").string() +
                             "»: строка 10: в протоколе «Гол Волк(О) (Драконы)», в загруженной лиге игрок "
                             "301 — «P301 (Гамма)»"),
              std::string::npos)
        << err.str();
    // Two matches each: Бета won the final by its catch, Альфа the other line-up's 10:0.
    const auto results = sheet_cells(workbook, 1);
    EXPECT_EQ(row_of(results, 2, 4), (std::vector<std::string>{"Бета", "2", "1", "0"}));
    EXPECT_EQ(row_of(results, 3, 4), (std::vector<std::string>{"Альфа", "2", "1", "0"}));
}

// A match saved at half-time, corrected afterwards and saved whole under another name counts once,
// by the identity its companion files carry; the earlier save is named. Without the companions the
// two can no longer be told to be one match: both count, and that is said.
TEST_F(Stats, AMatchCorrectedBetweenItsSavesCountsOnce) {
    TMatchSession desk;
    desk.load_configuration(config);
    ASSERT_TRUE(desk.set_up_match({1, 2}, numbers_up_to(desk.match(), {1, 2}, 4)));
    auto goal = [&desk](int side, const char* number) {
        desk.choose_event_type(0);
        desk.pick_player(side, number);
    };
    for (const char* number : {"1", "2", "1", "3", "4"}) {
        goal(1, number);
    }
    const fs::path half = folder.path() / "day" / "a_half.fty";
    const fs::path full = folder.path() / "day" / "b_full_corrected.fty";
    fs::create_directories(half.parent_path());
    ASSERT_EQ(desk.save_protocol(half).error, std::nullopt);
    desk.cell_loaded(2, 5, "g 104", true);  // row 5 corrected: the goal was Бета's
    desk.cell_edited(2, 5, "g 201", true);
    desk.settle_pending_edit();
    ASSERT_EQ(counted_text(desk.log(), 5), "g 201");
    goal(2, "2");
    ASSERT_EQ(desk.save_protocol(full).error, std::nullopt);
    EXPECT_TRUE(fs::exists(companion_path(full)));

    ASSERT_EQ(run({"-c", config.string(), "-o", workbook.string(), (folder.path() / "day").string()}), 0)
        << err.str();
    EXPECT_EQ(out.str().rfind("Матчей учтено: 1; файлов пропущено: 1.", 0), 0u) << out.str();
    EXPECT_NE(err.str().find("Пропущен «" + half.string() + "»: это тот же матч, что и в «" + full.string() +
                             "», сохранённый раньше"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(row_of(sheet_cells(workbook, 1), 2, 7),
              (std::vector<std::string>{"Альфа", "1", "1", "0", "0", "40", "20"}));

    fs::remove(companion_path(half));
    fs::remove(companion_path(full));
    ASSERT_EQ(run({"-c", config.string(), "-o", workbook.string(), (folder.path() / "day").string()}), 0);
    EXPECT_EQ(out.str().rfind("Матчей учтено: 2;", 0), 0u) << out.str();
    EXPECT_NE(err.str().find("похожи на один матч (те же команды и стартовые составы), но их записи "
                             "расходятся: учтены оба"),
              std::string::npos)
        << err.str();

    // A protocol of that kind opened and saved again is still its match.
    TMatchSession again;
    again.load_configuration(config);
    const std::string bytes = read_file(half);
    const TProtocolRead read = read_protocol(bytes, again.match());
    ASSERT_TRUE(read.protocol.has_value()) << read.problem;
    again.open_protocol(*read.protocol, half, protocol_identity(half, bytes));
    const fs::path resaved = folder.path() / "day" / "c_half_again.fty";
    ASSERT_EQ(again.save_protocol(resaved).error, std::nullopt);
    fs::remove(full);
    ASSERT_EQ(run({"-c", config.string(), "-o", workbook.string(), (folder.path() / "day").string()}), 0);
    EXPECT_EQ(out.str().rfind("Матчей учтено: 1;", 0), 0u) << out.str() << err.str();
}

// The workbook named through a link is written through it, as the desk's saves are: the file it
// names gets the statistics, the link stays a link; a link to one of the protocols is still refused.
TEST_F(Stats, AWorkbookNamedThroughALinkIsWrittenThroughIt) {
    const fs::path real = folder.path() / "kept" / "real.xlsx";
    folder.write("kept/real.xlsx", "the last statistics");
    const fs::path link = folder.path() / "link.xlsx";
    fs::create_symlink(real, link);
    ASSERT_EQ(run({"-c", config.string(), "-o", link.string(), (folder.path() / "protocols/a.fty").string()}),
              0)
        << err.str();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), real);
    EXPECT_EQ(row_of(sheet_cells(real, 1), 2, 1), (std::vector<std::string>{"Бета"}));

    const fs::path to_protocol = folder.path() / "protocol.xlsx";
    fs::create_symlink(folder.path() / "protocols/a.fty", to_protocol);
    EXPECT_EQ(run({"-c", config.string(), "-o", to_protocol.string(),
                   (folder.path() / "protocols/a.fty").string()}),
              2);
    EXPECT_EQ(read_file(folder.path() / "protocols/a.fty").substr(0, 3), "1\r\n");
    // Nor a link to anything but a workbook, a protocol not read among them.
    folder.write("other.fty", "a protocol of another day");
    const fs::path to_other = folder.path() / "other.xlsx";
    fs::create_symlink(folder.path() / "other.fty", to_other);
    EXPECT_EQ(
        run({"-c", config.string(), "-o", to_other.string(), (folder.path() / "protocols/a.fty").string()}),
        2);
    EXPECT_EQ(read_file(folder.path() / "other.fty"), "a protocol of another day");
}

}  // namespace
