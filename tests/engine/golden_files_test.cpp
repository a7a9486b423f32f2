// The files a match leaves behind (its protocol, its companion and its journal) are byte for byte
// what the desk has always written for the same match: a scripted match of keys, clicks, a
// correction, a comment, a deletion, an undo and a redo, compared with the files an earlier build
// wrote for it (tests/engine/data/golden).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "journal.h"
#include "lineups.h"
#include "match_session.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

class TDesk : public TMatchQuestions, public TLogView {
public:
    int row = 1, column = 2;
    bool referees_confirm_snitch() override { return true; }
    std::optional<std::string> run_timeout(int) override { return "Длился 00:31:4 (травма)"; }
    void warn_removal(const std::string&) override {}
    void save_protocol() override {}
    bool confirm_delete() override { return true; }
    TValue choose_position(const std::string&, const std::vector<std::string>& answers) override {
        return TValue{static_cast<int32_t>(answers.size() - 1), answers.back()};
    }
    int current_row() override { return row; }
    int current_column() override { return column; }
};

// The local time of the files' stamps is the golden files' own: UTC.
class TUtc {
public:
    TUtc() {
        if (const char* zone = std::getenv("TZ")) {
            before_ = zone;
        }
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~TUtc() {
        if (before_) {
            ::setenv("TZ", before_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> before_;
};

// The journal's records, the saved protocol's folder (this run's own) left out of its path.
std::vector<TJournalRecord> records_of(const std::string& bytes) {
    TJournalContents contents = read_journal(bytes);
    EXPECT_FALSE(contents.problem) << *contents.problem;
    for (TJournalRecord& record : contents.records) {
        if (record[0] == "saved" && record.size() > 3) {
            record[3] = fs::path(record[3]).filename().string();
        }
    }
    return contents.records;
}

TEST(GoldenFiles, AScriptedMatchWritesTheFilesItAlwaysWrote) {
    const TUtc utc;
    TTempFolder folder;
    uint32_t tick = 1000;
    int64_t wall = 1765791912345;
    TMatchSession session([&tick] { return tick; });
    TDesk desk;
    session.set_questions(&desk);
    session.set_log_view(&desk);
    session.set_wall_clock([&wall] { return wall; });
    session.set_identity_source([] { return std::string("0123456789abcdef0123456789abcdef"); });
    session.load_configuration(fs::path(FIELDTALLY_SOURCE_DIR) / "config");
    session.set_folders(folder.path(), folder.path());
    ASSERT_TRUE(session.set_up_match({1, 3}, first_seven(session.match(), {1, 3})));

    auto key = [&](TEntryKey::TKind kind, const char* text = "", int value = 0) {
        wall += 700;
        tick += 1300;
        session.press_entry_key(TEntryKey{kind, text, value});
    };
    session.toggle_clock();
    key(TEntryKey::character, "g");
    key(TEntryKey::digit, "", 7);
    key(TEntryKey::enter);
    key(TEntryKey::character, "f");
    key(TEntryKey::digit, "", 2);
    key(TEntryKey::left);
    key(TEntryKey::digit, "", 1);
    key(TEntryKey::character, "g");
    key(TEntryKey::digit, "", 2);
    key(TEntryKey::enter);  // two teams have a 2: left unfinished
    session.read_clock();
    for (int i = 0; i < static_cast<int>(session.match().event_types.size()); ++i) {
        wall += 500;
        tick += 900;
        const std::string& code = session.match().event_types[static_cast<std::size_t>(i)].code;
        if (code == "t") {
            session.choose_event_type(i);
            session.pick_team(2);
        }
        if (code == "c") {
            session.choose_event_type(i);
            session.pick_player(1, "1");
            session.pick_player(1, "9");
        }
        if (code == "y" || code == "a") {
            session.choose_event_type(i);
            session.pick_player(2, "2");
            session.pick_choice(0);
        }
        if (code == "s") {
            session.choose_event_type(i);
            session.pick_player(2, "6");
        }
        session.read_clock();
    }
    // A hand correction of row 1, a comment, a deletion, an undo and a redo.
    session.cell_selected(2, 1);
    session.cell_loaded(2, 1, session.log().cell(1, 2), true);
    session.cell_edited(2, 1, "g 103", false);
    session.key_down(TLogKey::enter);
    session.cell_edited(2, 1, "g 103", true);
    desk.column = 3;
    session.cell_selected(3, 2);
    session.cell_loaded(3, 2, "", true);
    session.cell_edited(3, 2, "ахтунг\tтаб", true);
    desk.row = 2;
    desk.column = 0;
    session.cell_selected(0, 2);
    session.key_down(TLogKey::del);
    session.undo();
    session.redo();
    session.undo();
    session.set_setting(TSetting::warn_lineup_size, true);
    session.reset_clock();
    ASSERT_FALSE(session.save_protocol(folder.path() / "match.fty").error);
    const fs::path journal = session.journal_path();
    session.end_journal("exit");

    const fs::path golden = fs::path(FIELDTALLY_SOURCE_DIR) / "tests" / "engine" / "data" / "golden";
    ASSERT_GT(records_of(read_file(golden / "match.ftj")).size(), 100u);
    EXPECT_EQ(read_file(folder.path() / "match.fty"), read_file(golden / "match.fty"));
    EXPECT_EQ(read_file(folder.path() / "match.ftm"), read_file(golden / "match.ftm"));
    EXPECT_EQ(journal.filename().string(), "Драконы - Грифоны 2025-12-15 09.45.12.345.ftj");
    EXPECT_EQ(records_of(read_file(journal)), records_of(read_file(golden / "match.ftj")));
}

}  // namespace
