#include "Fieldtally.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include "Main.h"

void install_russian_translation(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

int run_fieldtally(QApplication& app, const std::filesystem::path& base_dir, const QString& protocol) {
    TMainForm form(base_dir);
    if (form.end_requested()) {
        return 1;  // the missing file has been named; a match cannot be kept without it
    }
    form.show();
    QTimer::singleShot(0, &form, [&form, protocol] {
        form.report_skipped_at_load();
        form.offer_restore();
        if (!protocol.isEmpty()) {
            form.open_protocol_file(protocol);
        }
    });
    return app.exec();
}
