// Window tests run on the offscreen platform with a pinned look and locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>

#include "board_module.h"

int main(int argc, char** argv) {
    // Everything the window makes in the temporary folder (the reports above all: they stay for the
    // spreadsheet program to open) goes to a folder of this run's own, removed when the run ends.
    const QTemporaryDir run_folder;
    if (run_folder.isValid()) {
        qputenv("TMPDIR", QFile::encodeName(run_folder.path()));
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);  // settings go to a folder of the tests' own
    // and of this run's own: the window tests and the browser tests run side by side, and in one
    // settings file a board turned off at the end of a test in one program overwrote a board just
    // turned on in the other before it was read back.
    if (run_folder.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           run_folder.filePath(QStringLiteral("settings")));
    }
    // The test programs do not sit beside lib/ as the desk does: the board's module is where the
    // build put it.
    set_board_module_folder(FIELDTALLY_BOARD_MODULE_DIR);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
