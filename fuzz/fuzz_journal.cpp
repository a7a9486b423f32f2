// Arbitrary journals restored into a match of the sample league: truncated, damaged, foreign or from
// another version, a journal never crashes the restore, and the match it leaves can be played on.
// An input whose first byte is odd is read as it is (the reader's own checks); otherwise each of
// its lines gets a right checksum first, so that the replay of records is reached too. The second
// byte may take a player out of the league first, as an edited team file would between a crash and
// the restart.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "journal.h"
#include "match_session.h"
#include "not_covered.h"
#include "sample_match.h"
#include "session_driver.h"

namespace {

NOT_COVERED std::string with_checksums(std::string_view bytes) {
    std::string fixed;
    // Its strings keep their room from line to line, and go with the input: room kept from one
    // input to the next would be allocations never freed within one, which libFuzzer runs a second
    // time looking for a leak.
    TJournalRecord fields;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (const std::size_t mark = line.rfind("\t~"); mark != std::string_view::npos) {
            line = line.substr(0, mark);
        }
        std::size_t field = 0;
        fields.resize(std::max<std::size_t>(fields.size(), 1));
        fields[0].clear();
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields[field].assign(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
            if (tab == std::string_view::npos) {
                break;
            }
            from = tab + 1;
            if (++field == fields.size()) {
                fields.emplace_back();
            }
        }
        fields.resize(field + 1);
        fixed += journal_line(fields);
        if (end == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(end + 1);
    }
    return fixed;
}

}  // namespace

extern "C" NOT_COVERED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The restore writes its journal and keeps copies of damaged ones here.
    static const std::filesystem::path folder = fuzz_folder("fuzz-journal");
    static const std::filesystem::path path = folder / "match.ftj";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string bytes = !input.empty() && (data[0] & 1) ? std::string(input) : with_checksums(input);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    // Named once: named again for every input, the session would free the last input's paths and
    // keep this one's, and libFuzzer would run many inputs twice looking for a leak.
    TMatchSession& session = sample_session(folder);
    // The league as a team file may have changed since the journal was written: a player of a
    // playing team no longer in it, the league given back after the input.
    static const std::vector<std::unique_ptr<TTeam>> league = clone_teams(session.match().teams_table);
    const bool taken = size > 1 && (data[1] & 0x80);
    if (taken) {
        std::vector<std::unique_ptr<TTeam>> fewer = clone_teams(league);
        auto& players = fewer[static_cast<std::size_t>(1 + (data[1] & 1))]->players;
        players[static_cast<std::size_t>(data[1] & 0x3f) % players.size()].reset();
        session.use_teams(std::move(fewer));
    }
    {
        TSessionDriver secretary(session);
        const TMatchSession::TRestored restored = session.restore_journal(path);
        FUZZ_CHECK(restored.restored || !restored.left_out.empty());
        FUZZ_CHECK(session.log().row_count() >= 2);
        // Whatever came back can be played on.
        for (uint8_t step = 0; step < 24; ++step) {
            secretary.step(step % 12, static_cast<uint8_t>(step * 37 + size));
        }
        FUZZ_CHECK(session.log().row_count() >= 2);
        session.end_journal("fuzz");
    }
    clear_session(session);
    if (taken) {
        session.use_teams(clone_teams(league));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
