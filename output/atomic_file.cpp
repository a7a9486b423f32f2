#include "atomic_file.h"
#include "system_reason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

std::optional<std::filesystem::path> resolve_links(const std::filesystem::path& target, int& error) {
    constexpr int max_links = 40;  // as the kernel allows in one lookup
    std::filesystem::path path = target;
    for (int hop = 0;; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return path;  // a new file (or a link to one that is still to be made)
            }
            error = errno;
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            return path;
        }
        if (hop == max_links) {
            error = ELOOP;
            return std::nullopt;
        }
        std::error_code code;
        const std::filesystem::path next = std::filesystem::read_symlink(path, code);
        if (code) {
            error = code.value();
            return std::nullopt;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

namespace {

// The permission bits a new file gets: the usual ones, under the process's umask.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Flushes a folder's entries, so that a rename in it survives a power loss.
int sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    // Some file systems cannot flush a folder; there is nothing more to do on them.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        error = errno;
    }
    ::close(fd);
    return error;
}

}  // namespace

std::optional<std::string> write_file_atomically(const std::filesystem::path& target,
                                                 std::string_view bytes) {
    int error = 0;
    const std::optional<std::filesystem::path> resolved = resolve_links(target, error);
    if (!resolved) {
        return system_reason(error);
    }
    const std::filesystem::path& file = *resolved;
    struct stat existing {};
    const bool exists = ::stat(file.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            return system_reason(EISDIR);
        }
        // Replacing by rename would get past a file's own protection: a file the user may not
        // write, or one marked read-only, is refused as writing into it would be.
        if (::access(file.c_str(), W_OK) != 0) {
            return system_reason(errno);
        }
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            return system_reason(EACCES);
        }
    }

    TFileBeside temporary(file);
    if (temporary.error() != 0) {
        return system_reason(temporary.error());
    }
    // The new file keeps what the old one had: its permission bits and, where the process may
    // set them, its owner and group.
    const int fd = temporary.descriptor();
    if (::fchmod(fd, exists ? existing.st_mode & 07777 : new_file_mode()) != 0) {
        return system_reason(errno);
    }
    if (exists && ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        [[maybe_unused]] const int group_only = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
    if (!temporary.write(bytes) || !temporary.flush_to_disk() || !temporary.put_in_place()) {
        return system_reason(temporary.error());
    }
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (const int code = sync_folder(folder)) {
        return system_reason(code);
    }
    return std::nullopt;
}

std::optional<std::string> replace_file(const std::filesystem::path& target, std::string_view bytes) {
    TFileBeside temporary(target);
    if (temporary.error() == 0) {
        ::fchmod(temporary.descriptor(), new_file_mode());
    }
    if (temporary.error() != 0 || !temporary.write(bytes) || !temporary.put_in_place()) {
        return system_reason(temporary.error());
    }
    return std::nullopt;
}

TFileBeside::TFileBeside(const std::filesystem::path& target) : target_(target) {
    // A short name of its own in the target's folder, whatever the target's name is.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::string pattern = (folder / ".fieldtally-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    path_ = name.data();
}

TFileBeside::~TFileBeside() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!placed_ && !path_.empty()) {
        ::unlink(path_.c_str());
    }
}

bool TFileBeside::failed(int code) {
    error_ = error_ != 0 ? error_ : code;
    return false;
}

bool TFileBeside::write(std::string_view bytes) {
    if (fd_ < 0) {
        return failed(EBADF);
    }
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return failed(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool TFileBeside::flush_to_disk() {
    return fd_ >= 0 && ::fsync(fd_) == 0 ? true : failed(fd_ < 0 ? EBADF : errno);
}

bool TFileBeside::close() {
    if (fd_ < 0) {
        return error_ == 0 && !path_.empty() ? true : failed(EBADF);
    }
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? true : failed(errno);
}

bool TFileBeside::put_in_place() {
    if (!close()) {
        return false;
    }
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        return failed(errno);
    }
    placed_ = true;
    return true;
}
