#include "ini.h"

#include <fstream>
#include <iterator>

#include "encoding.h"
#include "integer.h"
#include "text.h"

namespace {

std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A NUL ends the name or value it stands in.
std::string_view cut_at_nul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

std::string clean_value(std::string_view raw) {
    std::string_view value = trim_blanks(cut_at_nul(raw));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.front() == value.back()) {
        value = value.substr(1, value.size() - 2);
    }
    if (value.size() > TIniFile::max_value_length) {  // only then can it hold too many characters
        return utf8_prefix(value, TIniFile::max_value_length);
    }
    return std::string(value);
}

}  // namespace

TIniFile TIniFile::from_bytes(std::string_view bytes) {
    TIniFile ini;
    ini.exists_ = true;
    const std::string text = decode_config_text(bytes);
    TBlock* current = nullptr;  // keys before the first findable section go nowhere
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line = trim_blanks(std::string_view(text).substr(pos, end - pos));
        pos = text.find_first_not_of("\r\n", end);
        if (pos == std::string::npos) {
            pos = text.size();
        }
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            std::string_view name = line.substr(1);
            name = name.substr(0, name.find(']'));
            name = trim_blanks(cut_at_nul(name));
            if (name.empty()) {
                current = nullptr;  // "[]" opens nothing that can be found or listed
                continue;
            }
            std::string section(name);
            ini.blocks_.emplace_back();
            const std::size_t index = ini.blocks_.size() - 1;
            ini.first_block_.try_emplace(fold_case(section), index);
            ini.section_names_.push_back(std::move(section));
            current = &ini.blocks_.back();
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || current == nullptr) {
            continue;
        }
        const std::string_view key = trim_blanks(cut_at_nul(line.substr(0, equals)));
        current->values.try_emplace(fold_case(key), clean_value(line.substr(equals + 1)));
    }
    return ini;
}

TIniFile TIniFile::open(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return {};
    }
    return from_bytes(bytes);
}

const TIniFile::TBlock* TIniFile::find_block(std::string_view section) const {
    const auto found = first_block_.find(fold_case(section));
    return found == first_block_.end() ? nullptr : &blocks_[found->second];
}

std::optional<std::string> TIniFile::read_value(std::string_view section, std::string_view key) const {
    const TBlock* block = find_block(section);
    if (block == nullptr || key.empty()) {
        return std::nullopt;
    }
    const auto found = block->values.find(fold_case(key));
    if (found == block->values.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string TIniFile::read_string(std::string_view section, std::string_view key,
                                  std::string_view fallback) const {
    auto value = read_value(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

int32_t TIniFile::read_integer(std::string_view section, std::string_view key, int32_t fallback) const {
    const auto value = read_value(section, key);
    if (!value) {
        return fallback;
    }
    return parse_integer(*value).value_or(fallback);
}

bool TIniFile::section_present(std::string_view section) const {
    const TBlock* block = find_block(section);
    return block != nullptr && !block->values.empty();
}
