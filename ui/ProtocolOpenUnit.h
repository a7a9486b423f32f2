// Opening a protocol written earlier: the file asked for (or given on the command line), read and
// checked against the loaded teams, then put in the place of the match in progress. A damaged or
// foreign file is refused with what is wrong and where, and the match in progress stays as it was.
#pragma once

#include <QString>

class QWidget;
class TMatchSession;
class TProtocolSave;

class TProtocolOpen {
public:
    TProtocolOpen(QWidget& owner, TMatchSession& session, TProtocolSave& saving)
        : owner_(owner), session_(session), saving_(saving) {}

    // The open command: a match not yet saved is offered a save first, then the file is asked for.
    void open();
    // Opens `path` in the place of the match in progress (asked about first when `ask_unsaved`
    // and it has unsaved changes). True when the match of the file is now the match.
    bool open_file(const QString& path, bool ask_unsaved);

    // Before the match in progress is replaced: a match with unsaved changes is offered a save
    // first (`question` says what replaces it). False when the secretary would rather keep it.
    bool may_replace_match(const char* question);

private:
    QWidget& owner_;
    TMatchSession& session_;
    TProtocolSave& saving_;
    QString last_folder_;  // where the last protocol was opened from
};
