/*
 * Feeds oversized, binary, repeated and out-of-range configuration text to the loaders and checks
 * that the results stay bounded. The team test writes its files below a temporary folder, loads
 * them all in one call and then inspects the surviving teams and the issue list together, so a
 * file added there can change the expected counts. The event test builds its text in memory and
 * needs no folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "config_loader.h"
#include "ini.h"
#include "test_files.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

// Configurations written to hurt: start-up must read them without crashing, without tables
// sized by an id, and must say what it left out.
class HostileConfig : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so files written here are not shared
    // between tests.
    void write(const std::string& name, const std::string& bytes) { folder_.write(name, bytes); }
    TTempFolder folder_;
};

TEST_F(HostileConfig, TeamFilesThatTryToBreakTheLoader) {
    // The first three files are the ones counted as out of range below; the player in this one is
    // not reported separately.
    write("teams/huge_id.ini", "[General]\nid=2147483647\n[Player1]\nid=1\n");
    write("teams/min_id.ini", "[General]\nid=-2147483648\n");
    write("teams/hex_id.ini", "[General]\nid=$FFFFFFFF\n");
    // Each value is 10 MiB on one line. The INI reader cuts the name to 2047 characters, and the
    // loader cuts fio further to 50.
    write("teams/long_line.ini", "[General]\nid=7\nname=" + std::string(10 << 20, 'N') +
                                     "\n[Player1]\nid=1\nfio=" + std::string(10 << 20, 'F') + "\n");
    std::string binary;
    for (int i = 0; i < 4096; ++i) {
        // 7919 is odd, so the products run through all 256 byte values before repeating, 16 times
        // over in 4096 bytes.
        binary += static_cast<char>(i * 7919 % 256);
    }
    write("teams/binary.ini", binary);
    // The explicit length carries the bytes past the first NUL; built from the literal alone, the
    // string would end after "id=8".
    write("teams/nul.ini", std::string("[General]\nid=8\0junk\nname=ab\0cd\n[Player1\0]\nid=2\n", 44));
    std::string many = "[General]\nid=9\n";
    for (int n = 1; n <= 5000; ++n) {
        // Numbers cycle through 0..149, so the table fills to its limit of 100 and later sections
        // reuse the same slots.
        many += "[Player" + std::to_string(n) + "]\nid=" + std::to_string(n % 150) + "\nfio=x\n";
    }
    write("teams/many_sections.ini", many);
    write("teams/duplicates.ini",
          "[General]\nid=10\nid=11\nname=first\nname=second\n[general]\nid=12\n"
          "[Player1]\nid=3\nid=4\n[Player1]\nid=5\n");
    write("teams/no_keys.ini", "[General]\n[Player1]\n");
    std::vector<TLoadIssue> skipped;
    const auto teams = load_teams(folder_.path() / "teams", skipped);

    ASSERT_LE(teams.size(), 256u);  // no table sized by a hostile id
    for (const auto& team : teams) {
        if (team) {
            EXPECT_LE(team->players.size(), 100u);
            EXPECT_LE(utf8_length(team->name), TIniFile::max_value_length);
        }
    }
    ASSERT_NE(teams[7], nullptr);
    EXPECT_EQ(teams[7]->name, std::string(2047, 'N'));
    EXPECT_EQ(teams[7]->players[1]->fio, std::string(50, 'F'));
    ASSERT_NE(teams[8], nullptr);  // NUL ends the value it stands in
    EXPECT_EQ(teams[8]->name, "ab");
    ASSERT_NE(teams[9], nullptr);
    EXPECT_EQ(teams[9]->players.size(), 100u);
    ASSERT_NE(teams[10], nullptr);  // the first of everything wins
    EXPECT_EQ(teams[10]->name, "first");
    EXPECT_NE(teams[10]->players[3], nullptr);
    EXPECT_EQ(teams[10]->players.size(), 4u);
    EXPECT_NE(teams[0], nullptr);  // no id at all: team 0, as the format says

    // Every left-out team or player is named: three teams out of range, the team 0 of binary.ini
    // that no_keys.ini (no id either) replaced, and the players numbered 100..149.
    int teams_skipped = 0;
    int players_skipped = 0;
    for (const TLoadIssue& issue : skipped) {
        (issue.section == "General" ? teams_skipped : players_skipped) += 1;
    }
    EXPECT_EQ(teams_skipped, 4);
    EXPECT_EQ(std::count_if(skipped.begin(), skipped.end(),
                            [](const TLoadIssue& issue) {
                                return issue.file == "binary.ini" && issue.value == "id=0" &&
                                       issue.reason.find("no_keys.ini") != std::string::npos;
                            }),
              1);
    // 5000 sections hold 33 full cycles with 50 bad numbers in each, 1650 in all. The last 50
    // sections carry numbers 1 to 50, so the second term is 0.
    EXPECT_EQ(players_skipped, 5000 / 150 * 50 + std::max(0, 5000 % 150 - 100 + 1));
}

TEST_F(HostileConfig, EventFilesThatTryToBreakTheLoader) {
    std::string types;
    for (int n = 1; n <= 3000; ++n) {
        // Sections are written from event3000 down to event1, so event1 comes last and carries the
        // name t3000.
        types += "[event" + std::to_string(3001 - n) + "]\nname=t" + std::to_string(n) +
                 "\ncode=\x01\nparams=" + std::string(n % 7, ' ') + "* " + std::string(n % 3, ' ') + "x\n";
    }
    const auto event_types = read_event_types(TIniFile::from_bytes(types));
    ASSERT_EQ(event_types.size(), 3000u);
    EXPECT_EQ(event_types[0].name, "t3000");
    EXPECT_EQ(event_types[0].code, "\x01");

    std::string kinds = "[k]\n";
    for (int n = 1; n <= 20000; ++n) {
        kinds += "kind" + std::to_string(n) + "=v\n";
    }
    // A megabyte of '[' forms a single header line with no closing bracket; it must not disturb
    // the section read before it.
    kinds.append(1 << 20, '[');
    kinds += '\n';
    const auto event_kinds = read_event_kinds(TIniFile::from_bytes(kinds));
    ASSERT_GE(event_kinds.size(), 1u);
    EXPECT_EQ(event_kinds[0].variants.size(), 20000u);
}

}  // namespace
