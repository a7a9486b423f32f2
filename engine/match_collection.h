// The protocols of a tournament, each match counted once: of the protocols that are saves of one
// match (the same identity, or, for protocols without a companion file, one whose rows begin the
// other's), only the latest counts, and the others are named. Two protocols that look like one match
// (the same teams and line-ups) but cannot be told to be one are both counted, and said to be.
// What fieldtally-stats and the tournament both count by.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "protocol_reader.h"

struct TGathered {
    std::filesystem::path file;
    TProtocol protocol;
    std::string identity;    // the match's (protocol_identity)
    bool companion = false;  // the identity is the companion file's, not the bytes'
    std::string sha256;      // of the protocol's bytes
    std::string saved;       // when it was saved, "YYYY-MM-DD HH:MM:SS" (the companion's, else the file's)
    // Who delivered it (the tournament's desk); empty when not known. Saves of one match come from
    // one desk: a desk never takes the place of another's match, whatever its files say.
    std::string source;
};

// What a protocol's file says of it, for the choice below.
TGathered gathered(const std::filesystem::path& file, TProtocol protocol, const std::string& bytes);

struct TCounted {
    // For each protocol given: nothing when it counts; why not when it is a save given way to another
    // ("Пропущен «…»: это тот же матч, что и в «…», сохранённый раньше").
    std::vector<std::optional<std::string>> left_out;
    // Two protocols counted although they look like one match, one line each.
    std::vector<std::string> alike;
};
TCounted one_save_per_match(const std::vector<TGathered>& protocols);

// A protocol's rows but the empty trailing row.
std::size_t rows_without_trailing(const TProtocol& protocol);
