// Commands in tests: what a log row counts, as text, and a command read from text that must be valid.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "command.h"
#include "event_log.h"

inline std::optional<std::string> counted_text(const TLogRows& log, int row) {
    const std::optional<TCommand>& counted = log.counted(row);
    return counted ? std::optional<std::string>(counted->text) : std::nullopt;
}

inline TCommand command_of(const TMatch& match, std::string_view text) {
    TCommandRead read = read_command(match, text);
    if (!read.command) {
        throw std::invalid_argument(std::string(text) + ": " + read.check.text);
    }
    return std::move(*read.command);
}
