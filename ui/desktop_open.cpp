#include "desktop_open.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
const char* const spreadsheet_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr int query_timeout_ms = 3000;
}  // namespace

bool open_spreadsheet(const QString& path) {
    // The opener is started and forgotten, and it says nothing when no program takes the file:
    // ask the desktop's associations first, where it has the tool to say.
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!query.isEmpty()) {
        QProcess asked;
        asked.start(query, {QStringLiteral("query"), QStringLiteral("default"),
                            QString::fromLatin1(spreadsheet_type)});
        if (asked.waitForFinished(query_timeout_ms) && asked.exitStatus() == QProcess::NormalExit &&
            asked.exitCode() == 0 && asked.readAllStandardOutput().trimmed().isEmpty()) {
            return false;
        }
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    return QProcess::startDetached(opener, {path});
}
