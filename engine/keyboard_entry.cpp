/*
 * Turns key presses into the calls a mouse click would make on the event entry, and shows in the
 * prompt what the next key would do. press first matches a character against the event type keys,
 * even in the middle of an entry; the other keys are read by what the entry awaits. A player's
 * digits gather in typed_ until Enter or an arrow settles them. Prompt and pick both look the
 * number up through candidates, so they agree.
 */
#include "keyboard_entry.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "command.h"
#include "integer.h"
#include "text.h"

namespace {

const char* const no_player = "Игрока № %s здесь выбрать нельзя";
const char* const no_player_on_side = "У команды %s нет игрока с этим номером, которого можно выбрать здесь";
const char* const both_teams = "№ %s есть в обеих командах: ← или →";
const char* const no_line = "Варианта № %s нет";
const char* const number_so_far = "№ %s…";
const char* const type_number = "Наберите номер игрока";
const char* const confirm = "Enter — ";

// Letter keys of the two layouts, key by key: QWERTY above, ЙЦУКЕН below.
const char* const latin_keys[] = {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "[",
                                  "]", "a", "s", "d", "f", "g", "h", "j", "k", "l", ";",
                                  "'", "z", "x", "c", "v", "b", "n", "m", ",", ".", "`"};
// Entry i here and entry i of latin_keys are the same physical key. other_layout bounds its loop
// by latin_keys alone, so both arrays must keep the same length and order.
const char* const cyrillic_keys[] = {"й", "ц", "у", "к", "е", "н", "г", "ш", "щ", "з", "х",
                                     "ъ", "ф", "ы", "в", "а", "п", "р", "о", "л", "д", "ж",
                                     "э", "я", "ч", "с", "м", "и", "т", "ь", "б", "ю", "ё"};

// The length is checked first, so key[0] is there to read. Digits are refused because they type
// numbers. The unsigned cast keeps the lead byte of a Cyrillic letter, negative where char is
// signed, above the control characters.
bool usable_key(const std::string& key) {
    return utf8_length(key) == 1 && key != " " && !(key[0] >= '0' && key[0] <= '9') &&
           static_cast<unsigned char>(key[0]) >= 0x21;
}

std::string player_text(const TPlayer& player, const TTeam& team) {
    return display_name(player) + " (" + std::to_string(number_of_player(player.id)) + ", " + team.shortname +
           ")";
}

}  // namespace

// One pass serves both directions: "Q" folds to "q" and gives "й", and "й" gives "q".
std::string other_layout(std::string_view key) {
    const std::string folded = fold_case(key);
    for (std::size_t i = 0; i < std::size(latin_keys); ++i) {
        if (folded == latin_keys[i]) {
            return cyrillic_keys[i];
        }
        if (folded == cyrillic_keys[i]) {
            return latin_keys[i];
        }
    }
    return {};
}

// Three passes, not one, so that a configured key beats the code of an earlier type. If the first
// type has only the code "g" and the second the key "g", the second gets it and the first falls
// back to a free letter. The result keeps the order of the types, and press uses its index as the
// type's.
std::vector<std::string> event_type_keys(const std::vector<TEvent>& types) {
    std::vector<std::string> keys(types.size());
    std::set<std::string> taken;
    // Leaves a type that already has a key alone, so later passes only fill gaps. The twin is
    // reserved too: with "a" given out, "ф" is refused, and one physical key cannot stand for two
    // types.
    auto take = [&](std::size_t index, const std::string& key) {
        const std::string folded = fold_case(key);
        if (!keys[index].empty() || !usable_key(folded) || taken.count(folded) > 0) {
            return;
        }
        keys[index] = folded;
        taken.insert(folded);
        if (const std::string twin = other_layout(folded); !twin.empty()) {
            taken.insert(twin);
        }
    };
    for (std::size_t i = 0; i < types.size(); ++i) {
        take(i, types[i].key);  // what the configuration says comes first
    }
    for (std::size_t i = 0; i < types.size(); ++i) {
        take(i, types[i].code);
    }
    for (std::size_t i = 0; i < types.size(); ++i) {
        for (char letter = 'a'; letter <= 'z' && keys[i].empty(); ++letter) {
            take(i, std::string(1, letter));
        }
    }
    return keys;
}

// The number is an index into the team's players, so it is checked against the size, and empty
// slots are skipped. Each side adds at most one player, side 1 first: when two are found, found[0]
// is the left team's and found[1] the right's, which preview relies on.
std::vector<TKeyboardEntry::TCandidate> TKeyboardEntry::candidates(int number) const {
    std::vector<TCandidate> found;
    const std::optional<TParamKind> kind = entry_.awaited_kind();
    if (!kind) {
        return found;
    }
    // Only a player the command can take: the second of a substitution from the first one's team.
    const int32_t required = entry_.team_required();
    for (int side = 1; side <= 2; ++side) {
        const TTeam* team = find_team(match_, team_of_side(match_, side));
        if (team == nullptr || number < 0 || static_cast<std::size_t>(number) >= team->players.size() ||
            (required >= 0 && team->id != required)) {
            continue;
        }
        const TPlayer* player = team->players[static_cast<std::size_t>(number)].get();
        if (player != nullptr && TEventEntry::accepts(*kind, *player)) {
            found.push_back({side, player});
        }
    }
    return found;
}

int TKeyboardEntry::number_typed() const {
    return parse_integer(typed_).value_or(0);  // at most two digits: always a number
}

std::string TKeyboardEntry::preview() const {
    const TParamKind kind = entry_.awaited_kind().value_or(TParamKind::choice);
    const TEventKind* list = entry_.awaited_list();
    if (kind == TParamKind::team) {
        const TTeam* left = find_team(match_, team_of_side(match_, 1));
        const TTeam* right = find_team(match_, team_of_side(match_, 2));
        return "← " + (left ? left->shortname : std::string()) + " · → " +
               (right ? right->shortname : std::string());
    }
    if (typed_.empty()) {
        if (is_player_kind(kind)) {
            return TEventEntry::prompt_of(kind);
        }
        return list != nullptr ? list->hint : std::string();
    }
    const int number = number_typed();
    if (is_player_kind(kind)) {
        const std::vector<TCandidate> found = candidates(number);
        if (found.empty()) {
            // The first digit of a number that can still be typed whole is no mistake yet.
            bool grows = false;
            // With "1" typed and no player 1 to take, 10 to 19 are tried: a usable 12 gives "№
            // 1…", none gives the refusal. Two digits are refused outright, since a third begins a
            // new number.
            for (int next = 0; next <= 9 && typed_.size() == 1 && !grows; ++next) {
                grows = !candidates(number * 10 + next).empty();
            }
            return with_value(grows ? number_so_far : no_player, typed_);
        }
        if (found.size() == 1) {
            return confirm +
                   player_text(*found[0].player, *find_team(match_, team_of_side(match_, found[0].side)));
        }
        return typed_ + ": ← " + display_name(*found[0].player) + " (" +
               find_team(match_, team_of_side(match_, 1))->shortname + ") · → " +
               display_name(*found[1].player) + " (" + find_team(match_, team_of_side(match_, 2))->shortname +
               ")";
    }
    if (list != nullptr) {
        const auto count = static_cast<int>(list->variants.size());
        // The line after the variants is the default text: with three variants, 1 to 3 name them,
        // 4 is the default and 5 is refused.
        if (number < 1 || number > count + 1) {
            return with_value(no_line, typed_);
        }
        return confirm +
               (number <= count ? list->variants[static_cast<std::size_t>(number - 1)] : list->default_text);
    }
    return {};
}

void TKeyboardEntry::pick_player(const TCandidate& candidate) {
    // Cleared before the entry moves on, so that these digits are not taken for the start of the
    // next parameter's number.
    typed_.clear();
    entry_.player_chosen(candidate.side, *candidate.player);
}

bool TKeyboardEntry::press(const TEntryKey& key) {
    // Reset on every press, so that chosen_type() does not repeat an earlier choice.
    chosen_type_ = -1;
    if (key.kind == TEntryKey::character) {
        const std::string pressed = fold_case(key.text);
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (!keys_[i].empty() && !pressed.empty() &&
                (pressed == keys_[i] || pressed == other_layout(keys_[i]))) {
                typed_.clear();
                chosen_type_ = static_cast<int>(i);
                entry_.lbEventsClick(chosen_type_);
                return true;
            }
        }
        return false;
    }
    const std::optional<TParamKind> kind = entry_.awaited_kind();
    if (!kind) {
        return false;  // no entry in progress: the key is the focused control's
    }
    const bool player = is_player_kind(*kind);
    const bool team = *kind == TParamKind::team;
    const TEventKind* list = entry_.awaited_list();
    const bool choice = list != nullptr;
    const int lines = choice ? static_cast<int>(list->variants.size()) + 1 : 0;
    if (!player && !team && !choice) {
        return false;  // a kind no key answers
    }
    switch (key.kind) {
        case TEntryKey::digit:
            // A list of up to nine lines answers its digit at once.
            if (choice && lines < 10) {
                typed_.clear();
                // Shown lines count from 1, the click from 0: with four variants there are five
                // lines, and digit 5 clicks index 4, the default.
                if (key.value >= 1 && key.value <= lines) {
                    entry_.lbAuxParamsClick(key.value - 1);
                } else {
                    host_.show_prompt(with_value(no_line, std::to_string(key.value)));
                }
                return true;
            }
            // A team is chosen by arrow, so a digit is taken but only shows the prompt again.
            if (!team) {
                typed_ = typed_.size() >= 2 ? std::string() : typed_;  // a third digit begins a new number
                typed_ += static_cast<char>('0' + key.value);
            }
            host_.show_prompt(preview());
            return true;
        case TEntryKey::backspace:
            // With no digits left to delete, backspace gives up the whole entry.
            if (typed_.empty()) {
                entry_.abandon_entry();
                return true;
            }
            typed_.pop_back();
            host_.show_prompt(preview());
            return true;
        case TEntryKey::left:
        case TEntryKey::right: {
            const int side = key.kind == TEntryKey::left ? 1 : 2;
            if (team) {
                typed_.clear();
                entry_.lbTitleClick(side);
                return true;
            }
            // A choice list has no sides, so the arrow is not taken.
            if (!player) {
                return false;
            }
            // Without this check the empty string would count as 0 and could match the player at
            // index 0.
            if (typed_.empty()) {
                host_.show_prompt(type_number);
                return true;
            }
            for (const TCandidate& candidate : candidates(number_typed())) {
                if (candidate.side == side) {
                    pick_player(candidate);
                    return true;
                }
            }
            const TTeam* chosen = find_team(match_, team_of_side(match_, side));
            // The digits stay, so the other arrow can still be tried.
            host_.show_prompt(with_value(no_player_on_side, chosen ? chosen->shortname : std::string()));
            return true;
        }
        case TEntryKey::enter: {
            if (team || typed_.empty()) {
                host_.show_prompt(team ? preview() : player ? type_number : preview());
                return true;
            }
            const int number = number_typed();
            if (choice) {
                if (number >= 1 && number <= lines) {
                    typed_.clear();
                    entry_.lbAuxParamsClick(number - 1);
                } else {
                    host_.show_prompt(preview());
                }
                return true;
            }
            const std::vector<TCandidate> found = candidates(number);
            // Enter picks only a sole candidate; when both teams have the number, the digits stay
            // and an arrow must decide.
            if (found.size() == 1) {
                pick_player(found[0]);
            } else {
                host_.show_prompt(found.empty() ? preview() : with_value(both_teams, typed_));
            }
            return true;
        }
        case TEntryKey::character:
            break;
    }
    return false;
}
