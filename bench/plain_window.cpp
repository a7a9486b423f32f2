// The toolkit's own start-up, for the desk's to be judged against: a program that links Qt Widgets
// and nothing else and shows an empty main window of the desk's size ("empty"), or the desk's design
// built in plain Qt ("design"). It stays up until it is ended (window_watch ends it once the window is
// mapped), or, with "peak", leaves as soon as the window is exposed, printing its peak resident
// memory in KiB.
#include <sys/resource.h>

#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "design_window.h"
#include "shown.h"

int main(int argc, char** argv) {
    const bool design = argc >= 2 && std::strcmp(argv[1], "design") == 0;
    if (argc < 2 || (!design && std::strcmp(argv[1], "empty") != 0)) {
        std::fprintf(stderr, "usage: plain_window empty | design [peak]\n");
        return 2;
    }
    QApplication app(argc, argv);
    QMainWindow window;
    if (design) {
        build_design(window);
    } else {
        window.resize(874, 640);  // the desk's outer size: its design, a menu bar and a status bar
    }
    window.show();
    if (argc < 3 || std::strcmp(argv[2], "peak") != 0) {
        return QApplication::exec();
    }
    const bool shown = wait_until_exposed(window);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    std::fflush(stdout);
    std::_Exit(shown ? 0 : 1);  // start-up ends with the window on screen, not with the tearing down
}
