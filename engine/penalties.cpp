#include "penalties.h"

#include <algorithm>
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

namespace {

bool any_penalty_type(const TMatch& match) {
    return std::any_of(match.event_types.begin(), match.event_types.end(),
                       [](const TEvent& type) { return !type.penalty_ms.empty(); });
}

std::optional<TPenalty> row_penalty(const TMatch& match, const TLogRows& log, int row) {
    const std::optional<std::string>& counted = log.counted(row);
    if (!counted) {
        return std::nullopt;
    }
    // The type first, from the command's first word as split_command would cut it: most rows are
    // of types without a penalty, and a recount looks at every row.
    const std::string_view command = *counted;
    const std::size_t first = command.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view code = command.substr(first, command.find(' ', first) - first);
    const auto index = find_event_type(match, code);
    if (!index || match.event_types[*index].penalty_ms.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string> tokens = split_command(command);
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
        return std::nullopt;
    }
    const std::vector<uint32_t>& times = type.penalty_ms;
    const std::size_t which = choice && *choice >= 1 ? static_cast<std::size_t>(*choice) : times.size();
    const uint32_t length = times[std::min(which, times.size()) - 1];
    if (length == 0) {
        return std::nullopt;
    }
    return TPenalty{*player, *start, *start + length, row};
}

}  // namespace

std::optional<TPenalty> penalty_of_row(const TMatch& match, const TLogRows& log, int row) {
    return any_penalty_type(match) ? row_penalty(match, log, row) : std::nullopt;
}

std::vector<TPenalty> penalties_of(const TMatch& match, const TLogRows& log) {
    std::vector<TPenalty> penalties;
    if (!any_penalty_type(match)) {
        return penalties;  // a configuration without penalties: nothing to look for
    }
    for (int row = 1; row < log.row_count(); ++row) {
        if (auto penalty = row_penalty(match, log, row)) {
            penalties.push_back(*penalty);
        }
    }
    return penalties;
}

// Rows changed and never read back would pile up; past this many a whole recount is cheaper.
static constexpr std::size_t changed_rows_kept = 1024;

void TPenaltyList::rows_inserted(int first, int last) {
    const int count = last - first + 1;
    if (stale_ || count <= 0) {
        return;
    }
    for (TPenalty& penalty : penalties_) {
        penalty.row += penalty.row >= first ? count : 0;
    }
    for (int& row : changed_) {
        row += row >= first ? count : 0;
    }
    for (int row = first; row <= last; ++row) {
        row_changed(row);
    }
}

void TPenaltyList::rows_removed(int first, int last) {
    const int count = last - first + 1;
    if (stale_ || count <= 0) {
        return;
    }
    const auto gone = [first, last](int row) { return row >= first && row <= last; };
    std::erase_if(penalties_, [&gone](const TPenalty& penalty) { return gone(penalty.row); });
    std::erase_if(changed_, gone);
    for (TPenalty& penalty : penalties_) {
        penalty.row -= penalty.row > last ? count : 0;
    }
    for (int& row : changed_) {
        row -= row > last ? count : 0;
    }
}

void TPenaltyList::row_changed(int row) {
    if (stale_) {
        return;
    }
    if (changed_.size() >= changed_rows_kept) {
        recount_all();
        return;
    }
    changed_.push_back(row);
}

const std::vector<TPenalty>& TPenaltyList::read(const TMatch& match, const TLogRows& log) {
    if (stale_) {
        penalties_ = penalties_of(match, log);
        changed_.clear();
        stale_ = false;
        return penalties_;
    }
    std::sort(changed_.begin(), changed_.end());
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    for (const int row : changed_) {
        std::erase_if(penalties_, [row](const TPenalty& penalty) { return penalty.row == row; });
        if (auto penalty = penalty_of_row(match, log, row)) {
            penalties_.insert(std::lower_bound(penalties_.begin(), penalties_.end(), row,
                                               [](const TPenalty& kept, int at) { return kept.row < at; }),
                              *penalty);
        }
    }
    changed_.clear();
    return penalties_;
}

std::vector<TPenaltyShown> penalty_board(const TMatch& match, const std::vector<TPenalty>& penalties,
                                         uint32_t exact_now) {
    const uint32_t now = exact_now / 1000 * 1000;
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
