// The official game sheet on paper: a match's sheet (sheet_contents.h, the values of a saved
// protocol read back) laid out on A4 portrait pages in Russian, through the toolkit's print
// support, so that the printer and the PDF get the very same pages. One layout serves the desk's
// «Протокол для подписи…» and `fieldtally --sheet`.
//
// The first page has the heading (the tournament, the place and pitch, the date and the kick-off,
// the officials, both teams' full names, the final score and the winner) and both line-ups; then
// every event of the log in order, with its time, its description, the running score where it
// changed, and a note (a card's penalty time, a correction by hand, a row that counts nothing, the
// log's comment); the last page ends with the signature lines. A page the events run on to repeats
// the heading in a line. Every page says «стр. N из M», the teams, and the protocol file's name
// with the first 16 hex digits of its SHA-256.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "sheet_contents.h"

class QPagedPaintDevice;
class QPrinter;

class TGameSheet {
public:
    explicit TGameSheet(TSheetContents contents) : contents_(std::move(contents)) {}

    // Paints every page on `device` (set to A4 portrait here); false when nothing could be painted.
    bool paint(QPagedPaintDevice& device) const;
    // The sheet as a PDF file's bytes, its fonts embedded.
    QByteArray pdf() const;
    // Written as a PDF at `path`, replacing a file there only once the new one is complete: why not,
    // when it could not be.
    std::optional<QString> write_pdf(const QString& path) const;
    // Printed on `printer` as it was set up (the print dialog): false when it could not be.
    bool print(QPrinter& printer) const;

    const TSheetContents& contents() const { return contents_; }

private:
    TSheetContents contents_;
};
