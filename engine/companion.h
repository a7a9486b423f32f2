// The companion file beside a saved protocol: what the protocol's fixed format cannot say, kept in a
// file of its own so that the protocol's bytes stay exactly what every reader of them expects. It
// is tied to the very bytes it was written with by their SHA-256: a companion beside a protocol that
// was replaced or edited since is no companion of it.
//
// "NAME.ftm" beside "NAME.fty" (beside any other name, that name with ".ftm" added); UTF-8 text in
// the lines of a match journal (journal.h), under its own first line:
//
//   fieldtally-match 1
//   match     identity              the match's identity (match_identity.h)
//   protocol  sha256 size           the protocol's bytes it belongs to
//   saved     YYYY-MM-DD HH:MM:SS   when the protocol was saved (local time)
//   day       DD.MM.YYYY            the day of the match
//   officials name=value ...        its place, its start and its officials (model.h's particulars)
//   positions id=position ...       the position each player with several roles played (0..3)
//   entered   row command           the command a log row was entered with, where a hand edit has
//                                   changed it since (one record a row)
//
// A record this version does not know is passed over: later versions may add some.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "model.h"

inline constexpr const char* companion_magic = "fieldtally-match";
inline constexpr const char* companion_extension = ".ftm";

struct TCompanion {
    std::string identity;
    std::string protocol_sha256;  // 64 lowercase hex digits
    uint64_t protocol_size = 0;
    std::string saved;  // "YYYY-MM-DD HH:MM:SS", local time
    std::string day;    // "15.12.2026"; empty in a companion that does not say
    std::optional<TMatchParticulars> particulars;
    std::map<int32_t, int> positions;    // player id -> position, for players with several roles
    std::map<int, std::string> entered;  // log row -> the command it was entered with
    std::set<int> uncounted;             // log rows holding a command that counted nothing
};

// The companion of the protocol `bytes`, saying only its identity and when it was saved.
TCompanion plain_companion(std::string identity, std::string_view bytes, std::string saved);

std::filesystem::path companion_path(const std::filesystem::path& protocol);
std::string companion_file(const TCompanion& companion);
// Nothing when the bytes are no companion file (or a damaged one).
std::optional<TCompanion> read_companion(std::string_view bytes);
// The companion of the protocol at `protocol` whose bytes are `protocol_bytes`: nothing when there
// is none, when it cannot be read, or when it was written for other bytes.
std::optional<TCompanion> companion_of(const std::filesystem::path& protocol,
                                       std::string_view protocol_bytes);
// The identity of a protocol without a companion, taken from its bytes: a protocol saved before
// companions existed is one match with every copy of itself, and with what is saved again from it.
std::string identity_of_bytes(std::string_view protocol_bytes);
// The identity of the match a protocol holds: its companion's, else the one its bytes give.
std::string protocol_identity(const std::filesystem::path& protocol, std::string_view protocol_bytes);
