// Writing the report's cells into an .xlsx workbook, and reading a part of such a file back,
// which the writer uses to check what it wrote.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "report_layout.h"

// One sheet of a workbook: its name (the library's default when empty), its cells, and how they
// look and print. The cells are written as they are; the rest is formatting only.
struct TSheet {
    std::string name;
    std::vector<TReportCell> cells;
    std::vector<double> widths;      // of the first columns; none given: every column fitted to its cells
    int header_rows = 0;             // bold, a line under them, frozen on screen, repeated on printed pages
    std::vector<int> bold_rows;      // further rows in bold (from 1)
    std::vector<int> right_columns;  // columns aligned right (from 1)
    int signed_column = 0;           // its numbers show their sign, negative ones in red (0: none)
    bool fit_page_width = false;     // printed on A4, one page wide (landscape only for a very wide table)
    bool one_page = false;           // with fit_page_width: one page tall as well
    bool hide_empty_rows = false;    // rows the layout leaves without a cell are hidden (they stay)
    std::string print_header;        // the printed pages' header, centred
};

// The workbook's document properties.
struct TWorkbookProperties {
    std::string title;
    std::string subject;
    std::string author;
};

// A name the spreadsheet programs take for a sheet: at most 31 characters, none of []:*?/\, not
// empty, not beginning or ending with an apostrophe, and not one of `taken` (a number is added).
std::string sheet_name(const std::string& wanted, const std::vector<std::string>& taken = {});

// The widths of the columns that fit their cells' texts and numbers (Cyrillic counted by
// characters), from column 1.
std::vector<double> fitted_widths(const std::vector<TReportCell>& cells);

// Writes a new workbook of these sheets, in order; the reason on failure. The file is created
// anew (an existing file or link of that name is refused, never written through), and the
// library's temporary parts are kept in the same folder. A workbook whose sheets or shared
// strings did not reach the disk whole counts as a failure, and then no file is left behind.
std::optional<std::string> write_workbook(const std::filesystem::path& path,
                                          const std::vector<TSheet>& sheets,
                                          const TWorkbookProperties& properties = {});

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
