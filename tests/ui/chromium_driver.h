// Headless Chromium driven through its DevTools protocol, for the board's browser test and its
// latency benchmark: one page, JavaScript evaluated in it, the caller's event loop running while it
// waits (the desk serves the page from that loop).
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

// Waits, the event loop running, until `done` or `ms` have passed.
template <typename TCondition>
inline bool within(int ms, TCondition done) {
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
        process_.start(program,
                       {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                        QStringLiteral("--disable-gpu"), QStringLiteral("--remote-debugging-port=0"),
                        QStringLiteral("--user-data-dir=") + profile_.path(), QStringLiteral("about:blank")});
        QString said;
        const QRegularExpression listening(QStringLiteral("DevTools listening on ws://127.0.0.1:(\\d+)/"));
        return within(30000,
                      [&] {
                          said += QString::fromUtf8(process_.readAllStandardError());
                          const QRegularExpressionMatch found = listening.match(said);
                          devtools_port_ = found.hasMatch() ? found.captured(1).toInt() : 0;
                          return devtools_port_ != 0 || process_.state() == QProcess::NotRunning;
                      }) &&
               devtools_port_ != 0;
    }
    // A new page showing `url`, this object speaking to it.
    bool open(const QString& url) {
        QNetworkAccessManager network;
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/json/new?%2").arg(devtools_port_).arg(url)));
        QNetworkReply* reply = network.sendCustomRequest(request, "PUT");
        if (!within(10000, [&] { return reply->isFinished(); })) {
            return false;
        }
        const QString page =
            QJsonDocument::fromJson(reply->readAll()).object().value("webSocketDebuggerUrl").toString();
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
            QJsonDocument(QJsonObject{{"id", id}, {"method", "Runtime.evaluate"}, {"params", params}})
                .toJson()));
        if (!within(5000, [&] { return replies_.contains(id); })) {
            return {};
        }
        const QJsonValue value =
            replies_.take(id).value("result").toObject().value("result").toObject().value("value");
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
