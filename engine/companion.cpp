#include "companion.h"

#include "integer.h"
#include "journal.h"
#include "match_identity.h"
#include "protocol_reader.h"
#include "sha256.h"
#include "text.h"

std::filesystem::path companion_path(const std::filesystem::path& protocol) {
    std::filesystem::path path = protocol;
    if (fold_case(path.extension().string()) == ".fty") {
        return path.replace_extension(companion_extension);
    }
    return path += companion_extension;
}

std::string companion_file(const TCompanion& companion) {
    return journal_line({companion_magic, "1"}) + journal_line({"match", companion.identity}) +
           journal_line({"protocol", companion.protocol_sha256, std::to_string(companion.protocol_size)}) +
           journal_line({"saved", companion.saved});
}

std::optional<TCompanion> read_companion(std::string_view bytes) {
    const TJournalContents contents = read_journal(bytes, companion_magic);
    if (contents.version != 1 || contents.problem) {
        return std::nullopt;
    }
    TCompanion companion;
    for (const TJournalRecord& record : contents.records) {
        if (record[0] == "match" && record.size() == 2 && is_match_identity(record[1])) {
            companion.identity = record[1];
        } else if (record[0] == "protocol" && record.size() == 3 && record[1].size() == 64) {
            const std::optional<int64_t> size = parse_decimal(record[2]);
            if (!size || *size < 0) {
                return std::nullopt;
            }
            companion.protocol_sha256 = record[1];
            companion.protocol_size = static_cast<uint64_t>(*size);
        } else if (record[0] == "saved" && record.size() == 2) {
            companion.saved = record[1];
        }
    }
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
    if (!companion || companion->protocol_size != protocol_bytes.size() ||
        companion->protocol_sha256 != sha256_hex(protocol_bytes)) {
        return std::nullopt;
    }
    return companion;
}

std::string identity_of_bytes(std::string_view protocol_bytes) {
    return sha256_hex(protocol_bytes).substr(0, 32);
}

std::string protocol_identity(const std::filesystem::path& protocol, std::string_view protocol_bytes) {
    const std::optional<TCompanion> companion = companion_of(protocol, protocol_bytes);
    return companion ? companion->identity : identity_of_bytes(protocol_bytes);
}
