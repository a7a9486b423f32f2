// What the window tests share: a configuration folder of their own, finding controls by name,
// showing a window and waiting for the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "Main.h"

namespace fs = std::filesystem;

// Readable failure messages for Qt's texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// A small configuration of its own for every test: two teams, three event types, one choice list.
class TConfigFolder {
public:
    explicit TConfigFolder(bool with_event_types = true, bool with_events = true) {
        path_ =
            fs::temp_directory_path() /
            ("fieldtally-ui-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(path_);
        fs::create_directories(path_ / "teams");
        write("teams/one.ini",
              "[General]\nid=1\nname=\xCF\xE5\xF0\xE2\xFB\xE5\nshortname=One\n"
              "[Player1]\nid=1\nfio=A\nrolecode=1\n");
        write("teams/two.ini",
              "[General]\nid=2\nname=Two\nshortname=Two\n[Player1]\nid=1\nfio=B\nrolecode=1\n");
        if (with_event_types) {
            write("event_types.ini",
                  "[event1]\nname=\xC3\xEE\xEB\ncode=g\nparams=h\n[event2]\nname=Foul\ncode=f\nparams=* "
                  "reason\n"
                  "[event3]\nname=Timeout\ncode=t\nparams=t\n");
        }
        if (with_events) {
            write("events.ini", "[reason]\nkind1=Push\n");
        }
    }
    ~TConfigFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }

private:
    fs::path path_;
};

template <typename T = QWidget>
T* control(QWidget& form, const char* name) {
    return form.findChild<T*>(QString::fromLatin1(name));
}

// Where a control stands in the client area (below the menu, the status bar included).
inline QRect client_rect(TMainForm& form, QWidget* widget) {
    QWidget* client = form.centralWidget();
    return QRect(widget->mapTo(&form, QPoint(0, 0)) - client->mapTo(&form, QPoint(0, 0)), widget->size());
}

// Lets the event loop run until the condition holds or two seconds have passed.
template <typename TCondition>
bool wait_until(TCondition condition) {
    for (int step = 0; step < 200 && !condition(); ++step) {
        QTest::qWait(10);
    }
    return condition();
}

inline void show_and_activate(QWidget& form) {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}
