#include "match_engine.h"

#include <vector>

#include "command.h"
#include "integer.h"
#include "text.h"

namespace {

const char* const text_removal_1 = " из команды ";
const char* const text_removal_2 = " имеет ";
const char* const text_removal_3 = " фолов и ";
const char* const text_removal_4 = " технических фолов и должен быть удален с поля!";
const char* const text_too_few_declared =
    "Событие не учтено: в event_types.ini у кода %s меньше параметров, чем ему нужно";
const char* const text_not_a_player =
    "Событие не учтено: параметр события с кодом %s не указывает на игрока матча";

// Counters wrap instead of overflowing, whatever a long or hostile log does to them.
void add(int32_t& counter, int32_t step) {
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(step));
}

// The built-in codes in the order they are compared.
enum class TCode { goal, foul, tech_foul, substitution, own_goal, timeout, snitch, other };

TCode code_of(const std::string& token) {
    if (token == "g")
        return TCode::goal;
    if (token == "f")
        return TCode::foul;
    if (token == "r")
        return TCode::tech_foul;
    if (token == "c")
        return TCode::substitution;
    if (token == "a")
        return TCode::own_goal;
    if (token == "t")
        return TCode::timeout;
    if (token == "s")
        return TCode::snitch;
    return TCode::other;
}

// How many parameters the effect of a code reads.
std::size_t params_read(TCode code) {
    switch (code) {
        case TCode::substitution:
            return 2;
        case TCode::timeout:
        case TCode::other:
            return 0;
        default:
            return 1;
    }
}

bool foul_limit_reached(const TPlayer& player) {
    return player.fouls >= 5 || (player.fouls >= 4 && player.tech_fouls >= 1);
}

}  // namespace

std::string TMatchEngine::removal_warning(const TPlayer& player, const TTeam& team) {
    const std::string role = player.position < role_count ? role_names[player.position] : std::string();
    return role + " " + display_name(player) + text_removal_1 + team.name + text_removal_2 +
           std::to_string(player.fouls) + text_removal_3 + std::to_string(player.tech_fouls) + text_removal_4;
}

int32_t TMatchEngine::other_match_team(int32_t team_id) const {
    return team_id ^ match_.match_teams[1] ^ match_.match_teams[2];
}

void TMatchEngine::rate_on_field(int32_t team_id, int32_t step) {
    auto rate = [](TTeam* team, int32_t delta) {
        if (team == nullptr) {
            return;
        }
        for (const auto& player : team->players) {
            if (player && player->on_field == 1) {
                add(player->rating, delta);
            }
        }
    };
    if (!is_match_team(match_, team_id)) {
        return;  // only the teams of the match are rated
    }
    rate(find_team(match_, team_id), step);
    rate(find_team(match_, other_match_team(team_id)), -step);
}

bool TMatchEngine::apply_event(std::string_view command, int row) {
    return run(command, row, false);
}

bool TMatchEngine::undo_event(std::string_view command) {
    return run(command, -1, true);
}

bool TMatchEngine::run(std::string_view command, int row, bool undo) {
    const TValue check = validate_command(match_, command);
    if (check.status != command_valid) {
        host_.show_rejection(check.text);
        return false;
    }
    const std::vector<std::string> tokens = split_command(command);
    std::vector<int32_t> values;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        values.push_back(parse_integer(tokens[i]).value_or(0));  // all integers: the check passed
    }
    carry_out(tokens[0], values, row, undo);
    host_.refresh_team_grids();
    host_.refresh_score_labels();
    return true;
}

void TMatchEngine::carry_out(const std::string& token, const std::vector<int32_t>& values, int row,
                             bool undo) {
    const TCode code = code_of(token);
    // The configuration is expected to give each built-in code the parameters its effect reads.
    // Where it does not, or where they name no player of the match, the effect is left out
    // (on apply and on undo alike, so the two stay balanced) and the secretary is told why.
    if (values.size() < params_read(code)) {
        host_.show_rejection(with_value(text_too_few_declared, token));
        return;
    }
    const int sign = undo ? -1 : 1;
    TPlayer* player = nullptr;
    TTeam* team = nullptr;
    if (params_read(code) >= 1) {
        player = find_player(match_, values[0]);
        team = is_match_team(match_, values[0] / 100) ? find_team(match_, values[0] / 100) : nullptr;
        const bool needs_player = code != TCode::snitch;
        if (team == nullptr || (needs_player && player == nullptr)) {
            host_.show_rejection(with_value(text_not_a_player, token));
            return;
        }
    }

    switch (code) {
        case TCode::goal:
            add(team->score, sign * goal_points);
            add(player->goals, sign);
            rate_on_field(team->id, sign * goal_rating_step);
            break;
        case TCode::foul:
            add(player->fouls, sign);
            if (!undo && foul_limit_reached(*player)) {
                host_.warn_removal(removal_warning(*player, *team));
            }
            break;
        case TCode::tech_foul:
            add(player->tech_fouls, sign);
            if (!undo && (foul_limit_reached(*player) || player->tech_fouls >= 2)) {
                host_.warn_removal(removal_warning(*player, *team));
            }
            break;
        case TCode::substitution: {
            // The entering player is taken from the leaving player's team by his number.
            const int32_t entering_number = values[1] % 100;
            TPlayer* entering =
                entering_number >= 0 && static_cast<std::size_t>(entering_number) < team->players.size()
                    ? team->players[static_cast<std::size_t>(entering_number)].get()
                    : nullptr;
            if (entering == nullptr) {
                host_.show_rejection(with_value(text_not_a_player, token));
                return;
            }
            player->on_field = undo ? 1 : 0;
            entering->on_field = undo ? 0 : 1;
            break;
        }
        case TCode::own_goal: {
            add(player->own_goals, sign);
            const int32_t other = other_match_team(team->id);
            if (TTeam* other_team = is_match_team(match_, other) ? find_team(match_, other) : nullptr) {
                add(other_team->score, sign * goal_points);
                rate_on_field(other, sign * goal_rating_step);
            }
            break;
        }
        case TCode::timeout:
            if (!undo) {
                host_.toggle_clock();
                host_.run_timeout(row);
                host_.toggle_clock();
            }
            break;
        case TCode::snitch:
            if (undo) {
                add(team->score, -snitch_points);
                host_.toggle_clock();
                rate_on_field(team->id, -snitch_rating_step);
            } else if (host_.referees_confirm_snitch()) {
                add(team->score, snitch_points);
                host_.toggle_clock();
                rate_on_field(team->id, snitch_rating_step);
                if (host_.offer_save_after_snitch()) {
                    host_.save_protocol();
                }
            } else {
                host_.remove_log_row(row);
            }
            break;
        case TCode::other:
            break;
    }
}
