// Starting the program: the application's look and language, the main window, the message loop.
#pragma once

#include <filesystem>

#include <QString>

class QApplication;

// Russian texts for the toolkit's own buttons (Yes, No, OK, Cancel), where installed.
void install_russian_translation(QApplication& app);

// The places of a program in `program_folder`: beside it when its configuration is there, else
// the user's folders (the desktop's configuration, documents and data folders), the sample league
// installed under ../share/fieldtally/sample copied into the configuration folder at the first start.
struct TPlaces;
TPlaces desktop_places(const std::filesystem::path& program_folder);

// One desk per folder: takes the lock of the journals' folder into `lock`. False when another
// Fieldtally holds it, or when no lock can be held there at all (a folder where the lock file should
// be, no permission, a read-only disk): the secretary is told why and what to do, and this one must
// end without touching anything.
class TDeskLock;
bool claim_desk(const TPlaces& places, TDeskLock& lock);

// Creates the main window in the places of a program in `program_folder` and runs the message
// loop; a protocol file given (`protocol` not empty) is opened once the window is up, and the board
// for browsers served on `board_port` when one is given (not 0).
// Returns the program's exit status: non-zero when a required file was missing.
int run_fieldtally(QApplication& app, const std::filesystem::path& program_folder,
                   const QString& protocol = {}, int board_port = 0);
