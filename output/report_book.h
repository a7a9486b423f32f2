// The report's workbook: the cells of report_cells as they are, on a sheet named after the match,
// made to read well and to print on one page; and the workbook's properties.
#pragma once

#include <string>

#include "model.h"
#include "workbook.h"

// `date` is the day of the match as it should be read ("15.12.2026"). The header row is bold,
// underlined, frozen and repeated on every printed page; each team's line is bold; the numbers
// stand right, the rating with its sign (negative in red); the columns fit their texts; the page
// is A4, one page wide, headed by the teams, the score and the date. No match: no cells.
TSheet report_sheet(const TMatch& match, const std::string& date);
TWorkbookProperties report_properties(const TMatch& match, const std::string& date);
