#include "workbook.h"

#include <xlsxwriter.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

uint32_t read_u32(const std::string& data, std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(data[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3])) << 24;
}

uint16_t read_u16(const std::string& data, std::size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(data[at]) |
                                 static_cast<unsigned char>(data[at + 1]) << 8);
}

std::optional<std::string> inflate_raw(const std::string& compressed, std::size_t size) {
    std::string out(size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END || stream.total_out != size) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<std::string> read_zip_entry(const std::filesystem::path& archive, const std::string& name) {
    std::ifstream file(archive, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (data.size() < 22) {
        return std::nullopt;
    }
    // The end-of-central-directory record lies within the last 64 KiB + 22 bytes.
    std::size_t end = std::string::npos;
    for (std::size_t at = data.size() - 22;; --at) {
        if (read_u32(data, at) == 0x06054b50) {
            end = at;
            break;
        }
        if (at == 0 || data.size() - at > 65557) {
            return std::nullopt;
        }
    }
    const uint16_t entries = read_u16(data, end + 10);
    std::size_t at = read_u32(data, end + 16);
    for (uint16_t i = 0; i < entries; ++i) {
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
        if (at + 46 + name_length > data.size()) {
            return std::nullopt;
        }
        if (data.compare(at + 46, name_length, name) == 0 && name_length == name.size()) {
            if (local + 30 > data.size() || read_u32(data, local) != 0x04034b50) {
                return std::nullopt;
            }
            const std::size_t start = local + 30 + read_u16(data, local + 26) + read_u16(data, local + 28);
            if (start + compressed_size > data.size()) {
                return std::nullopt;
            }
            const std::string body = data.substr(start, compressed_size);
            if (method == 0) {
                return body.size() == size ? std::optional<std::string>(body) : std::nullopt;
            }
            return method == 8 ? inflate_raw(body, size) : std::nullopt;
        }
        at += 46 + name_length + extra_length + comment_length;
    }
    return std::nullopt;
}

std::optional<std::string> write_report_workbook(const std::filesystem::path& path,
                                                 const std::vector<TReportCell>& cells) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (workbook == nullptr) {
        return std::string("не удалось создать книгу");
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    for (const TReportCell& cell : cells) {
        const auto row = static_cast<lxw_row_t>(cell.row - 1);
        const auto column = static_cast<lxw_col_t>(cell.column - 1);
        if (cell.is_number) {
            worksheet_write_number(sheet, row, column, cell.number, nullptr);
        } else {
            worksheet_write_string(sheet, row, column, cell.text.c_str(), nullptr);
        }
    }
    worksheet_set_column(sheet, 0, 0, 32, nullptr);
    worksheet_set_column(sheet, 1, 4, 22, nullptr);
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return std::string(lxw_strerror(error));
    }
    // The library can report success although a part came out empty (its temporary folder
    // full): only a sheet that reads back whole counts.
    const auto sheet_xml = read_zip_entry(path, "xl/worksheets/sheet1.xml");
    if (!sheet_xml || sheet_xml->find("</worksheet>") == std::string::npos) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return std::string("книга записана не полностью (нет места во временной папке?)");
    }
    return std::nullopt;
}
