// Saving the protocol and building the report, as one unit: the window part asks for the file
// and tells how it went; the session writes the file through the output layer. A save never
// starts inside another.
#pragma once

#include <QString>
#include <functional>

class QWidget;
class TMatchSession;

// The file dialogs' filters for protocols.
inline constexpr const char* protocol_filter = "Файлы протокола Fieldtally (*.fty)";
inline constexpr const char* all_files_filter = "Все файлы (*)";

class TProtocolSave {
public:
    TProtocolSave(QWidget& owner, TMatchSession& session) : owner_(owner), session_(session) {}

    // The save command: the save dialog with the proposed name, the file, then the report (unless
    // `then_report` is false: a save on the way to something else). Nothing before a match is set up.
    void save(bool then_report = true);
    // The spreadsheet report of the match, written as a new workbook and opened.
    void make_report();

    // How a written report is opened; tests put their own in place of the desktop's program.
    void set_report_opener(std::function<bool(const QString& path)> opener) {
        open_report_ = std::move(opener);
    }
    QString last_report() const { return last_report_; }

private:
    QWidget& owner_;
    TMatchSession& session_;
    std::function<bool(const QString& path)> open_report_;
    QString last_report_;
    QString report_folder_;  // the run's private folder for reports, made at the first one
    bool saving_ = false;
};
