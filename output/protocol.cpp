#include "protocol.h"

#include "encoding.h"
#include "text.h"

namespace {

std::string two_digit(int n) {
    return (n <= 9 ? "0" : "") + std::to_string(n);
}

std::string without_separators(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\\') {
            c = '_';
        }
    }
    return name;
}

}  // namespace

std::string protocol_file(const TMatch& match, int log_row_count,
                          const std::function<const std::string&(int row, int column)>& cell,
                          std::size_t* replaced) {
    std::size_t size = 64;
    for (int row = 1; row < log_row_count; ++row) {
        for (int column = 0; column < 4; ++column) {
            size += cell(row, column).size() + 2;
        }
    }
    // Written straight into the code page: no second copy of a long protocol.
    std::string text;
    text.reserve(size + (match.starting_lineup ? match.starting_lineup->size() * 8 : 0));
    std::size_t unmappable = 0;
    for (int side = 1; side <= 2; ++side) {
        const TTeam* team = find_team(match, team_of_side(match, side));
        text += std::to_string(team != nullptr ? team->id : team_of_side(match, side));
        text += "\r\n";
    }
    if (match.starting_lineup) {
        for (const std::string& id : *match.starting_lineup) {
            append_cp1251(text, id, unmappable);
            text += "\r\n";
        }
    }
    for (int row = 1; row < log_row_count; ++row) {
        for (int column = 0; column < 4; ++column) {  // time, description, command, comment
            // A value is one line: a line break inside it would shift every line after it.
            append_cp1251(text, cell(row, column), unmappable, true);
            text += "\r\n";
        }
    }
    if (replaced != nullptr) {
        *replaced = unmappable;
    }
    return text;
}

std::string proposed_protocol_name(const std::string& short1, const std::string& short2, int day, int month,
                                   int hour, int minute) {
    return without_separators(short1) + " - " + without_separators(short2) + " " + two_digit(day) + "." +
           two_digit(month) + " " + two_digit(hour) + "." + two_digit(minute) + ".fty";
}
