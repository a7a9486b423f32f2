// The protocols this desk saved, offered read-only to whoever follows its board (the tournament
// program): each by its name, its size and the SHA-256 of its bytes as they are now, and its bytes
// asked for by that hash. Only files the desk itself saved are ever offered; a path is never taken
// from a request.
//
// What was saved is remembered across the desk's restarts in a small file beside the match journals,
// in the journal's lines (journal.h), replaced whole at each save:
//
//   fieldtally-saved 1
//   protocol  PATH    a protocol saved by this desk (absolute), the latest save last
//
// A protocol deleted since is no longer offered (and forgotten at the next save); one changed since
// is offered with the hash of its bytes now, so that whoever fetches it gets what the file holds.
// Its companion file (companion.h) goes with it while it belongs to those bytes.
//
// Every member may be called from any thread: the desk's adds what it saves, the board's thread
// lists and reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* saved_protocols_magic = "fieldtally-saved";
inline constexpr const char* saved_protocols_name = "saved-protocols.ftl";

class TSavedProtocols {
public:
    // At most this many are remembered (the latest): a season's matches on one desk, far over.
    static constexpr std::size_t max_remembered = 1000;

    TSavedProtocols() = default;
    TSavedProtocols(const TSavedProtocols&) = delete;
    TSavedProtocols& operator=(const TSavedProtocols&) = delete;

    // The list kept in `file` from now on, read from it (an unreadable or damaged file gives an empty
    // list, or as much of it as can be trusted).
    void keep_in(const std::filesystem::path& file);
    // The desk saved a protocol at `path`: remembered as the latest, and the list written anew. The
    // system's reason when the list could not be written (the protocol is offered all the same until
    // the desk ends).
    std::optional<std::string> saved(const std::filesystem::path& path);

    struct TOffered {
        std::string name;  // the file's name, without its folder
        uint64_t size = 0;
        std::string sha256;
        bool companion = false;  // its companion file belongs to these bytes
        std::string saved;       // when the protocol was saved, the companion says ("YYYY-MM-DD HH:MM:SS")
    };
    // The protocols that exist now, the latest save last.
    std::vector<TOffered> offered();
    // The same as JSON (UTF-8):
    // {"version":1,"protocols":[{"name":"…","size":1234,"sha256":"…","companion":true,"saved":"…"}]}
    std::string offered_json();
    // The bytes of a protocol offered now by `sha256` (64 lowercase hex digits), or of its companion
    // file when `sha256` ends with ".ftm"; nothing for anything else.
    std::optional<std::string> bytes_of(std::string_view sha256);

private:
    struct TKnown {
        uint64_t size = 0;
        int64_t written = 0;  // the file's modification time, in nanoseconds
        std::string sha256;
    };
    // The hash of the file's bytes now, computed again only when its size or time changed.
    std::optional<TKnown> known(const std::filesystem::path& path);

    std::mutex mutex_;
    std::filesystem::path file_;
    std::vector<std::filesystem::path> paths_;  // the latest last
    std::map<std::filesystem::path, TKnown> hashes_;
};
