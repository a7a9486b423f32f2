// The game sheet from the desk, as one unit: the officials asked for (from the menu, and before the
// first sheet of a match), the match saved first when it has changed since its last save (the
// sheet is always that of the saved file), then the sheet printed through the desktop's print
// dialog where a printer exists, or saved as a PDF. The layout is TGameSheet's; the session keeps
// the officials.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;
class TMatchSession;
class TProtocolSave;
struct TMatchParticulars;

class TSheetPrint {
public:
    // The desk's venue (the tournament, the place and the pitch) is taken from the settings here,
    // for the session's next matches.
    TSheetPrint(QWidget& owner, TMatchSession& session, TProtocolSave& saving);

    // «Официальные лица…»: the form, the answer put into the match. False when it was cancelled or
    // there is no match.
    bool officials();
    // «Протокол для подписи…».
    void print();

    // Whether a printer can be chosen; tests put their own answer in place of the system's.
    void set_printers(std::function<bool()> any) { printers_ = std::move(any); }
    // Told when a sheet has been written (a status bar shows it).
    void set_notice(std::function<void(const QString&)> notice) { notice_ = std::move(notice); }

private:
    // The particulars the form opens with: the match's, its empty venue taken from the desk's.
    TMatchParticulars proposed() const;

    QWidget& owner_;
    TMatchSession& session_;
    TProtocolSave& saving_;
    std::function<bool()> printers_;
    std::function<void(const QString&)> notice_;
    // The identity of the match whose officials the secretary has seen in this run.
    std::optional<std::string> confirmed_;
};
