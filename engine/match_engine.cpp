/*
 * Applies log commands to the match and takes them back along the same path with the sign
 * reversed. Text is first read into a TCommand, and text that gives none changes nothing. Applying
 * has two steps: ask_before puts the questions to the host and runs a timeout, then apply_answered
 * passes the answers to run, which changes the counters through carry_out and only then reports to
 * the host. Both steps find their player and team through targets, so nothing is asked about a
 * command that cannot take effect.
 */
#include "match_engine.h"

#include <vector>

#include "text.h"

namespace {

const char* const text_removal =
    "%s %s из команды %s имеет %s фолов и %s технических фолов и должен быть удален с поля!";
const char* const text_too_few_declared =
    "Событие не учтено: в event_types.ini у кода %s меньше параметров, чем ему нужно";
const char* const text_not_a_player =
    "Событие не учтено: параметр события с кодом %s не указывает на игрока матча";

// Counters wrap instead of overflowing, whatever a long or hostile log does to them.
void add(int32_t& counter, int32_t step) {
    // Signed overflow is undefined in C++, so the sum is made unsigned: 2147483647 plus 1 becomes
    // -2147483648, and undoing it returns to 2147483647.
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(step));
}

// How many parameters the effect of a built-in code reads.
std::size_t params_read(TBuiltIn code) {
    // A code not listed here counts as reading one parameter, a player; a new code that reads none
    // or two needs its own case, or targets checks it wrongly.
    switch (code) {
        case TBuiltIn::substitution:
            return 2;
        case TBuiltIn::timeout:
        case TBuiltIn::other:
            return 0;
        default:
            return 1;
    }
}

bool foul_limit_reached(const TPlayer& player) {
    // Four fouls alone are below the limit; four with one technical foul reach it, as do five
    // without any.
    return player.fouls >= 5 || (player.fouls >= 4 && player.tech_fouls >= 1);
}

}  // namespace

std::string TMatchEngine::removal_warning(const TPlayer& player, const TTeam& team) {
    // A position outside the role table gives an empty role instead of a read past its end.
    const std::string role = player.position < role_count ? role_names[player.position] : std::string();
    return with_values(text_removal, {role, display_name(player), team.name, std::to_string(player.fouls),
                                      std::to_string(player.tech_fouls)});
}

int32_t TMatchEngine::other_match_team(int32_t team_id) const {
    // XOR cancels the given team: with 3 and 7 in the match, 3 ^ 3 ^ 7 leaves 7. For an id that is
    // neither of them the result means nothing, so membership has to be checked by the caller.
    return team_id ^ match_.match_teams[1] ^ match_.match_teams[2];
}

void TMatchEngine::rate_on_field(int32_t team_id, int32_t step) {
    auto rate = [](TTeam* team, int32_t delta) {
        if (team == nullptr) {
            return;
        }
        // Players sit in the list by number, so slots may be empty; only those on the field at the
        // moment of the call are rated.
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

// False means only that the text could not be read as a command. One that reads but names no
// fitting player still returns true, its rejection shown by run.
bool TMatchEngine::apply_event(std::string_view text, int row) {
    const TCommandRead read = read_command(match_, text);
    if (!read.command) {
        host_.show_rejection(read.check.text);
        return false;
    }
    apply_event(*read.command, row);
    return true;
}

void TMatchEngine::apply_event(const TCommand& command, int row) {
    apply_answered(command, row, ask_before(command, row));
}

bool TMatchEngine::undo_event(std::string_view text, int row) {
    const TCommandRead read = read_command(match_, text);
    if (!read.command) {
        host_.show_rejection(read.check.text);
        return false;
    }
    undo_event(*read.command, row);
    return true;
}

void TMatchEngine::undo_event(const TCommand& command, int row) {
    // Taking back asks nothing, so the answers stay empty.
    run(command, row, true, TAnswers{});
}

TMatchEngine::TAnswers TMatchEngine::ask_before(const TCommand& command, int row) {
    TAnswers answers;
    if (command.effect != TBuiltIn::snitch && command.effect != TBuiltIn::timeout) {
        return answers;  // nothing to ask
    }
    if (targets(command).unfit) {
        return answers;  // applying it will say why it counts for nothing
    }
    switch (command.effect) {
        case TBuiltIn::snitch:
            answers.snitch_denied = !host_.referees_confirm_snitch();
            break;
        case TBuiltIn::timeout: {
            // The clock stands for the whole timeout, and runs again afterwards only if it ran
            // before: a timeout called at a standing clock never lets it count time nobody played.
            const bool running = host_.clock_running();
            // The state read before the timeout decides both toggles, so they come as a pair or
            // not at all.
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

void TMatchEngine::apply_answered(const TCommand& command, int row, const TAnswers& answers) {
    run(command, row, false, answers);
}

void TMatchEngine::run(const TCommand& command, int row, bool undo, const TAnswers& answers) {
    // A denied catch leaves before any counter changes and before effect_done; its row goes
    // instead, and the log editor recognises this by the row count having changed.
    if (!undo && answers.snitch_denied) {
        host_.remove_log_row(row);
        host_.refresh_team_grids();
        host_.refresh_score_labels();
        return;
    }
    const TEffect done = carry_out(command, undo);
    // The host hears of a rejected command here too, although nothing was counted for it.
    host_.effect_done(command, row, undo);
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
    // The order of the tests matters: the offer is a question, put only once a catch has really
    // been counted.
    if (!undo && done.done && command.effect == TBuiltIn::snitch && host_.offer_save_after_snitch()) {
        host_.save_protocol();
    }
    host_.refresh_team_grids();
    host_.refresh_score_labels();
}

// Changes the counters without calling the host: warnings, rejections and clock stops are only
// returned, for the caller to act on.
TEffect TMatchEngine::effect(const TCommand& command, bool undo) {
    return carry_out(command, undo);
}

TMatchEngine::TTargets TMatchEngine::targets(const TCommand& command) const {
    TTargets found;
    const TBuiltIn code = command.effect;
    const std::string& code_text =
        command.type < match_.event_types.size() ? match_.event_types[command.type].code : command.text;
    // The configuration is expected to give each built-in code the parameters its effect reads.
    // Where it does not, or where they name no player of the match, the effect is left out
    // (on apply and on undo alike, so the two stay balanced) and the secretary is told why.
    if (command.args.size() < params_read(code)) {
        found.unfit = with_value(text_too_few_declared, code_text);
        return found;
    }
    if (params_read(code) == 0) {
        return found;
    }
    const int32_t first = command.value(0);
    found.player = find_player(match_, first);
    found.team =
        is_match_team(match_, team_of_player(first)) ? find_team(match_, team_of_player(first)) : nullptr;
    // A catch needs only the team, so its player may be null even when the command is fit;
    // carry_out must not dereference the player in that case.
    const bool needs_player = code != TBuiltIn::snitch;
    if (found.team == nullptr || (needs_player && found.player == nullptr)) {
        found.unfit = with_value(text_not_a_player, code_text);
        return found;
    }
    if (code == TBuiltIn::substitution) {
        // The entering player is taken from the leaving player's team by his number.
        const int32_t entering = number_of_player(command.value(1));
        if (entering < 0 || static_cast<std::size_t>(entering) >= found.team->players.size() ||
            !found.team->players[static_cast<std::size_t>(entering)]) {
            found.unfit = with_value(text_not_a_player, code_text);
            return found;
        }
        found.entering = found.team->players[static_cast<std::size_t>(entering)].get();
    }
    return found;
}

TEffect TMatchEngine::carry_out(const TCommand& command, bool undo) {
    TEffect result;
    const TTargets found = targets(command);
    if (found.unfit) {
        result.rejection = *found.unfit;
        return result;
    }
    const TBuiltIn code = command.effect;
    const int sign = undo ? -1 : 1;
    // The event type's own stops_clock setting counts only with exact_code; a catch sets the flag
    // further down whatever the configuration says.
    if (command.exact_code && command.type < match_.event_types.size() &&
        match_.event_types[command.type].stops_clock) {
        result.stops_clock = true;
    }
    TPlayer* player = found.player;
    TTeam* team = found.team;
    result.done = true;

    switch (code) {
        case TBuiltIn::goal:
            add(team->score, sign * goal_points);
            add(player->goals, sign);
            rate_on_field(team->id, sign * goal_rating_step);
            break;
        case TBuiltIn::foul:
            add(player->fouls, sign);
            // The limit is tested on the counter as just changed, so the fifth foul itself warns.
            // An undo from six to five sets the warning as well, but run shows it only when
            // applying.
            if (foul_limit_reached(*player)) {
                result.warning = removal_warning(*player, *team);
            }
            break;
        case TBuiltIn::tech_foul:
            add(player->tech_fouls, sign);
            // Two technical fouls are enough by themselves, even with no ordinary foul.
            if (foul_limit_reached(*player) || player->tech_fouls >= 2) {
                result.warning = removal_warning(*player, *team);
            }
            break;
        case TBuiltIn::substitution: {
            // Indexed without a check because targets has already refused a number that is out of
            // range or has no player.
            TPlayer* entering =
                team->players[static_cast<std::size_t>(number_of_player(command.value(1)))].get();
            player->on_field = undo ? 1 : 0;
            entering->on_field = undo ? 0 : 1;
            break;
        }
        case TBuiltIn::own_goal: {
            add(player->own_goals, sign);
            const int32_t other = other_match_team(team->id);
            // The points go to the opponents: an own goal by team 3 against 7 adds goal_points to
            // 7, raises the ratings of its players on the field and lowers those of team 3.
            if (TTeam* other_team = is_match_team(match_, other) ? find_team(match_, other) : nullptr) {
                add(other_team->score, sign * goal_points);
                rate_on_field(other, sign * goal_rating_step);
            }
            break;
        }
        case TBuiltIn::snitch:
            add(team->score, sign * snitch_points);
            rate_on_field(team->id, sign * snitch_rating_step);
            result.toggles_clock = true;
            result.stops_clock = true;
            break;
        case TBuiltIn::timeout:  // its clock toggles and its dialog are around the effect, not in it
        case TBuiltIn::other:
            break;
    }
    return result;
}
