// The report of a match as an ordered list of cell assignments: a pure function of the match
// state, performed by whatever writes the workbook.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

struct TReportCell {
    int row = 0;     // from 1
    int column = 0;  // from 1 (A)
    bool is_number = false;
    std::string text;    // the value of a text cell
    int32_t number = 0;  // the value of a number cell
    bool operator==(const TReportCell&) const = default;

    static TReportCell of_text(int row, int column, std::string text) {
        return {row, column, false, std::move(text), 0};
    }
    static TReportCell of_number(int row, int column, int32_t number) {
        return {row, column, true, {}, number};
    }
};

// Header, side 1's team and players, side 2's team and players, in the order they are written.
// Empty when either side has no team.
std::vector<TReportCell> report_cells(const TMatch& match);
