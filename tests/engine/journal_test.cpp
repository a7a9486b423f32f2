// The match journal: its format, and a match rebuilt from it exactly, whatever happened in it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "desk_lock.h"
#include "journal.h"
#include "journal_fixture.h"
#include "match_clock.h"
#include "match_session.h"
#include "record_check.h"
#include "session_driver.h"
#include "session_state.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

TEST(JournalFormat, RecordsComeBackAsWrittenAndADamagedTailIsLeftOut) {
    const TJournalRecord odd = {"cell", "2026-12-15 09:45:12", "0", "1", "3", "таб\tперевод\nстроки\\ и \r"};
    const std::string bytes =
        journal_line({journal_magic, "1"}) + journal_line(odd) + journal_line({"insert", "t", "0", "2"});
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3);  // a field never breaks its line
    const TJournalContents whole = read_journal(bytes);
    EXPECT_EQ(whole.version, 1);
    ASSERT_EQ(whole.records.size(), 2u);
    EXPECT_EQ(whole.records[0], odd);
    EXPECT_EQ(whole.problem, std::nullopt);
    EXPECT_EQ(whole.trusted_bytes, bytes.size());

    const struct {
        std::string bytes;
        std::size_t records;
        const char* problem;
    } damaged[] = {
        {bytes.substr(0, bytes.size() - 1), 1, "строка 3: оборвана"},               // the last line torn
        {bytes.substr(0, bytes.size() - 5) + "0000\n", 1, "строка 3: повреждена"},  // its checksum wrong
        {journal_line({journal_magic, "1"}) + "garbage\n" + journal_line(odd), 0, "строка 2: повреждена"},
        {std::string("\0\0\0\0\n", 5), 0, "строка 1: повреждена"},
        {journal_line({"something", "else"}), 0, "строка 1: это не журнал матча"},
    };
    for (const auto& item : damaged) {
        const TJournalContents contents = read_journal(item.bytes);
        EXPECT_EQ(contents.records.size(), item.records) << item.problem;
        EXPECT_EQ(contents.problem, item.problem);
    }

    // A line whose checksum is right but whose fields cannot have been written so: the program
    // never writes a raw carriage return or zero byte, nor a backslash that escapes nothing known.
    const auto signed_line = [](std::string_view body) {
        uint32_t hash = 2166136261u;
        for (const char c : body) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        char check[9];
        std::snprintf(check, sizeof check, "%08x", hash);
        return std::string(body) + "\t~" + check + "\n";
    };
    EXPECT_EQ(read_journal(journal_line({journal_magic, "1"}) + signed_line("cell\tA\\tB\\\\C"))
                  .records.at(0)
                  .at(1),
              "A\tB\\C");  // escaped rightly, such a line is read: its checksum is right
    for (const std::string_view body : std::initializer_list<std::string_view>{
             "cell\tA\\x", "cell\tA\\", "cell\tA\rB", std::string_view("cell\tA\0B", 8)}) {
        const TJournalContents contents =
            read_journal(journal_line({journal_magic, "1"}) + signed_line(body));
        EXPECT_TRUE(contents.records.empty()) << body;
        EXPECT_EQ(contents.problem, "строка 2: повреждена") << body;
    }
}

// A copy of the sample league, so that journals are written into a folder of the test's own.
TEST_F(Journal, AMatchIsRebuiltExactlyFromItsJournalAfterRandomSteps) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TMatchSession session([this] { return now; });
        session.load_configuration(folder.path());
        TSessionDriver secretary(session);
        set_up_match(session);
        play(session, secretary, seed, 300);
        const uint32_t clock = match_time(session.match(), now);

        TMatchSession again([this] { return now; });
        again.load_configuration(folder.path());
        const auto unfinished = again.find_unfinished_journal();
        ASSERT_TRUE(unfinished.has_value());
        EXPECT_EQ(unfinished->path, session.journal_path());
        const TMatchSession::TRestored restored = again.restore_journal(unfinished->path);
        EXPECT_TRUE(restored.restored);
        // Only a text typed into a cell and never committed is not given back, and it is named.
        if (secretary.editor_open &&
            secretary.editor_text != session.log().cell(secretary.row, secretary.column)) {
            ASSERT_EQ(restored.left_out.size(), 1u);
            EXPECT_NE(restored.left_out[0].find("«" + secretary.editor_text + "»"), std::string::npos)
                << restored.left_out[0];
            EXPECT_NE(restored.left_out[0].find("не восстановлен"), std::string::npos);
        } else {
            EXPECT_TRUE(restored.left_out.empty()) << restored.left_out.front();
        }
        EXPECT_EQ(session_state(again), session_state(session));
        EXPECT_FALSE(again.clock_running());
        EXPECT_LE(again.match().clock_accumulated, clock);  // its last recorded value
        TRecordCheck record(again.match(), true);           // the rebuilt record is true in itself
        EXPECT_EQ(record.check(again.match(), again.log(), again.edit_state()).find("shows '"),
                  std::string::npos);
        again.end_journal("test");
        EXPECT_FALSE(again.find_unfinished_journal().has_value());
    }
}

// The journal of one whole match, on a fixed calendar and match clock, byte for byte as a file
// kept beside the test: what is written for a match changes only when the format is meant to.
TEST_F(Journal, AMatchIsWrittenAsTheKeptJournalByteForByte) {
    setenv("TZ", "UTC", 1);
    tzset();
    const fs::path kept = fs::path(FIELDTALLY_SOURCE_DIR) / "tests" / "engine" / "data" / "match_v3.ftj";
    TMatchSession session([this] { return now; });
    session.set_wall_clock([this] { return int64_t{1765791912000} + now; });  // 2025-12-15 09:45:12 UTC
    session.set_identity_source([] { return std::string("0123456789abcdef0123456789abcdef"); });
    session.load_configuration(folder.path());
    TSessionDriver secretary(session);
    set_up_match(session);
    play(session, secretary, 11, 600);
    session.end_journal("exit");
    const std::string written = read_file(session.journal_path());
    if (std::getenv("FIELDTALLY_WRITE_KEPT_JOURNAL") != nullptr) {
        std::ofstream(kept, std::ios::binary) << written;
    }
    ASSERT_GT(written.size(), 10000u);
    EXPECT_EQ(written, read_file(kept));

    // The match kept by the earlier versions of the journal (the first: whole seconds, no commit
    // records; the second: every character typed into the log written down as the cell's text) is
    // given back whole, as the program that wrote it showed it when it ended (its state kept beside
    // them); it goes on in a new journal, never under the old version line.
    const std::string shown =
        read_file(fs::path(FIELDTALLY_SOURCE_DIR) / "tests" / "engine" / "data" / "match_v2.state");
    for (const char* version : {"match_v1.ftj", "match_v2.ftj"}) {
        SCOPED_TRACE(version);
        const fs::path old = folder.path() / "logs" / version;
        fs::copy_file(fs::path(FIELDTALLY_SOURCE_DIR) / "tests" / "engine" / "data" / version, old);
        TMatchSession again([this] { return now; });
        again.load_configuration(folder.path());
        const auto restored = again.restore_journal(old);
        EXPECT_TRUE(restored.restored);
        EXPECT_TRUE(restored.left_out.empty()) << restored.left_out.front();
        EXPECT_EQ(session_state(again), shown);
        EXPECT_NE(again.journal_path(), old);
        EXPECT_EQ(read_journal(read_file(again.journal_path())).version, journal_version);
    }
}

// A match left unfinished in a journal of the first version goes on in a new journal; the old one
// is kept under another name and only the new one is offered at the next start.
TEST_F(Journal, AnUnfinishedJournalOfTheFirstVersionGoesOnInANewOneOfferedInsteadOfIt) {
    std::string bytes =
        read_file(fs::path(FIELDTALLY_SOURCE_DIR) / "tests" / "engine" / "data" / "match_v1.ftj");
    bytes.erase(bytes.rfind("end\t"));  // killed before it could end
    fs::create_directories(folder.path() / "logs");
    const fs::path old = folder.path() / "logs" / "old.ftj";
    std::ofstream(old, std::ios::binary) << bytes;
    TMatchSession again([this] { return now; });
    again.load_configuration(folder.path());
    const auto offered = again.find_unfinished_journal();
    ASSERT_TRUE(offered.has_value());
    ASSERT_EQ(offered->path, old);
    ASSERT_TRUE(again.restore_journal(old).restored);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(folder.path() / "logs" / "old (продолжен).ftj"));
    TMatchSession next;
    next.load_configuration(folder.path());
    const auto now_offered = next.find_unfinished_journal();
    ASSERT_TRUE(now_offered.has_value());
    EXPECT_EQ(now_offered->path, again.journal_path());
}

TEST_F(Journal, ACleanEndIsNotOfferedAndADeclinedJournalIsKeptUnderAnotherName) {
    set_up_match(first);
    first.choose_event_type(0);
    first.pick_player(1, "1");
    const fs::path path = first.journal_path();
    EXPECT_EQ(path.parent_path(), folder.path() / "logs");
    EXPECT_EQ(path.extension(), ".ftj");
    EXPECT_EQ(path.filename().string().rfind("Драконы - Совы ", 0), 0u) << path;

    TMatchSession again;
    again.load_configuration(folder.path());
    const auto offered = again.find_unfinished_journal();
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->team1, find_team(first.match(), 1)->name);
    EXPECT_EQ(offered->last_change.size(), 19u);  // YYYY-MM-DD HH:MM:SS
    again.decline_journal(offered->path);
    EXPECT_FALSE(again.find_unfinished_journal().has_value());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "logs"), {}), 1);

    // A second match of the run ends the first one's journal cleanly and starts its own.
    TMatchSession run([this] { return now; });
    run.load_configuration(folder.path());
    set_up_match(run);
    const fs::path earlier = run.journal_path();
    set_up_match(run);
    EXPECT_NE(run.journal_path(), earlier);
    const TJournalContents ended = read_journal(read_file(earlier));
    ASSERT_GE(ended.records.size(), 2u);
    EXPECT_EQ(ended.records.back()[0], "commit");
    EXPECT_EQ(ended.records[ended.records.size() - 2][0], "end");
    EXPECT_EQ(ended.records[ended.records.size() - 2][3], "new-match");
}

// A journal that went through a tool that ends lines with CR LF is still the match's journal; one
// from which nothing of a match can be read is listed all the same, with the reason.
TEST_F(Journal, CarriageReturnsAreAcceptedAndAnUnreadableJournalIsListedWithItsReason) {
    set_up_match(first);
    TSessionDriver secretary(first);
    play(first, secretary, 3, 80);
    first.settle_pending_edit();
    const std::string recorded = session_state(first);
    std::string crlf;
    for (const char c : journal_bytes()) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    write_journal(crlf);
    std::ofstream(folder.path() / "logs" / "чужой.ftj") << "not a journal at all\n";

    TMatchSession again([this] { return now; });
    again.load_configuration(folder.path());
    const auto offered = again.find_unfinished_journal();
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->path, first.journal_path());
    const TMatchSession::TRestored restored = again.restore_journal(offered->path);
    EXPECT_TRUE(restored.restored);
    EXPECT_TRUE(restored.left_out.empty()) << restored.left_out.front();
    EXPECT_EQ(session_state(again), recorded);

    const auto listed = again.kept_journals();
    const auto foreign = std::find_if(listed.begin(), listed.end(), [](const TMatchJournal::TKept& kept) {
        return kept.path.filename() == "чужой.ftj";
    });
    ASSERT_NE(foreign, listed.end());
    EXPECT_EQ(foreign->unreadable, "строка 1: повреждена");
    EXPECT_FALSE(foreign->offered());
    const auto refused = again.restore_journal(foreign->path, true);
    EXPECT_FALSE(refused.restored);
    EXPECT_EQ(refused.left_out, std::vector<std::string>{"строка 1: повреждена"});
    EXPECT_EQ(session_state(again), recorded);  // the match in progress stays
}

TEST_F(Journal, ADamagedJournalRestoresWhatCanBeTrustedAndKeepsTheRest) {
    set_up_match(first);
    TSessionDriver secretary(first);
    for (const int id : {1, 2, 3}) {  // three goals of side 1
        first.choose_event_type(0);
        first.pick_player(1, std::to_string(id));
    }
    const std::string whole = journal_bytes();
    const std::size_t third_goal = whole.rfind("insert\t");

    struct TCase {
        const char* what;
        std::string bytes;
        int goals;  // what is rebuilt of side 1's goals
        bool restored;
        const char* said;  // what the secretary is told, in part
    };
    // The last operation cut off in the middle: it is dropped whole, and told as the event it was.
    const std::string torn = whole.substr(0, whole.size() - 3);
    std::string garbage = whole;
    garbage.insert(third_goal, "мусор\n");
    std::string stranger = whole;  // the last goal credited to a player the league does not have
    const std::size_t apply = stranger.rfind("apply\t");
    const std::string foreign = journal_line({"apply", "x", "0", "3", "g 9901"});
    stranger.replace(apply, stranger.find('\n', apply) + 1 - apply, foreign);
    std::string newer = whole;  // understood all but one record, which is passed over
    newer.replace(0, newer.find('\n') + 1,
                  journal_line({journal_magic, std::to_string(journal_version + 1)}));
    newer.insert(newer.rfind("insert\t"), journal_line({"future", "x", "0"}));
    const std::string unready = whole.substr(0, whole.find("ready\t"));
    const TCase cases[] = {
        {"torn", torn, 2, true, "не восстановлено 1 событие после 00:00:0: Гол "},
        {"garbage", garbage, 2, true, "не восстановлено 1 событие после 00:00:0: Гол "},
        {"a player the league no longer has", stranger, 2, true, "строка журнала 3 (00:00:0, «g 9901»): "},
        {"a newer version", newer, 3, true, "более новой версией"},
        {"nothing but the version line", journal_line({journal_magic, "1"}), 0, false, "нет матча"},
        {"cut before the set-up was complete", unready, 0, false, "нет матча"},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.what);
        write_journal(item.bytes);
        TMatchSession again;
        again.load_configuration(folder.path());
        const auto result = again.restore_journal(first.journal_path());
        EXPECT_EQ(result.restored, item.restored);
        std::string said;
        for (const std::string& line : result.left_out) {
            said += line + "\n";
        }
        EXPECT_NE(said.find(item.said), std::string::npos) << said;
        EXPECT_EQ(find_team(again.match(), 1)->score, 10 * item.goals);
        // Nothing is lost: the whole journal as it was goes on, or stays in a copy beside it.
        bool copy_kept = read_file(first.journal_path()).starts_with(item.bytes);
        for (const auto& entry : fs::directory_iterator(folder.path() / "logs")) {
            copy_kept = copy_kept || read_file(entry.path()) == item.bytes;
        }
        EXPECT_TRUE(copy_kept || !result.restored);
        for (const auto& entry : fs::directory_iterator(folder.path() / "logs")) {
            if (entry.path() != first.journal_path()) {
                fs::remove(entry.path());
            }
        }
    }
}

}  // namespace

namespace {

std::string restored_text(const TMatchSession::TRestored& restored) {
    std::string text;
    for (const std::string& line : restored.left_out) {
        text += line + "\n";
    }
    return text;
}

// A team file edited between a crash and the restart: the player the journal names is gone.
// Everything else comes back; his rows stay as written, counting nothing, and are listed.
TEST_F(Journal, APlayerNoLongerLoadedLeavesHisRowsUncountedAndTheRestRestored) {
    set_up_match(first);
    for (const char* player : {"1", "2", "1", "3"}) {  // four goals of side 1, two of them player 1's
        first.choose_event_type(0);
        first.pick_player(1, player);
    }
    const std::string recorded = session_state(first);
    const fs::path team_file = folder.path() / "teams" / "dragons.ini";
    std::string team = read_file(team_file);
    const std::size_t id = team.find("id=1", team.find("[Player1]"));
    ASSERT_NE(id, std::string::npos);
    team.replace(id, 4, "id=41");
    std::ofstream(team_file, std::ios::binary | std::ios::trunc) << team;

    TMatchSession again;
    again.load_configuration(folder.path());
    const auto offered = again.find_unfinished_journal();
    ASSERT_TRUE(offered.has_value());
    const auto restored = again.restore_journal(offered->path);
    ASSERT_TRUE(restored.restored);
    const std::string said = restored_text(restored);
    EXPECT_NE(said.find("строка журнала 1 (00:00:0, «g 101»): "), std::string::npos) << said;
    EXPECT_NE(said.find("строка журнала 3 (00:00:0, «g 101»): "), std::string::npos) << said;
    EXPECT_EQ(find_team(again.match(), 1)->score, 20);
    ASSERT_EQ(again.log().row_count(), first.log().row_count());
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(again.log().cell(row, 1), first.log().cell(row, 1)) << row;
        EXPECT_EQ(again.log().counted(row).has_value(), row == 2 || row == 4) << row;
    }
    // The team file mended: the journal, which went on, still holds the whole match.
    team.replace(id, 5, "id=1");
    std::ofstream(team_file, std::ios::binary | std::ios::trunc) << team;
    TMatchSession mended;
    mended.load_configuration(folder.path());
    ASSERT_TRUE(mended.restore_journal(offered->path).restored);
    EXPECT_EQ(session_state(mended), recorded);
}

// The clock ran when the program stopped: the restore knows where it would stand now.
TEST_F(Journal, ARunningClockIsOfferedAsItWouldStandNow) {
    const int64_t epoch = 1765791912000;
    TMatchSession session([this] { return now; });
    session.set_wall_clock([&] { return epoch + now; });
    session.load_configuration(folder.path());
    set_up_match(session);
    session.toggle_clock();
    now += 5300;
    session.choose_event_type(0);
    session.pick_player(1, "1");
    now += 30000;  // thirty seconds more, then the program is killed
    const fs::path copy = folder.path() / "copy.ftj";
    fs::copy_file(session.journal_path(), copy);

    for (const int64_t later : {int64_t{0}, int64_t{2} * 3600 * 1000}) {
        TMatchSession again([this] { return now; });
        again.set_wall_clock([&] { return epoch + now + later; });
        again.load_configuration(folder.path());
        const auto restored = again.restore_journal(later > 0 ? copy : session.journal_path());
        ASSERT_TRUE(restored.restored);
        EXPECT_TRUE(restored.clock_was_running);
        EXPECT_EQ(restored.clock_recorded, 5300u);
        EXPECT_FALSE(again.clock_running());
        if (later > 0) {
            EXPECT_FALSE(restored.clock_now.has_value());  // over an hour: only the recorded value
            again.end_journal("test");
            continue;
        }
        ASSERT_TRUE(restored.clock_now.has_value());
        EXPECT_EQ(*restored.clock_now, 35300u);
        now += 2000;  // the question stood open for two seconds
        again.continue_restored_clock();
        EXPECT_TRUE(again.clock_running());
        EXPECT_EQ(match_time(again.match(), now), 37300u);
        now += 1000;
        EXPECT_EQ(match_time(again.match(), now), 38300u);
        again.end_journal("test");
    }
}

// A clock the secretary kept standing after a restore (or one found over an hour old) stands in the
// journal too: a second restore does not say it ran.
TEST_F(Journal, ARestoredClockKeptStandingIsJournalled) {
    const int64_t epoch = 1765791912000;
    for (const int64_t later : {int64_t{0}, int64_t{2} * 3600 * 1000}) {
        TMatchSession session([this] { return now; });
        session.set_wall_clock([&] { return epoch + now; });
        session.load_configuration(folder.path());
        set_up_match(session);
        session.toggle_clock();
        now += 5300;
        session.choose_event_type(0);
        session.pick_player(1, "1");
        now += 30000;  // then the program is killed
        const fs::path journal = session.journal_path();

        TMatchSession again([this] { return now; });
        again.set_wall_clock([&] { return epoch + now + later; });
        again.load_configuration(folder.path());
        ASSERT_TRUE(again.restore_journal(journal).restored);
        again.keep_restored_clock();  // the answer «Оставить …»; nothing to answer when too old
        now += 20000;

        TMatchSession third([this] { return now; });
        third.set_wall_clock([&] { return epoch + now + later; });
        third.load_configuration(folder.path());
        const auto restored = third.restore_journal(journal);
        ASSERT_TRUE(restored.restored);
        EXPECT_FALSE(restored.clock_was_running);
        EXPECT_EQ(match_time(third.match(), now), 5300u);
        third.end_journal("test");
    }
}

// A journal that cannot be written is tried again with every operation; once it can, it starts
// anew with the whole match. A journal deleted under the program is written anew at once.
TEST_F(Journal, AJournalThatCannotBeWrittenIsTriedAgainAndComesBackWhole) {
    const fs::path blocked = folder.path() / "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    TMatchSession session([this] { return now; });
    session.load_configuration(folder.path());
    session.set_folders(folder.path(), blocked);
    set_up_match(session);
    ASSERT_TRUE(session.journal_failure().has_value());
    session.choose_event_type(0);
    session.pick_player(1, "1");
    EXPECT_TRUE(session.journal_failure().has_value());
    EXPECT_TRUE(session.journal_path().empty() || !fs::exists(session.journal_path()));

    fs::remove(blocked);  // room again
    session.choose_event_type(0);
    session.pick_player(1, "2");
    EXPECT_FALSE(session.journal_failure().has_value());
    const fs::path written = session.journal_path();
    ASSERT_TRUE(fs::exists(written));

    auto restores_whole = [&](const fs::path& path) {
        TMatchSession again;
        again.load_configuration(folder.path());
        const auto restored = again.restore_journal(path);
        EXPECT_TRUE(restored.restored);
        EXPECT_TRUE(restored.left_out.empty()) << restored_text(restored);
        EXPECT_EQ(session_state(again), session_state(session));
        return again.journal_path();
    };
    restores_whole(written);

    // The folder deleted under the running program: noticed at the next operation, written anew.
    fs::remove_all(blocked);
    session.choose_event_type(0);
    session.pick_player(1, "3");
    EXPECT_FALSE(session.journal_failure().has_value());
    ASSERT_TRUE(fs::exists(session.journal_path()));
    EXPECT_EQ(find_team(session.match(), 1)->score, 30);
    const fs::path anew = session.journal_path();
    session.end_journal("test");
    restores_whole(anew);
}

// The journals' folder moved away and replaced by a file, then put back: the desk goes on in a new
// journal there, and the one it left says so, so that the next start offers no stale match.
TEST_F(Journal, AJournalLeftWhileItsFolderWasAwayIsNotOfferedAgain) {
    const fs::path logs = folder.path() / "logs";
    TDeskLock lock;
    ASSERT_EQ(lock.take(logs), TDeskLock::TResult::taken);
    first.keep_desk_lock(&lock);
    set_up_match(first);
    first.choose_event_type(0);
    first.pick_player(1, "1");
    const fs::path left = first.journal_path();
    fs::rename(logs, folder.path() / "logs.away");
    std::ofstream(logs) << "x";
    first.choose_event_type(0);
    first.pick_player(1, "2");
    ASSERT_TRUE(first.journal_failure().has_value());
    fs::remove(logs);
    fs::rename(folder.path() / "logs.away", logs);
    first.choose_event_type(0);
    first.pick_player(1, "3");
    ASSERT_FALSE(first.journal_failure().has_value());
    ASSERT_NE(first.journal_path(), left);
    first.keep_desk_lock(nullptr);

    TMatchSession again([this] { return now; });
    again.load_configuration(folder.path());
    const auto unfinished = again.find_unfinished_journal();
    ASSERT_TRUE(unfinished.has_value());
    EXPECT_EQ(unfinished->path, first.journal_path());
    for (const auto& kept : again.kept_journals()) {
        if (kept.path == left) {
            EXPECT_FALSE(kept.offered());
        }
    }
}

// The journals' folder deleted or replaced under a running desk is made anew with its lock: a desk
// started on the new folder meanwhile never shares a journal with this one, which then writes none.
TEST_F(Journal, TheLockFollowsTheJournalIntoAFolderMadeAnew) {
    const fs::path logs = folder.path() / "logs";
    TDeskLock lock;
    ASSERT_EQ(lock.take(logs), TDeskLock::TResult::taken);
    first.keep_desk_lock(&lock);
    set_up_match(first);
    fs::remove_all(logs);
    first.choose_event_type(0);
    first.pick_player(1, "1");
    EXPECT_FALSE(first.journal_failure().has_value());
    ASSERT_TRUE(fs::exists(first.journal_path()));
    EXPECT_TRUE(lock.holds(logs));
    TDeskLock second;
    EXPECT_EQ(second.take(logs), TDeskLock::TResult::held_elsewhere);

    // Made anew by someone else, whose desk holds its lock: this desk writes no journal there.
    fs::remove_all(logs);
    ASSERT_EQ(second.take(logs), TDeskLock::TResult::taken);
    first.choose_event_type(0);
    first.pick_player(1, "2");
    ASSERT_TRUE(first.journal_failure().has_value());
    EXPECT_NE(first.journal_failure()->find("другая копия Fieldtally"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(logs)) {
        EXPECT_NE(entry.path().extension(), ".ftj") << entry.path();
    }
    second = TDeskLock{};  // the other desk ends: the folder is this one's again
    first.choose_event_type(0);
    first.pick_player(1, "3");
    EXPECT_FALSE(first.journal_failure().has_value());
    EXPECT_TRUE(lock.holds(logs));

    // Only the lock file deleted: made again at the next change, before anything is written, so
    // that a desk started later finds it held.
    fs::remove(logs / desk_lock_name);
    first.choose_event_type(0);
    first.pick_player(1, "4");
    EXPECT_FALSE(first.journal_failure().has_value());
    EXPECT_TRUE(lock.holds(logs));
    EXPECT_EQ(second.take(logs), TDeskLock::TResult::held_elsewhere);
    // Deleted, and a desk started at once takes the new one: this one writes no more into the
    // journal that desk may now keep.
    fs::remove(logs / desk_lock_name);
    ASSERT_EQ(second.take(logs), TDeskLock::TResult::taken);
    const std::string kept = read_file(first.journal_path());
    first.choose_event_type(0);
    first.pick_player(1, "1");
    EXPECT_TRUE(first.journal_failure().has_value());
    EXPECT_EQ(read_file(first.journal_path()), kept);
    first.keep_desk_lock(nullptr);
}

// The next match from nothing: a session started over holds what a fresh one holds, and the
// journal of the match before ends cleanly.
TEST_F(Journal, StartingOverLeavesNothingOfTheMatchBefore) {
    set_up_match(first);
    TSessionDriver secretary(first);
    first.toggle_clock();
    now += 4000;
    for (const char* player : {"1", "2"}) {
        first.choose_event_type(0);
        first.pick_player(1, player);
    }
    first.choose_event_type(0);  // an entry left half done
    const fs::path before = first.journal_path();
    first.start_over();
    TMatchSession fresh;
    fresh.load_configuration(folder.path());
    EXPECT_EQ(session_state(first), session_state(fresh));
    EXPECT_FALSE(first.clock_running());
    EXPECT_EQ(match_time(first.match(), now), 0u);
    EXPECT_TRUE(first.match().param_queue.empty());
    EXPECT_TRUE(first.penalty_box().empty());
    EXPECT_FALSE(first.has_unsaved_changes());
    const TJournalContents ended = read_journal(read_file(before));
    ASSERT_GE(ended.records.size(), 2u);
    EXPECT_EQ(ended.records[ended.records.size() - 2][0], "end");
    EXPECT_EQ(ended.records[ended.records.size() - 2][3], "next-match");
    EXPECT_FALSE(fresh.find_unfinished_journal().has_value());
}

// One match, one file: once saved, the match proposes its file again, also after a restore; a new
// match proposes a name of its own.
TEST_F(Journal, TheMatchsFileIsKeptThroughARestore) {
    set_up_match(first);
    first.choose_event_type(0);
    first.pick_player(1, "1");
    const fs::path saved = folder.path() / "logs" / "match.fty";
    ASSERT_FALSE(first.save_protocol(saved).error.has_value());
    EXPECT_EQ(first.opened_protocol(), saved);
    first.choose_event_type(0);
    first.pick_player(1, "2");

    TMatchSession again;
    again.load_configuration(folder.path());
    ASSERT_TRUE(again.restore_journal(first.journal_path()).restored);
    EXPECT_EQ(again.opened_protocol(), saved);
    set_up_match(again);
    EXPECT_TRUE(again.opened_protocol().empty());
}

// Journals kept in order: a match ended cleanly with its protocol saved goes after 30 days; one not
// saved, unfinished or set aside never goes. Start-up removes them and finds the match to offer back
// in one reading of the folder.
TEST_F(Journal, OnlySavedAndEndedJournalsAreRemovedAfterThirtyDays) {
    const int64_t day = int64_t{24} * 3600 * 1000;
    const int64_t epoch = 1765791912000;
    int64_t wall = epoch;
    auto match_journal = [&](bool save, const char* end) {
        TMatchSession session([this] { return now; });
        session.set_wall_clock([&] { return wall; });
        session.load_configuration(folder.path());
        set_up_match(session);
        session.choose_event_type(0);
        session.pick_player(1, "1");
        if (save) {
            EXPECT_FALSE(session.save_protocol(folder.path() / "logs" / "saved.fty").error.has_value());
        }
        if (end != nullptr) {
            session.end_journal(end);
        }
        wall += 1000;
        return session.journal_path();
    };
    const fs::path saved_and_ended = match_journal(true, "exit");
    const fs::path ended_unsaved = match_journal(false, "exit");
    const fs::path unfinished = match_journal(true, nullptr);
    const fs::path set_aside = match_journal(true, nullptr);
    decline_journal(set_aside);
    // With the protocol, its companion and the desk's list of what it saved.
    ASSERT_EQ(std::distance(fs::directory_iterator(folder.path() / "logs"), {}), 7);

    EXPECT_EQ(prune_journals(folder.path() / "logs", first.match(), epoch + 29 * day), 0);
    const auto offered = prune_and_find_unfinished(folder.path() / "logs", first.match(), epoch + 31 * day);
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->path, unfinished);  // the newest offered is the one not set aside
    EXPECT_FALSE(fs::exists(saved_and_ended));
    EXPECT_TRUE(fs::exists(ended_unsaved));
    EXPECT_TRUE(fs::exists(unfinished));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "logs"), {}), 6);
}

}  // namespace
