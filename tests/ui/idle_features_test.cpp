// What is off costs nothing while the desk waits: once it is up, with the board for browsers off, no
// thread of its own runs (the team files' reader has ended) and no timer but the clocks' ticks; with
// the board remembered on, one thread more, the board's server's, which ends with the desk.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QTest>
#include <set>

#include "Main.h"
#include "window_fixture.h"

namespace {

// The threads of this process now.
std::set<QString> threads() {
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return {tasks.begin(), tasks.end()};
}

std::size_t threads_added(const std::set<QString>& before) {
    std::size_t added = 0;
    for (const QString& thread : threads()) {
        added += before.count(thread) == 0 ? 1 : 0;
    }
    return added;
}

// The objects of the window that have a timer running, by name.
QStringList with_timers(QObject& form) {
    QStringList names;
    QList<QObject*> objects = form.findChildren<QObject*>();
    objects.prepend(&form);
    for (QObject* object : objects) {
        if (!QAbstractEventDispatcher::instance()->registeredTimers(object).isEmpty()) {
            names << object->objectName();
        }
    }
    return names;
}

// Waits, the event loop running, until `done` or `ms` have passed.
template <typename TCondition>
bool settles(int ms, TCondition done) {
    for (int waited = 0; waited < ms && !done(); waited += 20) {
        QTest::qWait(20);
    }
    return done();
}

struct TAtRest {
    const char* name;
    bool board_on;            // as the setting remembered from an earlier run says
    std::size_t own_threads;  // threads of the desk's own once it is up
};

class DeskAtRest : public testing::TestWithParam<TAtRest> {
protected:
    void TearDown() override { TWebBoardSetting{}.remember(); }  // off for the tests after
};

TEST_P(DeskAtRest, RunsThreadsAndTimersOnlyForWhatIsOn) {
    const TAtRest& at_rest = GetParam();
    TConfigFolder config;
    {
        // A desk first and gone: whatever the toolkit starts once for any window is running before
        // the desk's own threads are counted.
        TMainForm first(config.path());
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        first.session();
    }
    TWebBoardSetting setting;
    setting.on = at_rest.board_on;
    setting.port = free_port();
    setting.remember();
    const std::set<QString> before = threads();
    {
        TMainForm form(config.path());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.session();  // the team files taken: their reader's work is done
        EXPECT_EQ(form.web_board() != nullptr, at_rest.board_on);
        EXPECT_TRUE(settles(3000, [&] { return threads_added(before) == at_rest.own_threads; }))
            << threads_added(before) << " threads of the desk's own";
        // The tables' own timers of a first layout run out; the clocks' goes on.
        EXPECT_TRUE(settles(3000, [&] { return with_timers(form) == QStringList{QStringLiteral("Timer1")}; }))
            << with_timers(form).join(' ').toStdString();
    }
    EXPECT_TRUE(settles(3000, [&] { return threads_added(before) == 0; }))
        << threads_added(before) << " threads left after the desk";
}

INSTANTIATE_TEST_SUITE_P(Board, DeskAtRest,
                         testing::Values(TAtRest{"Off", false, 0}, TAtRest{"RememberedOn", true, 1}),
                         [](const testing::TestParamInfo<TAtRest>& info) { return info.param.name; });

}  // namespace
