// The board in a real browser: headless Chromium opens the page the desk serves and follows the
// match as the secretary keeps it (a goal, a correction, a deletion, the clock, a penalty), says
// so when the desk goes away and comes back by itself when it returns; a browser that comes while
// every place on the board is taken is told to wait and takes the board when a place is free; a
// team's name of any length is cut on one line and the scores stand level. The browser is driven
// through its DevTools protocol; the desk's event loop serves the page meanwhile.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "EventLogModel.h"
#include "Main.h"
#include "chromium_driver.h"
#include "loopback_client.h"
#include "modal.h"
#include "window_fixture.h"

namespace {

QString text_of(const char* id) {
    return QStringLiteral("(document.getElementById('%1') || {}).textContent").arg(QLatin1String(id));
}

// The page box of the element `id`, and its text's overflow: {left, top, right, bottom, height,
// cut: whether its text is wider than its box, ellipsis: whether it is cut with one}.
QJsonObject box_of(TChromium& chromium, const char* id) {
    const QString json = chromium.evaluate(
        QStringLiteral(
            "(function () { var e = document.getElementById('%1'); var r = e.getBoundingClientRect();"
            " var s = getComputedStyle(e); return JSON.stringify({left: r.left, top: r.top,"
            " right: r.right, bottom: r.bottom, height: r.height, cut: e.scrollWidth > e.clientWidth,"
            " ellipsis: s.textOverflow === 'ellipsis' && s.whiteSpace === 'nowrap'}); })()")
            .arg(QLatin1String(id)));
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

class Browser : public testing::Test {
protected:
    void SetUp() override { set_up("Третьи", "Тр"); }
    void set_up(const std::string& name, const std::string& short_name) {
        config.write("teams/three.ini", team_file(3, name, short_name));
        config.write("teams/five.ini", team_file(5, "Пятые", "Пт"));
        write_match_config(config);
        config.write(
            "event_types.ini",
            "[event1]\nname=Гол\ncode=g\nparams=?\n[event2]\nname=Жёлтая карточка\ncode=y\nparams=*\n"
            "penalty=1:00\n");
        form = std::make_unique<TMainForm>(config.path());
        form->set_tick_source([this] { return now; });
        show_and_activate(*form);
        run_new_match(*form, {select_teams(2, 3), line_ups({0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6})});
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        TWebBoardSetting off;
        off.remember();
    }
    void go_to_cell(int row, int column) {
        form->activateWindow();
        auto* log = control<QTableView>(*form, "lbAllEvents");
        log->setFocus();
        log->setCurrentIndex(form->log_model().index(TEventLogModel::view_row(row), column));
    }

    TConfigFolder config;
    std::unique_ptr<TMainForm> form;
    uint32_t now = 1000;
};

TEST_F(Browser, ThePageFollowsTheMatchAndComesBackAfterTheDeskWasAway) {
    TChromium chromium;
    if (!chromium.start()) {
        GTEST_SKIP() << "Chromium is not installed here (the test command installs it)";
    }
    const int port = free_port();
    ASSERT_TRUE(form->serve_board_on(port));
    ASSERT_TRUE(chromium.open(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_TRUE(chromium.shows(text_of("name1"), QStringLiteral("Третьи"), 15000));
    EXPECT_TRUE(chromium.shows(text_of("name2"), QStringLiteral("Пятые")));
    EXPECT_TRUE(chromium.shows(text_of("state"), QStringLiteral("Часы остановлены")));

    // A goal, corrected to the other team's player, then deleted.
    click_event_type(*form, 0);
    click_player(*form, 301);
    EXPECT_TRUE(chromium.shows(text_of("score1"), QStringLiteral("10")));
    go_to_cell(1, log_code_column);
    auto* log = control<QTableView>(*form, "lbAllEvents");
    QTest::keyClick(log, Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("g 502"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(chromium.shows(text_of("score1") + "+':'+" + text_of("score2"), QStringLiteral("0:10")));
    {
        TModalScript yes({TModalScript::press(QMessageBox::Yes)});
        go_to_cell(1, log_time_column);
        QTest::keyClick(log, Qt::Key_Delete);
    }
    EXPECT_TRUE(chromium.shows(text_of("score2"), QStringLiteral("0")));

    // The clock, and a yellow card's minute in the penalty box.
    form->activateWindow();
    QTest::mouseClick(control<QPushButton>(*form, "btControlTime"), Qt::LeftButton);
    EXPECT_TRUE(chromium.shows(text_of("state"), QString()));
    now += 5000;
    form->Timer1Timer();
    EXPECT_TRUE(chromium.shows(text_of("clock"), QStringLiteral("00:05:0")));
    click_event_type(*form, 1);
    click_player(*form, 504);
    EXPECT_TRUE(chromium.shows(QStringLiteral("document.querySelectorAll('#penalties li').length"),
                               QStringLiteral("1")));
    EXPECT_TRUE(chromium.evaluate(text_of("penalties")).contains(QStringLiteral("P504")))
        << chromium.evaluate(text_of("penalties")).toStdString();

    // The desk stops serving: the page says it is reconnecting; served again, it comes back.
    {
        TModalScript off({[](QWidget* dialog, TModalScript&) {
            QTest::mouseClick(dialog->findChild<QCheckBox*>("WebBoardOn"), Qt::LeftButton);
            dialog->close();
        }});
        control<QAction>(*form, "WebBoard")->trigger();
    }
    ASSERT_EQ(form->web_board(), nullptr);
    EXPECT_TRUE(chromium.shows(QStringLiteral("String(document.body.classList.contains('lost'))"),
                               QStringLiteral("true")));
    click_event_type(*form, 0);
    click_player(*form, 302);
    ASSERT_TRUE(form->serve_board_on(port));
    EXPECT_TRUE(chromium.shows(QStringLiteral("String(document.body.classList.contains('lost'))"),
                               QStringLiteral("false"), 10000));
    EXPECT_TRUE(chromium.shows(text_of("score1"), QStringLiteral("10")));
}

// Every place on the board taken by 256 browsers of other machines: a new browser gets the board
// saying it waits for a place, and when one of them leaves it takes the board by itself.
TEST_F(Browser, ANewBrowserOnAFullBoardIsToldToWaitAndTakesTheBoardWhenAPlaceIsFree) {
    TChromium chromium;
    if (!chromium.start()) {
        GTEST_SKIP() << "Chromium is not installed here (the test command installs it)";
    }
    const int port = free_port();
    ASSERT_TRUE(form->serve_board_on(port));
    std::vector<int> others;
    for (int i = 0; i < 256; ++i) {
        const int fd = connect_from(loopback_machine(i / 32), static_cast<uint16_t>(port));
        ASSERT_GE(fd, 0);
        const char request[] = "GET /events HTTP/1.1\r\nHost: desk\r\n\r\n";
        ASSERT_EQ(::send(fd, request, sizeof request - 1, MSG_NOSIGNAL),
                  static_cast<ssize_t>(sizeof request - 1));
        others.push_back(fd);
    }
    ASSERT_TRUE(within(20000, [&] { return form->web_board()->push_clients() == 256; }));

    ASSERT_TRUE(chromium.open(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    const QString waiting = QStringLiteral("String(document.body.classList.contains('waiting'))");
    EXPECT_TRUE(chromium.shows(waiting, QStringLiteral("true"), 15000));
    EXPECT_TRUE(chromium.shows(QStringLiteral("getComputedStyle(document.getElementById('waiting')).display"),
                               QStringLiteral("block")));
    EXPECT_EQ(
        chromium.evaluate(text_of("waiting")),
        QStringLiteral("Табло сейчас смотрят слишком многие — подключимся, как только освободится место…"));
    // It keeps asking, and keeps waiting while the board stays full.
    QTest::qWait(6000);
    EXPECT_EQ(chromium.evaluate(waiting), QStringLiteral("true"));
    EXPECT_EQ(chromium.evaluate(text_of("name1")), QStringLiteral("—"));

    ::close(others.back());  // one of them leaves
    others.pop_back();
    // The desk notices at its next keep-alive line (every ten seconds), the browser at its next try.
    EXPECT_TRUE(chromium.shows(text_of("name1"), QStringLiteral("Третьи"), 40000));
    EXPECT_EQ(chromium.evaluate(waiting), QStringLiteral("false"));
    EXPECT_EQ(chromium.evaluate(QStringLiteral("String(document.body.classList.contains('lost'))")),
              QStringLiteral("false"));
    click_event_type(*form, 0);
    click_player(*form, 301);
    EXPECT_TRUE(chromium.shows(text_of("score1"), QStringLiteral("10")));
    for (const int fd : others) {
        ::close(fd);
    }
}

// A team's name of 2,047 letters beside a short one, and a short name of a hundred letters.
class BrowserLongNames : public Browser {
protected:
    void SetUp() override {
        QString name;
        while (name.size() < 2047) {
            name += QStringLiteral("Очень длинное название команды ");
        }
        name.truncate(2047);
        set_up(name.toStdString(), std::string(100, 'W'));
    }
};

// The long name takes one line cut with an ellipsis, on the board and in the overlay: the other
// team, the clock and both scores stay on the page, and the scores stand level.
TEST_F(BrowserLongNames, AreCutWithAnEllipsisAndTheScoresStayLevel) {
    TChromium chromium;
    if (!chromium.start()) {
        GTEST_SKIP() << "Chromium is not installed here (the test command installs it)";
    }
    const int port = free_port();
    ASSERT_TRUE(form->serve_board_on(port));
    ASSERT_TRUE(chromium.open(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(chromium.shows(text_of("name2"), QStringLiteral("Пятые"), 15000));
    ASSERT_EQ(chromium.evaluate(text_of("name1") + ".length"), QStringLiteral("2047"));
    const double width = chromium.evaluate(QStringLiteral("window.innerWidth")).toDouble();
    const double height = chromium.evaluate(QStringLiteral("window.innerHeight")).toDouble();
    ASSERT_GT(width, 0);
    EXPECT_EQ(chromium.evaluate(
                  QStringLiteral("String(document.documentElement.scrollWidth <= window.innerWidth)")),
              QStringLiteral("true"));
    const QJsonObject name1 = box_of(chromium, "name1");
    const QJsonObject name2 = box_of(chromium, "name2");
    EXPECT_TRUE(name1.value("cut").toBool());
    EXPECT_TRUE(name1.value("ellipsis").toBool());
    EXPECT_FALSE(name2.value("cut").toBool());
    EXPECT_DOUBLE_EQ(name1.value("height").toDouble(), name2.value("height").toDouble());
    for (const char* id : {"name1", "name2", "score1", "score2", "clock"}) {
        SCOPED_TRACE(id);
        const QJsonObject box = box_of(chromium, id);
        EXPECT_GE(box.value("left").toDouble(), 0);
        EXPECT_LE(box.value("right").toDouble(), width);
        EXPECT_GE(box.value("top").toDouble(), 0);
        EXPECT_LE(box.value("bottom").toDouble(), height);
    }
    EXPECT_NEAR(box_of(chromium, "score1").value("top").toDouble(),
                box_of(chromium, "score2").value("top").toDouble(), 0.5);

    // The overlay: the short names are cut likewise, the bug stays on the page, the scores level.
    chromium.evaluate(QStringLiteral("location.href = '/overlay'"));
    ASSERT_TRUE(chromium.shows(QStringLiteral("document.body.className"), QStringLiteral("overlay"), 15000));
    ASSERT_TRUE(chromium.shows(text_of("short2"), QStringLiteral("Пт"), 15000));
    const QJsonObject short1 = box_of(chromium, "short1");
    EXPECT_TRUE(short1.value("cut").toBool());
    EXPECT_TRUE(short1.value("ellipsis").toBool());
    for (const char* id : {"short1", "short2", "score1", "score2", "clock"}) {
        SCOPED_TRACE(id);
        const QJsonObject box = box_of(chromium, id);
        EXPECT_GE(box.value("left").toDouble(), 0);
        EXPECT_LE(box.value("right").toDouble(), width);
    }
    EXPECT_NEAR(box_of(chromium, "score1").value("top").toDouble(),
                box_of(chromium, "score2").value("top").toDouble(), 0.5);
}

}  // namespace
