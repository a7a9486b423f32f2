#include "report_book.h"

#include "report_layout.h"

namespace {

// "Драконы — Совы, 70:40, 15.12.2026"
std::string match_line(const TMatch& match, const std::string& date) {
    const TTeam* first = find_team(match, team_of_side(match, 1));
    const TTeam* second = find_team(match, team_of_side(match, 2));
    if (first == nullptr || second == nullptr) {
        return {};
    }
    return first->name + " — " + second->name + ", " + std::to_string(first->score) + ":" +
           std::to_string(second->score) + ", " + date;
}

}  // namespace

TSheet report_sheet(const TMatch& match, const std::string& date) {
    TSheet sheet;
    sheet.cells = report_cells(match);
    if (sheet.cells.empty()) {
        return sheet;
    }
    const TTeam* first = find_team(match, team_of_side(match, 1));
    const TTeam* second = find_team(match, team_of_side(match, 2));
    sheet.name = sheet_name(first->shortname + " - " + second->shortname + " " + date);
    sheet.header_rows = 1;
    // A team's line is the one whose score stands in the goals column as a number (a player's
    // goals are text there).
    for (const TReportCell& cell : sheet.cells) {
        if (cell.column == 3 && cell.is_number) {
            sheet.bold_rows.push_back(cell.row);
        }
    }
    sheet.right_columns = {3, 4, 5};
    sheet.signed_column = 5;
    sheet.fit_page_width = true;
    // One page whatever the players' numbers: the rows between them are hidden.
    sheet.one_page = true;
    sheet.hide_empty_rows = true;
    sheet.print_header = match_line(match, date);
    return sheet;
}

TWorkbookProperties report_properties(const TMatch& match, const std::string& date) {
    const TTeam* first = find_team(match, team_of_side(match, 1));
    const TTeam* second = find_team(match, team_of_side(match, 2));
    if (first == nullptr || second == nullptr) {
        return {};
    }
    return {"Отчёт о матче " + first->name + " — " + second->name, match_line(match, date), "Fieldtally"};
}
