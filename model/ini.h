// A read-only INI file with the classic profile semantics the configuration was written for:
// case-insensitive names, the first of a repeated key or section wins, quotes around a value
// dropped, values cut to 2047 characters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    static constexpr std::size_t max_value_length = 2047;

    TIniFile() = default;

    // Parses a file's bytes (Windows-1251, or UTF-8 as decode_config_text recognises it).
    static TIniFile from_bytes(std::string_view bytes);

    // Reads the file at `path`. A missing file, a directory or an unreadable file gives a reader
    // on which every list is empty and every key reads its default; `exists()` then says false.
    static TIniFile open(const std::filesystem::path& path);

    bool exists() const { return exists_; }

    // The value of a key, absent when the section or the key is absent.
    std::optional<std::string> read_value(std::string_view section, std::string_view key) const;
    std::string read_string(std::string_view section, std::string_view key, std::string_view fallback) const;
    // A value that is no integer gives the fallback.
    int32_t read_integer(std::string_view section, std::string_view key, int32_t fallback) const;

    // Every section header in file order, a repeated one each time.
    const std::vector<std::string>& section_names() const { return section_names_; }

    // True only when the first block of that name holds at least one key.
    bool section_present(std::string_view section) const;

    // For reading many keys of one section: its first block (nothing when absent or keyless, as
    // section_present says), then values by key, as read_value reads them.
    std::optional<uint32_t> present_block(std::string_view section) const;
    std::optional<std::string_view> value_in(uint32_t block, std::string_view key) const;

private:
    // A section (block == no_block; `value` then is its first block's index) or a key of a block;
    // names are kept folded in `folded_`, values as spans of `text_`.
    static constexpr uint32_t no_block = UINT32_MAX;
    struct TEntry {
        uint32_t block = no_block;
        uint32_t name_at = 0;
        uint32_t name_size = 0;
        uint32_t value_at = 0;
        uint32_t value_size = 0;
    };

    // The entry of that block and folded name, or nullptr.
    const TEntry* find(uint32_t block, std::string_view folded) const;
    // Adds the entry unless its block already has that name (the first one wins).
    void add(TEntry entry);
    std::optional<uint32_t> find_block(std::string_view section) const;

    bool exists_ = false;
    std::string text_;    // the decoded file: every value is a span of it
    std::string folded_;  // every name, folded, one after another
    std::vector<std::string> section_names_;
    std::vector<bool> block_has_keys_;  // in file order
    std::vector<TEntry> entries_;
    std::vector<uint32_t> slots_;  // open addressing over entries_: index + 1, 0 for a free slot
};
