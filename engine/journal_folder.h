// The journals kept in a folder: which there are and what each holds of its match (without
// rebuilding it), which is offered back at start-up, which are pruned after a month, and how one is
// set aside under another name. The journals themselves are written and replayed by match_journal.h.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "journal.h"
#include "model.h"

// A journal kept in a folder, as the list of journals shows it.
struct TKeptJournal {
    std::filesystem::path path;
    std::string team1, team2;  // the teams' names (the journal's short names for a team not loaded)
    std::string last_change;   // the local date and time of its last record, "YYYY-MM-DD HH:MM:SS"
    std::optional<std::array<int32_t, 2>> score;  // as last written (older journals do not say)
    int events = -1;       // rows that count an event, as last written; -1 when it does not say
    bool ready = false;    // the match's set-up was complete
    bool ended = false;    // the match ended cleanly
    bool damaged = false;  // a part of it cannot be trusted
    bool saved = false;    // its protocol was saved after the last change of the log
    enum class TMark { none, set_aside, copy, continued };
    TMark mark = TMark::none;  // what its name says of it
    std::string unreadable;    // why no match could be read from it at all; empty when one could
    // Offered back at start-up: a match that did not end and that nobody set aside.
    bool offered() const { return ready && !ended && mark == TMark::none; }
};

// Every journal of `folder`, the newest first; the teams' names from `league`.
std::vector<TKeptJournal> kept_journals(const std::filesystem::path& folder, const TMatch& league);
// The newest journal of `folder` whose match did not end cleanly.
std::optional<TKeptJournal> unfinished_journal(const std::filesystem::path& folder, const TMatch& league);
// Journals kept in order: one whose match ended cleanly with its protocol saved, untouched for
// `days`, is removed; an unfinished, set-aside, damaged or copied journal never is. How many went.
int prune_journals(const std::filesystem::path& folder, const TMatch& league, int64_t now_ms, int days = 30);
// Both of the above from one reading of the folder, as start-up needs them: the journals due are
// removed, and the newest whose match did not end cleanly is returned.
std::optional<TKeptJournal> prune_and_find_unfinished(const std::filesystem::path& folder,
                                                      const TMatch& league, int64_t now_ms, int days = 30);
// Why the journal cannot give back a match of `league` at all; nothing when it can.
std::optional<std::string> cannot_restore(const std::filesystem::path& path, const TMatch& league);
// The secretary did not want it: the journal is kept under another name, never offered again.
void decline_journal(const std::filesystem::path& path);

// ---- for the journal itself ----
// How many of a journal's records can be trusted: since the second version only those up to its
// last commit record (what follows is an operation cut off in the middle).
std::size_t usable_records(const TJournalContents& contents);
// What the list says of a journal read already; nothing when it holds nothing of a match.
std::optional<TKeptJournal> describe_kept(const std::filesystem::path& path, const TJournalContents& contents,
                                          const TMatch& league);
// A name in `folder` that no file has yet: `stem` + `extension`, or with " (2)", " (3)"...
std::filesystem::path free_name(const std::filesystem::path& folder, const std::string& stem,
                                const std::string& extension);
// The name a journal is given when it is kept as a copy of what a restore could not trust, and when
// its match goes on in another journal.
std::filesystem::path copy_name(const std::filesystem::path& path);
std::filesystem::path continued_name(const std::filesystem::path& path);
