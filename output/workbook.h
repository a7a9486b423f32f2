// Writing the report's cells into an .xlsx workbook, and reading a part of such a file back,
// which the writer uses to check what it wrote.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "report_layout.h"

// Writes a new workbook of one sheet; the reason on failure. The file is created anew (an
// existing file or link of that name is refused, never written through), and the library's
// temporary parts are kept in the same folder. A workbook whose sheet or shared strings did not
// reach the disk whole counts as a failure, and then no file is left behind.
std::optional<std::string> write_report_workbook(const std::filesystem::path& path,
                                                 const std::vector<TReportCell>& cells);

// Makes a new folder below `parent` that only this user may enter (mode 0700), under a name
// nobody can guess beforehand; the reason on failure.
std::optional<std::filesystem::path> make_private_folder(const std::filesystem::path& parent,
                                                         std::string* reason);

// The uncompressed content of one entry of a zip archive (such as "xl/worksheets/sheet1.xml"),
// nothing when the file or the entry cannot be read.
std::optional<std::string> read_zip_entry(const std::filesystem::path& archive, const std::string& name);
