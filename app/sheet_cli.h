// `fieldtally --sheet PROTOCOL.fty -o SHEET.pdf`: the game sheet of a saved protocol written as a
// PDF without any window, laid out as the desk's «Протокол для подписи…» lays it out (GameSheet.h).
// Kept apart from main() so that what it says and how it ends are in one place.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

// `protocol` read against the league of `configuration` (its team files and event types), with its
// companion file when it has one, and the sheet written to `output` (the protocol's name with .pdf
// when empty). A toolkit application must exist (the fonts are the toolkit's). Exit statuses: 0 the
// sheet is written; 1 the protocol cannot be read or the sheet cannot be written; 2 the output is no
// PDF or is the protocol itself, or the configuration lacks its files.
int run_sheet(const std::filesystem::path& configuration, const std::filesystem::path& protocol,
              std::filesystem::path output, std::ostream& out, std::ostream& err);
