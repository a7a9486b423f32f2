/*
 * Converts between a millisecond count since the epoch and local-time text, and rearranges written
 * text for people to read. Formatting goes through local_time, which splits the count into
 * calendar fields for strftime; moment_of goes back through sscanf and mktime. shown_day_of and
 * shown_moment use neither clock nor time zone: they check the layout and cut the digits out by
 * position.
 */
#include "moments.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

std::tm local_time(int64_t wall_ms) {
    const auto moment = static_cast<std::time_t>(wall_ms / 1000);
    std::tm local{};
    // localtime_r fills this function's own struct, where plain localtime would hand out a buffer
    // shared by the whole process.
    localtime_r(&moment, &local);
    return local;
}

// Whether the text begins with "YYYY-MM-DD HH:MM:SS".
bool is_written(std::string_view text) {
    if (text.size() < 19) {
        return false;
    }
    for (std::size_t i = 0; i < 19; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // Zero means a digit is expected here. Only the shape is tested, not the ranges, so
        // "2026-99-99 99:99:99" passes too.
        const char separator = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : 0;
        if (separator != 0 ? text[i] != separator : !digit) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string written_moment(int64_t wall_ms, bool milliseconds) {
    const std::tm local = local_time(wall_ms);
    char text[48];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    if (!milliseconds) {
        return text;
    }
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(((wall_ms % 1000) + 1000) % 1000));
    return std::string(text) + fraction;
}

std::optional<int64_t> moment_of(std::string_view written) {
    std::tm local{};
    int milliseconds = 0;
    char tail = 0;
    // sscanf needs a terminating zero, which a string_view does not promise.
    const std::string text(written);
    const int read =
        std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c%3d", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &tail, &milliseconds);
    // "2026-12-15 09:45:12" reads 6 fields and with ".345" it reads 8; a seventh field other than
    // a dot rejects the text.
    if (read < 6 || (read >= 7 && tail != '.')) {
        return std::nullopt;
    }
    // tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11; the -1 below
    // lets mktime work out whether summer time applies.
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    const std::time_t moment = std::mktime(&local);
    if (moment == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(moment) * 1000 + (read == 8 ? milliseconds : 0);
}

std::string shown_day(int64_t wall_ms) {
    const std::tm local = local_time(wall_ms);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &local);
    return text;
}

std::string shown_minute(int64_t wall_ms) {
    const std::tm local = local_time(wall_ms);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

std::string shown_day_of(std::string_view written) {
    if (!is_written(written)) {
        return std::string(written);
    }
    return std::string(written.substr(8, 2)) + "." + std::string(written.substr(5, 2)) + "." +
           std::string(written.substr(0, 4));
}

std::string shown_moment(std::string_view written) {
    if (!is_written(written)) {
        return std::string(written);
    }
    return shown_day_of(written) + " " + std::string(written.substr(11, 8));
}

std::optional<int64_t> file_written_at(const std::filesystem::path& file) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    // The file clock may count from another epoch, so the time is moved to the system clock before
    // its milliseconds are taken.
    const auto moment =
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::file_clock::to_sys(written));
    return moment.time_since_epoch().count();
}
