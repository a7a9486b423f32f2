// The tournament statistics program: team files of a configuration, any number of protocol files
// or folders of them, one workbook of totals. Kept apart from main() so that tests run it whole.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// Exit statuses: 0 the workbook is written; 1 it could not be; 2 nothing to do (a wrong command
// line, a configuration without its required files).
int run_stats(const std::vector<std::string>& arguments, const std::filesystem::path& default_config,
              std::ostream& out, std::ostream& err, bool terminal);
