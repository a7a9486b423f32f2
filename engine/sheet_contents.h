// What the official game sheet of a match says, as values: the heading, both line-ups, the
// officials, every event of the log with the running score, and the protocol file it was printed
// from. It is always the sheet of a saved protocol read back (with its companion file), never of
// what a desk shows: the desk's Ctrl+P and `fieldtally --sheet` read the same file the same way, so
// their sheets cannot differ. The window layer lays it out on paper (ui/GameSheet.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "companion.h"
#include "model.h"
#include "protocol_reader.h"

struct TSheetPlayer {
    std::string number;    // "7"
    std::string name;      // the full name, the nickname after it
    std::string position;  // "Охотник"; every role he has, when nothing says which he played
    bool started = false;  // in the starting line-up
    bool operator==(const TSheetPlayer&) const = default;
};

struct TSheetTeam {
    std::string name;  // the full name
    std::string shortname;
    int32_t score = 0;                  // final
    std::vector<TSheetPlayer> players;  // every player of the team file, by number
    bool operator==(const TSheetTeam&) const = default;
};

struct TSheetEvent {
    std::string time;   // match time, as the log has it
    std::string event;  // as the log describes it
    std::string score;  // "30:10" after an event that changed the score; empty after any other
    // A card's penalty time, a correction by hand, a row that counts nothing, the log's comment.
    std::string note;
    bool corrected = false;
    bool operator==(const TSheetEvent&) const = default;
};

struct TSheetContents {
    TMatchParticulars particulars;  // empty fields are lines to fill in by hand
    std::string date;               // "15.12.2026"
    std::array<TSheetTeam, 2> teams;
    std::string winner;  // the winner's full name; empty for a draw
    std::vector<TSheetEvent> events;
    std::string protocol_name;    // the protocol file's name
    std::string protocol_sha256;  // of its bytes, 64 hex digits
    bool operator==(const TSheetContents&) const = default;
};

// The sheet of a protocol read back against `league` (its teams and event types): the match
// rebuilt as a reopened protocol is, the running score counted row by row, and what the companion
// file says (the particulars, the day, the positions, the corrected rows); without a companion the
// particulars are empty and the day is `day`. `bytes` are the protocol file's.
TSheetContents sheet_contents(const TMatch& league, const TProtocol& protocol, const std::string& bytes,
                              const std::optional<TCompanion>& companion, const std::string& file_name,
                              const std::string& day);

// The sheet of the protocol file at `path`: read, checked against the league (as the desk opens a
// protocol), with its companion when it has one; the day the file was last written when the
// companion does not say. Why not, when the file cannot be read as a protocol of the league.
struct TSheetRead {
    std::optional<TSheetContents> sheet;
    std::string problem;
};
TSheetRead sheet_of_protocol(const std::filesystem::path& path, const TMatch& league);
