#include "ini.h"

#include <algorithm>
#include <fstream>

#include "encoding.h"
#include "integer.h"
#include "text.h"

// The reader makes one pass over the decoded text and keeps every name and value where it found
// it: a league of 255 files of 100 players is read in a few milliseconds, where a map per section
// and a string per name and value spent most of start-up in the allocator.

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

std::string_view clean_value(std::string_view raw) {
    std::string_view value = trim_blanks(cut_at_nul(raw));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.front() == value.back()) {
        value = value.substr(1, value.size() - 2);
    }
    if (value.size() > TIniFile::max_value_length) {  // only then can it hold too many characters
        return value.substr(0, utf8_prefix(value, TIniFile::max_value_length).size());
    }
    return value;
}

char fold_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Appends the folded form of a name: ASCII directly, anything else as fold_case has it.
void append_folded(std::string& out, std::string_view name) {
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out += fold_case(name);
            return;
        }
    }
    for (const char c : name) {
        out += fold_ascii(c);
    }
}

// Calls `use` with the folded form of a name; a short ASCII name, as every name the program asks
// for is, is folded on the stack: lookups are most of what reading a league does.
template <class TUse>
auto with_folded(std::string_view name, TUse&& use) {
    char buffer[64];
    if (name.size() <= sizeof buffer) {
        std::size_t size = 0;
        for (const char c : name) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                break;
            }
            buffer[size++] = fold_ascii(c);
        }
        if (size == name.size()) {
            return use(std::string_view(buffer, size));
        }
    }
    std::string folded;
    append_folded(folded, name);
    return use(std::string_view(folded));
}

uint32_t hash_of(uint32_t block, std::string_view folded) {
    uint32_t hash = 2166136261u ^ block;
    for (const char c : folded) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

}  // namespace

const TIniFile::TEntry* TIniFile::find(uint32_t block, std::string_view folded) const {
    if (slots_.empty()) {
        return nullptr;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash_of(block, folded) & mask;; slot = (slot + 1) & mask) {
        if (slots_[slot] == 0) {
            return nullptr;
        }
        const TEntry& entry = entries_[slots_[slot] - 1];
        if (entry.block == block &&
            std::string_view(folded_).substr(entry.name_at, entry.name_size) == folded) {
            return &entry;
        }
    }
}

void TIniFile::add(TEntry entry) {
    const std::string_view name = std::string_view(folded_).substr(entry.name_at, entry.name_size);
    if (find(entry.block, name) != nullptr) {
        folded_.resize(entry.name_at);  // the first one wins; its name is not kept twice
        return;
    }
    entries_.push_back(entry);
    if (entries_.size() * 2 > slots_.size()) {  // at most half full: probes stay short
        slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
        for (std::size_t index = 0; index < entries_.size(); ++index) {
            const TEntry& each = entries_[index];
            const std::size_t mask = slots_.size() - 1;
            std::size_t slot =
                hash_of(each.block, std::string_view(folded_).substr(each.name_at, each.name_size)) & mask;
            while (slots_[slot] != 0) {
                slot = (slot + 1) & mask;
            }
            slots_[slot] = static_cast<uint32_t>(index + 1);
        }
        return;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash_of(entry.block, name) & mask;
    while (slots_[slot] != 0) {
        slot = (slot + 1) & mask;
    }
    slots_[slot] = static_cast<uint32_t>(entries_.size());
}

TIniFile TIniFile::from_bytes(std::string_view bytes) {
    TIniFile ini;
    ini.exists_ = true;
    ini.text_ = decode_config_text(bytes);
    const std::string_view text = ini.text_;
    uint32_t current = no_block;  // keys before the first findable section go nowhere
    std::size_t pos = 0;
    // The next carriage return and line feed, each found again only once passed: the line ends are
    // found by the library's search rather than byte by byte.
    std::size_t next_cr = text.find('\r');
    std::size_t next_lf = text.find('\n');
    while (pos < text.size()) {
        if (next_cr < pos) {
            next_cr = text.find('\r', pos);
        }
        if (next_lf < pos) {
            next_lf = text.find('\n', pos);
        }
        const std::size_t end = std::min({next_cr, next_lf, text.size()});
        const std::string_view line = trim_blanks(text.substr(pos, end - pos));
        pos = end;
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) {
            ++pos;
        }
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            std::string_view name = line.substr(1);
            name = name.substr(0, name.find(']'));
            name = trim_blanks(cut_at_nul(name));
            if (name.empty()) {
                current = no_block;  // "[]" opens nothing that can be found or listed
                continue;
            }
            current = static_cast<uint32_t>(ini.block_has_keys_.size());
            ini.block_has_keys_.push_back(false);
            ini.section_names_.emplace_back(name);
            const auto at = static_cast<uint32_t>(ini.folded_.size());
            append_folded(ini.folded_, name);
            ini.add({no_block, at, static_cast<uint32_t>(ini.folded_.size() - at), current, 0});
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || current == no_block) {
            continue;
        }
        const std::string_view key = trim_blanks(cut_at_nul(line.substr(0, equals)));
        const std::string_view value = clean_value(line.substr(equals + 1));
        const auto at = static_cast<uint32_t>(ini.folded_.size());
        append_folded(ini.folded_, key);
        ini.add({current, at, static_cast<uint32_t>(ini.folded_.size() - at),
                 value.empty()
                     ? 0
                     : static_cast<uint32_t>(value.data() - text.data()),  // an empty one may point nowhere
                 static_cast<uint32_t>(value.size())});
        ini.block_has_keys_[current] = true;
    }
    return ini;
}

TIniFile TIniFile::open(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return {};
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return {};
    }
    const std::streamoff size = file.tellg();
    std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        return {};
    }
    return from_bytes(bytes);
}

std::optional<uint32_t> TIniFile::find_block(std::string_view section) const {
    const TEntry* entry =
        with_folded(section, [this](std::string_view folded) { return find(no_block, folded); });
    return entry != nullptr ? std::optional<uint32_t>(entry->value_at) : std::nullopt;
}

std::optional<std::string> TIniFile::read_value(std::string_view section, std::string_view key) const {
    const std::optional<uint32_t> block = find_block(section);
    const std::optional<std::string_view> value = block ? value_in(*block, key) : std::nullopt;
    return value ? std::optional<std::string>(*value) : std::nullopt;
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
    return present_block(section).has_value();
}

std::optional<uint32_t> TIniFile::present_block(std::string_view section) const {
    const std::optional<uint32_t> block = find_block(section);
    return block && block_has_keys_[*block] ? block : std::nullopt;
}

std::optional<std::string_view> TIniFile::value_in(uint32_t block, std::string_view key) const {
    if (key.empty() || block >= block_has_keys_.size()) {
        return std::nullopt;
    }
    const TEntry* entry =
        with_folded(key, [this, block](std::string_view folded) { return find(block, folded); });
    if (entry == nullptr) {
        return std::nullopt;
    }
    return std::string_view(text_).substr(entry->value_at, entry->value_size);
}
