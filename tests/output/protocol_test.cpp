#include <gtest/gtest.h>

#include <set>

#include <regex>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>

#include "protocol.h"
#include "report_book.h"
#include "report_layout.h"
#include "test_files.h"
#include "test_teams.h"
#include "workbook.h"

#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::unique_ptr<TTeam> team(int id, std::string name, std::string shortname, std::vector<int> numbers) {
    return test_team(id, std::move(name), std::move(shortname), std::move(numbers));
}

TMatch small_match() {
    TMatch match;
    match.teams_table.resize(6);
    match.teams_table[3] = team(3, "Третьи", "Тр", {1, 2, 3, 4, 5, 6, 7});
    match.teams_table[5] = team(5, "Пятые", "Пт", {12});
    seat_teams(match, 3, 5);
    match.starting_lineup = std::vector<std::string>{"301", "304", "512"};
    return match;
}

TEST(Protocol, MatchesTheGoldenFileByteForByte) {
    const std::vector<std::array<std::string, 4>> rows = {
        {"Время", "Описание события", "Код", "Комментарий"},
        {"00:01:5", "Гол P301(О) (Тр)", "g 301", ""},
        {"", "", "c 301", ""},
        {"00:10:0", "Таймаут Пт", "t 5", "Длился 00:45:3 (травма)"},
        {"", "", "", "заранее"},  // a comment typed ahead into the trailing row
    };
    std::size_t replaced = 99;
    const std::string bytes = protocol_file(
        small_match(), static_cast<int>(rows.size()),
        [&](int row, int column) -> const std::string& { return rows[row][column]; }, &replaced);
    EXPECT_EQ(replaced, 0u);
    EXPECT_EQ(bytes, read_file(fs::path(FIELDTALLY_SOURCE_DIR) / "tests/output/data/protocol.fty"));
    // 2 + line-up entries + 4 lines for every row below the header.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2 + 3 + 4 * (static_cast<long>(rows.size()) - 1));
}

TEST(Protocol, UnwritableCharactersAreCountedAndAnEmptyLogKeepsItsTrailingRow) {
    TMatch match = small_match();
    match.starting_lineup.reset();
    const std::string empty;
    const std::string comment = "ok ✓ 中";
    std::size_t replaced = 0;
    EXPECT_EQ(
        protocol_file(
            match, 2, [&](int, int column) -> const std::string& { return column == 3 ? comment : empty; },
            &replaced),
        "3\r\n5\r\n\r\n\r\n\r\nok ? ?\r\n");
    EXPECT_EQ(replaced, 2u);
}

TEST(Protocol, TheProposedNameStaysInItsFolder) {
    EXPECT_EQ(proposed_protocol_name("A", "B", 3, 5, 21, 7), "A - B 03.05 21.07.fty");
    EXPECT_EQ(proposed_protocol_name("../x", "a\\b", 12, 11, 0, 59), ".._x - a_b 12.11 00.59.fty");
    // A quote would make the file dialog read two names where there is one.
    EXPECT_EQ(proposed_protocol_name("\"A\" red", "B", 1, 2, 3, 4), "_A_ red - B 01.02 03.04.fty");
}

TEST(ReportLayout, RowsFollowThePlayerNumbers) {
    TMatch match = small_match();
    TPlayer& p2 = *match.teams_table[3]->players[2];
    p2.nick = "Ник";
    p2.position = 3;
    p2.goals = 2;
    p2.own_goals = 1;
    p2.fouls = 3;
    p2.tech_fouls = 1;
    p2.rating = -4;
    match.teams_table[3]->score = 60;
    const auto cells = report_cells(match);
    auto find = [&](int row, int column) -> const TReportCell* {
        for (const TReportCell& cell : cells) {
            if (cell.row == row && cell.column == column)
                return &cell;
        }
        return nullptr;
    };
    EXPECT_EQ(cells.front(), TReportCell::of_text(1, 2, "Амплуа"));
    EXPECT_EQ(*find(1, 4), TReportCell::of_text(1, 4, "Фолы\\технические фолы"));
    EXPECT_EQ(*find(2, 1), TReportCell::of_text(2, 1, "Третьи"));
    EXPECT_EQ(*find(2, 3), TReportCell::of_number(2, 3, 60));
    EXPECT_EQ(find(3, 1), nullptr);  // no player number 0
    EXPECT_EQ(*find(5, 1), TReportCell::of_text(5, 1, "Ник"));
    EXPECT_EQ(*find(5, 2), TReportCell::of_text(5, 2, "Вратарь"));
    EXPECT_EQ(*find(5, 3), TReportCell::of_text(5, 3, "2 (1)"));
    EXPECT_EQ(*find(5, 4), TReportCell::of_text(5, 4, "3 \\ 1"));
    EXPECT_EQ(*find(5, 5), TReportCell::of_number(5, 5, -4));
    EXPECT_EQ(*find(4, 3), TReportCell::of_text(4, 3, "0"));
    EXPECT_EQ(*find(10, 1), TReportCell::of_text(10, 1, "P307"));
    EXPECT_EQ(find(11, 1), nullptr);                                // the gap between the teams
    EXPECT_EQ(*find(12, 1), TReportCell::of_text(12, 1, "Пятые"));  // L1 + 4 with L1 = 8
    EXPECT_EQ(*find(25, 1), TReportCell::of_text(25, 1, "P512"));   // L1 + 5 + 12
    EXPECT_EQ(cells.size(), 4u + 2u + 7u * 5u + 2u + 5u);

    match.teams_table[5]->players.clear();  // an empty roster: its name line only
    EXPECT_EQ(report_cells(match).back(), TReportCell::of_number(12, 3, 0));
    seat_teams(match, -1, -1);
    EXPECT_TRUE(report_cells(match).empty());
}

TEST(Protocol, ALineBreakInsideACellNeverAddsALine) {
    const std::vector<std::array<std::string, 4>> rows = {
        {"Время", "Описание события", "Код", "Комментарий"},
        {"00:01:5", "Гол\r\nP301", "g 301", "травма\nколено\rплечо\xE2\x80\xA8спина"},
        {"", "", "", ""},
    };
    const std::string bytes = protocol_file(
        small_match(), static_cast<int>(rows.size()),
        [&](int row, int column) -> const std::string& { return rows[row][column]; }, nullptr);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2 + 3 + 4 * 2);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 2 + 3 + 4 * 2);
    EXPECT_NE(bytes.find("\xC3\xEE\xEB P301\r\n"), std::string::npos);  // "Гол P301" in Windows-1251
    EXPECT_NE(bytes.find(" \xEA\xEE\xEB\xE5\xED\xEE \xEF"), std::string::npos);  // " колено п"
}

TEST(Protocol, AWriterSavingAgainAndAgainWritesWhatAFreshOneWrites) {
    // Random edits of a log between saves: cells changed (line breaks and characters the code page
    // lacks among them), rows added and removed anywhere, the line-up changed.
    std::mt19937 random(20261215);
    const std::vector<std::string> texts = {
        "",   "g 301",   "Гол P301(О) (Тр)",        "строка\nперенос", "ёЁ №",
        "€✓", "00:01:5", "Длился 00:45:3 (травма)", "g 301 ",          std::string(300, 'x')};
    std::vector<std::array<std::string, 4>> rows(3);
    TMatch match = small_match();
    TProtocolWriter writer;
    for (int step = 0; step < 2000; ++step) {
        switch (random() % 5) {
            case 0:
                rows.insert(rows.begin() + 1 + static_cast<long>(random() % rows.size()), {});
                break;
            case 1:
                if (rows.size() > 2) {
                    rows.erase(rows.begin() + 1 + static_cast<long>(random() % (rows.size() - 1)));
                }
                break;
            case 2:
                match.starting_lineup->push_back(std::to_string(random() % 3 == 0 ? 512 : 301));
                break;
            default:
                rows[1 + random() % (rows.size() - 1)][random() % 4] = texts[random() % texts.size()];
                break;
        }
        const auto cell = [&rows](int row, int column) -> const std::string& { return rows[row][column]; };
        std::size_t kept = 99;
        std::size_t fresh = 98;
        const int count = static_cast<int>(rows.size());
        ASSERT_EQ(writer.file(match, count, cell, &kept), protocol_file(match, count, cell, &fresh)) << step;
        ASSERT_EQ(kept, fresh) << step;
    }
}

TEST(Workbook, WritesTheCellsAndReadsBackWhole) {
    const fs::path path = fs::temp_directory_path() / "fieldtally-report-test.xlsx";
    fs::remove(path);
    const auto cells = report_cells(small_match());
    ASSERT_EQ(write_report_workbook(path, cells), std::nullopt);
    const auto sheet = read_zip_entry(path, "xl/worksheets/sheet1.xml");
    const auto strings = read_zip_entry(path, "xl/sharedStrings.xml");
    ASSERT_TRUE(sheet && strings);
    EXPECT_NE(sheet->find("<c r=\"C2\"><v>0</v></c>"), std::string::npos) << *sheet;
    EXPECT_NE(strings->find("<t>Третьи</t>"), std::string::npos);
    EXPECT_NE(strings->find("<t>Фолы\\технические фолы</t>"), std::string::npos);
    EXPECT_NE(sheet->find("r=\"A25\""), std::string::npos);
    EXPECT_EQ(read_zip_entry(path, "no/such/part.xml"), std::nullopt);
    fs::remove(path);

    EXPECT_TRUE(write_report_workbook("/nonexistent/folder/report.xlsx", cells).has_value());
    EXPECT_FALSE(fs::exists("/nonexistent/folder/report.xlsx"));
}

// The report as the secretary opens and prints it: the same cells, formatted to read and to fit
// one page, the sheet and the workbook named after the match.
class ReportBook : public testing::Test {
protected:
    void SetUp() override {
        match.teams_table[3]->score = 30;
        match.teams_table[3]->players[1]->rating = -2;
        match.teams_table[3]->players[2]->rating = 3;
        ASSERT_EQ(
            write_workbook(path, {report_sheet(match, "15.12.2026")}, report_properties(match, "15.12.2026")),
            std::nullopt);
    }
    std::string part(const char* name) { return read_zip_entry(path, name).value_or(""); }
    // The style index of a cell, -1 when it has none.
    int style_of(const std::string& sheet, const std::string& cell) {
        const auto at = sheet.find("<c r=\"" + cell + "\"");
        if (at == std::string::npos) {
            return -2;
        }
        const std::string tag = sheet.substr(at, sheet.find('>', at) - at);
        const auto s = tag.find(" s=\"");
        return s == std::string::npos ? -1 : std::stoi(tag.substr(s + 4));
    }

    TMatch match = small_match();
    TTempFolder folder;
    fs::path path = folder.path() / "report.xlsx";
};

TEST_F(ReportBook, TheCellsAreTheLayoutsAndTheSheetIsNamedAfterTheMatch) {
    const std::string sheet = part("xl/worksheets/sheet1.xml");
    // Every cell of the layout, and no other.
    std::size_t cells = 0;
    for (auto at = sheet.find("<c r=\""); at != std::string::npos; at = sheet.find("<c r=\"", at + 1)) {
        ++cells;
    }
    EXPECT_EQ(cells, report_cells(match).size());
    const std::string book = part("xl/workbook.xml");
    EXPECT_NE(book.find("<sheet name=\"Тр - Пт 15.12.2026\""), std::string::npos) << book;
    EXPECT_NE(book.find("_xlnm.Print_Titles"), std::string::npos);  // the header row on every page
    const std::string core = part("docProps/core.xml");
    EXPECT_NE(core.find("<dc:title>Отчёт о матче Третьи — Пятые</dc:title>"), std::string::npos) << core;
    EXPECT_NE(core.find("<dc:subject>Третьи — Пятые, 30:0, 15.12.2026</dc:subject>"), std::string::npos);
    EXPECT_NE(core.find("<dc:creator>Fieldtally</dc:creator>"), std::string::npos);

    // A sheet name is cut to 31 characters and rid of the characters spreadsheets refuse.
    EXPECT_EQ(sheet_name("Драконы Подмосковья / Совы [1]: 15.12.2026"), "Драконы Подмосковья _ Совы _1__");
    EXPECT_EQ(sheet_name("Тр", {"Тр"}), "Тр (2)");
    EXPECT_EQ(sheet_name(""), "Лист");
}

TEST_F(ReportBook, ItReadsWellOnScreenAndFitsOnePagePrinted) {
    const std::string sheet = part("xl/worksheets/sheet1.xml");
    const std::string styles = part("xl/styles.xml");
    // The header row frozen, the columns fitted (the long header texts widest).
    EXPECT_NE(
        sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"),
        std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("<cols>"), std::string::npos);
    EXPECT_NE(sheet.find("customWidth=\"1\""), std::string::npos);
    // A4, one page wide and tall; the match in the page header.
    EXPECT_NE(sheet.find("<pageSetUpPr fitToPage=\"1\"/>"), std::string::npos);
    EXPECT_NE(sheet.find("paperSize=\"9\""), std::string::npos);
    EXPECT_EQ(sheet.find("fitToHeight="), std::string::npos);  // one page tall (the default) as well
    EXPECT_NE(sheet.find("<oddHeader>&amp;CТретьи — Пятые, 30:0, 15.12.2026</oddHeader>"), std::string::npos);
    // Bold: the header row and the teams' lines, not the players'; the rating with its sign.
    EXPECT_NE(styles.find("<b/>"), std::string::npos);
    EXPECT_NE(styles.find("formatCode=\"+0;[Red]-0;0\""), std::string::npos);
    EXPECT_GT(style_of(sheet, "B1"), 0);   // the header
    EXPECT_GT(style_of(sheet, "A2"), 0);   // Третьи's line
    EXPECT_EQ(style_of(sheet, "A4"), -1);  // a player, P301
    EXPECT_GT(style_of(sheet, "E4"), 0);   // his rating, signed and on the right
    EXPECT_NE(style_of(sheet, "E4"), style_of(sheet, "B1"));
}

// Two squads numbered from 3 to 99, with long names: the rows between the players stay where the
// layout puts them but are hidden, so the report prints on one page.
TEST_F(ReportBook, PrintedItIsOnePageWhateverTheNumbers) {
    TMatch full;
    full.teams_table.resize(8);
    std::vector<int> numbers;
    for (int number = 3; number <= 99; number += 4) {
        numbers.push_back(number);
    }
    full.teams_table[3] = team(3, "Драконы Подмосковья", "Драконы", numbers);
    full.teams_table[7] = team(7, "Полярные совы Мурманска", "Совы", numbers);
    for (const int id : {3, 7}) {
        for (const auto& player : full.teams_table[static_cast<std::size_t>(id)]->players) {
            if (player) {
                player->fio = "Константин Александрович Преображенский-" + std::to_string(player->id);
                player->rating = player->id % 7 - 3;
                player->goals = player->id % 4;
                player->fouls = player->id % 3;
            }
        }
    }
    seat_teams(full, 3, 7);
    full.teams_table[3]->score = 150;
    full.teams_table[7]->score = 90;
    fs::remove(path);
    const TSheet sheet = report_sheet(full, "15.12.2026");
    ASSERT_EQ(write_workbook(path, {sheet}, report_properties(full, "15.12.2026")), std::nullopt);
    // Every row up to the last that holds a cell is either used or hidden; none used is hidden.
    std::set<int> used;
    for (const TReportCell& cell : sheet.cells) {
        used.insert(cell.row);
    }
    const std::string xml = read_zip_entry(path, "xl/worksheets/sheet1.xml").value_or("");
    int hidden = 0;
    for (int row = 1; row <= *used.rbegin(); ++row) {
        const bool is_hidden =
            xml.find("<row r=\"" + std::to_string(row) + "\"") != std::string::npos &&
            std::regex_search(xml, std::regex("<row r=\"" + std::to_string(row) + "\"[^>]*hidden=\"1\""));
        EXPECT_EQ(is_hidden, used.count(row) == 0) << "row " << row;
        hidden += is_hidden ? 1 : 0;
    }
    EXPECT_GT(hidden, 100);
    EXPECT_NE(xml.find("fitToPage=\"1\""), std::string::npos);  // one page wide and, by default, tall
    EXPECT_EQ(xml.find("fitToHeight="), std::string::npos);

    const char* office = nullptr;
    for (const char* candidate : {"/usr/bin/soffice", "/usr/bin/libreoffice"}) {
        if (fs::exists(candidate)) {
            office = candidate;
        }
    }
    if (office == nullptr) {
        GTEST_SKIP() << "LibreOffice is not installed here: the printed page is not checked";
    }
    const std::string command = std::string(office) + " --headless -env:UserInstallation=file://" +
                                (folder.path() / "profile").string() + " --convert-to pdf --outdir " +
                                folder.path().string() + " " + path.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string pdf = read_file(folder.path() / "report.pdf");
    ASSERT_FALSE(pdf.empty());
    // Page objects, written "/Type/Page" or "/Type /Page" (not the "/Pages" that holds them).
    std::size_t pages = 0;
    for (const std::string mark : {"/Type/Page", "/Type /Page"}) {
        for (auto at = pdf.find(mark); at != std::string::npos; at = pdf.find(mark, at + 1)) {
            pages += at + mark.size() < pdf.size() && pdf[at + mark.size()] == 's' ? 0 : 1;
        }
    }
    EXPECT_EQ(pages, 1u);
}

TEST(Workbook, ANameAlreadyTakenIsNeverWrittenThrough) {
    TTempFolder temp;
    std::string reason;
    const auto folder = make_private_folder(temp.path(), &reason);
    ASSERT_TRUE(folder.has_value()) << reason;
    EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(make_private_folder(temp.path(), &reason), folder);  // a new name every time

    // A link planted where the report goes: refused, and what it points to stays untouched.
    temp.write("victim.txt", "mine");
    fs::create_symlink(temp.path() / "victim.txt", *folder / "report.xlsx");
    const auto refused = write_report_workbook(*folder / "report.xlsx", report_cells(small_match()));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(read_file(temp.path() / "victim.txt"), "mine");
    EXPECT_TRUE(fs::is_symlink(*folder / "report.xlsx"));
}

TEST(Workbook, SharedStringsCutShortAreAFailure) {
    TTempFolder temp;
    const fs::path small = temp.path() / "small";
    fs::create_directory(small);
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "a small filesystem can only be mounted as root";
    }
    // Long distinct names: the shared strings outgrow the folder, the packed workbook does not.
    std::vector<TReportCell> cells;
    for (int row = 1; row <= 300; ++row) {
        cells.push_back(TReportCell::of_text(row, 1, std::to_string(row) + std::string(300, 'x')));
    }
    const auto result = write_report_workbook(small / "report.xlsx", cells);
    const bool left = fs::exists(small / "report.xlsx");
    const auto entries = std::distance(fs::directory_iterator(small), {});
    ::umount(small.c_str());
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(left);
    EXPECT_EQ(entries, 0);
}

}  // namespace
