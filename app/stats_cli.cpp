#include "stats_cli.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>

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
const char* const default_output = "Статистика.xlsx";
const char* const protocol_extension = ".fty";

std::string quoted(const std::filesystem::path& path) {
    return "«" + path.string() + "»";
}

// The protocol files an argument names: the file itself, or a folder's .fty files in name order.
std::vector<std::filesystem::path> files_of(const std::filesystem::path& argument, std::ostream& err,
                                            int& skipped) {
    std::error_code error;
    if (!std::filesystem::is_directory(argument, error)) {
        return {argument};  // a file, or what will say why it is not one
    }
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator entry(argument, error), end; !error && entry != end;
         entry.increment(error)) {
        if (fold_case(entry->path().extension().string()) == protocol_extension &&
            !entry->is_directory(error)) {
            files.push_back(entry->path());
        }
    }
    if (error) {
        err << "Пропущена папка " << quoted(argument) << ": " << system_reason(error.value()) << "\n";
        ++skipped;
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A protocol's rows but the empty trailing row.
std::size_t rows_without_trailing(const TProtocol& protocol) {
    const auto& rows = protocol.rows;
    const bool trailing = !rows.empty() && std::all_of(rows.back().begin(), rows.back().end(),
                                                       [](const std::string& cell) { return cell.empty(); });
    return rows.size() - (trailing ? 1 : 0);
}

// Whether `later` is the match of `earlier` saved again after more was entered (or the same saved
// twice): the same teams and line-up, and every row of `earlier` at the beginning of `later` with
// the same time, description and command (a comment may have been written in since).
bool continues(const TProtocol& earlier, const TProtocol& later) {
    const std::size_t rows = rows_without_trailing(earlier);
    if (earlier.team1 != later.team1 || earlier.team2 != later.team2 || earlier.lineup != later.lineup ||
        rows > rows_without_trailing(later)) {
        return false;
    }
    return std::equal(earlier.rows.begin(), earlier.rows.begin() + static_cast<std::ptrdiff_t>(rows),
                      later.rows.begin(), [](const auto& one, const auto& other) {
                          return one[0] == other[0] && one[1] == other[1] && one[2] == other[2];
                      });
}

// The protocol that holds the match of protocols[i] more fully, if any: the longest that continues
// it, the first of equals; the first of several identical ones is kept itself.
std::optional<std::size_t> fuller_copy(const std::vector<std::optional<TProtocol>>& protocols,
                                       std::size_t i) {
    std::optional<std::size_t> fullest;
    for (std::size_t j = 0; j < protocols.size(); ++j) {
        if (j == i || !protocols[j] || !continues(*protocols[i], *protocols[j])) {
            continue;
        }
        const std::size_t length = rows_without_trailing(*protocols[j]);
        if (length == rows_without_trailing(*protocols[i]) && j > i) {
            continue;  // the same match equally full, filed later: this one is kept
        }
        if (!fullest || length > rows_without_trailing(*protocols[*fullest])) {
            fullest = j;
        }
    }
    return fullest;
}

}  // namespace

int run_stats(const std::vector<std::string>& arguments, const std::filesystem::path& default_config,
              std::ostream& out, std::ostream& err, bool terminal) {
    std::filesystem::path config = default_config;
    std::filesystem::path output = default_output;
    std::vector<std::filesystem::path> named;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            out << usage;
            return 0;
        }
        if (argument == "-c" || argument == "--config" || argument == "-o" || argument == "--output") {
            if (i + 1 == arguments.size()) {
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
            named.emplace_back(argument);
        }
    }
    if (named.empty()) {
        err << "Не указано ни одного протокола.\n\n" << usage;
        return 2;
    }
    // The workbook replaces what stands under its name: never a protocol, never anything but a
    // workbook.
    if (output.extension() != ".xlsx") {
        err << "Книга статистики должна называться *.xlsx: " << quoted(output) << ".\n";
        return 2;
    }

    TTournament tournament;
    const TTournament::TLoaded loaded = tournament.load_configuration(config);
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
    std::vector<std::optional<TProtocol>> protocols;  // by file; none where the file was skipped
    for (std::size_t i = 0; i < total; ++i) {
        const std::filesystem::path& file = files[i];
        protocols.emplace_back();
        const TProtocolFile read_file = read_protocol_file(file);
        if (!read_file.bytes) {
            say("Пропущен " + quoted(file) + ": " + read_file.why);
            ++skipped;
        } else if (TProtocolRead read = read_league_protocol(*read_file.bytes, tournament.league());
                   !read.protocol) {
            say("Пропущен " + quoted(file) + ": " + read.problem);
            ++skipped;
        } else {
            protocols.back() = std::move(read.protocol);
        }
        progress(i + 1);
    }
    if (progress_shown) {
        err << "\n";
    }
    // Each match once: of the protocols of one match saved at different moments, the one that
    // holds the most.
    for (std::size_t i = 0; i < total; ++i) {
        if (!protocols[i]) {
            continue;
        }
        if (const std::optional<std::size_t> longer = fuller_copy(protocols, i)) {
            say("Пропущен " + quoted(files[i]) +
                (rows_without_trailing(*protocols[i]) == rows_without_trailing(*protocols[*longer])
                     ? ": это тот же протокол, что и " + quoted(files[*longer])
                     : ": это тот же матч, что и в " + quoted(files[*longer]) + ", сохранённый раньше"));
            ++skipped;
            continue;
        }
        for (const std::string& problem : tournament.add(*protocols[i])) {
            say(quoted(files[i]) + ": не учтена " + problem);
        }
    }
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
