/*
 * Tests reading a protocol back from bytes and from disk. A protocol here is two team lines, the
 * starting line-up with one player a line, then four lines for every log row, in Windows-1251 with
 * CR LF. The first test sends a match through the writer and the reader and compares the parts;
 * the second feeds damaged texts and checks the message and the line it names; the last covers
 * what kind of file may be opened and how much of it is read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "encoding.h"
#include "protocol.h"
#include "protocol_reader.h"
#include "test_files.h"
#include "test_teams.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<TTeam> team(int id, std::vector<int> numbers) {
    return test_team(id, "T" + std::to_string(id), "T" + std::to_string(id), std::move(numbers));
}

// The table is indexed by team id, so ids 3 and 5 need six slots, and the others stay empty, as
// teams that are not loaded. Player ids join team and number: 301 is number 1 of team 3, 512 is
// number 12 of team 5.
TMatch league() {
    TMatch match;
    match.teams_table.resize(6);
    match.teams_table[3] = team(3, {1, 2, 3, 4, 5, 6, 7});
    match.teams_table[5] = team(5, {12});
    return match;
}

// Encodes each line to Windows-1251 and ends it with CR LF, the last one included, so a text built
// from it is not cut short.
std::string crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += utf8_to_cp1251(line) + "\r\n";
    }
    return text;
}

TEST(ProtocolReader, ReadsWhatTheWriterWrote) {
    TMatch match = league();
    seat_teams(match, 3, 5);
    match.starting_lineup = std::vector<std::string>{"301", "304", "512"};
    const std::vector<std::array<std::string, 4>> rows = {
        {"Время", "Описание события", "Код", "Комментарий"},
        {"00:01:5", "Гол P301(О) (T3)", "g 301", ""},
        {"305", "", "", ""},  // a time cell that looks like a player id stays a cell
        {"00:10:0", "Таймаут T5", "t 5", "Длился 00:45:3 (травма)"},
        {"", "", "", "заранее"},
    };
    const std::string bytes = protocol_file(
        match, static_cast<int>(rows.size()),
        [&](int row, int column) -> const std::string& { return rows[row][column]; }, nullptr);
    // Read against a fresh league with no teams seated, so the sides and the line-up can come from
    // the bytes alone.
    const TProtocolRead read = read_protocol(bytes, league());
    ASSERT_TRUE(read.protocol) << read.problem;
    EXPECT_EQ(read.protocol->team1, 3);
    EXPECT_EQ(read.protocol->team2, 5);
    EXPECT_EQ(read.protocol->lineup, (std::vector<std::string>{"301", "304", "512"}));
    // The header row is not written to the file, so the comparison starts from the second row.
    EXPECT_EQ(read.protocol->rows, std::vector(rows.begin() + 1, rows.end()));
    EXPECT_EQ(read.protocol->row_lines, (std::vector<int>{6, 10, 14, 18}));

    // The file kept with the tests reads too, and a match without a line-up.
    const TProtocolRead golden = read_protocol(
        read_file(fs::path(FIELDTALLY_SOURCE_DIR) / "tests/output/data/protocol.fty"), league());
    ASSERT_TRUE(golden.protocol) << golden.problem;
    EXPECT_EQ(golden.protocol->rows.size(), 4u);
    // The four empty lines after the teams are one blank row, not line-up entries.
    const TProtocolRead bare = read_protocol(crlf({"5", "3", "", "", "", ""}), league());
    ASSERT_TRUE(bare.protocol) << bare.problem;
    EXPECT_TRUE(bare.protocol->lineup.empty());
    EXPECT_EQ(bare.protocol->team1, 5);
}

TEST(ProtocolReader, SaysWhatIsWrongAndWhere) {
    // One well-formed row, added to many of the cases so that the named fault is the one the
    // reader meets.
    const std::string row = crlf({"00:01:5", "Гол", "g 301", ""});
    const struct {
        const char* what;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"empty", "", "файл пуст"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), "это не протокол: в файле двоичные данные"},
        {"UTF-8", "3\r\n5\r\n00:01\r\nГол\r\ng 301\r\n\r\n",
         "файл в кодировке UTF-8, а протоколы Fieldtally записываются в Windows-1251"},
        {"LF only", "3\n5\n301\n", "строка 1: строки разделены не так, как в протоколе (CR LF)"},
        {"a lone CR", crlf({"3", "5"}) + "30\r1\r\n" + row,
         "строка 3: строки разделены не так, как в протоколе (CR LF)"},
        {"cut short", crlf({"3", "5"}) + row + "комм", "строка 7: последняя строка оборвана"},
        {"a 10 MB line",
         crlf({"3", "5", "00:01"}) + std::string(10'000'000, 'x') + "\r\n" + crlf({"g 301", ""}),
         "строка 4: слишком длинная строка"},
        {"a line lost", crlf({"3", "5", "301", "304", "512"}) + row + crlf({"00:02:0", "Гол", "g 304"}),
         "число строк не сходится: после команд и стартового состава должно идти по четыре строки на строку "
         "журнала"},
        {"no rows", crlf({"3", "5", "301", "304"}), "число строк не сходится"},
        {"a line added", crlf({"3", "5", "301"}) + row + crlf({""}), "число строк не сходится"},
        {"team 0", crlf({"0", "5"}) + row, "строка 1: нет команды с номером «0» среди загруженных"},
        {"team 256", crlf({"3", "256"}) + row, "строка 2: нет команды с номером «256» среди загруженных"},
        {"team not loaded", crlf({"4", "5"}) + row, "строка 1: нет команды с номером «4» среди загруженных"},
        {"team not a number", crlf({"Тр", "5"}) + row,
         "строка 1: нет команды с номером «Тр» среди загруженных"},
        {"huge number", crlf({"99999999999999", "5"}) + row,
         "строка 1: нет команды с номером «99999999999999» среди загруженных"},
        {"same team twice", crlf({"3", "3"}) + row, "строка 2: обе стороны — одна и та же команда"},
        {"player not there", crlf({"3", "5", "301", "308", "512", "513"}) + row,
         "строка 4: игрока «308» нет в командах матча"},
    };
    for (const auto& c : cases) {
        const TProtocolRead read = read_protocol(c.bytes, league());
        EXPECT_FALSE(read.protocol) << c.what;
        // Compares just the start of the message, so a case may give a shortened text.
        EXPECT_EQ(read.problem.rfind(c.problem, 0), 0u) << c.what << ": " << read.problem;
    }
}

// Whatever name it is given, the reader never waits on it and never reads past its limit: a pipe,
// a device behind a link, a folder and a link loop are refused at once, each said as what it is.
TEST(ProtocolFile, OnlyARegularFileIsReadAndNeverPastTheLimit) {
    TTempFolder folder;
    folder.write("match.fty", std::string(1000, 'x'));
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a reader
    // that did so would hang the test.
    ASSERT_EQ(::mkfifo((folder.path() / "pipe.fty").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder.path() / "zero.fty");
    // Each link names the other; the first can be made before its target exists.
    fs::create_symlink(folder.path() / "loop2.fty", folder.path() / "loop1.fty");
    fs::create_symlink(folder.path() / "loop1.fty", folder.path() / "loop2.fty");
    fs::create_directory(folder.path() / "folder.fty");
    const struct {
        const char* name;
        // The limit is inclusive: the 1000-byte file is read with a limit of 1000 and refused with
        // 999.
        std::size_t limit;
        const char* why;  // empty: read
    } cases[] = {
        {"match.fty", 1000, ""},
        {"match.fty", 999, "файл слишком велик для протокола"},
        {"pipe.fty", largest_protocol, "это не файл"},
        {"zero.fty", largest_protocol, "это не файл"},
        {"folder.fty", largest_protocol, "это не файл"},
        {"loop1.fty", largest_protocol, "файл не удалось прочитать (символические ссылки образуют петлю)"},
        {"nowhere.fty", largest_protocol, "нет такого файла"},
    };
    for (const auto& c : cases) {
        const TProtocolFile read = read_protocol_file(folder.path() / c.name, c.limit);
        EXPECT_EQ(read.why, c.why) << c.name;
        // Bytes are present exactly when no reason is given, so a caller can test either one.
        EXPECT_EQ(read.bytes.has_value(), std::string(c.why).empty()) << c.name;
    }
    // Without a limit argument the default applies, and it must leave room for these 1000 bytes.
    EXPECT_EQ(read_protocol_file(folder.path() / "match.fty").bytes->size(), 1000u);
}

}  // namespace
