/*
 * Builds the statistics workbook in one pass: the command line is parsed, the league loaded,
 * folders expanded into protocol files, each file read, repeated saves of a match dropped, and the
 * rest added to the tournament whose sheets are written out. The refusals that end with status 2
 * all come before the first protocol is read. The workbook is replaced as the last step, so an
 * earlier return leaves the old one as it was. A bad file or folder is told on `err` and counted
 * in `skipped`, and the run goes on.
 */
#include "stats_cli.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>

#include "atomic_file.h"
#include "match_collection.h"
#include "protocol_reader.h"
#include "protocol_rebuild.h"
#include "system_reason.h"
#include "text.h"
#include "tournament.h"
#include "workbook.h"

namespace {

const char* const usage =
    "Использование: fieldtally-stats [-c папка_конфигурации] [-o книга.xlsx] протокол.fty|папка...\n"
    "\n"
    "Читает файлы команд и событий из папки конфигурации (по умолчанию — та же, что у Fieldtally:\n"
    "папка программы или папка настроек пользователя) и протоколы матчей (файлы .fty или папки\n"
    "с ними) и записывает книгу со статистикой турнира: результаты команд, лучшие бомбардиры и лист\n"
    "каждой команды. Матч, сохранённый несколько раз, учитывается один раз.\n"
    "\n"
    "  -c, --config папка   папка с event_types.ini, events.ini и папкой teams\n"
    "  -o, --output файл    книга, в которую записать статистику (по умолчанию «Статистика.xlsx»)\n"
    "  -h, --help           эта справка\n";
// A relative path: without -o the workbook lands in the directory the program is run from.
const char* const default_output = "Статистика.xlsx";
// In lower case because it is compared with an extension that has been case-folded.
const char* const protocol_extension = ".fty";

std::string quoted(const std::filesystem::path& path) {
    return "«" + path.string() + "»";
}

// The protocol files an argument names: the file itself, or a folder's .fty files in name order.
std::vector<std::filesystem::path> files_of(const std::filesystem::path& argument, std::ostream& err,
                                            int& skipped) {
    std::error_code error;
    if (!std::filesystem::is_directory(argument, error)) {
        // A file named directly is taken whatever its extension; the .fty filter below is for
        // folders only.
        return {argument};  // a file, or what will say why it is not one
    }
    std::vector<std::filesystem::path> files;
    // The error_code forms end the loop on a failure instead of throwing, and the files listed
    // before it are still returned.
    for (std::filesystem::directory_iterator entry(argument, error), end; !error && entry != end;
         entry.increment(error)) {
        if (fold_case(entry->path().extension().string()) == protocol_extension &&
            !entry->is_directory(error)) {
            files.push_back(entry->path());
        }
    }
    // A folder that fails counts as one skipped item, however many files it holds.
    if (error) {
        err << "Пропущена папка " << quoted(argument) << ": " << system_reason(error.value()) << "\n";
        ++skipped;
    }
    // The system lists a folder in no set order; sorting makes the messages and the reading order
    // the same on each run.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int run_stats(const std::vector<std::string>& arguments, const std::filesystem::path& default_config,
              std::ostream& out, std::ostream& err, bool terminal) {
    std::filesystem::path config = default_config;
    std::filesystem::path output = default_output;
    std::vector<std::filesystem::path> named;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Acts as soon as it is met: mistakes before it have already been reported, arguments
        // after it are not looked at.
        if (argument == "-h" || argument == "--help") {
            out << usage;
            return 0;
        }
        // The value is the next argument, whatever it looks like. The joined form --output=x is
        // not known here and ends as an unknown option.
        if (argument == "-c" || argument == "--config" || argument == "-o" || argument == "--output") {
            if (i + 1 == arguments.size()) {
                // Index 1 recognises -c and index 2 recognises --config. For -o index 2 is one
                // past the last character, which a std::string lets be read as a null.
                err << "После " << argument << " нужно указать "
                    << (argument[1] == 'c' || argument[2] == 'c' ? "папку" : "файл") << ".\n\n"
                    << usage;
                return 2;
            }
            (argument == "-c" || argument == "--config" ? config : output) = arguments[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            err << "Неизвестный ключ " << argument << ".\n\n" << usage;
            return 2;
        } else {
            // A lone "-" comes here too and is treated as a file name.
            named.emplace_back(argument);
        }
    }
    if (named.empty()) {
        err << "Не указано ни одного протокола.\n\n" << usage;
        return 2;
    }
    // The workbook replaces what stands under its name: never a protocol, never anything but a
    // workbook.
    int link_error = 0;
    // When the links cannot be followed, the name as given is checked alone. The comparison is
    // case-sensitive, so cup.XLSX is refused.
    const std::filesystem::path written = resolve_links(output, link_error).value_or(output);
    if (output.extension() != ".xlsx" || written.extension() != ".xlsx") {
        // Through a link too: the file that would be replaced must be a workbook.
        err << "Книга статистики должна называться *.xlsx: " << quoted(written) << ".\n";
        return 2;
    }

    TTournament tournament;
    const TTournament::TLoaded loaded = tournament.load_configuration(config);
    // All the missing files are told before giving up, not just the first.
    for (const std::filesystem::path& missing : loaded.missing) {
        err << "Не найден обязательный файл " << missing.string() << "\n";
    }
    if (!loaded.missing.empty()) {
        return 2;
    }
    if (!loaded.skipped.empty()) {
        err << "Некоторые записи файлов команд не загружены:\n" << describe_load_issues(loaded.skipped);
    }

    int skipped = 0;
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& argument : named) {
        for (std::filesystem::path& file : files_of(argument, err, skipped)) {
            files.push_back(std::move(file));
        }
    }
    for (const std::filesystem::path& file : files) {
        std::error_code error;
        // Compares the files themselves, not their spelling, so a relative path or a hard link to
        // a protocol is caught. An output that does not exist yet gives false and passes.
        if (std::filesystem::equivalent(file, output, error)) {
            err << "Книга статистики " << quoted(output)
                << " — это один из протоколов: он не будет заменён.\n";
            return 2;
        }
    }
    // The progress line: rewritten in place on a terminal, a line now and then in a log.
    const std::size_t total = files.size();
    bool progress_shown = false;
    auto progress = [&](std::size_t done) {
        if (terminal) {
            err << "\rЧтение протоколов: " << done << " из " << total << std::flush;
            // On a terminal each file redraws the line. In a log 250 files give three lines: 100,
            // 200 and 250.
            progress_shown = true;
        } else if (done == total || done % 100 == 0) {
            err << "Чтение протоколов: " << done << " из " << total << "\n";
        }
    };
    auto say = [&](const std::string& line) {
        if (progress_shown) {
            err << "\r\x1b[K";  // the progress line gives way and comes back after
            progress_shown = false;
        }
        err << line << "\n";
    };
    std::vector<TGathered> protocols;  // those that could be read, in the order of their files
    for (std::size_t i = 0; i < total; ++i) {
        const std::filesystem::path& file = files[i];
        const TProtocolFile read_file = read_protocol_file(file);
        if (!read_file.bytes) {
            say("Пропущен " + quoted(file) + ": " + read_file.why);
            ++skipped;
        } else if (TProtocolRead read = read_league_protocol(*read_file.bytes, tournament.league());
                   !read.protocol) {
            say("Пропущен " + quoted(file) + ": " + read.problem);
            ++skipped;
        } else {
            // `read`, declared in the condition above, is still in scope here, and its protocol is
            // moved out as nothing uses it afterwards.
            protocols.push_back(gathered(file, std::move(*read.protocol), *read_file.bytes));
        }
        progress(i + 1);
    }
    // Leaves the finished progress line on the screen; the next message then clears only the empty
    // line below it.
    if (progress_shown) {
        err << "\n";
    }
    // Each match once: of the saves of one match, the latest.
    const TCounted counted = one_save_per_match(protocols);
    // `left_out` runs parallel to `protocols`, so nothing may be added, removed or reordered
    // between the two.
    for (std::size_t i = 0; i < protocols.size(); ++i) {
        if (const auto& why = counted.left_out[i]) {
            say(*why);
            ++skipped;
            continue;
        }
        // What could not be counted inside a match is told, but the file is not added to
        // `skipped`.
        for (const std::string& problem : tournament.add(protocols[i].protocol)) {
            say(quoted(protocols[i].file) + ": не учтена " + problem);
        }
    }
    for (const std::string& alike : counted.alike) {
        say(alike);
    }
    // Printed before the workbook is written, so the totals are seen even when writing fails.
    out << "Матчей учтено: " << tournament.matches() << "; файлов пропущено: " << skipped << ".\n";
    if (tournament.matches() == 0) {
        // Nothing counted: a workbook of nothing would replace the statistics kept so far.
        err << "Ни один протокол не учтён: книга " << quoted(output) << " не изменена.\n";
        return 1;
    }
    if (const auto problem = replace_with_workbook(output, tournament_sheets(tournament))) {
        err << "Не удалось записать книгу " << quoted(output) << ": " << *problem << "\n";
        return 1;
    }
    out << "Статистика записана в " << quoted(output) << ".\n";
    return 0;
}
