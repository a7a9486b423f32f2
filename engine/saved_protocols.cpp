/*
 * Keeps the paths of saved protocols in order, the latest last, and answers questions about them
 * from what the files hold at that moment. saved() changes the list and writes it out; keep_in()
 * replaces it with what a file holds, and until keep_in() has named a file the list stays in
 * memory. Both listing and fetching copy the list under the mutex, then go path by path through
 * known(), which gives a file's hash from a cache while its size and time stand. A request brings
 * a hash, which is compared with those of the listed files, so no path is built from it.
 */
#include "saved_protocols.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "atomic_file.h"
#include "companion.h"
#include "journal.h"
#include "json.h"
#include "protocol_reader.h"
#include "sha256.h"

namespace {

// A companion file is a few lines; more is no companion.
constexpr std::size_t largest_companion = 64 * 1024;

// Capital digits are refused, because the hashes are compared as text: the same number in another
// case would match nothing.
bool is_sha256(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string file_time_text(std::filesystem::file_time_type written) {
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it becomes a time_t.
    const std::time_t moment = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    std::tm local{};
    // localtime_r fills the caller's own structure; plain localtime shares one between threads,
    // and this runs on whichever thread asks for the list.
    localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The companion beside `protocol` when it belongs to the bytes of that hash and size.
std::optional<TCompanion> companion_for(const std::filesystem::path& protocol, const std::string& sha256,
                                        uint64_t size, std::string* bytes = nullptr) {
    TProtocolFile file = read_protocol_file(companion_path(protocol), largest_companion);
    if (!file.bytes) {
        return std::nullopt;
    }
    std::optional<TCompanion> companion = read_companion(*file.bytes);
    // Both hash and size must agree. A companion left from an earlier save under the same name is
    // treated as no companion, so its data is not shown with other bytes.
    if (!companion || companion->protocol_sha256 != sha256 || companion->protocol_size != size) {
        return std::nullopt;
    }
    // Handed out after the match is established, so on any refusal the caller's string is left as
    // it was.
    if (bytes != nullptr) {
        *bytes = std::move(*file.bytes);
    }
    return companion;
}

}  // namespace

void TSavedProtocols::keep_in(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> paths;
    // The list is built in a local without the lock. A file that cannot be read, or has another
    // version, leaves it empty, and that empty list still replaces the one in memory.
    if (const std::optional<std::string> bytes = read_protocol_file(file, 1024 * 1024).bytes) {
        const TJournalContents contents = read_journal(*bytes, saved_protocols_magic);
        if (contents.version == 1) {
            for (const TJournalRecord& record : contents.records) {
                // A record of another shape is passed over and the rest still read. A relative
                // path is dropped, since its meaning would depend on the folder the program was
                // started in.
                if (record.size() == 2 && record[0] == "protocol" &&
                    std::filesystem::path(record[1]).is_absolute()) {
                    // A path listed twice keeps its last place: A, B, A becomes B, A.
                    std::erase(paths, record[1]);
                    paths.emplace_back(record[1]);
                }
            }
        }
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    file_ = file;
    paths_ = std::move(paths);
}

std::optional<std::string> TSavedProtocols::saved(const std::filesystem::path& path) {
    // One spelling for each path, so that "x/../a" and "a" are one entry. This works on the text
    // alone: symbolic links are not resolved.
    const std::filesystem::path absolute = std::filesystem::absolute(path).lexically_normal();
    std::vector<std::filesystem::path> paths;
    std::filesystem::path file;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Taken out first and added again at the end, so a protocol saved twice moves to the
        // latest place instead of appearing twice.
        std::erase(paths_, absolute);
        // What is gone from the disk is forgotten here, once the desk writes the list anyway.
        std::erase_if(paths_, [](const std::filesystem::path& each) {
            std::error_code error;
            // When the system cannot tell whether the file exists, error is set and the path
            // stays; a definite absence removes it.
            return !std::filesystem::exists(each, error) && !error;
        });
        paths_.push_back(absolute);
        if (paths_.size() > max_remembered) {
            // The oldest go from the front: with 1001 paths, the first one is dropped.
            paths_.erase(paths_.begin(), paths_.end() - static_cast<std::ptrdiff_t>(max_remembered));
        }
        // Copies, so that the mutex is free while the list is being written to disk.
        paths = paths_;
        file = file_;
    }
    if (file.empty()) {
        return std::nullopt;
    }
    // keep_in() looks for this same magic and version; change them together, or the next start
    // reads an empty list.
    std::string bytes = journal_line({saved_protocols_magic, "1"});
    for (const std::filesystem::path& each : paths) {
        bytes += journal_line({"protocol", each.string()});
    }
    return write_file_atomically(file, bytes);
}

std::optional<TSavedProtocols::TKnown> TSavedProtocols::known(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return std::nullopt;
    }
    const uint64_t size = std::filesystem::file_size(path, error);
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    const int64_t nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
    {
        // The lock covers the lookup alone, not the reading and hashing below. Two threads may
        // therefore hash the same file at once; the later result simply replaces the earlier.
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = hashes_.find(path);
        if (found != hashes_.end() && found->second.size == size && found->second.written == nanoseconds) {
            return found->second;
        }
    }
    // Read as the statistics read a protocol: only a regular file, never more than a protocol's size.
    const TProtocolFile file = read_protocol_file(path);
    if (!file.bytes) {
        return std::nullopt;
    }
    // The time was taken before the bytes were read. If the file is rewritten in between, its
    // newer time will not match this entry and it is hashed again; a time taken afterwards could
    // keep an old hash under a new time.
    TKnown fresh{file.bytes->size(), nanoseconds, sha256_hex(*file.bytes)};
    const std::lock_guard<std::mutex> lock(mutex_);
    hashes_[path] = fresh;
    return fresh;
}

std::vector<TSavedProtocols::TOffered> TSavedProtocols::offered() {
    std::vector<std::filesystem::path> paths;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        paths = paths_;
    }
    std::vector<TOffered> result;
    for (const std::filesystem::path& path : paths) {
        const std::optional<TKnown> now = known(path);
        // Left out of this answer but kept in the list, so a file that comes back is offered
        // again.
        if (!now) {
            continue;
        }
        TOffered offer;
        offer.name = path.filename().string();
        offer.size = now->size;
        offer.sha256 = now->sha256;
        if (const std::optional<TCompanion> companion = companion_for(path, now->sha256, now->size)) {
            offer.companion = true;
            offer.saved = companion->saved;
        } else {
            // Without a matching companion the file's modification time stands in for the time of
            // the save, or an empty text if that cannot be read.
            std::error_code error;
            const auto written = std::filesystem::last_write_time(path, error);
            offer.saved = error ? std::string() : file_time_text(written);
        }
        result.push_back(std::move(offer));
    }
    return result;
}

std::string TSavedProtocols::offered_json() {
    std::string json = "{\"version\":1,\"protocols\":[";
    bool first = true;
    for (const TOffered& offer : offered()) {
        json += first ? "{\"name\":" : ",{\"name\":";
        first = false;
        append_json_string(json, offer.name);
        // The hash needs no escaping, being hex digits; the name and the time go through
        // append_json_string.
        json += ",\"size\":" + std::to_string(offer.size) + ",\"sha256\":\"" + offer.sha256 + "\"";
        json += std::string(",\"companion\":") + (offer.companion ? "true" : "false") + ",\"saved\":";
        append_json_string(json, offer.saved);
        json += "}";
    }
    json += "]}\n";
    return json;
}

std::optional<std::string> TSavedProtocols::bytes_of(std::string_view sha256) {
    const bool companion = sha256.ends_with(companion_extension);
    // Cut off before the check below, which accepts exactly 64 characters.
    if (companion) {
        sha256.remove_suffix(std::string_view(companion_extension).size());
    }
    if (!is_sha256(sha256)) {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> paths;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        paths = paths_;
    }
    for (const std::filesystem::path& path : paths) {
        const std::optional<TKnown> now = known(path);
        if (!now || now->sha256 != sha256) {
            continue;
        }
        if (companion) {
            std::string bytes;
            // The companion is read afresh and must still belong to the protocol's hash and size,
            // as when it was offered.
            if (companion_for(path, now->sha256, now->size, &bytes)) {
                return bytes;
            }
            return std::nullopt;
        }
        // Read again, and given only if still those bytes: a file replaced in between is not what
        // was asked for.
        TProtocolFile file = read_protocol_file(path);
        if (file.bytes && sha256_hex(*file.bytes) == sha256) {
            // A member is not moved implicitly on return; without std::move the whole protocol
            // would be copied.
            return std::move(file.bytes);
        }
        return std::nullopt;
    }
    return std::nullopt;
}
