/*
 * Replaces the match in progress by one read from a protocol file. open() settles the fate of
 * unsaved changes, asks for a file and passes it to open_file(), which can also be called directly
 * with a path. open_file() reads and checks the whole file before it gives anything to the
 * session, so a refusal leaves the match as it was. Log lines that could not be rebuilt do not
 * stop the opening; they are listed afterwards.
 */
#include "ProtocolOpenUnit.h"

#include "companion.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "ProtocolSaveUnit.h"
#include "match_session.h"
#include "protocol_reader.h"
#include "protocol_rebuild.h"
#include "qt_text.h"
#include "ui_common.h"

namespace {
const char* const caption_text = "Fieldtally";
const char* const open_caption = "Открыть протокол";
const char* const unsaved_question =
    "Протокол текущего матча не сохранён. Сохранить его, прежде чем открыть другой протокол?";
const char* const not_opened_message = "Протокол %1 не открыт: %2.\n\nТекущий матч не изменён.";
const char* const partly_message =
    "Протокол %1 открыт, но восстановлено не всё. Эти строки журнала оставлены такими, как были "
    "сохранены, и в счёт не вошли:";
const char* const partly_more = "…и ещё %1 (полный список — в подробностях).";
constexpr int problems_shown = 20;
}  // namespace

// True means the caller may go on and replace the match. That is so at once when no first team is
// set or nothing is unsaved; otherwise Yes depends on the save having worked, No gives the changes
// up, and Cancel or anything else keeps the match.
bool TProtocolOpen::may_replace_match(const char* question) {
    session_.settle_pending_edit();  // a correction typed before the command belongs to the match in progress
    if (session_.match().match_teams[1] <= 0 || !session_.has_unsaved_changes()) {
        return true;
    }
    const auto answer =
        plain_question(&owner_, QString::fromUtf8(caption_text), QString::fromUtf8(question),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        // The save may end without a file, through a cancelled dialog or a write error, and
        // returns nothing, so the session is asked again whether changes remain. It also goes on
        // to build the report, as the save command does.
        saving_.save();
        return !session_.has_unsaved_changes();  // a save given up keeps the match
    }
    return answer == QMessageBox::No;
}

void TProtocolOpen::open() {
    if (!may_replace_match(unsaved_question)) {
        return;
    }
    QFileDialog OpenDialog1(&owner_, QString::fromUtf8(open_caption));
    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1.setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    OpenDialog1.setNameFilters({QString::fromUtf8(protocol_filter), QString::fromUtf8(all_files_filter)});
    // The first time the dialog starts in the session's protocol folder, later in the folder of
    // the last file picked.
    OpenDialog1.setDirectory(last_folder_.isEmpty() ? to_qstring(session_.protocol_folder().string())
                                                    : last_folder_);
    OpenDialog1.setSizeGripEnabled(true);
    if (OpenDialog1.exec() != QDialog::Accepted || OpenDialog1.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = OpenDialog1.selectedFiles().constFirst();
    // Remembered before the file is read, so a refused file also moves the starting folder.
    last_folder_ = QFileInfo(path).absolutePath();
    // The question about unsaved changes was already answered above; true here would ask it twice.
    open_file(path, false);
}

bool TProtocolOpen::open_file(const QString& path, bool ask_unsaved) {
    if (ask_unsaved && !may_replace_match(unsaved_question)) {
        return false;
    }
    // Returns false so that each check below can warn and leave in one statement. The two-argument
    // arg() fills both places in one pass, so a "%2" inside the path is not taken for a
    // placeholder.
    auto refuse = [&](const QString& why) {
        plain_warning(&owner_, QString::fromUtf8(caption_text),
                      QString::fromUtf8(not_opened_message).arg(QDir::toNativeSeparators(path), why));
        return false;
    };
    const TProtocolFile file = read_protocol_file(QFileInfo(path).absoluteFilePath().toStdString());
    if (!file.bytes) {
        return refuse(to_qstring(file.why));
    }
    const std::string& bytes = *file.bytes;
    // The match in progress is only what the file is checked against here; it is replaced no
    // earlier than the open_protocol() call.
    const TProtocolRead read = read_league_protocol(bytes, session_.match());
    if (!read.protocol) {
        return refuse(to_qstring(read.problem));
    }
    const std::filesystem::path absolute = QFileInfo(path).absoluteFilePath().toStdString();
    const std::optional<TCompanion> companion = companion_of(absolute, bytes);
    // The match's identity comes from the companion when there is one, otherwise it is worked out
    // from the protocol's own bytes.
    const std::vector<std::string> problems = session_.open_protocol(
        *read.protocol, absolute, companion ? companion->identity : identity_of_bytes(bytes), companion);
    if (!problems.empty()) {
        QStringList lines;
        for (const std::string& problem : problems) {
            lines << to_qstring(problem);
        }
        // The box shows at most problems_shown lines. With 23 problems it lists 20, adds that 3
        // more exist, and puts all 23 into the details; with 20 or fewer there are no details.
        QString text = QString::fromUtf8(partly_message).arg(QDir::toNativeSeparators(path)) + "\n\n" +
                       lines.mid(0, problems_shown).join('\n');
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(caption_text), QString(), QMessageBox::Ok,
                        &owner_);
        // Set before the text, because the lines come from a file and must not be read as markup.
        box.setTextFormat(Qt::PlainText);
        box.setObjectName(QStringLiteral("NotRebuilt"));
        if (lines.size() > problems_shown) {
            text += "\n" + QString::fromUtf8(partly_more).arg(lines.size() - problems_shown);
            box.setDetailedText(lines.join('\n'));
        }
        box.setText(text);
        box.exec();
    }
    return true;
}
