// The match protocol: the two team ids, the starting line-up and every row of the event log,
// one text per line, written as Windows-1251 with CR LF.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "model.h"

// The file's bytes: side 1's id, side 2's id, the line-up, then the four cells (time,
// description, command, comment) of every log row below the header, the trailing row included;
// `cell(row, column)` reads the log. A line break inside a cell is written as a space. Characters
// Windows-1251 cannot hold become '?', counted in `replaced`.
std::string protocol_file(const TMatch& match, int log_row_count,
                          const std::function<const std::string&(int row, int column)>& cell,
                          std::size_t* replaced);

// The same bytes, for a log saved again and again: each row's lines are kept encoded with the
// text they were encoded from, and only a row whose text differs from it is encoded again (a
// long log saved after a new event encodes one row, not ten thousand). The result stays valid
// until the next call.
class TProtocolWriter {
public:
    const std::string& file(const TMatch& match, int log_row_count,
                            const std::function<const std::string&(int row, int column)>& cell,
                            std::size_t* replaced);

private:
    struct TRow {
        std::array<std::string, 4> cells;  // the text the lines below were made from
        std::string lines;                 // its four lines in the code page, CR LF each
        std::size_t unmappable = 0;
    };
    std::vector<TRow> rows_;  // log row 1 first
    std::string bytes_;
};

// "A - B 03.05 21.07.fty": the short names, day.month and hour.minute. Path separators and double
// quotes in a short name are replaced, so the proposal always stays one file in the folder it is
// made for.
std::string proposed_protocol_name(const std::string& short1, const std::string& short2, int day, int month,
                                   int hour, int minute);
