#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Fieldtally.h"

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

}  // namespace

int main(int argc, char* argv[]) {
    // Asked before any window: a name starting with "-" is never taken for a protocol.
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (argc == 2 && (std::string(argv[1]) == "-V" || std::string(argv[1]) == "--version")) {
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
    // "fieldtally [--board-port PORT] [protocol.fty]": the board for browsers on a port, a protocol to
    // reopen (the toolkit has taken its own options out).
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    int board_port = 0;
    if (!arguments.isEmpty() &&
        (arguments.front() == "--board-port" || arguments.front().startsWith("--board-port="))) {
        QString value = arguments.takeFirst().section('=', 1);
        if (value.isEmpty() && !arguments.isEmpty()) {
            value = arguments.takeFirst();
        }
        bool number = false;
        board_port = value.toInt(&number);
        if (!number || board_port < 1 || board_port > 65535) {
            std::fprintf(stderr, "fieldtally: порт табло — число от 1 до 65535, а не «%s»\n%s",
                         value.toLocal8Bit().constData(), usage_text);
            return 2;
        }
    }
    const QString protocol = arguments.isEmpty() ? QString() : arguments.front();
    if (protocol.startsWith('-')) {
        std::fprintf(stderr, "fieldtally: неизвестный параметр «%s»\n%s", protocol.toLocal8Bit().constData(),
                     usage_text);
        return 2;
    }
    return run_fieldtally(app, QCoreApplication::applicationDirPath().toStdString(), protocol, board_port);
}
