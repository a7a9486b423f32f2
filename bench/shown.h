// Waiting for a window to be on screen without the toolkit's test library: a probe loads only what
// the program it stands for loads, or its start-up would be measured with a library more.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// Runs the event loop until `window` is exposed; false when it is not within ten seconds.
inline bool wait_until_exposed(QWidget& window) {
    auto exposed = [&window] {
        return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
    };
    if (exposed()) {
        return true;
    }
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (exposed()) {
            loop.quit();
        }
    });
    look.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return exposed();
}
