// Matches given back from their journals: the question at start-up, the list of every journal kept
// (the menu's «Восстановить матч из журнала…»), what could not be restored, and the clock after.
#pragma once

#include <QDialog>
#include <filesystem>
#include <optional>
#include <vector>

#include "match_journal.h"

class QTreeWidget;

// The journals kept, newest first, one to choose.
class TJournalsForm : public QDialog {
    Q_OBJECT
public:
    TJournalsForm(QWidget* owner, const std::vector<TMatchJournal::TKept>& journals);
    // The journal chosen; nothing when the dialog was cancelled.
    std::optional<std::filesystem::path> chosen() const { return chosen_; }

private:
    void choose();

    QTreeWidget* list_ = nullptr;
    std::vector<std::filesystem::path> paths_;
    std::optional<std::filesystem::path> chosen_;
};

// How a journal stands, as the list says it ("не завершён", "отложен", ...).
QString journal_state_text(const TMatchJournal::TKept& journal);
