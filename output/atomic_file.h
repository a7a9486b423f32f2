// Writing a file so that a failure never damages what was there: the bytes go to a
// temporary file in the target's folder, are flushed to disk, and only then replace the target;
// the folder is flushed after that, so the replacement survives a power loss. The new file keeps
// the old one's permission bits and owner, a symbolic link is saved through (it stays a link),
// and a file the user may not write, or one marked read-only, is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The file a path finally names: a symbolic link is followed (relative links from the link's own
// folder), so that saving through a link replaces the file it points to and the link stays. Nothing
// (and the system's error number in `error`) when the path cannot be followed.
std::optional<std::filesystem::path> resolve_links(const std::filesystem::path& target, int& error);

// Returns the system's reason on failure; the target is then exactly as it was and no
// temporary file is left behind.
std::optional<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// A new file beside a target, under a name of its own, that takes the target's place by a rename
// once it is complete: how the protocol, the live files and the report's workbooks are written, so
// that nobody ever finds half a file. Until it is put in place it is removed when it goes.
class TFileBeside {
public:
    // Creates it (error() says why it could not be).
    explicit TFileBeside(const std::filesystem::path& target);
    ~TFileBeside();
    TFileBeside(const TFileBeside&) = delete;
    TFileBeside& operator=(const TFileBeside&) = delete;

    // The system's error number when it could not be created or written; 0 while all is well.
    int error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }
    // Its descriptor while open; -1 once closed.
    int descriptor() const { return fd_; }
    // Each returns false (error() then says why) on failure.
    bool write(std::string_view bytes);
    bool flush_to_disk();
    // Closes it, for a writer that opens it by its path.
    bool close();
    // Closed and renamed over the target.
    bool put_in_place();

private:
    bool failed(int code);

    std::filesystem::path target_;
    std::filesystem::path path_;
    int fd_ = -1;
    int error_ = 0;
    bool placed_ = false;
};

// Replaces a small file that others read while it changes: the bytes go to a temporary file
// beside it, which is then renamed over it, so a reader sees the old bytes or the new, never a
// part. Nothing is flushed to disk (the content is live, not a record). The reason on failure.
std::optional<std::string> replace_file(const std::filesystem::path& target, std::string_view bytes);
