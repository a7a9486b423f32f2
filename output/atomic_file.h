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

// Returns the system's reason on failure; the target is then exactly as it was and no
// temporary file is left behind.
std::optional<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Replaces a small file that others read while it changes: the bytes go to a temporary file
// beside it, which is then renamed over it, so a reader sees the old bytes or the new, never a
// part. Nothing is flushed to disk (the content is live, not a record). The reason on failure.
std::optional<std::string> replace_file(const std::filesystem::path& target, std::string_view bytes);
