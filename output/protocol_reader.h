// Reading back a protocol file that Fieldtally wrote: Windows-1251 text with CR LF line ends, the
// two team ids, the starting line-up, then four lines (time, description, command, comment) for
// every log row below the header, the trailing row last. The file holds no count of its line-up,
// so the line-up is the whole run of distinct player ids of the two teams after the team ids (a
// time cell is never a bare number unless typed so by hand), and what follows must be whole rows.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

struct TProtocol {
    int32_t team1 = -1;
    int32_t team2 = -1;
    std::vector<std::string> lineup;               // player ids as written
    std::vector<std::array<std::string, 4>> rows;  // UTF-8; the trailing row last
    std::vector<int> row_lines;                    // the file line each row begins on
    // Rows that counted nothing at the desk that saved the file (its companion says so): read back,
    // they count nothing either, whatever command they hold.
    std::set<int> uncounted;
};

struct TProtocolRead {
    std::optional<TProtocol> protocol;
    std::string problem;  // what is wrong and where, when there is no protocol
};

// Checks the bytes against the format and against `league` (the teams and players of the
// configuration): the teams must be loaded, the line-up's players must be theirs.
TProtocolRead read_protocol(std::string_view bytes, const TMatch& league);

// A protocol file's bytes, or why there are none. Only a regular file is read (a pipe, a device or
// a folder is refused without waiting on it), and no more than `largest_protocol` bytes are ever
// read, whatever size the system reports.
struct TProtocolFile {
    std::optional<std::string> bytes;
    std::string why;  // "нет такого файла", "это не файл", "файл слишком велик для протокола", ...
};
// Far beyond any match (a protocol of a thousand events is some 50 KB), yet small enough to read whole.
inline constexpr std::size_t largest_protocol = 64 * 1024 * 1024;
TProtocolFile read_protocol_file(const std::filesystem::path& path, std::size_t limit = largest_protocol);
