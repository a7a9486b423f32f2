// The tournament's folder on the sample league: protocols from desks stored whole under names of
// their own and counted once, another league's refused and named; files put in and taken out by hand
// followed as they come and go; a restart giving back the same results; the workbook the same as
// fieldtally-stats writes for the same protocols.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

#include "companion.h"
#include "encoding.h"
#include "json.h"
#include "sha256.h"
#include "stats_cli.h"
#include "test_files.h"
#include "tournament_collector.h"
#include "tournament_state.h"
#include "workbook.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path league = fs::path(FIELDTALLY_SOURCE_DIR) / "config";

// A protocol of the sample league as a desk writes it: Драконы (1) against Полярные совы (2), three
// of each on the field, a row for each command; `named` writes the rows' descriptions the desk's way
// for the players of another league (Аввакум of Орлы for 101).
std::string protocol(const std::vector<std::string>& commands, bool named = false) {
    std::string text = "1\r\n2\r\n101\r\n102\r\n103\r\n203\r\n207\r\n211\r\n";
    int second = 0;
    for (const std::string& command : commands) {
        ++second;
        text += "00:0" + std::to_string(second / 10) + ":" + std::to_string(second % 10) + "\r\n" +
                (named ? "Гол Аввакум(О) (Орлы)" : "событие") + "\r\n" + command + "\r\n\r\n";
    }
    return utf8_to_cp1251(text + "\r\n\r\n\r\n\r\n");
}

std::string companion_for(const std::string& bytes, const char* identity, const char* saved) {
    return companion_file(plain_companion(identity, bytes, saved));
}

// A collector of its own folder, and what it published, as the page and the log would have it.
class Collector : public testing::Test {
protected:
    std::unique_ptr<TTournamentCollector> start() {
        auto collector = std::make_unique<TTournamentCollector>(
            folder.path(), std::vector<std::string>{"Площадка 1", "Площадка 2"},
            [this](const std::string& results) {
                const std::lock_guard<std::mutex> lock(mutex);
                published = results;
                ++publications;
            },
            [this](std::shared_ptr<const std::string> book) {
                const std::lock_guard<std::mutex> lock(mutex);
                workbook = std::move(book);
            },
            [this](const std::string& line) {
                const std::lock_guard<std::mutex> lock(mutex);
                log += line + "\n";
            });
        std::string error;
        EXPECT_TRUE(collector->start(league, error)) << error;
        return collector;
    }
    // The published results, read back.
    TJson results() {
        const std::lock_guard<std::mutex> lock(mutex);
        return *read_json(tournament_part(published)).value;
    }
    // The matches as "team1 score1:score2 team2 (desk)", newest first.
    std::vector<std::string> matches() {
        std::vector<std::string> lines;
        const TJson all = results();
        for (const TJson& match : *all.find("matches")->items()) {
            lines.push_back(*match.find("short1")->string() + " " +
                            std::to_string(*match.find("score1")->integer()) + ":" +
                            std::to_string(*match.find("score2")->integer()) + " " +
                            *match.find("short2")->string() + " (" + *match.find("desk")->string() + ")");
        }
        return lines;
    }
    std::vector<std::string> refused() {
        std::vector<std::string> lines;
        const TJson all = results();
        for (const TJson& item : *all.find("refused")->items()) {
            lines.push_back(*item.find("desk")->string() + "|" + *item.find("file")->string() + "|" +
                            *item.find("reason")->string());
        }
        return lines;
    }
    bool eventually(const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return done();
    }
    std::size_t matches_now() { return matches().size(); }

    TTempFolder folder;
    std::mutex mutex;
    std::string published;
    int publications = 0;
    std::shared_ptr<const std::string> workbook;
    std::string log;
};

TEST_F(Collector, StoresWhatTheDesksSendUnderNamesOfItsOwnAndCountsEachMatchOnce) {
    auto collector = start();
    EXPECT_TRUE(matches().empty());
    const std::string first = protocol({"g 101", "g 203", "g 102"});
    const std::string again = protocol({"g 101", "g 203", "g 102", "g 103"});  // the same match, saved later
    const std::string other = protocol({"g 207"});
    const char* const identity = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    ASSERT_TRUE(collector->wanted(sha256_hex(first)));
    collector->collect({"Площадка 1", "Драконы - Совы.fty", sha256_hex(first), first,
                        companion_for(first, identity, "2026-12-16 10:00:00")});
    ASSERT_TRUE(eventually([&] { return matches_now() == 1; })) << log;
    EXPECT_EQ(matches(), std::vector<std::string>{"Драконы 20:10 Совы (Площадка 1)"});
    EXPECT_FALSE(collector->wanted(sha256_hex(first)));
    const fs::path stored = folder.path() / "Площадка 1 — Драконы - Совы.fty";
    EXPECT_EQ(read_file(stored), first);
    EXPECT_EQ(read_file(companion_path(stored)), companion_for(first, identity, "2026-12-16 10:00:00"));

    // Saved again on the desk (more rows, the same file there): a file of its own here, the match once,
    // as its latest save says.
    collector->collect({"Площадка 1", "Драконы - Совы.fty", sha256_hex(again), again,
                        companion_for(again, identity, "2026-12-16 10:20:00")});
    // Another match from the other desk under the same name; a companion that is not its own is left.
    collector->collect({"Площадка 2", "Драконы - Совы.fty", sha256_hex(other), other,
                        companion_for(first, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "2026-12-16 11:00:00")});
    ASSERT_TRUE(eventually([&] { return matches_now() == 2; }));
    EXPECT_EQ(read_file(folder.path() / "Площадка 1 — Драконы - Совы (2).fty"), again);
    EXPECT_EQ(read_file(stored), first);  // never written over
    EXPECT_EQ(read_file(folder.path() / "Площадка 2 — Драконы - Совы.fty"), other);
    EXPECT_FALSE(fs::exists(folder.path() / "Площадка 2 — Драконы - Совы.ftm"));
    const std::vector<std::string> both = matches();
    EXPECT_NE(std::find(both.begin(), both.end(), "Драконы 30:10 Совы (Площадка 1)"), both.end());
    EXPECT_NE(std::find(both.begin(), both.end(), "Драконы 0:10 Совы (Площадка 2)"), both.end());
    const TJson standing = results().find("standings")->items()->front();
    EXPECT_EQ(*standing.find("team")->string(), "Драконы Подмосковья");
    EXPECT_EQ(standing.find("played")->integer(), 2);
    EXPECT_EQ(standing.find("won")->integer(), 1);
    EXPECT_EQ(standing.find("points_for")->integer(), 30);
    EXPECT_EQ(standing.find("points_against")->integer(), 20);
    EXPECT_EQ(standing.find("difference")->integer(), 10);

    // A file name from a desk never leaves the folder nor hides in it.
    const std::string sneaky = protocol({"g 211"});
    collector->collect({"../Площадка/3", "../../etc/.passwd", sha256_hex(sneaky), sneaky, std::nullopt});
    ASSERT_TRUE(eventually([&] { return matches_now() == 3; }));
    EXPECT_TRUE(fs::exists(folder.path() / "_Площадка_3 — passwd.fty")) << log;
}

// Another desk sending a desk's match with more rows, without a companion or with the match's own
// identity copied into one, never takes that match's place: it counts as a match of its own desk.
TEST_F(Collector, ADeskNeverTakesThePlaceOfAnotherDesksMatch) {
    auto collector = start();
    const std::string real = protocol({"g 101", "g 203"});
    const std::string longer = protocol({"g 101", "g 203", "g 102", "g 102"});
    const char* const identity = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    collector->collect({"Площадка 1", "Драконы - Совы.fty", sha256_hex(real), real,
                        companion_for(real, identity, "2026-12-16 10:00:00")});
    ASSERT_TRUE(eventually([&] { return matches_now() == 1; })) << log;
    collector->collect({"Площадка 2", "a.fty", sha256_hex(longer), longer, std::nullopt});
    ASSERT_TRUE(eventually([&] { return matches_now() == 2; })) << log;
    const std::string forged = protocol({"g 101", "g 203", "g 102"});
    collector->collect({"Площадка 2", "b.fty", sha256_hex(forged), forged,
                        companion_for(forged, identity, "2026-12-16 11:00:00")});
    ASSERT_TRUE(
        eventually([&] { return publications > 0 && fs::exists(folder.path() / "Площадка 2 — b.fty"); }));
    ASSERT_TRUE(eventually([&] { return matches_now() == 3; })) << log;
    const std::vector<std::string> all = matches();
    EXPECT_NE(std::find(all.begin(), all.end(), "Драконы 10:10 Совы (Площадка 1)"), all.end());
}

TEST_F(Collector, AnotherLeaguesProtocolIsRefusedAndNamedWhereverItComesFrom) {
    folder.write("чужой.fty", protocol({"g 101"}, true));
    folder.write("не протокол.fty", "Hello\r\n");
    folder.write("notes.txt", "not read");
    auto collector = start();
    EXPECT_TRUE(matches().empty());
    std::vector<std::string> said = refused();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[1].find("|чужой.fty|строка 10: в протоколе «Гол Аввакум(О) (Орлы)», в загруженной лиге "
                           "игрок 101 — «Волк (Драконы)»"),
              std::string::npos)
        << said[1];
    EXPECT_EQ(said[0].rfind("|не протокол.fty|", 0), 0u) << said[0];

    const std::string foreign = protocol({"g 102"}, true);
    collector->collect({"Площадка 2", "Орлы - Совы.fty", sha256_hex(foreign), foreign, std::nullopt});
    ASSERT_TRUE(eventually([&] { return refused().size() == 3; }));
    EXPECT_EQ(refused()[2].rfind("Площадка 2|Орлы - Совы.fty|строка 10: в протоколе", 0), 0u) << refused()[2];
    EXPECT_FALSE(collector->wanted(sha256_hex(foreign)));  // not asked for again
    EXPECT_FALSE(fs::exists(folder.path() / "Площадка 2 — Орлы - Совы.fty"));
    EXPECT_NE(log.find("Не учтён протокол «Орлы - Совы.fty» с площадки «Площадка 2»"), std::string::npos)
        << log;
}

// Files put into the folder by hand and taken out again, as a person does it, are followed; the
// program started again on the folder gives back the very same results.
TEST_F(Collector, FollowsTheFolderByHandAndGivesTheSameResultsWhenStartedAgain) {
    auto collector = start();
    const std::string hand = protocol({"g 101", "g 101"});
    // Copied in as a file manager copies: written under another name, then renamed.
    folder.write("копия.part", hand);
    fs::rename(folder.path() / "копия.part", folder.path() / "с флешки.fty");
    ASSERT_TRUE(eventually([&] { return matches_now() == 1; }));
    EXPECT_EQ(matches(), std::vector<std::string>{"Драконы 20:0 Совы ()"});
    const std::string sent = protocol({"g 203"});
    collector->collect({"Площадка 2", "Совы.fty", sha256_hex(sent), sent, std::nullopt});
    ASSERT_TRUE(eventually([&] { return matches_now() == 2; }));
    std::string before;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        before = published;
    }
    collector.reset();

    auto restarted = start();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(published, before);
    }
    EXPECT_FALSE(restarted->wanted(sha256_hex(sent)));
    fs::remove(folder.path() / "с флешки.fty");
    ASSERT_TRUE(eventually([&] { return matches_now() == 1; }));
    EXPECT_EQ(matches(), std::vector<std::string>{"Драконы 0:10 Совы (Площадка 2)"});
}

// The workbook kept in the folder and served is what fieldtally-stats writes for the same protocols,
// sheet by sheet.
TEST_F(Collector, TheWorkbookIsWhatTheStatisticsWriteForTheSameProtocols) {
    folder.write("a.fty", protocol({"g 101", "g 203", "g 102", "f 207 1"}));
    folder.write("b.fty", protocol({"g 211", "g 211"}));
    auto collector = start();
    ASSERT_TRUE(eventually([&] {
        const std::lock_guard<std::mutex> lock(mutex);
        return workbook != nullptr;
    }));
    const fs::path kept = folder.path() / tournament_workbook_name;
    EXPECT_EQ(read_file(kept), *workbook);
    std::ostringstream out;
    std::ostringstream err;
    const fs::path other = folder.path() / "other" / "stats.xlsx";
    fs::create_directories(other.parent_path());
    ASSERT_EQ(run_stats({"-c", league.string(), "-o", other.string(), (folder.path() / "a.fty").string(),
                         (folder.path() / "b.fty").string()},
                        league, out, err, false),
              0)
        << err.str();
    for (const std::string entry :
         {"xl/workbook.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
          "xl/worksheets/sheet3.xml", "xl/worksheets/sheet4.xml"}) {
        SCOPED_TRACE(entry);
        const std::optional<std::string> mine = read_zip_entry(kept, entry);
        ASSERT_TRUE(mine.has_value());
        EXPECT_EQ(mine, read_zip_entry(other, entry));
    }
}

}  // namespace
