// Arbitrary bytes read as a protocol file against the sample league: the reader either refuses
// them with a reason or gives rows that open into a match, and what opens saves back into a file
// that reads as the same rows. The match left behind can be played on.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "match_session.h"
#include "protocol.h"
#include "protocol_reader.h"
#include "sample_match.h"
#include "session_driver.h"

namespace {

// The sample configuration copied into a folder of this process's own, where the reopened
// matches' journals may be written and removed.
const std::filesystem::path& configuration() {
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("fieldtally-fuzz-protocol-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::copy(std::filesystem::path(FIELDTALLY_SOURCE_DIR) / "config", path,
                              std::filesystem::copy_options::recursive);
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TMatchSession session([] { return 0u; });
    static const bool loaded = session.load_configuration(configuration()).missing.empty();
    FUZZ_CHECK(loaded);
    static TSessionDriver secretary(session);

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TProtocolRead read = read_protocol(bytes, session.match());
    if (!read.protocol) {
        FUZZ_CHECK(!read.problem.empty());
        return 0;
    }
    const TProtocol& protocol = *read.protocol;
    FUZZ_CHECK(!protocol.rows.empty());
    session.open_protocol(protocol, configuration() / "opened.fty");
    const TEventLog& log = session.log();
    // Every row as saved, in order; an empty row after a last one that counts.
    const int rows = static_cast<int>(protocol.rows.size());
    FUZZ_CHECK(log.row_count() == rows + 1 || (log.row_count() == rows + 2 && log.counted(rows)));
    for (int row = 1; row <= rows; ++row) {
        for (int column = 0; column < log_columns; ++column) {
            FUZZ_CHECK(log.cell(row, column) ==
                       protocol.rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)]);
        }
    }
    // Saved back, it reads as the same rows (where every character has a place in the encoding).
    std::size_t replaced = 0;
    const std::string saved = protocol_file(
        session.match(), log.row_count(),
        [&log](int row, int column) -> const std::string& { return log.cell(row, column); }, &replaced);
    const TProtocolRead again = read_protocol(saved, session.match());
    FUZZ_CHECK(again.protocol);
    FUZZ_CHECK(again.protocol->lineup == protocol.lineup);
    if (replaced == 0 && log.row_count() == rows + 1) {
        FUZZ_CHECK(again.protocol->rows == protocol.rows);
    }
    for (uint8_t step = 0; step < 12; ++step) {
        secretary.step(step % 12, static_cast<uint8_t>(step * 37 + size));
    }
    FUZZ_CHECK(session.log().row_count() >= 2);
    session.end_journal("fuzz");
    std::filesystem::remove_all(configuration() / "logs");
    return 0;
}
