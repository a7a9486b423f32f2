// Starting the program: the application's look and language, the main window, the message loop.
#pragma once

#include <filesystem>

#include <QString>

class QApplication;

// Russian texts for the toolkit's own buttons (Yes, No, OK, Cancel), where installed.
void install_russian_translation(QApplication& app);

// Creates the main window on the configuration in `base_dir` and runs the message loop; a
// protocol file given (`protocol` not empty) is opened once the window is up.
// Returns the program's exit status: non-zero when a required file was missing.
int run_fieldtally(QApplication& app, const std::filesystem::path& base_dir, const QString& protocol = {});
