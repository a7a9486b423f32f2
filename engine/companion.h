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
//
// A record this version does not know is passed over: later versions may add some.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* companion_magic = "fieldtally-match";
inline constexpr const char* companion_extension = ".ftm";

struct TCompanion {
    std::string identity;
    std::string protocol_sha256;  // 64 lowercase hex digits
    uint64_t protocol_size = 0;
    std::string saved;  // "YYYY-MM-DD HH:MM:SS", local time
};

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
