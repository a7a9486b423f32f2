// The board for browsers from the desk: «Табло в сети…» turns it on and off, says where to look and
// shows a QR code of it; what a browser reads follows the match as the secretary enters it; the
// command line's --board-port serves it too. The window's event loop serves the requests.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "Main.h"
#include "companion.h"
#include "modal.h"
#include "sha256.h"
#include "window_fixture.h"

namespace {

// GET `path` as a browser would, the window's event loop running meanwhile: the whole answer.
QByteArray fetch(int port, const char* path) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    QByteArray answer;
    bool sent = false;
    for (int waited = 0; waited < 3000 && socket.state() != QAbstractSocket::UnconnectedState; waited += 10) {
        if (!sent && socket.state() == QAbstractSocket::ConnectedState) {
            socket.write(QByteArray("GET ") + path + " HTTP/1.1\r\nHost: desk\r\nConnection: close\r\n\r\n");
            sent = true;
        }
        QTest::qWait(10);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

class WebBoard : public TMatchWindow {
protected:
    void TearDown() override {
        TWebBoardSetting off;  // the setting is remembered: leave it off
        off.remember();
    }
    // «Настройки» → «Табло в сети…», `act` done in it, then closed.
    void in_dialog(const std::function<void(QWidget*)>& act) {
        TModalScript script({[&](QWidget* modal, TModalScript& seen) {
            seen.seen << modal->objectName();
            act(modal);
            modal->close();
        }});
        control<QAction>(*form, "WebBoard")->trigger();
        ASSERT_EQ(script.seen, QStringList{"WebBoardDialog"});
    }
};

TEST_F(WebBoard, TurnedOnInTheSettingsItShowsWhereToLookAndFollowsTheMatch) {
    EXPECT_EQ(form->web_board(), nullptr);  // off until the secretary turns it on
    const int port = free_port();
    QString where;
    bool code = false;
    in_dialog([&](QWidget* dialog) {
        auto* number = dialog->findChild<QSpinBox*>("WebBoardPort");
        number->setValue(port);
        QTest::mouseClick(dialog->findChild<QCheckBox*>("WebBoardOn"), Qt::LeftButton);
        where = dialog->findChild<QLabel*>("WebBoardWhere")->text();
        code = !dialog->findChild<QLabel*>("WebBoardCode")->pixmap().isNull();
    });
    ASSERT_NE(form->web_board(), nullptr);
    EXPECT_TRUE(where.contains(QStringLiteral("http://127.0.0.1:%1/").arg(port))) << where.toStdString();
    EXPECT_TRUE(where.contains(QStringLiteral("overlay"))) << where.toStdString();
    EXPECT_TRUE(code);
    EXPECT_TRUE(TWebBoardSetting::remembered().on);
    EXPECT_EQ(TWebBoardSetting::remembered().port, port);

    const QByteArray page = fetch(port, "/");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK")) << page.left(100).toStdString();
    click_type(0);
    click_player(301);
    const QString state = QString::fromUtf8(fetch(port, "/state.json"));
    EXPECT_TRUE(state.contains(QStringLiteral("\"name\":\"Третьи\",\"short\":\"Тр\",\"score\":10")))
        << state.toStdString();

    in_dialog([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QCheckBox*>("WebBoardOn"), Qt::LeftButton);
    });
    EXPECT_EQ(form->web_board(), nullptr);
    EXPECT_FALSE(TWebBoardSetting::remembered().on);
    EXPECT_TRUE(fetch(port, "/").isEmpty());  // nobody answers on the port any more
}

TEST_F(WebBoard, TheCommandLinesPortServesItAndATakenPortIsSaidToBe) {
    const int port = free_port();
    ASSERT_TRUE(form->serve_board_on(port));
    EXPECT_TRUE(fetch(port, "/overlay").startsWith("HTTP/1.1 200 OK"));
    EXPECT_FALSE(TWebBoardSetting::remembered().on);  // for this run only

    // Another desk's board on the same port: the secretary is told which port, and what to do.
    auto taken = [](int number) {
        return QStringLiteral(
                   "порт %1 уже занят другой программой: выберите другой порт "
                   "(«Настройки» → «Табло в сети…») или закройте ту программу")
            .arg(number);
    };
    TWebBoardSetting setting;
    setting.on = true;
    setting.port = port;
    QString problem;
    TMatchSession other;
    EXPECT_EQ(TWebBoard::start(other, setting, problem), nullptr);
    EXPECT_EQ(problem, taken(port));

    // Another program on the port chosen in «Табло в сети…»: the dialog says so, the board stays off.
    QTcpServer program;
    ASSERT_TRUE(program.listen(QHostAddress::LocalHost));
    QString where;
    in_dialog([&](QWidget* dialog) {
        auto* on = dialog->findChild<QCheckBox*>("WebBoardOn");
        QTest::mouseClick(on, Qt::LeftButton);  // off
        dialog->findChild<QSpinBox*>("WebBoardPort")->setValue(program.serverPort());
        QTest::mouseClick(on, Qt::LeftButton);  // on again, at the other program's port
        where = dialog->findChild<QLabel*>("WebBoardWhere")->text();
    });
    EXPECT_EQ(form->web_board(), nullptr);
    EXPECT_EQ(where, QStringLiteral("Табло в сети запустить не удалось: ") + taken(program.serverPort()));
}

// What the desk saved is offered read-only beside the board, for the tournament: the list, each
// protocol's bytes by its hash and its companion; nothing else of the disk, whatever is asked.
TEST_F(WebBoard, WhatTheDeskSavedIsOfferedReadOnlyBesideTheBoard) {
    const int port = free_port();
    ASSERT_TRUE(form->serve_board_on(port));
    EXPECT_TRUE(fetch(port, "/protocols.json").endsWith("\r\n\r\n{\"version\":1,\"protocols\":[]}\n"));
    click_type(0);
    click_player(301);
    const fs::path saved = config.path() / "Третьи - Пятые.fty";
    ASSERT_EQ(form->session().save_protocol(saved).error, std::nullopt);
    config.write("other.fty", read_file(saved) + "x");  // beside it, never saved by the desk
    const std::string bytes = read_file(saved);
    const std::string hash = sha256_hex(bytes);
    const QString list = QString::fromUtf8(fetch(port, "/protocols.json"));
    EXPECT_TRUE(list.contains(QStringLiteral("{\"name\":\"Третьи - Пятые.fty\",\"size\":%1,\"sha256\":\"%2\","
                                             "\"companion\":true,")
                                  .arg(bytes.size())
                                  .arg(QString::fromStdString(hash))))
        << list.toStdString();
    const QByteArray protocol = fetch(port, ("/protocols/" + hash).c_str());
    EXPECT_TRUE(protocol.startsWith("HTTP/1.1 200 OK")) << protocol.left(100).toStdString();
    EXPECT_TRUE(protocol.contains("Content-Type: text/plain; charset=windows-1251"));
    EXPECT_TRUE(protocol.endsWith(QByteArray::fromStdString("\r\n\r\n" + bytes)));
    EXPECT_TRUE(fetch(port, ("/protocols/" + hash + ".ftm").c_str())
                    .endsWith(QByteArray::fromStdString(read_file(companion_path(saved)))));
    const std::string refused[] = {"/protocols/" + sha256_hex(read_file(config.path() / "other.fty")),
                                   "/protocols/../other.fty", "/protocols/" + saved.string(), "/protocols/",
                                   "/protocols"};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(fetch(port, path.c_str()).startsWith("HTTP/1.1 404"))
            << fetch(port, path.c_str()).left(60).toStdString();
    }
}

// The window tests and the browser tests run side by side: a board turned off at the end of a test
// in one of them must not be one turned off in the other.
TEST(WebBoardSetting, IsRememberedInAFolderOfThisTestRunsOwn) {
    const QString file = QSettings(QStringLiteral("Fieldtally"), QStringLiteral("Fieldtally")).fileName();
    EXPECT_TRUE(file.startsWith(QDir::tempPath() + QLatin1Char('/'))) << file.toStdString();
}

}  // namespace
