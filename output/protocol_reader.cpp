/*
 * Turns a saved protocol back into its parts in two separate steps. read_protocol_file fetches the
 * bytes of a regular file up to a limit. read_protocol then checks bytes already in memory, from
 * the encoding through line ends, team ids and line-up to the event rows, and stops at the first
 * check that fails. Both report a problem as text for the user, leaving the optional value unset.
 */
#include "protocol_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "encoding.h"
#include "integer.h"
#include "system_reason.h"

namespace {

// Counted in bytes without the CR LF; a line of exactly this length still passes.
constexpr std::size_t longest_line = 100000;  // no cell of a log is anywhere near this

const char* const empty_file = "файл пуст";
const char* const binary_file = "это не протокол: в файле двоичные данные";
const char* const utf8_file = "файл в кодировке UTF-8, а протоколы Fieldtally записываются в Windows-1251";
const char* const not_crlf = "строки разделены не так, как в протоколе (CR LF)";
const char* const no_final_line_end = "последняя строка оборвана";
const char* const too_long = "слишком длинная строка";
// This text and not_a_player carry a «%s», which `with` fills in; the others are used as they
// stand.
const char* const not_a_team = "нет команды с номером «%s» среди загруженных";
const char* const same_teams = "обе стороны — одна и та же команда";
const char* const not_a_player = "игрока «%s» нет в командах матча";
const char* const line_count =
    "число строк не сходится: после команд и стартового состава должно идти по четыре строки на строку "
    "журнала";

// Replaces the first "%s" by plain substitution, not formatting, so a '%' inside the value is kept
// literally. A text without the mark comes back unchanged.
std::string with(const char* text, std::string_view value) {
    std::string result = text;
    const auto at = result.find("%s");
    return at == std::string::npos ? result : result.replace(at, 2, value);
}

std::string at_line(int line, const std::string& text) {
    return "строка " + std::to_string(line) + ": " + text;
}

std::optional<int32_t> decimal(std::string_view text) {
    return parse_decimal<int32_t>(text);
}

// Whether the bytes are UTF-8 with at least one character beyond ASCII (Cyrillic in Windows-1251
// is practically never valid UTF-8).
bool looks_like_utf8(std::string_view bytes) {
    bool multibyte = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The lead byte's top bits give the sequence length: 0xD0 >> 5 is 6, so two bytes. A
        // length of 0 marks a byte that cannot start a character.
        const std::size_t length = c < 0x80         ? 1
                                   : (c >> 5) == 6  ? 2
                                   : (c >> 4) == 14 ? 3
                                   : (c >> 3) == 30 ? 4
                                                    : 0;
        if (length == 0 || i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            // A continuation byte has the top bits 10. In Windows-1251 «Со» is D1 EE: D1 announces
            // two bytes, but EE >> 6 is 3, so the text is not UTF-8.
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 2) {
                return false;
            }
        }
        multibyte = multibyte || length > 1;
        i += length;
    }
    // Plain ASCII reads the same in both encodings, so it gives false and is not refused.
    return multibyte;
}

}  // namespace

// `result.protocol` is set only at the very end, so a caller sees either a complete protocol or a
// problem, never a half-filled one. `uncounted` is left empty here.
TProtocolRead read_protocol(std::string_view bytes, const TMatch& league) {
    TProtocolRead result;
    if (bytes.empty()) {
        result.problem = empty_file;
        return result;
    }
    if (bytes.find('\0') != std::string_view::npos) {
        result.problem = binary_file;
        return result;
    }
    if (looks_like_utf8(bytes)) {
        result.problem = utf8_file;
        return result;
    }
    // The lines, each ended by CR LF.
    std::vector<std::string_view> lines;
    // The lines are views into `bytes`, not copies. When no CR LF is left, `end` is npos and the
    // line is the whole remainder.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        const std::string_view line = bytes.substr(at, end == std::string_view::npos ? end : end - at);
        const int number = static_cast<int>(lines.size()) + 1;
        // A line cut at CR LF can hold only a stray CR or LF. This is tested before the missing
        // final line end, so a file with bare LF throughout is reported for its separators, not as
        // cut off.
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            result.problem = at_line(number, not_crlf);
            return result;
        }
        if (line.size() > longest_line) {
            result.problem = at_line(number, too_long);
            return result;
        }
        if (end == std::string_view::npos) {
            result.problem = at_line(number, no_final_line_end);
            return result;
        }
        lines.push_back(line);
        // A file ending in CR LF leaves the loop here without an extra empty line.
        at = end + 2;
    }
    // Two team ids and at least one row of four lines.
    if (lines.size() < 6) {
        result.problem = line_count;
        return result;
    }
    TProtocol protocol;
    for (int side = 1; side <= 2; ++side) {
        const std::string_view line = lines[static_cast<std::size_t>(side - 1)];
        const auto id = decimal(line);
        if (!id || *id < 1 || *id > max_team_id || find_team(league, *id) == nullptr) {
            result.problem = at_line(side, with(not_a_team, cp1251_to_utf8(line)));
            return result;
        }
        (side == 1 ? protocol.team1 : protocol.team2) = *id;
    }
    if (protocol.team1 == protocol.team2) {
        result.problem = at_line(2, same_teams);
        return result;
    }
    // The line-up: the player ids of the two teams that follow, each once. All of them: a line lost
    // or added anywhere must show as a wrong count, not be made up for by taking an id less.
    std::vector<int32_t> seen;
    // A line that is no number, belongs to another team or repeats an id ends the line-up and is
    // taken as the first cell of the log.
    auto is_lineup_id = [&](std::string_view line) {
        const auto id = decimal(line);
        return id && *id >= 0 &&
               (team_of_player(*id) == protocol.team1 || team_of_player(*id) == protocol.team2) &&
               std::find(seen.begin(), seen.end(), *id) == seen.end();
    };
    std::size_t lineup = 0;
    while (2 + lineup < lines.size() && is_lineup_id(lines[2 + lineup])) {
        seen.push_back(*decimal(lines[2 + lineup]));
        ++lineup;
    }
    // The loop above keeps 2 + lineup within the line count, so the unsigned subtraction cannot
    // wrap. With 40 lines and 10 players, 28 remain, which is 7 rows; with one line lost, 27 % 4
    // is 3 and the file is refused.
    if (lines.size() - 2 - lineup < 4 || (lines.size() - 2 - lineup) % 4 != 0) {
        result.problem = line_count;
        return result;
    }
    // The run above judged ids by their team alone. Looking the players up afterwards lets an
    // unknown one be named with its line, where ending the run at it would blame the line count.
    for (std::size_t i = 0; i < lineup; ++i) {
        const std::string_view line = lines[2 + i];
        if (find_player(league, *decimal(line)) == nullptr) {
            result.problem = at_line(static_cast<int>(3 + i), with(not_a_player, line));
            return result;
        }
        protocol.lineup.emplace_back(line);
    }
    for (std::size_t first = 2 + lineup; first < lines.size(); first += 4) {
        std::array<std::string, 4> row;
        for (std::size_t column = 0; column < 4; ++column) {
            row[column] = cp1251_to_utf8(lines[first + column]);
        }
        protocol.rows.push_back(std::move(row));
        protocol.row_lines.push_back(static_cast<int>(first + 1));
    }
    result.protocol = std::move(protocol);
    return result;
}

TProtocolFile read_protocol_file(const std::filesystem::path& path, std::size_t limit) {
    TProtocolFile result;
    // Callers pass errno as an argument, so it is captured before anything else can change it.
    auto failed = [&result](int error) {
        result.why = error == ENOENT   ? "нет такого файла"
                     : error == EISDIR ? "это не файл"
                                       : "файл не удалось прочитать (" + system_reason(error) + ")";
        return result;
    };
    // The name first, then the file opened (without waiting, should it have become a pipe
    // meanwhile) is checked again: a name can be changed between the two.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        return failed(errno);
    }
    if (!S_ISREG(named.st_mode)) {
        result.why = "это не файл";
        return result;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return failed(errno);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        result.why = "это не файл";
        return result;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // close may overwrite errno, so the read's error is saved first.
            const int error = errno;
            ::close(fd);
            return failed(error);
        }
        // End of file. An empty file still yields `bytes`, empty but present, and it is
        // read_protocol that refuses it.
        if (n == 0) {
            break;
        }
        // Tested before appending, so `bytes` never grows past the limit; a file of exactly
        // `limit` bytes is accepted.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            ::close(fd);
            result.why = "файл слишком велик для протокола";
            return result;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    result.bytes = std::move(bytes);
    return result;
}
