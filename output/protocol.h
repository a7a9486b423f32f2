// The match protocol: the two team ids, the starting line-up and every row of the event log,
// one text per line, written as Windows-1251 with CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <functional>
#include "model.h"

// The file's bytes: side 1's id, side 2's id, the line-up, then the four cells (time,
// description, command, comment) of every log row below the header, the trailing row included;
// `cell(row, column)` reads the log. A line break inside a cell is written as a space. Characters
// Windows-1251 cannot hold become '?', counted in `replaced`.
std::string protocol_file(const TMatch& match, int log_row_count,
                          const std::function<const std::string&(int row, int column)>& cell,
                          std::size_t* replaced);

// "A - B 03.05 21.07.fty": the short names, day.month and hour.minute. Path separators in a
// short name are replaced, so the proposal always stays in the folder it is made for.
std::string proposed_protocol_name(const std::string& short1, const std::string& short2, int day, int month,
                                   int hour, int minute);
