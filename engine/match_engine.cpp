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

std::optional<TMatchEngine::TParsed> TMatchEngine::parse(std::string_view command) const {
    if (validate_command(match_, command).status != command_valid) {
        return std::nullopt;
    }
    const std::vector<std::string> tokens = split_command(command);
    TParsed parsed{tokens[0], {}};
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        parsed.values.push_back(parse_integer(tokens[i]).value_or(0));  // all integers: the check passed
    }
    return parsed;
}

bool TMatchEngine::apply_event(std::string_view command, int row) {
    return apply_answered(command, row, ask_before(command, row));
}

bool TMatchEngine::undo_event(std::string_view command, int row) {
    return run(command, row, true, TAnswers{});
}

TMatchEngine::TAnswers TMatchEngine::ask_before(std::string_view command, int row) {
    TAnswers answers;
    const std::optional<TParsed> parsed = parse(command);
    if (!parsed || unfit(*parsed)) {
        return answers;  // applying it will say why it counts for nothing
    }
    switch (code_of(parsed->code)) {
        case TCode::snitch:
            answers.snitch_denied = !host_.referees_confirm_snitch();
            break;
        case TCode::timeout: {
            // The clock stands for the whole timeout, and runs again afterwards only if it ran
            // before: a timeout called at a standing clock never lets it count time nobody played.
            const bool running = host_.clock_running();
            if (running) {
                host_.toggle_clock();
            }
            host_.run_timeout(row);
            if (running) {
                host_.toggle_clock();
            }
            break;
        }
        default:
            break;
    }
    return answers;
}

bool TMatchEngine::apply_answered(std::string_view command, int row, const TAnswers& answers) {
    return run(command, row, false, answers);
}

bool TMatchEngine::run(std::string_view command, int row, bool undo, const TAnswers& answers) {
    const TValue check = validate_command(match_, command);
    if (check.status != command_valid) {
        host_.show_rejection(check.text);
        return false;
    }
    const TParsed parsed = *parse(command);
    const TCode code = code_of(parsed.code);
    if (!undo && answers.snitch_denied) {
        host_.remove_log_row(row);
        host_.refresh_team_grids();
        host_.refresh_score_labels();
        return true;
    }
    const TEffect done = carry_out(parsed, undo);
    host_.effect_done(std::string(command), row, undo);
    if (!done.rejection.empty()) {
        host_.show_rejection(done.rejection);
    }
    if (done.stops_clock) {
        host_.event_stops_clock(undo, row);
    }
    // The questions that come once the counters are done.
    if (!undo && done.warning) {
        host_.warn_removal(*done.warning);
    }
    if (!undo && done.done && code == TCode::snitch && host_.offer_save_after_snitch()) {
        host_.save_protocol();
    }
    host_.refresh_team_grids();
    host_.refresh_score_labels();
    return true;
}

std::optional<TEffect> TMatchEngine::effect(std::string_view command, bool undo) {
    const std::optional<TParsed> parsed = parse(command);
    if (!parsed) {
        return std::nullopt;
    }
    return carry_out(*parsed, undo);
}

std::optional<std::string> TMatchEngine::unfit(const TParsed& parsed) const {
    const TCode code = code_of(parsed.code);
    const std::vector<int32_t>& values = parsed.values;
    // The configuration is expected to give each built-in code the parameters its effect reads.
    // Where it does not, or where they name no player of the match, the effect is left out
    // (on apply and on undo alike, so the two stay balanced) and the secretary is told why.
    if (values.size() < params_read(code)) {
        return with_value(text_too_few_declared, parsed.code);
    }
    if (params_read(code) == 0) {
        return std::nullopt;
    }
    const TPlayer* player = find_player(match_, values[0]);
    const TTeam* team = is_match_team(match_, values[0] / 100) ? find_team(match_, values[0] / 100) : nullptr;
    const bool needs_player = code != TCode::snitch;
    if (team == nullptr || (needs_player && player == nullptr)) {
        return with_value(text_not_a_player, parsed.code);
    }
    if (code == TCode::substitution) {
        // The entering player is taken from the leaving player's team by his number.
        const int32_t entering = values[1] % 100;
        if (entering < 0 || static_cast<std::size_t>(entering) >= team->players.size() ||
            !team->players[static_cast<std::size_t>(entering)]) {
            return with_value(text_not_a_player, parsed.code);
        }
    }
    return std::nullopt;
}

TEffect TMatchEngine::carry_out(const TParsed& parsed, bool undo) {
    TEffect result;
    if (const std::optional<std::string> reason = unfit(parsed)) {
        result.rejection = *reason;
        return result;
    }
    const TCode code = code_of(parsed.code);
    const std::vector<int32_t>& values = parsed.values;
    const int sign = undo ? -1 : 1;
    if (const auto type = find_event_type(match_, parsed.code);
        type && match_.event_types[*type].stops_clock) {
        result.stops_clock = true;
    }
    TPlayer* player = params_read(code) >= 1 ? find_player(match_, values[0]) : nullptr;
    TTeam* team = params_read(code) >= 1 ? find_team(match_, values[0] / 100) : nullptr;
    result.done = true;

    switch (code) {
        case TCode::goal:
            add(team->score, sign * goal_points);
            add(player->goals, sign);
            rate_on_field(team->id, sign * goal_rating_step);
            break;
        case TCode::foul:
            add(player->fouls, sign);
            if (foul_limit_reached(*player)) {
                result.warning = removal_warning(*player, *team);
            }
            break;
        case TCode::tech_foul:
            add(player->tech_fouls, sign);
            if (foul_limit_reached(*player) || player->tech_fouls >= 2) {
                result.warning = removal_warning(*player, *team);
            }
            break;
        case TCode::substitution: {
            TPlayer* entering = team->players[static_cast<std::size_t>(values[1] % 100)].get();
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
        case TCode::snitch:
            add(team->score, sign * snitch_points);
            rate_on_field(team->id, sign * snitch_rating_step);
            result.toggles_clock = true;
            result.stops_clock = true;
            break;
        case TCode::timeout:  // its clock toggles and its dialog are around the effect, not in it
        case TCode::other:
            break;
    }
    return result;
}
