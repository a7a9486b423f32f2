#include "atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace {

std::string system_reason(int error) {
    return std::strerror(error);
}

std::string temporary_name(const std::filesystem::path& target) {
    std::random_device seed;
    std::mt19937 random(seed());
    return "." + target.filename().string() + "." + std::to_string(random() % 1000000) + ".tmp";
}

}  // namespace

std::optional<std::string> write_file_atomically(const std::filesystem::path& target,
                                                 std::string_view bytes) {
    std::error_code error;
    if (std::filesystem::is_directory(target, error)) {
        return system_reason(EISDIR);
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder / temporary_name(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return system_reason(errno);
        }
    }
    if (fd < 0) {
        return system_reason(EEXIST);
    }
    auto fail = [&](int code) -> std::optional<std::string> {
        ::close(fd);
        ::unlink(temporary.c_str());
        return system_reason(code);
    };
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        return fail(errno);
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return system_reason(code);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return system_reason(code);
    }
    return std::nullopt;
}
