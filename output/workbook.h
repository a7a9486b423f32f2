// Writing the report's cells into an .xlsx workbook, and reading a part of such a file back,
// which the writer uses to check what it wrote.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "report_layout.h"

// Writes a new workbook of one sheet; the reason on failure. A workbook whose sheet did not
// reach the disk whole counts as a failure, and then no file is left behind.
std::optional<std::string> write_report_workbook(const std::filesystem::path& path,
                                                 const std::vector<TReportCell>& cells);

// The uncompressed content of one entry of a zip archive (such as "xl/worksheets/sheet1.xml"),
// nothing when the file or the entry cannot be read.
std::optional<std::string> read_zip_entry(const std::filesystem::path& archive, const std::string& name);
