/*
 * Guards a folder by holding an exclusive flock on a file in it for as long as the descriptor
 * stays open. take() opens and checks the file, locks it without waiting and keeps the descriptor
 * in fd_, where -1 stands for no lock. Moves hand the descriptor over, and the destructor closes
 * it. holds() compares the open file with the one now under the lock's name.
 */
#include "desk_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "system_reason.h"

TDeskLock::~TDeskLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // the lock goes with it
    }
}

TDeskLock::TDeskLock(TDeskLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TDeskLock& TDeskLock::operator=(TDeskLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

TDeskLock::TResult TDeskLock::take(const std::filesystem::path& folder, std::string* reason) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    const std::filesystem::path path = folder / desk_lock_name;
    // Never through a link, and only an ordinary file: the lock's name is no way to make the desk
    // write its number over somebody's file.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        if (reason != nullptr) {
            *reason =
                errno == ELOOP ? std::string("это символическая ссылка, а не файл") : system_reason(errno);
        }
        return TResult::failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (reason != nullptr) {
            *reason = "это не обычный файл";
        }
        return TResult::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close() may overwrite errno, so the error flock gave is kept first.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return TResult::held_elsewhere;
        }
        if (reason != nullptr) {
            *reason = system_reason(error);
        }
        return TResult::failed;
    }
    // The holder's process number, for whoever looks at the folder; the lock itself is flock's.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, so a shorter number leaves no tail: 99 over 12345 would read 99, then 45 on
    // the next line. The lock is held by now and does not depend on this write succeeding.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    // An earlier lock is let go only once the new one is taken, so a failed take() leaves it held.
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
    return TResult::taken;
}

bool TDeskLock::holds(const std::filesystem::path& folder) const {
    if (fd_ < 0) {
        return false;
    }
    struct stat named {};
    struct stat open {};
    return ::stat((folder / desk_lock_name).c_str(), &named) == 0 && ::fstat(fd_, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}
