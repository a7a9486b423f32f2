/*
 * Saves the match as a protocol file and builds its spreadsheet report. save() settles pending
 * edits, warns about rows that do not count, asks for a file and lets the session write it, then
 * calls make_report() unless told not to. make_report() can also be used alone: it writes a new
 * workbook into a folder kept for the run and opens it. Errors are told to the user in message
 * boxes and not returned, so a caller who needs the outcome has to ask the session.
 */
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
const char* const uncounted_question = "В протоколе %1: %2. Сохранить как есть?";
const char* const confirm_title = "Подтверждение";

// "1 строка, которая не засчитана", "3 строки, которые не засчитаны", "5 строк, которые не засчитаны".
QString uncounted_rows_text(std::size_t count) {
    // Russian plural forms: the last digit decides, except that 11 to 14 take the form for many.
    // So 1 and 21 give "строка", 3 and 104 give "строки", while 5, 11 and 112 give "строк". The
    // last two digits have to be tested first, or 11 would be treated like 1.
    const std::size_t last_two = count % 100;
    const std::size_t last = count % 10;
    const char* text = last_two >= 11 && last_two <= 14 ? "строк, которые не засчитаны"
                       : last == 1              ? "строка, которая не засчитана"
                       : last >= 2 && last <= 4 ? "строки, которые не засчитаны"
                                                : "строк, которые не засчитаны";
    return QString::number(count) + " " + QString::fromUtf8(text);
}
const char* const report_not_opened_message =
    "Отчёт записан в файл %1, но открыть его не удалось: нет программы для таблиц.";
}  // namespace

void TProtocolSave::save(bool then_report) {
    if (saving_) {
        return;  // a save already asks for its file
    }
    // The dialogs below run their own event loops, so the save command can arrive again while this
    // call is still waiting for an answer.
    const TScopedFlag busy(saving_);
    // Has to come before the checks and the writing, so that a correction still being typed is
    // part of what is checked and saved.
    session_.settle_pending_edit();
    const TMatch& match = session_.match();
    // The sides are numbered from 1, so the teams stand at indexes 1 and 2. Both must be set and
    // found, since their short names go into the proposed file name.
    const TTeam* first = find_team(match, match.match_teams[1]);
    const TTeam* second = find_team(match, match.match_teams[2]);
    if (match.match_teams[1] <= 0 || match.match_teams[2] <= 0 || first == nullptr || second == nullptr) {
        return;  // no match yet: nothing to save
    }
    // A protocol is read as the record of the match: rows that count for nothing are named before
    // they go into it, and saving them as they are is what the secretary most often wants.
    if (const std::vector<int> rows = session_.uncounted_rows(); !rows.empty()) {
        QStringList named;
        constexpr std::size_t shown = 5;
        // Names at most five rows, each by its time and description, or by its code when the
        // description is empty. Seven rows give five names followed by ", …", while the count in
        // the question still says 7.
        for (std::size_t i = 0; i < rows.size() && i < shown; ++i) {
            const TEventLog& log = session_.log();
            const std::string& description = log.cell(rows[i], log_description_column);
            named << to_qstring(log.cell(rows[i], log_time_column)) + " «" +
                         to_qstring(description.empty() ? log.cell(rows[i], log_code_column) : description) +
                         "»";
        }
        const QString listed =
            named.join(QStringLiteral(", ")) + (rows.size() > shown ? QStringLiteral(", …") : QString());
        // Closing the box counts as No: only a clear Yes goes on to the file dialog.
        if (plain_question(
                &owner_, QString::fromUtf8(confirm_title),
                QString::fromUtf8(uncounted_question).arg(uncounted_rows_text(rows.size()), listed),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes) {
            return;
        }
    }
    // Read once, so the day and the time in the proposed name belong to the same moment even
    // around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const std::string proposed =
        proposed_protocol_name(first->shortname, second->shortname, now.date().day(), now.date().month(),
                               now.time().hour(), now.time().minute());
    const QString folder = to_qstring(session_.protocol_folder().string());
    QFileDialog SaveDialog1(&owner_);
    SaveDialog1.setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1.setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    // Added by the dialog to a name typed without an extension.
    SaveDialog1.setDefaultSuffix(QStringLiteral("fty"));
    SaveDialog1.setNameFilters({QString::fromUtf8(protocol_filter), QString::fromUtf8(all_files_filter)});
    SaveDialog1.setDirectory(folder);
    // One match, one file: a match opened from a file or saved once is proposed back into it.
    const std::filesystem::path& opened = session_.opened_protocol();
    SaveDialog1.selectFile(opened.empty() ? QDir(folder).filePath(to_qstring(proposed))
                                          : to_qstring(opened.string()));
    // Overrides the protocol folder set above: a match that already has a file starts in that
    // file's own folder.
    if (!opened.empty()) {
        SaveDialog1.setDirectory(to_qstring(opened.parent_path().string()));
    }
    SaveDialog1.setSizeGripEnabled(true);
    if (SaveDialog1.exec() != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = SaveDialog1.selectedFiles().constFirst();
    const TMatchSession::TSaved saved = session_.save_protocol(path.toStdString());
    // Only this error ends the save. The replaced characters and the companion's error, told
    // below, concern a protocol already written, so the report is still built after them.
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
    if (then_report) {
        make_report();
    }
}

// Works from the match in memory, not from the saved file, and so needs no save before it. Pending
// edits are settled here too, because it can be called without save().
void TProtocolSave::make_report() {
    session_.settle_pending_edit();
    const std::vector<TReportCell> cells = report_cells(session_.match());
    if (cells.empty()) {
        return;  // no match set up: no report
    }
    // The report is built in a folder of this run's own that nobody else may enter, not under a
    // name in the shared temporary folder that someone could prepare a link for.
    if (report_folder_.isEmpty() || !QFileInfo(report_folder_).isDir()) {
        // Reached at the first report, and again if the folder has disappeared since, for instance
        // when temporary files were cleaned up during the run.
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
    // The empty path forces the first pass, which uses the time stamp alone; if that file exists,
    // "-1", then "-2" and so on are appended until a name is free. An earlier report, perhaps
    // still open in the spreadsheet program, is thus not overwritten.
    for (int attempt = 0; path.isEmpty() || QFileInfo::exists(path); ++attempt) {
        path = QDir(report_folder_)
                   .filePath(QStringLiteral("Fieldtally-report-%1%2.xlsx")
                                 .arg(stamp, attempt == 0 ? QString() : QStringLiteral("-%1").arg(attempt)));
    }
    // The match's own date is used when it has one, otherwise today's. It is worked out once
    // because the sheet and the workbook's properties must agree.
    const std::string date = session_.match_date().empty()
                                 ? QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString()
                                 : session_.match_date();
    if (const auto error = write_workbook(path.toStdString(), {report_sheet(session_.match(), date)},
                                          report_properties(session_.match(), date))) {
        plain_critical(&owner_, QString::fromUtf8(caption_text),
                       QString::fromUtf8(report_failed_message).arg(to_qstring(*error)));
        return;
    }
    // Set once the workbook is written and before it is opened, so last_report() gives the path
    // even when no program could open it. A failed write leaves the previous path.
    last_report_ = path;
    const bool opened = open_report_ ? open_report_(path) : open_spreadsheet(path);
    if (!opened) {
        plain_information(&owner_, QString::fromUtf8(caption_text),
                          QString::fromUtf8(report_not_opened_message).arg(path));
    }
}
