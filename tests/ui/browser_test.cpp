// The board in a real browser: headless Chromium opens the page the desk serves and follows the
// match as the secretary keeps it (a goal, a correction, a deletion, the clock, a penalty), says
// so when the desk goes away and comes back by itself when it returns. The browser is driven
// through its DevTools protocol; the desk's event loop serves the page meanwhile.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include "EventLogModel.h"
#include "Main.h"
#include "modal.h"
#include "window_fixture.h"

namespace {

int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Waits, the event loop running, until `done` or `ms` have passed.
template <typename TCondition>
bool within(int ms, TCondition done) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (done()) {
            return true;
        }
        QTest::qWait(20);
    }
    return done();
}

// Headless Chromium with one page, spoken to over the DevTools protocol.
class TChromium {
public:
    ~TChromium() {
        socket_.close();
        process_.terminate();  // the browser ends its helper processes before its profile goes
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        // Its last helpers may still be writing into the profile for a moment.
        within(5000, [this] { return profile_.remove(); });
    }
    // Starts the browser; false when it is not installed or does not start.
    bool start() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (program.isEmpty()) {
            return false;
        }
        process_.start(program, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"), QStringLiteral("--remote-debugging-port=0"),
                                 QStringLiteral("--user-data-dir=") + profile_.path(), QStringLiteral("about:blank")});
        QString said;
        const QRegularExpression listening(QStringLiteral("DevTools listening on ws://127.0.0.1:(\\d+)/"));
        return within(30000, [&] {
            said += QString::fromUtf8(process_.readAllStandardError());
            const QRegularExpressionMatch found = listening.match(said);
            devtools_port_ = found.hasMatch() ? found.captured(1).toInt() : 0;
            return devtools_port_ != 0 || process_.state() == QProcess::NotRunning;
        }) && devtools_port_ != 0;
    }
    // A new page showing `url`, this object speaking to it.
    bool open(const QString& url) {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json/new?%2").arg(devtools_port_).arg(url)));
        QNetworkReply* reply = network.sendCustomRequest(request, "PUT");
        if (!within(10000, [&] { return reply->isFinished(); })) {
            return false;
        }
        const QString page = QJsonDocument::fromJson(reply->readAll()).object().value("webSocketDebuggerUrl").toString();
        reply->deleteLater();
        if (page.isEmpty()) {
            return false;
        }
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.contains("id")) {
                replies_[message.value("id").toInt()] = message;
            }
        });
        socket_.open(QUrl(page));
        return within(10000, [&] { return socket_.state() == QAbstractSocket::ConnectedState; });
    }
    // The value of a JavaScript expression in the page, as text ("" when it cannot be had).
    QString evaluate(const QString& expression) {
        const int id = ++last_id_;
        QJsonObject params{{"expression", expression}, {"returnByValue", true}};
        socket_.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"id", id}, {"method", "Runtime.evaluate"}, {"params", params}}).toJson()));
        if (!within(5000, [&] { return replies_.contains(id); })) {
            return {};
        }
        const QJsonValue value = replies_.take(id).value("result").toObject().value("result").toObject().value("value");
        return value.isString() ? value.toString() : value.toVariant().toString();
    }
    // Whether `expression` comes to read `expected` within `ms`.
    bool shows(const QString& expression, const QString& expected, int ms = 5000) {
        return within(ms, [&] { return evaluate(expression) == expected; });
    }

private:
    QProcess process_;
    QTemporaryDir profile_;
    int devtools_port_ = 0;
    QWebSocket socket_;
    int last_id_ = 0;
    QMap<int, QJsonObject> replies_;
};

QString text_of(const char* id) {
    return QStringLiteral("(document.getElementById('%1') || {}).textContent").arg(QLatin1String(id));
}

class Browser : public testing::Test {
protected:
    void SetUp() override {
        config.write("teams/three.ini", team_file(3, "Третьи", "Тр"));
        config.write("teams/five.ini", team_file(5, "Пятые", "Пт"));
        write_match_config(config);
        config.write("event_types.ini",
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
    EXPECT_TRUE(chromium.evaluate(text_of("penalties")).contains(QStringLiteral("P504"))) << chromium.evaluate(text_of("penalties")).toStdString();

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

}  // namespace
