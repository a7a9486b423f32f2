// A read-only INI file with the classic profile semantics the configuration was written for:
// case-insensitive names, the first of a repeated key or section wins, quotes around a value
// dropped, values cut to 2047 characters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

private:
    struct TBlock {
        std::unordered_map<std::string, std::string> values;  // folded key -> first value
    };

    const TBlock* find_block(std::string_view section) const;

    bool exists_ = false;
    std::vector<std::string> section_names_;
    std::vector<TBlock> blocks_;                                // in file order
    std::unordered_map<std::string, std::size_t> first_block_;  // folded name -> first block
};
