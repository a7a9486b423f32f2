// Entering events from the keyboard: a key per event type, then the number of a player (← or →
// where both teams have it), ← or → for a team, the number of a choice line; what will be recorded
// is shown in the prompt before Enter records it. The keys do what the mouse does: the entry is
// the same, only the gestures differ.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "event_entry.h"
#include "model.h"

struct TEntryKey {
    enum TKind { character, digit, enter, backspace, left, right };
    TKind kind = character;
    std::string text;  // the character typed, for `character`
    int value = 0;     // 0..9, for `digit`
};

// The key of each event type, lower case: the one the configuration gives where it is a single
// character no other type has taken and no digit; otherwise its code where that is free; otherwise
// the first free Latin letter; none (empty) when all are taken.
std::vector<std::string> event_type_keys(const std::vector<TEvent>& types);

// The character on the same key of the other layout of a Russian keyboard (ЙЦУКЕН and QWERTY), in
// lower case; empty for a character neither layout has on a letter key.
std::string other_layout(std::string_view key);

class TKeyboardEntry {
public:
    TKeyboardEntry(const TMatch& match, TEventEntry& entry, TEntryHost& host)
        : match_(match), entry_(entry), host_(host) {}

    // The keys, worked out again from the event types (after the configuration is read).
    void assign_keys() { keys_ = event_type_keys(match_.event_types); }
    const std::vector<std::string>& keys() const { return keys_; }

    // True when the key was taken: the window must not act on it too. Keys that mean nothing at
    // the moment (a digit with no entry in progress, say) are not taken.
    bool press(const TEntryKey& key);
    // What was typed for the awaited parameter is forgotten (the mouse took over).
    void forget() { typed_.clear(); }
    // The event type the last taken key chose, -1 when it chose none.
    int chosen_type() const { return chosen_type_; }

private:
    struct TCandidate {
        int side;
        const TPlayer* player;
    };
    std::vector<TCandidate> candidates(int number) const;
    std::string preview() const;
    // The digits typed so far as a number (0 for none).
    int number_typed() const;
    void pick_player(const TCandidate& candidate);

    const TMatch& match_;
    TEventEntry& entry_;
    TEntryHost& host_;
    std::vector<std::string> keys_;
    std::string typed_;  // the digits typed for the awaited parameter
    int chosen_type_ = -1;
};
