#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fieldtally.h"
#include "integer.h"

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
    "Протокол и статистика матча по квиддичу. Указанный протокол открывается после запуска.\n\n"
    "  --board-port ПОРТ  показывать табло в браузерах: http://127.0.0.1:ПОРТ/ (всей локальной\n"
    "                     сети — если так выбрано в «Настройки» → «Табло в сети…»)\n"
    "  -h, --help         эта справка\n"
    "  -V, --version      версия программы\n";

// What the command line asks for.
struct TCommandLine {
    bool help = false;
    bool version = false;
    int board_port = 0;
    std::string protocol;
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
    return line;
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
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        arguments.push_back(argument.toLocal8Bit().toStdString());
    }
    const TCommandLine line = read_command_line(arguments, true);
    if (!line.error.empty()) {
        std::fprintf(stderr, "fieldtally: %s\n%s", line.error.c_str(), usage_text);
        return 2;
    }
    return run_fieldtally(app, QCoreApplication::applicationDirPath().toStdString(),
                          QString::fromLocal8Bit(line.protocol.c_str()), line.board_port);
}
