/*
 * Takes the current match to a game sheet for signing, on paper or as a PDF. print() runs the
 * whole path: officials() confirms the particulars, the protocol is saved if need be, the sheet is
 * built from that saved file, and a choice box leads to the printer or to a file dialog. Each step
 * may end the run early, and a later one relies on those before it. The venue lives both in the
 * desk's settings and in the session, and officials() updates the two together, while confirmed_
 * carries the answer from one print to the next.
 */
#include "SheetPrintUnit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>

#include "GameSheet.h"
#include "OfficialsUnit.h"
#include "ProtocolSaveUnit.h"
#include "match_session.h"
#include "qt_text.h"
#include "sheet_contents.h"
#include "ui_common.h"

namespace {
const char* const caption_text = "Fieldtally";
const char* const no_match_message =
    "Официальные лица указываются для матча: сначала начните матч (Ctrl+N) или откройте его протокол.";
const char* const unsaved_question =
    "Протокол для подписи печатается по сохранённому протоколу, а протокол текущего матча не сохранён. "
    "Сохранить его?";
const char* const companion_failed_message =
    "Официальные лица записаны, но файл сведений о матче рядом с протоколом записать не удалось: %1.\n\n"
    "Протокол для подписи назовёт их, как только протокол будет сохранён ещё раз.";
const char* const unreadable_message = "Протокол для подписи не построен: протокол %1 не прочитан: %2.";
const char* const choice_title = "Протокол для подписи";
const char* const choice_text = "Протокол для подписи по файлу %1 готов.";
const char* const no_printer_text =
    "\n\nПринтер не найден: сохраните протокол для подписи в PDF и напечатайте его там, где принтер есть.";
const char* const print_caption = "Напечатать…";
const char* const pdf_caption = "Сохранить в PDF…";
const char* const cancel_caption = "Отмена";
const char* const pdf_dialog_caption = "Сохранить протокол для подписи";
const char* const pdf_filter = "Документы PDF (*.pdf)";
const char* const print_failed_message = "Протокол для подписи напечатать не удалось.";
const char* const pdf_failed_message = "Не удалось сохранить протокол для подписи в файл %1:\n%2";
const char* const pdf_written_notice = "Протокол для подписи сохранён: %1";
const char* const printed_notice = "Протокол для подписи отправлен на печать";
// The desk's venue, remembered between runs.
const char* const tournament_key = "sheet/tournament";
// The "sheet/" prefix keeps the venue apart from the scoreboard's "board/geometry", which lies in
// the same settings store.
const char* const place_key = "sheet/place";
const char* const pitch_key = "sheet/pitch";

// Each call opens the store anew under the same two names. QSettings cannot be copied, so the
// object has to be returned directly as a temporary.
QSettings desk_settings() {
    return QSettings(QStringLiteral("Fieldtally"), QStringLiteral("Fieldtally"));
}

// A key never written reads as an empty string, so a first run gives an empty venue. The other
// particulars keep their defaults.
TMatchParticulars remembered_venue() {
    const QSettings settings = desk_settings();
    TMatchParticulars venue;
    venue.tournament = to_std_string(settings.value(QString::fromLatin1(tournament_key)).toString());
    venue.place = to_std_string(settings.value(QString::fromLatin1(place_key)).toString());
    venue.pitch = to_std_string(settings.value(QString::fromLatin1(pitch_key)).toString());
    return venue;
}

// The sides are entries 1 and 2 of match_teams, and both must lead to a team that exists; one side
// alone is not yet a match.
bool has_match(const TMatchSession& session) {
    const TMatch& match = session.match();
    return find_team(match, match.match_teams[1]) != nullptr &&
           find_team(match, match.match_teams[2]) != nullptr;
}
}  // namespace

TSheetPrint::TSheetPrint(QWidget& owner, TMatchSession& session, TProtocolSave& saving)
    : owner_(owner), session_(session), saving_(saving) {
    session_.remember_venue(remembered_venue());
}

// The three venue fields are replaced together or not at all. If the match names a place but no
// pitch, the pitch stays blank, because the desk's pitch might belong to another place.
TMatchParticulars TSheetPrint::proposed() const {
    TMatchParticulars particulars = session_.particulars();
    if (particulars.tournament.empty() && particulars.place.empty() && particulars.pitch.empty()) {
        // A match read back without its companion, or set up before the desk knew its venue.
        const TMatchParticulars venue = remembered_venue();
        particulars.tournament = venue.tournament;
        particulars.place = venue.place;
        particulars.pitch = venue.pitch;
    }
    return particulars;
}

bool TSheetPrint::officials() {
    // An edit still open is settled before the match is examined, since it may change what the
    // checks and the form see.
    session_.settle_pending_edit();
    if (!has_match(session_)) {
        plain_information(&owner_, QString::fromUtf8(caption_text), QString::fromUtf8(no_match_message));
        return false;
    }
    TOfficialsForm form(&owner_, proposed());
    if (form.exec() != QDialog::Accepted) {
        return false;
    }
    const TMatchParticulars typed = form.particulars();
    // The venue is the desk's from now on, for the matches that follow and the next run.
    QSettings settings = desk_settings();
    // Blank answers are stored as well, so clearing a field in the form also clears what the desk
    // remembers.
    settings.setValue(QString::fromLatin1(tournament_key), to_qstring(typed.tournament));
    settings.setValue(QString::fromLatin1(place_key), to_qstring(typed.place));
    settings.setValue(QString::fromLatin1(pitch_key), to_qstring(typed.pitch));
    session_.remember_venue(typed);
    // Set before the particulars are written: the secretary has seen the officials even if that
    // write then reports a problem, so print() does not ask again for this match.
    confirmed_ = session_.match().identity;
    // A problem here is told but not treated as a refusal. The result is still true, and print()
    // goes on to the sheet.
    if (const auto problem = session_.set_particulars(typed)) {
        plain_warning(&owner_, QString::fromUtf8(caption_text),
                      QString::fromUtf8(companion_failed_message).arg(to_qstring(*problem)));
    }
    return true;
}

void TSheetPrint::print() {
    session_.settle_pending_edit();
    if (!has_match(session_)) {
        return;  // no match yet: nothing to sign
    }
    // The officials are seen before a match's first sheet.
    if (confirmed_ != session_.match().identity && !officials()) {
        return;
    }
    // The sheet is that of the saved file, never of what the desk shows meanwhile.
    if (session_.has_unsaved_changes() || session_.opened_protocol().empty()) {
        if (plain_question(&owner_, QString::fromUtf8(caption_text), QString::fromUtf8(unsaved_question),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes) {
            return;
        }
        saving_.save(false);
        // save() hands back no result here, so the same two conditions are tested again to learn
        // whether a file now holds the match.
        if (session_.has_unsaved_changes() || session_.opened_protocol().empty()) {
            return;  // given up, or it failed and said why
        }
    }
    const std::filesystem::path protocol = session_.opened_protocol();
    const QString shown = QDir::toNativeSeparators(to_qstring(protocol.string()));
    const TSheetRead read = sheet_of_protocol(protocol, session_.match());
    // Both values go in through one arg call, so a "%2" within the file's path is not taken for a
    // placeholder.
    if (!read.sheet) {
        plain_critical(&owner_, QString::fromUtf8(caption_text),
                       QString::fromUtf8(unreadable_message).arg(shown, to_qstring(read.problem)));
        return;
    }
    const TGameSheet sheet(*read.sheet);

    // An answer set through set_printers() wins; without one, the system's list of printers
    // decides.
    const bool printer = printers_ ? printers_() : !QPrinterInfo::availablePrinters().isEmpty();
    QMessageBox choice(QMessageBox::Question, QString::fromUtf8(choice_title), QString(),
                       QMessageBox::NoButton, &owner_);
    choice.setObjectName(QStringLiteral("SheetChoice"));
    choice.setTextFormat(Qt::PlainText);
    choice.setText(QString::fromUtf8(choice_text).arg(to_qstring(protocol.filename().string())) +
                   (printer ? QString() : QString::fromUtf8(no_printer_text)));
    // Stays null without a printer, and the default button and the test after exec() both depend
    // on that.
    QPushButton* print_button = nullptr;
    if (printer) {
        print_button =
            named(choice.addButton(QString::fromUtf8(print_caption), QMessageBox::AcceptRole), "btPrint");
    }
    QPushButton* pdf_button =
        named(choice.addButton(QString::fromUtf8(pdf_caption), QMessageBox::ActionRole), "btPdf");
    QPushButton* cancel_button =
        named(choice.addButton(QString::fromUtf8(cancel_caption), QMessageBox::RejectRole), "btCancel");
    choice.setDefaultButton(print_button != nullptr ? print_button : pdf_button);
    // Escape counts as a press of the cancel button, so it falls through to the return below and
    // writes nothing.
    choice.setEscapeButton(cancel_button);
    choice.exec();

    // The null check matters: without a printer, a null clickedButton() would otherwise equal the
    // absent print button.
    if (print_button != nullptr && choice.clickedButton() == print_button) {
        QPrinter paper(QPrinter::HighResolution);
        paper.setDocName(QString::fromUtf8(choice_title));
        QPrintDialog dialog(&paper, &owner_);
        dialog.setObjectName(QStringLiteral("PrintDialog1"));
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        if (!sheet.print(paper)) {
            plain_critical(&owner_, QString::fromUtf8(caption_text), QString::fromUtf8(print_failed_message));
        } else if (notice_) {
            notice_(QString::fromUtf8(printed_notice));
        }
        return;
    }
    if (choice.clickedButton() != pdf_button) {
        return;
    }
    QFileDialog dialog(&owner_, QString::fromUtf8(pdf_dialog_caption));
    dialog.setObjectName(QStringLiteral("SheetSaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added by the dialog when the name typed has no suffix of its own.
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setNameFilters({QString::fromUtf8(pdf_filter), QString::fromUtf8(all_files_filter)});
    // Beside the protocol, under its name.
    dialog.setDirectory(to_qstring(protocol.parent_path().string()));
    // The extension is replaced on a copy, so protocol itself keeps its path. Only the last suffix
    // goes: "cup.final.txt" is offered as "cup.final.pdf".
    dialog.selectFile(to_qstring(std::filesystem::path(protocol).replace_extension(".pdf").string()));
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = dialog.selectedFiles().constFirst();
    // A value returned is the reason for failure; an empty result means success, and then the
    // notice is given if anyone has asked for it.
    if (const auto problem = sheet.write_pdf(path)) {
        plain_critical(&owner_, QString::fromUtf8(caption_text),
                       QString::fromUtf8(pdf_failed_message).arg(QDir::toNativeSeparators(path), *problem));
    } else if (notice_) {
        notice_(QString::fromUtf8(pdf_written_notice).arg(QDir::toNativeSeparators(path)));
    }
}
