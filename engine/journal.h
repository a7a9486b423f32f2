// The lines of a match journal: records appended to a text file and flushed to disk in one piece.
//
// The file is UTF-8 text, one record a line, readable with any text editor:
//
//     fieldtally-journal<TAB>1<TAB>~5e3ac2b1
//     begin<TAB>2026-12-15 09:45:12<TAB>0<TAB>1<TAB>2<TAB>Драконы<TAB>Совы<TAB>~0a1b2c3d
//     ...
//
// A record is its fields separated by tabs, then a tab, "~" and eight hex digits: the FNV-1a
// checksum of everything before that tab. In a field a backslash is written "\\", a tab "\t", a
// line feed "\n" and a carriage return "\r". A line that does not end with a line feed, or whose
// checksum does not match, was torn by a crash or damaged: it and everything after it are left
// out, never misread.
//
// The first record names the format and its version; what the other records hold is the match
// journal's own (match_journal.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* journal_magic = "fieldtally-journal";
inline constexpr int journal_version = 3;
inline constexpr const char* journal_extension = ".ftj";

// One record: its fields, the kind first.
using TJournalRecord = std::vector<std::string>;

// The line of a record, its line feed included.
std::string journal_line(const TJournalRecord& fields);

// What a journal's bytes hold: the records that can be trusted, in order, and where and why the
// reading stopped before the end.
struct TJournalContents {
    int version = 0;  // the version line's number; 0 when the first line is no version line
    std::vector<TJournalRecord> records;   // every record after the version line
    std::vector<std::size_t> record_ends;  // where each record's line ends in the bytes
    std::size_t trusted_bytes = 0;         // the length of the part the records come from
    std::optional<std::string> problem;    // why the rest was left out (line number and reason)
    // What stands after the trusted part, read without trusting it (checksums not checked, a torn
    // last line included as far as it goes): only for telling the secretary what was lost.
    std::vector<TJournalRecord> beyond;
};
TJournalContents read_journal(std::string_view bytes, std::string_view magic = journal_magic);
// A journal file's bytes; nothing when it cannot be read.
std::optional<std::string> read_journal_file(const std::filesystem::path& path);

// Appends records to a journal file and flushes them to disk when asked.
class TJournalWriter {
public:
    TJournalWriter() = default;
    ~TJournalWriter();
    TJournalWriter(const TJournalWriter&) = delete;
    TJournalWriter& operator=(const TJournalWriter&) = delete;

    // Creates a new journal (never replacing a file) and writes its version line; or opens an
    // existing one to go on with, cutting it to `keep_bytes` first (what followed was torn or
    // damaged). The reason on failure.
    std::optional<std::string> create(const std::filesystem::path& path);
    std::optional<std::string> reopen(const std::filesystem::path& path, std::size_t keep_bytes);

    bool is_open() const { return fd_ >= 0; }
    bool has_pending() const { return !pending_.empty(); }
    const std::filesystem::path& path() const { return path_; }

    // Queues a record; nothing reaches the file before commit().
    void add(const TJournalRecord& fields);
    // Writes what is queued in one piece and flushes it to disk. The reason on failure; the
    // journal is closed then, and nothing more is written. A file deleted or moved away under the
    // writer is a failure too: what is written there would be lost with the next crash.
    std::optional<std::string> commit();
    void close();

private:
    void remember_file();

    int fd_ = -1;
    uint64_t device_ = 0, inode_ = 0;  // the file written, to notice it gone
    std::filesystem::path path_;
    std::string pending_;
};
