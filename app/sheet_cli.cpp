/*
 * Writes the game sheet of one saved protocol as a PDF without a window. The output name is
 * checked first, then the configuration is read and the protocol is read against it, and the sheet
 * is written last, so a refusal on the way leaves the output file untouched.
 */
#include "sheet_cli.h"

#include <ostream>

#include "GameSheet.h"
#include "config_loader.h"
#include "qt_text.h"
#include "sheet_contents.h"
#include "text.h"

namespace {
const char* const prefix = "fieldtally: ";
const char* const missing_text = "не найден обязательный файл ";
const char* const not_pdf_text = "протокол для подписи записывается в файл *.pdf, а не в ";
const char* const same_file_text = "протокол для подписи не может заменить сам протокол ";
const char* const unreadable_text = "протокол ";
const char* const unreadable_why = " не прочитан: ";
const char* const not_written_text = "протокол для подписи не записан в ";
const char* const written_text = "Протокол для подписи записан в ";

std::string quoted(const std::filesystem::path& path) {
    return "«" + path.string() + "»";
}
}  // namespace

// Returns 0 when the sheet is written, 2 when the output name or the configuration rules it out,
// and 1 when the protocol cannot be read or the PDF cannot be written.
int run_sheet(const std::filesystem::path& configuration, const std::filesystem::path& protocol,
              std::filesystem::path output, std::ostream& out, std::ostream& err) {
    if (output.empty()) {
        // A protocol match.fty gives match.pdf in the same folder.
        output = std::filesystem::path(protocol).replace_extension(".pdf");
    }
    // The sheet replaces what stands under its name: never the protocol, never anything but a PDF.
    std::error_code error;
    if (fold_case(output.extension().string()) != ".pdf") {
        err << prefix << not_pdf_text << quoted(output) << "\n";
        return 2;
    }
    // Compares the files and not their names, so a link to the protocol is caught too. With the
    // error code, an output that does not exist yet gives false instead of throwing.
    if (std::filesystem::equivalent(output, protocol, error)) {
        err << prefix << same_file_text << quoted(protocol) << "\n";
        return 2;
    }
    TConfiguration read = read_configuration(configuration);
    // Every missing file is named before giving up, so that they can be put right in one go.
    for (const std::filesystem::path& missing : read.missing) {
        err << prefix << missing_text << missing.string() << "\n";
    }
    if (!read.missing.empty()) {
        return 2;
    }
    TMatch league;
    league.teams_table = std::move(read.teams);
    league.event_types = std::move(read.event_types);
    league.event_kinds = std::move(read.event_kinds);
    const TSheetRead sheet = sheet_of_protocol(protocol, league);
    if (!sheet.sheet) {
        err << prefix << unreadable_text << quoted(protocol) << unreadable_why << sheet.problem << "\n";
        return 1;
    }
    if (const auto problem = TGameSheet(*sheet.sheet).write_pdf(to_qstring(output.string()))) {
        err << prefix << not_written_text << quoted(output) << ": " << to_std_string(*problem) << "\n";
        return 1;
    }
    out << written_text << quoted(output) << ".\n";
    return 0;
}
