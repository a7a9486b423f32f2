/*
 * Starts the program and holds it to one copy for each journals folder. run_fieldtally works out
 * the places, claims the lock through claim_desk and only then builds the main window; notices and
 * the opening of a given protocol wait until the message loop runs. The messages are constants
 * with numbered markers filled where they are shown, so a marker's number and the order of its
 * arguments must change together.
 */
#include "Fieldtally.h"

#include <cstdio>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include "Main.h"
#include "desk_lock.h"
#include "ui_common.h"

// The application owns the translator, which must stay alive while it is installed; one that fails
// to load is deleted at once, and the toolkit's texts stay as they are.
void install_russian_translation(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

namespace {
const char* const caption_text = "Fieldtally";
const char* const sample_copied_message =
    "Fieldtally хранит файлы команд и событий в папке %1.\n\nПри первом запуске туда скопирован "
    "пример лиги: замените его своими командами. Протоколы сохраняются в папку %2.";
const char* const sample_failed_message = "Пример лиги не удалось скопировать в папку %1: %2";
const char* const desk_busy_message =
    "Fieldtally уже ведёт матч с журналами в папке %1.\n\nВторая копия программы закрывается, чтобы не "
    "испортить журнал первой: продолжайте матч в уже открытом окне Fieldtally.";
// Three markers: the folder, the reason and the lock file. claim_desk fills the second first and
// leaves the other two for the paths.
const char* const desk_unlocked_message =
    "Fieldtally не может закрепить за собой папку журналов %1: %2.\n\nБез этого вторая копия "
    "программы могла бы вести тот же матч в том же журнале, поэтому программа закрывается. Проверьте, "
    "что в папку можно писать и что %3 — обычный файл (или что его нет), и запустите Fieldtally снова.";

std::filesystem::path standard_folder(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location).toStdString();
}
}  // namespace

TPlaces desktop_places(const std::filesystem::path& program_folder) {
    return choose_places(program_folder, standard_folder(QStandardPaths::GenericConfigLocation),
                         standard_folder(QStandardPaths::DocumentsLocation),
                         standard_folder(QStandardPaths::GenericDataLocation),
                         installed_sample(program_folder));
}

bool claim_desk(const TPlaces& places, TDeskLock& lock) {
    std::string reason;
    const TDeskLock::TResult result = lock.take(places.journals, &reason);
    if (result == TDeskLock::TResult::taken) {
        return true;
    }
    const QString folder = QString::fromStdString(places.journals.string());
    const QString lock_file = QString::fromStdString((places.journals / desk_lock_name).string());
    const bool busy = result == TDeskLock::TResult::held_elsewhere;
    // A multi-argument arg replaces in one pass: %1 stays, %2 becomes the reason and %3 becomes
    // %2. Either message then holds just path markers, numbered in the order of `paths`.
    const QString message =
        busy ? QString::fromUtf8(desk_busy_message)
             : QString::fromUtf8(desk_unlocked_message).arg("%1", QString::fromStdString(reason), "%2");
    const QStringList paths = busy ? QStringList{folder} : QStringList{folder, lock_file};
    QString plain = message;
    // Each arg fills the lowest marker left: the folder goes into %1, then the lock file, if
    // listed, into %2.
    for (int i = 0; i < paths.size(); ++i) {
        plain = plain.arg(paths[i]);
    }
    std::fprintf(stderr, "%s\n", plain.toLocal8Bit().constData());  // for a start from a terminal
    show_with_paths(nullptr, QMessageBox::Warning, QString::fromUtf8(caption_text), message, paths);
    return false;
}

int run_fieldtally(QApplication& app, const std::filesystem::path& program_folder, const QString& protocol,
                   int board_port) {
    const TPlaces places = desktop_places(program_folder);
    // Declared before the form and so destroyed after it: the lock object outlives the window that
    // is given it.
    TDeskLock lock;
    if (!claim_desk(places, lock)) {
        return 1;
    }
    if (!places.problem.empty()) {
        plain_warning(nullptr, QString::fromUtf8(caption_text),
                      QString::fromUtf8(sample_failed_message)
                          .arg(QString::fromStdString(places.configuration.string()),
                               QString::fromStdString(places.problem)));
    }
    TMainForm form(places);
    form.keep_desk_lock(lock);
    if (form.end_requested()) {
        return 1;  // the missing file has been named; a match cannot be kept without it
    }
    form.show();
    if (board_port != 0) {
        form.serve_board_on(board_port);
    }
    // Runs once the message loop turns, with the window already shown. `protocol` and `places` are
    // copied into the call; the form is held by reference, and being the timer's context object it
    // cancels the call if it is destroyed first.
    QTimer::singleShot(0, &form, [&form, protocol, places] {
        // Said once: the start that filled the user's configuration folder.
        if (places.sample_copied) {
            show_with_paths(&form, QMessageBox::Information, QString::fromUtf8(caption_text),
                            QString::fromUtf8(sample_copied_message),
                            {QString::fromStdString(places.configuration.string()),
                             QString::fromStdString(places.protocols.string())});
        }
        form.report_skipped_at_load();
        form.offer_restore();
        if (!protocol.isEmpty()) {
            form.open_protocol_file(protocol);
        }
    });
    return app.exec();
}
