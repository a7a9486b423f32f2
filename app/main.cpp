#include <QApplication>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Fieldtally.h"
#include "integer.h"
#include "places.h"
#include "sheet_cli.h"

namespace {

// Without a display the toolkit aborts with a long story; one line says what to do instead.
bool display_missing() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0' && std::string(platform).rfind("xcb", 0) != 0 &&
        std::string(platform).rfind("wayland", 0) != 0) {
        return false;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0');
}

const char* const usage_text =
    "Использование: fieldtally [--board-port ПОРТ] [ПРОТОКОЛ.fty]\n"
    "       fieldtally --sheet ПРОТОКОЛ.fty [-o ЛИСТ.pdf]\n"
    "Протокол и статистика матча по квиддичу. Указанный протокол открывается после запуска.\n\n"
    "  --board-port ПОРТ  показывать табло в браузерах: http://127.0.0.1:ПОРТ/ (всей локальной\n"
    "                     сети — если так выбрано в «Настройки» → «Табло в сети…»)\n"
    "  --sheet ПРОТОКОЛ   записать протокол для подписи (PDF, A4) по сохранённому протоколу, без\n"
    "                     окна и без дисплея; команды и события — те же, что у окна программы\n"
    "  -o, --output ФАЙЛ  куда его записать (по умолчанию — имя протокола с расширением .pdf)\n"
    "  -h, --help         эта справка\n"
    "  -V, --version      версия программы\n";

// What the command line asks for.
struct TCommandLine {
    bool help = false;
    bool version = false;
    int board_port = 0;
    std::string protocol;
    std::string sheet;   // --sheet: the protocol whose game sheet is written
    std::string output;  // -o: where

    std::string error;  // the first thing wrong with it, in the user's words
};

// Reads the arguments. `all`: every option must be the program's (the toolkit has taken its own out
// already); otherwise an option of one dash that is not the program's is left for the toolkit.
TCommandLine read_command_line(const std::vector<std::string>& arguments, bool all) {
    TCommandLine line;
    auto fail = [&line](std::string error) {
        if (line.error.empty()) {
            line.error = std::move(error);
        }
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            line.help = true;
        } else if (argument == "-V" || argument == "--version") {
            line.version = true;
        } else if (argument == "--board-port" || argument.rfind("--board-port=", 0) == 0) {
            std::string value;
            if (argument.size() > std::string("--board-port").size()) {
                value = argument.substr(argument.find('=') + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            }
            const std::optional<int32_t> port = parse_decimal<int32_t>(value);
            if (!port || *port < 1 || *port > 65535) {
                fail("порт табло — число от 1 до 65535, а не «" + value + "»");
            } else {
                line.board_port = *port;
            }
        } else if (argument == "--sheet" || argument.rfind("--sheet=", 0) == 0 || argument == "-o" ||
                   argument == "--output" || argument.rfind("--output=", 0) == 0) {
            const bool sheet = argument.rfind("--sheet", 0) == 0;
            std::string value;
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            }
            if (value.empty()) {
                fail(sheet ? "после --sheet нужно указать протокол"
                           : "после " + argument + " нужно указать файл");
            } else {
                (sheet ? line.sheet : line.output) = value;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            if (all || argument.rfind("--", 0) == 0) {
                fail("неизвестный параметр «" + argument + "»");
            }
        } else if (!line.protocol.empty()) {
            fail("протокол можно указать только один, а не «" + line.protocol + "» и «" + argument + "»");
        } else {
            line.protocol = argument;
        }
    }
    if (!line.output.empty() && line.sheet.empty()) {
        fail("файл -o — это протокол для подписи: он записывается только вместе с --sheet");
    }
    if (!line.sheet.empty() && !line.protocol.empty()) {
        fail("с --sheet окно не открывается, а протокол «" + line.protocol + "» открылся бы в нём");
    }
    return line;
}

// The arguments the toolkit has left, read strictly; a wrong one is said on the terminal.
std::optional<TCommandLine> read_left_by_toolkit() {
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        arguments.push_back(argument.toLocal8Bit().toStdString());
    }
    TCommandLine line = read_command_line(arguments, true);
    if (!line.error.empty()) {
        std::fprintf(stderr, "fieldtally: %s\n%s", line.error.c_str(), usage_text);
        return std::nullopt;
    }
    return line;
}

// Where the desktop keeps a user's configuration, as the window finds it.
std::filesystem::path config_home() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
}

}  // namespace

int main(int argc, char* argv[]) {
    // Asked before any window: help, the version and a wrong option are answered on the terminal,
    // with or without a display. A name starting with "-" is never taken for a protocol.
    const TCommandLine early = read_command_line(std::vector<std::string>(argv + 1, argv + argc), false);
    if (!early.error.empty()) {
        std::fprintf(stderr, "fieldtally: %s\n%s", early.error.c_str(), usage_text);
        return 2;
    }
    if (early.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (early.version) {
        std::printf("fieldtally %s\n", FIELDTALLY_VERSION);
        return 0;
    }
    if (!early.sheet.empty()) {
        // No window: the sheet is laid out with the toolkit's fonts on the platform that needs no
        // display, whatever the session has or says.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // What the toolkit notes for developers on the way (a session without a runtime folder, say)
        // is no concern of someone who asked for a file: the program says what went wrong itself.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            }
        });
        QGuiApplication app(argc, argv);
        const std::optional<TCommandLine> line = read_left_by_toolkit();
        if (!line) {
            return 2;
        }
        // The league the window reads: beside the program, or the user's configuration folder.
        return run_sheet(
            configuration_to_read(QCoreApplication::applicationDirPath().toStdString(), config_home()),
            line->sheet, line->output, std::cout, std::cerr);
    }
    if (display_missing()) {
        std::fprintf(
            stderr,
            "Fieldtally: нет дисплея (DISPLAY не задан); запустите под X-сервером или так: xvfb-run -a %s "
            "(программа xvfb-run — из пакета xvfb)\n",
            argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    install_russian_translation(app);
    const std::optional<TCommandLine> line = read_left_by_toolkit();
    if (!line) {
        return 2;
    }
    return run_fieldtally(app, QCoreApplication::applicationDirPath().toStdString(),
                          QString::fromLocal8Bit(line->protocol.c_str()), line->board_port);
}
