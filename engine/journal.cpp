#include "journal.h"

#include "integer.h"
#include "system_reason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace {

uint32_t fnv1a(std::string_view bytes) {
    uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The bytes a field escapes (the escape itself and what would end a field or a line), each with
// the letter that stands for it after a backslash; one table for the writer and the reader.
constexpr std::pair<char, char> escapes[] = {{'\\', '\\'}, {'\t', 't'}, {'\n', 'n'}, {'\r', 'r'}};

constexpr bool escaped(char c) {
    return std::any_of(std::begin(escapes), std::end(escapes), [c](const auto& e) { return e.first == c; });
}

void append_escaped(std::string& line, std::string_view field) {
    // A run of plain bytes goes in at once: a journal line is mostly plain, and is written for
    // every change to the match.
    for (std::size_t from = 0;;) {
        std::size_t at = from;
        while (at < field.size() && !escaped(field[at])) {
            ++at;
        }
        line.append(field.substr(from, at - from));
        if (at == field.size()) {
            return;
        }
        line += '\\';
        line += std::find_if(std::begin(escapes), std::end(escapes), [c = field[at]](const auto& e) {
                    return e.first == c;
                })->second;
        from = at + 1;
    }
}

// The value of eight lowercase hex digits; nothing for anything else.
std::optional<uint32_t> hex8_value(std::string_view digits) {
    if (digits.size() != 8) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (const char c : digits) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

// The fields of a line's body (the part before its checksum); nothing for a bad escape, a carriage
// return or a zero byte.
std::optional<TJournalRecord> split_fields(std::string_view body) {
    TJournalRecord fields;
    fields.reserve(static_cast<std::size_t>(std::count(body.begin(), body.end(), '\t')) + 1);
    fields.emplace_back();
    for (std::size_t from = 0;;) {
        // A run of plain bytes goes in at once.
        std::size_t at = from;
        while (at < body.size() && body[at] != '\t' && body[at] != '\\' && body[at] != '\r' &&
               body[at] != '\0') {
            ++at;
        }
        fields.back().append(body.substr(from, at - from));
        if (at == body.size()) {
            return fields;
        }
        if (body[at] == '\t') {
            fields.emplace_back();
            from = at + 1;
            continue;
        }
        if (body[at] != '\\' || at + 1 == body.size()) {
            return std::nullopt;
        }
        const auto* escape = std::find_if(std::begin(escapes), std::end(escapes),
                                          [c = body[at + 1]](const auto& e) { return e.second == c; });
        if (escape == std::end(escapes)) {
            return std::nullopt;
        }
        fields.back() += escape->first;
        from = at + 2;
    }
}

}  // namespace

std::string journal_line(const TJournalRecord& fields) {
    std::string line;
    std::size_t size = fields.size() + 11;  // the tabs, the checksum and the line's end
    for (const std::string& field : fields) {
        size += field.size();
    }
    line.reserve(size);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += '\t';
        }
        append_escaped(line, fields[i]);
    }
    const uint32_t check = fnv1a(line);
    line += "\t~";
    line += hex8(check);
    line += '\n';
    return line;
}

TJournalContents read_journal(std::string_view bytes, std::string_view magic) {
    TJournalContents contents;
    const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    contents.records.reserve(lines);
    contents.record_ends.reserve(lines);
    std::size_t at = 0;
    int line_number = 0;
    auto stop = [&](const std::string& why) {
        contents.problem = "строка " + std::to_string(line_number) + ": " + why;
    };
    while (at < bytes.size()) {
        ++line_number;
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) {
            stop("оборвана");  // torn by a crash: dropped
            break;
        }
        std::string_view line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);  // a journal that went through a tool that ends lines with CR LF
        }
        const std::size_t mark = line.rfind("\t~");
        if (mark == std::string_view::npos || line.size() - mark != 10 ||
            hex8_value(line.substr(mark + 2)) != fnv1a(line.substr(0, mark))) {
            stop("повреждена");
            break;
        }
        std::optional<TJournalRecord> fields = split_fields(line.substr(0, mark));
        if (!fields) {
            stop("повреждена");
            break;
        }
        if (line_number == 1) {
            if (fields->size() != 2 || (*fields)[0] != magic) {
                stop("это не журнал матча");
                break;
            }
            const std::optional<int64_t> version = parse_decimal((*fields)[1]);
            if (!version || *version < 1 || *version > 1000) {
                stop("неизвестная версия журнала");
                break;
            }
            contents.version = static_cast<int>(*version);
        } else {
            contents.records.push_back(std::move(*fields));
            contents.record_ends.push_back(end + 1);
        }
        at = end + 1;
        contents.trusted_bytes = at;
    }
    // What follows, as far as it can be read at all.
    for (std::size_t from = contents.trusted_bytes; contents.problem && from < bytes.size();) {
        std::size_t end = bytes.find('\n', from);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (const std::size_t mark = line.rfind("\t~"); mark != std::string_view::npos) {
            line = line.substr(0, mark);
        }
        if (auto fields = split_fields(line); fields && fields->size() > 1 && line_number > 1) {
            contents.beyond.push_back(std::move(*fields));
        }
        ++line_number;
        from = end + 1;
    }
    return contents;
}

TJournalWriter::~TJournalWriter() {
    close();
}

std::optional<std::string> TJournalWriter::create(const std::filesystem::path& path) {
    close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        return system_reason(errno);
    }
    path_ = path;
    remember_file();
    // The folder's entry for the new file must survive a power loss too.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    add({journal_magic, std::to_string(journal_version)});
    return commit();
}

std::optional<std::string> TJournalWriter::reopen(const std::filesystem::path& path, std::size_t keep_bytes) {
    close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) {
        return system_reason(errno);
    }
    path_ = path;
    remember_file();
    if (::ftruncate(fd_, static_cast<off_t>(keep_bytes)) != 0 || ::fdatasync(fd_) != 0) {
        const int error = errno;
        close();
        return system_reason(error);
    }
    return std::nullopt;
}

void TJournalWriter::add(const TJournalRecord& fields) {
    if (fd_ >= 0) {
        pending_ += journal_line(fields);
    }
}

std::optional<std::string> TJournalWriter::commit() {
    if (fd_ < 0 || pending_.empty()) {
        return std::nullopt;
    }
    // One write for everything queued: a process killed in between leaves whole records or none.
    for (std::size_t written = 0; written < pending_.size();) {
        const ssize_t n = ::write(fd_, pending_.data() + written, pending_.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            close();
            return system_reason(error);
        }
        written += static_cast<std::size_t>(n);
    }
    pending_.clear();
    if (::fdatasync(fd_) != 0) {
        const int error = errno;
        close();
        return system_reason(error);
    }
    // Written where nobody can find it again: the file was deleted (its folder too, perhaps) or
    // another file stands under its name now.
    struct stat open_file {};
    struct stat named {};
    if (::fstat(fd_, &open_file) == 0 && open_file.st_nlink == 0) {
        close();
        return "файл журнала удалён";
    }
    if (::stat(path_.c_str(), &named) != 0 || static_cast<uint64_t>(named.st_dev) != device_ ||
        static_cast<uint64_t>(named.st_ino) != inode_) {
        close();
        return "файл журнала перемещён или удалён";
    }
    return std::nullopt;
}

void TJournalWriter::remember_file() {
    struct stat open_file {};
    if (::fstat(fd_, &open_file) == 0) {
        device_ = static_cast<uint64_t>(open_file.st_dev);
        inode_ = static_cast<uint64_t>(open_file.st_ino);
    }
}

void TJournalWriter::close() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    pending_.clear();
}

std::optional<std::string> read_journal_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}
