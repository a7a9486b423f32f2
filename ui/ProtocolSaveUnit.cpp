#include "ProtocolSaveUnit.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "desktop_open.h"
#include "match_session.h"
#include "protocol.h"
#include "qt_text.h"
#include "report_book.h"
#include "report_layout.h"
#include "scoped_flag.h"
#include "ui_common.h"
#include "workbook.h"

namespace {
const char* const caption_text = "Fieldtally";
const char* const save_failed_message = "Не удалось сохранить протокол в файл %1:\n%2";
const char* const companion_failed_message =
    "Протокол сохранён, но файл сведений о матче рядом с ним записать не удалось: %1.\n\nБез него "
    "статистика турнира может не узнать в этом протоколе тот же матч, сохранённый раньше.";
const char* const replaced_message =
    "Символов, которых нет в кодировке Windows-1251, в протоколе: %1. Они записаны знаком «?».";
const char* const report_failed_message = "Не удалось построить отчёт: %1";
const char* const report_not_opened_message =
    "Отчёт записан в файл %1, но открыть его не удалось: нет программы для таблиц.";
}  // namespace

void TProtocolSave::save() {
    if (saving_) {
        return;  // a save already asks for its file
    }
    const TScopedFlag busy(saving_);
    session_.settle_pending_edit();
    const TMatch& match = session_.match();
    const TTeam* first = find_team(match, match.match_teams[1]);
    const TTeam* second = find_team(match, match.match_teams[2]);
    if (match.match_teams[1] <= 0 || match.match_teams[2] <= 0 || first == nullptr || second == nullptr) {
        return;  // no match yet: nothing to save
    }
    const QDateTime now = QDateTime::currentDateTime();
    const std::string proposed =
        proposed_protocol_name(first->shortname, second->shortname, now.date().day(), now.date().month(),
                               now.time().hour(), now.time().minute());
    const QString folder = to_qstring(session_.protocol_folder().string());
    QFileDialog SaveDialog1(&owner_);
    SaveDialog1.setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1.setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1.setDefaultSuffix(QStringLiteral("fty"));
    SaveDialog1.setNameFilters({QString::fromUtf8(protocol_filter), QString::fromUtf8(all_files_filter)});
    SaveDialog1.setDirectory(folder);
    // One match, one file: a match opened from a file or saved once is proposed back into it.
    const std::filesystem::path& opened = session_.opened_protocol();
    SaveDialog1.selectFile(opened.empty() ? QDir(folder).filePath(to_qstring(proposed))
                                          : to_qstring(opened.string()));
    if (!opened.empty()) {
        SaveDialog1.setDirectory(to_qstring(opened.parent_path().string()));
    }
    SaveDialog1.setSizeGripEnabled(true);
    if (SaveDialog1.exec() != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = SaveDialog1.selectedFiles().constFirst();
    const TMatchSession::TSaved saved = session_.save_protocol(path.toStdString());
    if (saved.error) {
        plain_critical(&owner_, QString::fromUtf8(caption_text),
                       QString::fromUtf8(save_failed_message).arg(path, to_qstring(*saved.error)));
        return;
    }
    if (saved.replaced > 0) {
        plain_information(&owner_, QString::fromUtf8(caption_text),
                          QString::fromUtf8(replaced_message).arg(saved.replaced));
    }
    if (saved.companion_error) {
        plain_warning(&owner_, QString::fromUtf8(caption_text),
                      QString::fromUtf8(companion_failed_message).arg(to_qstring(*saved.companion_error)));
    }
    make_report();
}

void TProtocolSave::make_report() {
    session_.settle_pending_edit();
    const std::vector<TReportCell> cells = report_cells(session_.match());
    if (cells.empty()) {
        return;  // no match set up: no report
    }
    // The report is built in a folder of this run's own that nobody else may enter, not under a
    // name in the shared temporary folder that someone could prepare a link for.
    if (report_folder_.isEmpty() || !QFileInfo(report_folder_).isDir()) {
        std::string reason;
        const auto folder = make_private_folder(QDir::tempPath().toStdString(), &reason);
        if (!folder) {
            plain_critical(&owner_, QString::fromUtf8(caption_text),
                           QString::fromUtf8(report_failed_message).arg(to_qstring(reason)));
            return;
        }
        report_folder_ = to_qstring(folder->string());
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz"));
    QString path;
    for (int attempt = 0; path.isEmpty() || QFileInfo::exists(path); ++attempt) {
        path = QDir(report_folder_)
                   .filePath(QStringLiteral("Fieldtally-report-%1%2.xlsx")
                                 .arg(stamp, attempt == 0 ? QString() : QStringLiteral("-%1").arg(attempt)));
    }
    const std::string date = session_.match_date().empty()
                                 ? QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString()
                                 : session_.match_date();
    if (const auto error = write_workbook(path.toStdString(), {report_sheet(session_.match(), date)},
                                          report_properties(session_.match(), date))) {
        plain_critical(&owner_, QString::fromUtf8(caption_text),
                       QString::fromUtf8(report_failed_message).arg(to_qstring(*error)));
        return;
    }
    last_report_ = path;
    const bool opened = open_report_ ? open_report_(path) : open_spreadsheet(path);
    if (!opened) {
        plain_information(&owner_, QString::fromUtf8(caption_text),
                          QString::fromUtf8(report_not_opened_message).arg(path));
    }
}
