/*
 * Writes and reads the companion file and decides whether one belongs to a given protocol. A
 * companion is turned into journal lines and back, and is accepted for a protocol only when the
 * stored size and SHA-256 fit the protocol's bytes. The identity of a match comes from such a
 * companion, or else from the bytes themselves. Damage to the journal or to the tie rejects the
 * whole file, while a bad entry in a list of positions or rows costs only that entry.
 */
#include "companion.h"

#include "integer.h"
#include "journal.h"
#include "match_identity.h"
#include "protocol_reader.h"
#include "sha256.h"
#include "text.h"

// The extension is compared without regard to case, so "A.FTY" gives "A.ftm". Other names keep
// their extension, "A.txt" giving "A.txt.ftm"; otherwise "A.txt" and "A.fty" would share one
// companion.
std::filesystem::path companion_path(const std::filesystem::path& protocol) {
    std::filesystem::path path = protocol;
    if (fold_case(path.extension().string()) == ".fty") {
        return path.replace_extension(companion_extension);
    }
    return path += companion_extension;
}

// The "1" in the first line is the version read_companion insists on, so the two must change
// together. Optional records are left out when there is nothing to say. Positions, entered
// commands and uncounted rows come from sorted containers, so their order in the file does not
// depend on the order they were added in.
std::string companion_file(const TCompanion& companion) {
    std::string file =
        journal_line({companion_magic, "1"}) + journal_line({"match", companion.identity}) +
        journal_line({"protocol", companion.protocol_sha256, std::to_string(companion.protocol_size)}) +
        journal_line({"saved", companion.saved});
    if (!companion.day.empty()) {
        file += journal_line({"day", companion.day});
    }
    if (companion.particulars) {
        TJournalRecord officials{"officials"};
        for (std::string& pair : particulars_pairs(*companion.particulars)) {
            officials.push_back(std::move(pair));
        }
        file += journal_line(officials);
    }
    if (!companion.positions.empty()) {
        TJournalRecord positions{"positions"};
        for (const auto& [id, position] : companion.positions) {
            positions.push_back(std::to_string(id) + "=" + std::to_string(position));
        }
        file += journal_line(positions);
    }
    for (const auto& [row, command] : companion.entered) {
        file += journal_line({"entered", std::to_string(row), command});
    }
    if (!companion.uncounted.empty()) {
        TJournalRecord uncounted{"uncounted"};
        for (const int row : companion.uncounted) {
            uncounted.push_back(std::to_string(row));
        }
        file += journal_line(uncounted);
    }
    return file;
}

namespace {

// "101=3": a player's id and his position; nothing for what is no such pair.
std::optional<std::pair<int32_t, int>> position_pair(const std::string& text) {
    // "101=3" gives id 101 and position 3, while "101" without the sign gives nothing.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    const std::optional<int64_t> id = parse_decimal(text.substr(0, equals));
    const std::optional<int64_t> position = parse_decimal(text.substr(equals + 1));
    // The bounds are tested on the 64-bit values, before the casts below narrow them. The largest
    // id is the highest team times 100 plus the highest player number.
    if (!id || !position || *id < 0 || *id > max_team_id * 100 + max_player_number || *position < 0 ||
        *position >= role_count) {
        return std::nullopt;
    }
    return std::pair{static_cast<int32_t>(*id), static_cast<int>(*position)};
}

}  // namespace

std::optional<TCompanion> read_companion(std::string_view bytes) {
    const TJournalContents contents = read_journal(bytes, companion_magic);
    // Any other version is refused outright, and so is a journal with a reported problem, even if
    // some of its records could be read.
    if (contents.version != 1 || contents.problem) {
        return std::nullopt;
    }
    TCompanion companion;
    // Records may come in any order. A repeated one replaces the earlier value, except that
    // positions and rows add up, with the last entry winning for the same id or entered row.
    for (const TJournalRecord& record : contents.records) {
        if (record[0] == "match" && record.size() == 2 && is_match_identity(record[1])) {
            companion.identity = record[1];
        } else if (record[0] == "protocol" && record.size() == 3 && record[1].size() == 64) {
            // A bad size refuses the file at once. A record with a wrong field count or hash
            // length is merely passed over, and the check after the loop catches the missing hash.
            const std::optional<int64_t> size = parse_decimal(record[2]);
            if (!size || *size < 0) {
                return std::nullopt;
            }
            companion.protocol_sha256 = record[1];
            companion.protocol_size = static_cast<uint64_t>(*size);
        } else if (record[0] == "saved" && record.size() == 2) {
            companion.saved = record[1];
        } else if (record[0] == "day" && record.size() == 2) {
            companion.day = record[1];
        } else if (record[0] == "officials") {
            companion.particulars = read_particulars_pairs(TJournalRecord(record.begin() + 1, record.end()));
        } else if (record[0] == "positions") {
            for (std::size_t i = 1; i < record.size(); ++i) {
                if (const auto pair = position_pair(record[i])) {
                    companion.positions[pair->first] = pair->second;
                }
            }
        } else if (record[0] == "uncounted") {
            for (std::size_t i = 1; i < record.size(); ++i) {
                const std::optional<int64_t> row = parse_decimal(record[i]);
                // Rows count from 1, and the upper bound keeps the cast to int exact: 2147483648
                // is dropped.
                if (row && *row >= 1 && *row <= INT32_MAX) {
                    companion.uncounted.insert(static_cast<int>(*row));
                }
            }
        } else if (record[0] == "entered" && record.size() == 3 && !record[2].empty()) {
            const std::optional<int64_t> row = parse_decimal(record[1]);
            if (row && *row >= 1 && *row <= INT32_MAX) {
                companion.entered[static_cast<int>(*row)] = record[2];
            }
        }
    }
    // Identity and hash are the two fields a companion cannot do without; the rest may stay empty.
    if (companion.identity.empty() || companion.protocol_sha256.empty()) {
        return std::nullopt;
    }
    return companion;
}

std::optional<TCompanion> companion_of(const std::filesystem::path& protocol,
                                       std::string_view protocol_bytes) {
    // Read as carefully as a protocol: only a regular file, and never much of it.
    const TProtocolFile file = read_protocol_file(companion_path(protocol), 1024 * 1024);
    if (!file.bytes) {
        return std::nullopt;
    }
    std::optional<TCompanion> companion = read_companion(*file.bytes);
    // The size is compared first, so the protocol is hashed only when the lengths agree.
    if (!companion || companion->protocol_size != protocol_bytes.size() ||
        companion->protocol_sha256 != sha256_hex(protocol_bytes)) {
        return std::nullopt;
    }
    return companion;
}

// Size and hash are taken from the same bytes, so companion_of accepts the result only beside a
// protocol holding exactly those.
TCompanion plain_companion(std::string identity, std::string_view bytes, std::string saved) {
    TCompanion companion;
    companion.identity = std::move(identity);
    companion.protocol_sha256 = sha256_hex(bytes);
    companion.protocol_size = bytes.size();
    companion.saved = std::move(saved);
    return companion;
}

std::string identity_of_bytes(std::string_view protocol_bytes) {
    // Keeps the first 32 of the 64 hex digits, that is 128 bits. The file's name and place play no
    // part.
    return sha256_hex(protocol_bytes).substr(0, 32);
}

// A companion left over from other bytes counts as none, so editing a protocol without renewing
// its companion changes the identity given here.
std::string protocol_identity(const std::filesystem::path& protocol, std::string_view protocol_bytes) {
    const std::optional<TCompanion> companion = companion_of(protocol, protocol_bytes);
    return companion ? companion->identity : identity_of_bytes(protocol_bytes);
}
