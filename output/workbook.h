// Writing the report's cells into an .xlsx workbook, and reading a part of such a file back,
// which the writer uses to check what it wrote.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "report_layout.h"

// One sheet of a workbook: its name (the library's default when empty), its cells, and the
// widths of its first columns.
struct TSheet {
    std::string name;
    std::vector<TReportCell> cells;
    std::vector<double> widths;
};

// Writes a new workbook of these sheets, in order; the reason on failure. The file is created
// anew (an existing file or link of that name is refused, never written through), and the
// library's temporary parts are kept in the same folder. A workbook whose sheets or shared
// strings did not reach the disk whole counts as a failure, and then no file is left behind.
std::optional<std::string> write_workbook(const std::filesystem::path& path,
                                          const std::vector<TSheet>& sheets);

// Writes the workbook beside `path` and then puts it in the place of whatever file `path` names,
// readable as any new file of the user is (the umask's permissions); on failure that file stays
// as it was.
std::optional<std::string> replace_with_workbook(const std::filesystem::path& path,
                                                 const std::vector<TSheet>& sheets);

// The report's workbook: one sheet, written as write_workbook does (readable by this user alone).
std::optional<std::string> write_report_workbook(const std::filesystem::path& path,
                                                 const std::vector<TReportCell>& cells);

// Makes a new folder below `parent` that only this user may enter (mode 0700), under a name
// nobody can guess beforehand; the reason on failure.
std::optional<std::filesystem::path> make_private_folder(const std::filesystem::path& parent,
                                                         std::string* reason);

// The uncompressed content of one entry of a zip archive (such as "xl/worksheets/sheet1.xml"),
// nothing when the file or the entry cannot be read.
std::optional<std::string> read_zip_entry(const std::filesystem::path& archive, const std::string& name);
