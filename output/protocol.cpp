/*
 * Builds a protocol's bytes in CP1251 with CR LF line ends: two team ids, the starting lineup if
 * there is one, then four lines for each log row after the first. TProtocolWriter keeps the rows'
 * cells and encoded lines between calls, so a repeated save encodes only new or changed rows.
 * protocol_file runs a fresh writer once.
 */
#include "protocol.h"

#include "encoding.h"
#include "text.h"

namespace {

std::string two_digit(int n) {
    return (n <= 9 ? "0" : "") + std::to_string(n);
}

// A short name as part of a file's name: no path separators, and no double quote, which the file
// dialog reads as the start of another file's name.
std::string without_separators(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == '"') {
            c = '_';
        }
    }
    return name;
}

}  // namespace

std::string protocol_file(const TMatch& match, int log_row_count,
                          const std::function<const std::string&(int row, int column)>& cell,
                          std::size_t* replaced) {
    TProtocolWriter writer;
    // The writer returns a reference to its own buffer; returning by value copies the bytes before
    // the writer goes.
    return writer.file(match, log_row_count, cell, replaced);
}

const std::string& TProtocolWriter::file(const TMatch& match, int log_row_count,
                                         const std::function<const std::string&(int row, int column)>& cell,
                                         std::size_t* replaced) {
    // Row 0 is left out, so 5 log rows give 4 here, and a count of 0 or 1 gives none.
    const std::size_t count = log_row_count > 1 ? static_cast<std::size_t>(log_row_count - 1) : 0;
    rows_.resize(count);
    std::size_t unmappable = 0;
    std::size_t size = 64;
    for (std::size_t index = 0; index < count; ++index) {
        TRow& row = rows_[index];
        bool same = true;
        for (int column = 0; column < 4 && same; ++column) {
            same = row.cells[static_cast<std::size_t>(column)] == cell(static_cast<int>(index) + 1, column);
        }
        // Empty lines mark a row not encoded yet. A new row with four empty cells equals the blank
        // cache, but still has to produce its four line ends.
        if (!same || row.lines.empty()) {
            row.lines.clear();
            row.unmappable = 0;
            for (int column = 0; column < 4; ++column) {
                const std::string& value = cell(static_cast<int>(index) + 1, column);
                row.cells[static_cast<std::size_t>(column)] = value;
                append_cp1251(row.lines, value, row.unmappable, true);
                row.lines += "\r\n";
            }
        }
        // The count is kept with the row, so reused rows still enter the total.
        unmappable += row.unmappable;
        size += row.lines.size();
    }
    bytes_.clear();  // the buffer is kept: a long protocol is not allocated anew at every save
    bytes_.reserve(size + (match.starting_lineup ? match.starting_lineup->size() * 8 : 0));
    for (int side = 1; side <= 2; ++side) {
        const TTeam* team = find_team(match, team_of_side(match, side));
        // Without a matching team the number from team_of_side is written, so the two leading
        // lines are there in either case.
        bytes_ += std::to_string(team != nullptr ? team->id : team_of_side(match, side));
        bytes_ += "\r\n";
    }
    if (match.starting_lineup) {
        for (const std::string& id : *match.starting_lineup) {
            append_cp1251(bytes_, id, unmappable);
            bytes_ += "\r\n";
        }
    }
    for (const TRow& row : rows_) {
        bytes_ += row.lines;
    }
    if (replaced != nullptr) {
        *replaced = unmappable;
    }
    return bytes_;
}

std::string proposed_protocol_name(const std::string& short1, const std::string& short2, int day, int month,
                                   int hour, int minute) {
    // Short names "A/B" and "C" on 5 March at 9:07 give "A_B - C 05.03 09.07.fty".
    return without_separators(short1) + " - " + without_separators(short2) + " " + two_digit(day) + "." +
           two_digit(month) + " " + two_digit(hour) + "." + two_digit(minute) + ".fty";
}
