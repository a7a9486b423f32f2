// Arbitrary bytes read as a protocol file against the sample league: the reader either refuses
// them with a reason or gives rows that open into a match, and what opens saves back into a file
// that reads as the same rows. The match left behind can be played on. An input that begins with
// byte 1, 2 or 3 is given to the file reader instead, as a regular file under a limit smaller than
// itself, a pipe, or a file whose reported size lies: it is read whole, cut off at the limit with a
// reason, or refused, and never waited on.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "match_session.h"
#include "not_covered.h"
#include "protocol.h"
#include "protocol_reader.h"
#include "protocol_rebuild.h"
#include "sample_match.h"
#include "session_driver.h"

namespace {

// The sample configuration copied into a folder of this process's own, where the reopened
// matches' journals may be written and removed.
const std::filesystem::path& configuration() {
    static const std::filesystem::path folder = [] {
        const auto path = fuzz_folder("fuzz-protocol");
        std::filesystem::remove_all(path);
        std::filesystem::copy(std::filesystem::path(FIELDTALLY_SOURCE_DIR) / "config", path,
                              std::filesystem::copy_options::recursive);
        // Gone when the run ends: a folder of memory left behind by every run would add up. (Its
        // own copy of the name: the static this returns into is destroyed before the handler runs.)
        static const std::filesystem::path* const made = new std::filesystem::path(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*made, ignored);
        });
        return path;
    }();
    return folder;
}

// The file reader on the rest of the input, in the way `mode` says.
void read_as_file(uint8_t mode, std::string_view rest) {
    const std::filesystem::path path = configuration() / "given.fty";
    std::filesystem::remove(path);
    if (mode == 1) {  // a regular file, under a limit that may be smaller than it
        std::ofstream(path, std::ios::binary) << rest;
        const std::size_t limit = rest.empty() ? 0 : static_cast<uint8_t>(rest[0]) * 8;
        const TProtocolFile read = read_protocol_file(path, limit);
        FUZZ_CHECK(rest.size() <= limit ? read.bytes && *read.bytes == rest
                                        : !read.bytes && read.why == "файл слишком велик для протокола");
    } else if (mode == 2) {  // a pipe nobody writes into: refused at once
        FUZZ_CHECK(::mkfifo(path.c_str(), 0600) == 0);
        const TProtocolFile read = read_protocol_file(path);
        FUZZ_CHECK(!read.bytes && read.why == "это не файл");
    } else {  // a file that reports no size at all, yet holds text; and a device that never ends
        std::filesystem::create_symlink("/proc/self/status", path);
        const TProtocolFile status = read_protocol_file(path, rest.size());
        FUZZ_CHECK(status.bytes ? status.bytes->size() <= rest.size() : !status.why.empty());
        std::filesystem::remove(path);
        std::filesystem::create_symlink("/dev/zero", path);
        FUZZ_CHECK(!read_protocol_file(path).bytes);
    }
    std::filesystem::remove(path);
}

}  // namespace

extern "C" NOT_COVERED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TMatchSession session([] { return 0u; });
    static const bool loaded = session.load_configuration(configuration()).missing.empty();
    FUZZ_CHECK(loaded);
    static TSessionDriver secretary(session);

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] >= 1 && data[0] <= 3) {
        read_as_file(data[0], bytes.substr(1));
        return 0;
    }
    const TProtocolRead read = read_league_protocol(bytes, session.match());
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
    const TProtocolRead again =
        read_league_protocol(saved, session.match());  // never refused by its own desk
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
    // The opened match given back within its input: its rows are freed as many as were made, and
    // libFuzzer does not run the input again looking for a leak.
    session.start_over();
    std::filesystem::remove_all(configuration() / "logs");
    return 0;
}
