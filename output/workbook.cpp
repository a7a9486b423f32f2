/*
 * Writes sheets of cells into an xlsx workbook through a spreadsheet library loaded at run time,
 * then reads the result back to see that it is whole. write_workbook claims a new name, while
 * replace_with_workbook prepares a file beside its target and renames it over afterwards; both
 * leave the filling to write_claimed_workbook. That function closes the workbook before checking
 * it, as the parts are read from the finished file with read_zip_entry. Failures come back as a
 * reason in text, success as an empty optional. Cells count rows and columns from 1, the library
 * from 0.
 */
#include "workbook.h"

#include <dlfcn.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "atomic_file.h"
#include "system_reason.h"
#include "text.h"

namespace {

// Zip numbers are little-endian: the bytes 50 4B 05 06 read as 0x06054b50. The casts to unsigned
// char keep bytes from 0x80 up from being sign-extended. Nothing is checked here, so the caller
// must know that at + 4 lies within the data.
uint32_t read_u32(const std::string& data, std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(data[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3])) << 24;
}

// As read_u32, for two bytes; the caller checks the range.
uint16_t read_u16(const std::string& data, std::size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(data[at]) |
                                 static_cast<unsigned char>(data[at + 1]) << 8);
}

// Unpacks one deflated entry whose unpacked size is already known; anything but exactly `size`
// bytes counts as failure.
std::optional<std::string> inflate_raw(const std::string& compressed, std::size_t size) {
    std::string out(size, '\0');
    z_stream stream{};
    // Negative window bits mean raw deflate: zip entries carry no zlib header or checksum, and
    // with a positive value inflate would reject them.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    // zlib's input pointer is not const by default, but inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // The output buffer already has the full declared size, so a single call with Z_FINISH can do
    // all the work.
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    // Z_STREAM_END alone is not enough: a stream that ends early, with less than the directory
    // promised, must fail too.
    if (result != Z_STREAM_END || stream.total_out != size) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

// Finds an entry by walking the archive's central directory from its end record, and returns the
// unpacked bytes. Gives nothing when the file cannot be read, its structure does not hold
// together, the name is absent or the compression method is neither stored nor deflated. The whole
// archive is held in memory meanwhile.
std::optional<std::string> read_zip_entry(const std::filesystem::path& archive, const std::string& name) {
    std::ifstream file(archive, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The end record alone takes 22 bytes; a file that could not be opened gives no data and
    // leaves here too. The check also keeps the subtraction below from wrapping.
    if (data.size() < 22) {
        return std::nullopt;
    }
    // The end-of-central-directory record lies within the last 64 KiB + 22 bytes.
    std::size_t end = std::string::npos;
    // Searched backwards because a comment of up to 65535 bytes may follow the record, which makes
    // 65557 with its 22 bytes. `at` is unsigned, so 0 is tested before it is decreased.
    for (std::size_t at = data.size() - 22;; --at) {
        if (read_u32(data, at) == 0x06054b50) {
            end = at;
            break;
        }
        if (at == 0 || data.size() - at > 65557) {
            return std::nullopt;
        }
    }
    // `end` is at most size - 22, so both reads stay inside the record. Offset 10 holds the number
    // of entries, offset 16 where the central directory starts.
    const uint16_t entries = read_u16(data, end + 10);
    std::size_t at = read_u32(data, end + 16);
    for (uint16_t i = 0; i < entries; ++i) {
        // The position comes from the file itself, so the 46 fixed bytes of each directory record
        // are checked to be there before its fields are read.
        if (at + 46 > data.size() || read_u32(data, at) != 0x02014b50) {
            return std::nullopt;
        }
        const uint16_t method = read_u16(data, at + 10);
        const uint32_t compressed_size = read_u32(data, at + 20);
        const uint32_t size = read_u32(data, at + 24);
        const uint16_t name_length = read_u16(data, at + 28);
        const uint16_t extra_length = read_u16(data, at + 30);
        const uint16_t comment_length = read_u16(data, at + 32);
        const uint32_t local = read_u32(data, at + 42);
        // The name follows the fixed part and needs a check of its own, since its length is read
        // from the file.
        if (at + 46 + name_length > data.size()) {
            return std::nullopt;
        }
        if (data.compare(at + 46, name_length, name) == 0 && name_length == name.size()) {
            if (local + 30 > data.size() || read_u32(data, local) != 0x04034b50) {
                return std::nullopt;
            }
            // The name and extra lengths are taken from the local header, since its extra field
            // may differ in length from the directory's. The sizes come from the directory,
            // because a local header may leave them zero when the entry was written as a stream.
            const std::size_t start = local + 30 + read_u16(data, local + 26) + read_u16(data, local + 28);
            if (start + compressed_size > data.size()) {
                return std::nullopt;
            }
            const std::string body = data.substr(start, compressed_size);
            // Method 0 is stored, so both sizes must agree; method 8 is deflate.
            if (method == 0) {
                return body.size() == size ? std::optional<std::string>(body) : std::nullopt;
            }
            return method == 8 ? inflate_raw(body, size) : std::nullopt;
        }
        // The next directory record begins after the fixed part and the three variable fields.
        at += 46 + name_length + extra_length + comment_length;
    }
    return std::nullopt;
}

namespace {

// How many times `needle` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& needle) {
    // The search resumes one character after each match's start; the needles used below cannot
    // overlap themselves, so each occurrence counts once.
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// Reads back every part that holds cells and checks that each came out whole: the library can
// report success although a part was cut short (its temporary folder full).
bool parts_are_whole(const std::filesystem::path& path, const std::vector<TSheet>& sheets) {
    // A set, because the shared string table holds each distinct text once however many cells use
    // it.
    std::set<std::string> texts;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const auto sheet = read_zip_entry(path, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
        // The closing tag shows that the part was not cut off, the count that no cell is missing.
        // The needle runs up to the opening quote, so that <cols> and <col> are not counted as
        // cells. Two cells given the same position would come out as one and fail the check.
        if (!sheet || sheet->find("</worksheet>") == std::string::npos ||
            occurrences(*sheet, "<c r=\"") != sheets[i].cells.size()) {
            return false;
        }
        for (const TReportCell& cell : sheets[i].cells) {
            if (!cell.is_number) {
                texts.insert(cell.text);
            }
        }
    }
    // Without text cells there is no string table to check.
    if (texts.empty()) {
        return true;
    }
    const auto strings = read_zip_entry(path, "xl/sharedStrings.xml");
    return strings && strings->find("</sst>") != std::string::npos &&
           occurrences(*strings, "<si>") == texts.size() &&
           strings->find("uniqueCount=\"" + std::to_string(texts.size()) + "\"") != std::string::npos;
}

}  // namespace

std::optional<std::filesystem::path> make_private_folder(const std::filesystem::path& parent,
                                                         std::string* reason) {
    // mkdtemp replaces the six X's with characters that make the name unique.
    const std::string pattern = (parent / "fieldtally-XXXXXX").string();
    // mkdtemp writes the final name into its argument, so it needs a writable, zero-terminated
    // copy. The folder is created with access for its owner alone, and removing it is left to the
    // caller.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        if (reason != nullptr) {
            *reason = system_reason(errno);
        }
        return std::nullopt;
    }
    return std::filesystem::path(name.data());
}

std::string sheet_name(const std::string& wanted, const std::vector<std::string>& taken) {
    std::string clean;
    for (const char c : wanted) {
        // Going byte by byte does not break UTF-8: the characters replaced are ASCII, and bytes of
        // longer characters are never below 0x80. "A/B: 1" becomes "A_B_ 1".
        clean += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_';
    }
    clean = trim_spaces(clean);
    // An apostrophe may not open a sheet's name, so the word is put in front; a blank name becomes
    // the word alone.
    if (clean.empty() || clean.front() == '\'' || clean.back() == '\'') {
        clean = clean.empty() ? std::string("Лист") : "Лист " + clean;
    }
    std::string name = utf8_prefix(clean, 31);
    for (int number = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++number) {
        const std::string suffix = " (" + std::to_string(number) + ")";
        // Cut anew from `clean` each time, so suffixes do not pile up. " (2)" takes 4 of the 31,
        // leaving 27 for the name.
        name = utf8_prefix(clean, 31 - suffix.size()) + suffix;
    }
    return name;
}

// One width per column up to the rightmost one used, each fitted to its longest value. Column
// numbers must start from 1, as 0 would wrap to a huge index.
std::vector<double> fitted_widths(const std::vector<TReportCell>& cells) {
    std::vector<double> widths;
    for (const TReportCell& cell : cells) {
        const auto column = static_cast<std::size_t>(cell.column - 1);
        if (widths.size() <= column) {
            // Columns that are skipped over, or hold only short values, keep the minimum width of
            // 8.
            widths.resize(column + 1, 8);
        }
        // A number gets one place more, which leaves room for a plus sign. A text of 10 characters
        // needs 10 * 1.1 + 2 = 13; from 71 characters on the cap of 80 applies.
        const std::size_t length =
            cell.is_number ? std::to_string(cell.number).size() + 1 : utf8_length(cell.text);
        // A character of the default face is about one unit wide; a little room on both sides.
        widths[column] = std::max(widths[column], std::min(80.0, static_cast<double>(length) * 1.1 + 2));
    }
    return widths;
}

namespace {

// The spreadsheet library, loaded when the first workbook is written rather than at every start of
// the desk: it brings a cryptography library of its own, more than a megabyte of resident memory,
// for a report that most runs never make. Its functions are called through these pointers, typed
// as its header declares them.
struct TXlsxLibrary {
    // decltype does not evaluate its operand, so the header's declarations give the types without
    // linking the program to the library.
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::workbook_set_properties) workbook_set_properties = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::worksheet_set_row_opt) worksheet_set_row_opt = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
    decltype(&::worksheet_repeat_rows) worksheet_repeat_rows = nullptr;
    decltype(&::worksheet_set_paper) worksheet_set_paper = nullptr;
    decltype(&::worksheet_set_landscape) worksheet_set_landscape = nullptr;
    decltype(&::worksheet_set_portrait) worksheet_set_portrait = nullptr;
    decltype(&::worksheet_fit_to_pages) worksheet_fit_to_pages = nullptr;
    decltype(&::worksheet_set_header) worksheet_set_header = nullptr;
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_bottom) format_set_bottom = nullptr;
    decltype(&::format_set_align) format_set_align = nullptr;
    decltype(&::format_set_num_format) format_set_num_format = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
};

// The library, loaded once for the run; nothing, and why in `error`, when it cannot be.
const TXlsxLibrary* xlsx_library(std::string& error) {
    // A static local is initialised once, even with several threads. A failure is kept as well, so
    // later calls return the same error without trying again.
    static const std::pair<TXlsxLibrary, std::string> loaded = [] {
        TXlsxLibrary library;
        // RTLD_NOW brings unresolved symbols to light here and not in the middle of writing. The
        // handle is not closed on success, because the pointers are valid only while the library
        // stays loaded.
        void* handle = ::dlopen(FIELDTALLY_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = ::dlerror();
            return std::pair(library, std::string(why != nullptr ? why : FIELDTALLY_XLSXWRITER_SONAME));
        }
        const std::pair<const char*, void**> functions[] = {
            {"workbook_new_opt", reinterpret_cast<void**>(&library.workbook_new_opt)},
            {"workbook_set_properties", reinterpret_cast<void**>(&library.workbook_set_properties)},
            {"workbook_add_worksheet", reinterpret_cast<void**>(&library.workbook_add_worksheet)},
            {"workbook_add_format", reinterpret_cast<void**>(&library.workbook_add_format)},
            {"workbook_close", reinterpret_cast<void**>(&library.workbook_close)},
            {"worksheet_write_number", reinterpret_cast<void**>(&library.worksheet_write_number)},
            {"worksheet_write_string", reinterpret_cast<void**>(&library.worksheet_write_string)},
            {"worksheet_set_row_opt", reinterpret_cast<void**>(&library.worksheet_set_row_opt)},
            {"worksheet_set_column", reinterpret_cast<void**>(&library.worksheet_set_column)},
            {"worksheet_freeze_panes", reinterpret_cast<void**>(&library.worksheet_freeze_panes)},
            {"worksheet_repeat_rows", reinterpret_cast<void**>(&library.worksheet_repeat_rows)},
            {"worksheet_set_paper", reinterpret_cast<void**>(&library.worksheet_set_paper)},
            {"worksheet_set_landscape", reinterpret_cast<void**>(&library.worksheet_set_landscape)},
            {"worksheet_set_portrait", reinterpret_cast<void**>(&library.worksheet_set_portrait)},
            {"worksheet_fit_to_pages", reinterpret_cast<void**>(&library.worksheet_fit_to_pages)},
            {"worksheet_set_header", reinterpret_cast<void**>(&library.worksheet_set_header)},
            {"format_set_bold", reinterpret_cast<void**>(&library.format_set_bold)},
            {"format_set_bottom", reinterpret_cast<void**>(&library.format_set_bottom)},
            {"format_set_align", reinterpret_cast<void**>(&library.format_set_align)},
            {"format_set_num_format", reinterpret_cast<void**>(&library.format_set_num_format)},
            {"lxw_strerror", reinterpret_cast<void**>(&library.lxw_strerror)}};
        // One missing function fails the whole load and an empty table is returned, so code that
        // gets a library need not test single pointers.
        for (const auto& [name, function] : functions) {
            *function = ::dlsym(handle, name);
            if (*function == nullptr) {
                return std::pair(TXlsxLibrary{}, std::string(FIELDTALLY_XLSXWRITER_SONAME ": ") + name);
            }
        }
        return std::pair(library, std::string());
    }();
    // The error text doubles as the failure mark; it is empty only when every function was found.
    if (!loaded.second.empty()) {
        error = loaded.second;
        return nullptr;
    }
    return &loaded.first;
}

// The format of a cell: bold, with a line under it, aligned right, with its sign shown.
struct TLook {
    bool bold = false;
    bool underlined = false;
    bool right = false;
    bool sign = false;
    // One bit per property, so each combination has its own number: bold, underlined and right
    // give 7, right with sign gives 12.
    int key() const { return (bold ? 1 : 0) | (underlined ? 2 : 0) | (right ? 4 : 0) | (sign ? 8 : 0); }
};

// Creates a format the first time a combination is needed and reuses it afterwards, so many cells
// share few formats. `made` must belong to the same workbook, since the library frees the formats
// when that is closed.
lxw_format* format_of(const TXlsxLibrary& xlsx, lxw_workbook* workbook, std::map<int, lxw_format*>& made,
                      const TLook& look) {
    // A null format means the default look.
    if (look.key() == 0) {
        return nullptr;
    }
    // A reference into the map: a new key starts as null, and the assignment below stores the
    // format for later cells.
    lxw_format*& format = made[look.key()];
    if (format == nullptr) {
        format = xlsx.workbook_add_format(workbook);
        if (look.bold) {
            xlsx.format_set_bold(format);
        }
        if (look.underlined) {
            xlsx.format_set_bottom(format, LXW_BORDER_THIN);
        }
        if (look.right) {
            xlsx.format_set_align(format, LXW_ALIGN_RIGHT);
        }
        if (look.sign) {
            // The sections stand for positive, negative and zero: 5 shows as +5, -3 as a red -3,
            // and 0 without a sign.
            xlsx.format_set_num_format(format, "+0;[Red]-0;0");
        }
    }
    return format;
}

// Text for a page header: the header's own codes start with '&', so a '&' of the text is doubled.
std::string header_text(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        escaped += c;
        if (c == '&') {
            escaped += '&';
        }
    }
    return utf8_prefix(escaped, 200);  // the format allows 255 characters with its codes
}

}  // namespace

// The workbook written into `path`, a file of the program's own that it has just created (never
// somebody's file or link of that name); removed again on failure.
static std::optional<std::string> write_claimed_workbook(const std::filesystem::path& path,
                                                         const std::vector<TSheet>& sheets,
                                                         const TWorkbookProperties& properties) {
    // Removes the file with the overload that does not throw, so that a failed removal cannot
    // replace the reason being reported.
    auto give_up = [&path](std::string reason) -> std::optional<std::string> {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return reason;
    };
    std::string unloaded;
    const TXlsxLibrary* library = xlsx_library(unloaded);
    if (library == nullptr) {
        return give_up("не удалось загрузить библиотеку для книг (" + unloaded + ")");
    }
    const TXlsxLibrary& xlsx = *library;
    // The library's temporary files go into the target's own folder, so the space and rights
    // needed are those of the place where the book is saved.
    std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    lxw_workbook_options options{};
    options.tmpdir = folder.data();
    lxw_workbook* workbook = xlsx.workbook_new_opt(path.c_str(), &options);
    if (workbook == nullptr) {
        return give_up("не удалось создать книгу");
    }
    // Local copies give the library writable character pointers that live through the call. Empty
    // properties are passed as null, and when all three are empty none are set.
    std::string title = properties.title;
    std::string subject = properties.subject;
    std::string author = properties.author;
    lxw_doc_properties document{};
    document.title = title.empty() ? nullptr : title.data();
    document.subject = subject.empty() ? nullptr : subject.data();
    document.author = author.empty() ? nullptr : author.data();
    if (document.title != nullptr || document.subject != nullptr || document.author != nullptr) {
        xlsx.workbook_set_properties(workbook, &document);
    }
    std::map<int, lxw_format*> formats;
    for (const TSheet& part : sheets) {
        // A null name lets the library number the sheet itself. It refuses an invalid or repeated
        // name, which ends up in the branch below.
        lxw_worksheet* sheet =
            xlsx.workbook_add_worksheet(workbook, part.name.empty() ? nullptr : part.name.c_str());
        if (sheet == nullptr) {
            // Closing is what frees the workbook, and it also writes the file; it must therefore
            // come before give_up, which removes that file.
            xlsx.workbook_close(workbook);
            return give_up("не удалось добавить лист «" + part.name + "»");
        }
        for (const TReportCell& cell : part.cells) {
            const auto row = static_cast<lxw_row_t>(cell.row - 1);
            const auto column = static_cast<lxw_col_t>(cell.column - 1);
            TLook look;
            look.bold =
                cell.row <= part.header_rows ||
                std::find(part.bold_rows.begin(), part.bold_rows.end(), cell.row) != part.bold_rows.end();
            // Just the last header row gets the line; with no header rows nothing matches, as rows
            // start from 1.
            look.underlined = cell.row == part.header_rows;
            look.right = std::find(part.right_columns.begin(), part.right_columns.end(), cell.column) !=
                         part.right_columns.end();
            // Text and header cells are left out, so the sign format reaches only the numbers of
            // that one column.
            look.sign = cell.is_number && cell.column == part.signed_column && cell.row > part.header_rows;
            lxw_format* format = format_of(xlsx, workbook, formats, look);
            if (cell.is_number) {
                xlsx.worksheet_write_number(sheet, row, column, cell.number, format);
            } else {
                xlsx.worksheet_write_string(sheet, row, column, cell.text.c_str(), format);
            }
        }
        if (part.hide_empty_rows) {
            // The rows stay where the layout puts them, so that a row's number still says who it
            // is; only the gaps between them are not shown or printed.
            std::set<int> used;
            for (const TReportCell& cell : part.cells) {
                used.insert(cell.row);
            }
            // The first field is the hidden flag.
            lxw_row_col_options hidden{1, 0, 0};
            // Goes up to the last used row only: with rows 1, 2, 3 and 5 in use, row 4 is hidden.
            // The set is tested for being empty first, because rbegin may not be read then.
            for (int row = 1; !used.empty() && row < *used.rbegin(); ++row) {
                if (used.count(row) == 0) {
                    xlsx.worksheet_set_row_opt(sheet, static_cast<lxw_row_t>(row - 1), LXW_DEF_ROW_HEIGHT,
                                               nullptr, &hidden);
                }
            }
        }
        // Widths given by the caller win as a whole; they are not merged with the fitted ones.
        const std::vector<double> widths = part.widths.empty() ? fitted_widths(part.cells) : part.widths;
        double total = 0;
        for (std::size_t column = 0; column < widths.size(); ++column) {
            const auto at = static_cast<lxw_col_t>(column);
            xlsx.worksheet_set_column(sheet, at, at, widths[column], nullptr);
            total += widths[column];
        }
        if (part.header_rows > 0) {
            // The split comes before this zero-based row, so 1 keeps the first row in view. The
            // repeated range includes its last row, hence header_rows - 1.
            xlsx.worksheet_freeze_panes(sheet, static_cast<lxw_row_t>(part.header_rows), 0);
            xlsx.worksheet_repeat_rows(sheet, 0, static_cast<lxw_row_t>(part.header_rows - 1));
        }
        if (part.fit_page_width) {
            xlsx.worksheet_set_paper(sheet, 9);  // A4
            // Portrait keeps a whole match on one page: a table somewhat too wide is scaled down to
            // the width, while landscape would cut a long one in two. Only a table far too wide
            // for portrait (scaled to less than about two thirds) turns the page.
            if (total > 140) {
                xlsx.worksheet_set_landscape(sheet);
            } else {
                xlsx.worksheet_set_portrait(sheet);
            }
            // A height of 0 means as many pages as the rows need, with only the width held to one
            // page.
            xlsx.worksheet_fit_to_pages(sheet, 1, part.one_page ? 1 : 0);
        }
        if (!part.print_header.empty()) {
            // "&C" centres the header. It is added after the text has been escaped, or its own '&'
            // would be doubled as well.
            xlsx.worksheet_set_header(sheet, ("&C" + header_text(part.print_header)).c_str());
        }
    }
    // Cleared so that a value left by an earlier call is not taken for the reason that closing
    // failed.
    errno = 0;
    const lxw_error error = xlsx.workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        // The library's own words are English; what the system said, when it said anything, is
        // what the secretary can act on (a full disk, a folder without rights).
        const int system_error = errno;
        return give_up(system_error != 0
                           ? system_reason(system_error)
                           : std::string("не удалось записать книгу (") + xlsx.lxw_strerror(error) + ")");
    }
    // Must follow the close, since the archive does not exist in full before it.
    if (!parts_are_whole(path, sheets)) {
        return give_up("книга записана не полностью (нет места на диске?)");
    }
    return std::nullopt;
}

std::optional<std::string> write_workbook(const std::filesystem::path& path,
                                          const std::vector<TSheet>& sheets,
                                          const TWorkbookProperties& properties) {
    // Claim the name first: nobody's file or link of that name is ever written through.
    const int claimed = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claimed < 0) {
        return system_reason(errno);
    }
    ::close(claimed);
    return write_claimed_workbook(path, sheets, properties);
}

// A single unnamed sheet with fixed widths for the five report columns, used in place of fitted
// ones.
std::optional<std::string> write_report_workbook(const std::filesystem::path& path,
                                                 const std::vector<TReportCell>& cells) {
    TSheet sheet;
    sheet.cells = cells;
    sheet.widths = {32, 22, 22, 22, 22};
    return write_workbook(path, {sheet});
}

std::optional<std::string> replace_with_workbook(const std::filesystem::path& path,
                                                 const std::vector<TSheet>& sheets) {
    // Written whole under a name of its own beside the target, then renamed over it: a reader of
    // the old workbook never sees half of the new one, and a failure leaves the old one as it was. A
    // link is written through, as the desk's saves do: the file it names is replaced, the link stays.
    int link_error = 0;
    const std::optional<std::filesystem::path> resolved = resolve_links(path, link_error);
    if (!resolved) {
        return system_reason(link_error);
    }
    const std::filesystem::path& file = *resolved;
    struct stat existing {};
    // Examined after the links are resolved, so these are the rights of the file that will be
    // replaced.
    const bool exists = ::stat(file.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        return system_reason(EISDIR);
    }
    // Renaming needs rights on the folder and not on the file, so a read-only target would be
    // replaced without this test. The mode bits are looked at as well because access grants root
    // writing even where no write bit is set.
    if (exists &&
        (::access(file.c_str(), W_OK) != 0 || (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
        return system_reason(EACCES);  // refused as writing into it would be
    }
    TFileBeside part(file);
    // The file is closed here before the library opens it by name.
    if (part.error() != 0 || !part.close()) {
        return system_reason(part.error());
    }
    // No properties are passed, so the book gets no title, subject or author from here.
    if (auto problem = write_claimed_workbook(part.path(), sheets, {})) {
        return problem;
    }
    // The umask can be read only by setting it, so it is set to 0 and put back at once. An
    // existing file's mode is carried over; a new file gets the usual rights, 0666 with a mask of
    // 022 giving 0644. This comes before the rename, so the book appears under its name with its
    // final rights.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(part.path().c_str(), exists ? existing.st_mode & 07777 : 0666 & ~mask);
    if (!part.put_in_place()) {
        return system_reason(part.error());
    }
    return std::nullopt;
}
