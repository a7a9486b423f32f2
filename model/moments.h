// Moments of the wall clock as the program writes and shows them: one form written into its files
// ("2026-12-15 09:45:12.345", or to the second), one shown to people ("15.12.2026 09:45:12"), both
// in local time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A moment (ms since the epoch) as the files write it.
std::string written_moment(int64_t wall_ms, bool milliseconds = true);
// The moment a written one names; nothing for a text that is none.
std::optional<int64_t> moment_of(std::string_view written);

// The day of a moment as people read it: "15.12.2026".
std::string shown_day(int64_t wall_ms);
// The time of day of a moment to the minute: "09:45".
std::string shown_minute(int64_t wall_ms);
// A written moment as people read it, to the second ("15.12.2026 09:45:12"), or only its day; a text
// that is no written moment is shown as it stands.
std::string shown_moment(std::string_view written);
std::string shown_day_of(std::string_view written);

// When a file was last written (ms since the epoch); nothing when that cannot be told.
std::optional<int64_t> file_written_at(const std::filesystem::path& file);
