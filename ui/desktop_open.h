// Opening a written file in the desktop's program for its kind.
#pragma once

#include <QString>

// Opens the spreadsheet at `path` in the desktop's program for spreadsheets. False when the
// desktop has none (asked of its file associations where it can say) or none could be started,
// so that the secretary can be told where the file is.
bool open_spreadsheet(const QString& path);
