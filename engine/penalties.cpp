#include "penalties.h"

#include <charconv>

#include "command.h"
#include "integer.h"
#include "text.h"

std::optional<uint32_t> parse_match_time(std::string_view text) {
    uint32_t parts[3] = {0, 0, 0};
    for (int part = 0; part < 3; ++part) {
        const std::size_t end = part < 2 ? text.find(':') : text.size();
        if (end == std::string_view::npos || end == 0) {
            return std::nullopt;
        }
        const std::string_view digits = text.substr(0, end);
        const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parts[part]);
        if (error != std::errc() || at != digits.data() + digits.size()) {
            return std::nullopt;
        }
        text.remove_prefix(part < 2 ? end + 1 : end);
    }
    if (parts[0] > 60000 || parts[1] > 59 || parts[2] > 9) {
        return std::nullopt;
    }
    return (parts[0] * 60 + parts[1]) * 1000 + parts[2] * 100;
}

std::vector<TPenalty> penalties_of(const TMatch& match, const TLogRows& log) {
    std::vector<TPenalty> penalties;
    bool any = false;
    for (const TEvent& type : match.event_types) {
        any = any || !type.penalty_ms.empty();
    }
    if (!any) {
        return penalties;  // a configuration without penalties: nothing to look for
    }
    for (int row = 1; row < log.row_count(); ++row) {
        const std::optional<std::string>& counted = log.counted(row);
        if (!counted) {
            continue;
        }
        const std::vector<std::string> tokens = split_command(*counted);
        const auto index = tokens.empty() ? std::nullopt : find_event_type(match, tokens[0]);
        if (!index || match.event_types[*index].penalty_ms.empty()) {
            continue;
        }
        const TEvent& type = match.event_types[*index];
        std::optional<int32_t> player;
        std::optional<int32_t> choice;
        for (std::size_t k = 0; k < type.params.size() && k + 1 < tokens.size(); ++k) {
            const auto value = parse_integer(tokens[k + 1]);
            if (is_player_kind(type.params[k])) {
                player = player ? player : value;
            } else if (!is_team_kind(type.params[k])) {
                choice = choice ? choice : value;
            }
        }
        const auto start = parse_match_time(log.cell(row, log_time_column));
        if (!player || !start) {
            continue;
        }
        const std::vector<uint32_t>& times = type.penalty_ms;
        const std::size_t which = choice && *choice >= 1 ? static_cast<std::size_t>(*choice) : times.size();
        const uint32_t length = times[std::min(which, times.size()) - 1];
        if (length > 0) {
            penalties.push_back({*player, *start, *start + length, row});
        }
    }
    return penalties;
}

std::vector<TPenaltyShown> penalty_board(const TMatch& match, const std::vector<TPenalty>& penalties,
                                         uint32_t now) {
    std::vector<TPenaltyShown> serving;
    std::vector<TPenaltyShown> over;
    for (const TPenalty& penalty : penalties) {
        if (penalty.start_ms > now || now >= penalty.end_ms + penalty_over_shown_ms) {
            continue;
        }
        const TPlayer* player = find_player(match, penalty.player);
        const TTeam* team = find_team(match, penalty.player / 100);
        const std::string who = (player != nullptr ? display_name(*player) : std::to_string(penalty.player)) +
                                (team != nullptr ? " (" + team->shortname + ")" : std::string());
        if (now >= penalty.end_ms) {
            over.push_back({who, "время вышло", true});
            continue;
        }
        const uint32_t seconds = (penalty.end_ms - now + 999) / 1000;
        const std::string tens = seconds % 60 < 10 ? "0" : "";
        serving.push_back(
            {who, std::to_string(seconds / 60) + ":" + tens + std::to_string(seconds % 60), false});
    }
    serving.insert(serving.end(), over.begin(), over.end());
    return serving;
}
