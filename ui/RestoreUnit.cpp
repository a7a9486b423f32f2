/*
 * Brings back a match from the journals kept on disk. There are two ways in: offer_restore() asks
 * about one unfinished journal when no match is in progress, and RestoreFromJournalClick() lets
 * the user pick any kept journal from TJournalsForm. Both have the session do the restoring and
 * pass its result to report_restored(). That tells what was left out and, if the match clock was
 * running, settles whether it goes on or stays at the recorded value.
 */
#include "RestoreUnit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Main.h"
#include "match_clock.h"
#include "moments.h"
#include "qt_text.h"
#include "ui_common.h"

namespace {
const char* const caption_text = "Fieldtally";
const char* const confirm_title = "Подтверждение";
const char* const restore_question = "Восстановить незавершённый матч «%1» — «%2» (последнее изменение: %3)?";
const char* const restore_later_hint =
    "«Нет» откладывает журнал: матч можно будет восстановить позже через «Меню» → «Восстановить матч из "
    "журнала…». «Позже» спросит снова при следующем запуске.";
const char* const later_caption = "Позже";
const char* const restore_partial_message =
    "Матч восстановлен не полностью:\n%1\n\nЖурнал матча сохранён: %2";
const char* const restore_failed_message = "Матч восстановить не удалось: %1.\nЖурнал матча сохранён: %2";
const char* const restore_more = "…и ещё %1 (полный список — в подробностях).";
constexpr int problems_shown = 20;
// The recorded time, %1, stands in two places and one argument fills both; %2 is the time passed
// since and %3 the value to continue from.
const char* const clock_question =
    "Часы матча шли, когда программа остановилась. Последняя запись журнала: %1, %2 назад.\n\n"
    "Продолжить часы с %3, как если бы они шли всё это время, или оставить %1 и остановить их?";
const char* const clock_continue_caption = "Продолжить с %1";
const char* const clock_keep_caption = "Оставить %1";
const char* const clock_continued_notice = "Часы матча продолжены и идут: %1";
const char* const clock_kept_notice = "Часы матча остановлены на последнем записанном значении: %1";
const char* const clock_too_late_notice =
    "Часы матча остановлены на последнем записанном значении %1: с последней записи журнала прошло "
    "больше часа";
const char* const no_journals_message = "В папке %1 нет журналов матчей.";
const char* const unsaved_question =
    "Протокол текущего матча не сохранён. Сохранить его, прежде чем восстановить матч из журнала?";
const char* const journals_caption = "Восстановить матч из журнала";
const char* const restore_button = "Восстановить";

// Whole seconds, the rest cut off: 59999 ms gives "59 с", 60000 gives "1 мин 0 с" and 150000 gives
// "2 мин 30 с".
QString seconds_text(int64_t ms) {
    const int64_t seconds = ms / 1000;
    return seconds < 60 ? QStringLiteral("%1 с").arg(seconds)
                        : QStringLiteral("%1 мин %2 с").arg(seconds / 60).arg(seconds % 60);
}
}  // namespace

// The first condition that fits gives the state, so the order matters: an unreadable journal shows
// only its reason, and a mark outweighs how far the match got. A journal set aside before its
// match ended is therefore "отложен", not "не завершён". Damage is no state of its own but is
// added to one, as in "отложен, повреждён".
QString journal_state_text(const TMatchJournal::TKept& journal) {
    using TMark = TMatchJournal::TKept::TMark;
    if (!journal.unreadable.empty()) {
        return QStringLiteral("не читается: ") + to_qstring(journal.unreadable);
    }
    QString text = journal.mark == TMark::set_aside ? QStringLiteral("отложен")
                   : journal.mark == TMark::copy ? QStringLiteral("копия до восстановления")
                   : journal.mark == TMark::continued ? QStringLiteral("продолжен в другом журнале")
                   : !journal.ready ? QStringLiteral("матч не был подготовлен")
                   : journal.ended  ? QStringLiteral("завершён")
                                    : QStringLiteral("не завершён");
    if (journal.damaged) {
        text += QStringLiteral(", повреждён");
    }
    return text;
}

// Fills one row for each journal and stores its path in paths_ at the same index. choose() relies
// on that match, so the rows must not be sorted or filtered without reordering paths_ too.
TJournalsForm::TJournalsForm(QWidget* owner, const std::vector<TMatchJournal::TKept>& journals)
    : QDialog(owner) {
    setObjectName(QStringLiteral("JournalsForm"));
    setWindowTitle(QString::fromUtf8(journals_caption));
    setFont(form_font());
    auto* layout = new QVBoxLayout(this);
    list_ = named(new QTreeWidget(this), "lvJournals");
    speak_as(list_, "Журналы матчей");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("Матч"), QStringLiteral("Счёт"), QStringLiteral("Событий"),
                            QStringLiteral("Последнее изменение"), QStringLiteral("Состояние")});
    for (const TMatchJournal::TKept& journal : journals) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, journal.unreadable.empty()
                             ? to_qstring(journal.team1) + QStringLiteral(" — ") + to_qstring(journal.team2)
                             : to_qstring(journal.team1));  // its file's name: no teams could be read
        // A missing score is shown as a dash, not as 0:0, which would look like a real result.
        item->setText(1, journal.score
                             ? QStringLiteral("%1:%2").arg((*journal.score)[0]).arg((*journal.score)[1])
                             : QStringLiteral("—"));
        // A negative number of events means that it is not known; zero is a real count and is
        // shown.
        item->setText(2, journal.events >= 0 ? QString::number(journal.events) : QStringLiteral("—"));
        item->setText(3, to_qstring(shown_moment(journal.last_change)));
        item->setText(4, journal_state_text(journal));
        item->setToolTip(0, to_qstring(journal.path.string()));
        paths_.push_back(journal.path);
    }
    // Done after the rows are in, because the widths are taken from their contents.
    for (int column = 0; column < list_->columnCount(); ++column) {
        list_->resizeColumnToContents(column);
    }
    // The first row is selected at the start, so Enter or the default button works at once.
    list_->setCurrentItem(list_->topLevelItem(0));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* restore =
        buttons->addButton(QString::fromUtf8(restore_button), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("btRestore"));
    restore->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TJournalsForm::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating a row, by a double click or Enter depending on the platform, does the same as the
    // restore button.
    connect(list_, &QTreeWidget::itemActivated, this, &TJournalsForm::choose);
    resize(760, 360);
    list_->setFocus();
}

void TJournalsForm::choose() {
    // Gives -1 when no row is current; the dialog then stays open and nothing is chosen.
    const int index = list_->indexOfTopLevelItem(list_->currentItem());
    if (index < 0 || index >= static_cast<int>(paths_.size())) {
        return;
    }
    // Stored before the dialog ends, since the caller reads it after exec(). Cancel does not pass
    // through here, so chosen() then stays empty.
    chosen_ = paths_[static_cast<std::size_t>(index)];
    accept();
}

// ---- the window's part ----

void TMainForm::offer_restore() {
    ensure_teams();
    // Checked before the journals are searched: this offer must not replace a match, and unlike
    // the menu command it does not ask about unsaved changes.
    if (session_->match().match_teams[1] > 0) {
        return;  // a match is in progress already
    }
    const auto unfinished = session_->prune_and_find_unfinished_journal();
    if (!unfinished) {
        return;
    }
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(confirm_title), QString(),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);  // the teams' names are the files', never markup
    // All three values are filled in one pass, so a team's name containing "%3" cannot swallow the
    // date.
    box.setText(QString::fromUtf8(restore_question)
                    .arg(to_qstring(unfinished->team1), to_qstring(unfinished->team2),
                         to_qstring(shown_moment(unfinished->last_change))));
    box.setInformativeText(QString::fromUtf8(restore_later_hint));
    box.button(QMessageBox::Cancel)->setText(QString::fromUtf8(later_caption));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);  // Esc and the close box: asked again next time
    box.exec();
    // Each button has its own outcome: No has the session set the journal aside, Yes restores it,
    // and Cancel, relabelled "Позже", matches neither test and does nothing, which leaves the
    // journal to be offered again.
    if (box.clickedButton() == box.button(QMessageBox::No)) {
        session_->decline_journal(unfinished->path);
        return;
    }
    if (box.clickedButton() == box.button(QMessageBox::Yes)) {
        report_restored(session_->restore_journal(unfinished->path), unfinished->path);
    }
}

// Unlike offer_restore(), this works while a match is in progress. The journal is picked first and
// the unsaved changes are asked about after that, so cancelling the list costs no further
// question.
void TMainForm::RestoreFromJournalClick() {
    ensure_teams();
    close_log_editor();
    const std::vector<TMatchJournal::TKept> journals = session_->kept_journals();
    if (journals.empty()) {
        plain_information(
            this, QString::fromUtf8(caption_text),
            QString::fromUtf8(no_journals_message).arg(to_qstring(session_->journal_folder().string())));
        return;
    }
    // Declared outside the block so that the choice outlives the list dialog, which is destroyed
    // before the next question appears.
    std::optional<std::filesystem::path> chosen;
    {
        TJournalsForm list(this, journals);
        list.exec();
        chosen = list.chosen();
    }
    // The order of the test matters: without a choice the question about saving is not asked at
    // all.
    if (!chosen || !opening_.may_replace_match(unsaved_question)) {
        return;
    }
    report_restored(session_->restore_journal(*chosen, true), *chosen);
}

// Handles two separate matters. Lines left out are listed whether or not the match came back; the
// clock is dealt with only if it did and was running. A partly restored match therefore goes
// through both.
void TMainForm::report_restored(const TMatchSession::TRestored& restored, const std::filesystem::path& path) {
    if (!restored.left_out.empty()) {
        QStringList lines;
        for (const std::string& line : restored.left_out) {
            lines << to_qstring(line);
        }
        // With 25 lines the box shows 20 and says that 5 more exist, and the details hold all 25.
        QString listed = lines.mid(0, problems_shown).join('\n');
        if (lines.size() > problems_shown) {
            listed += "\n" + QString::fromUtf8(restore_more).arg(lines.size() - problems_shown);
        }
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(caption_text), QString(), QMessageBox::Ok,
                        this);
        box.setTextFormat(Qt::PlainText);
        // The partial message takes the shortened list, one line below another. The failure
        // message has its reason inside a sentence, so it takes all the lines joined by
        // semicolons.
        box.setText(restored.restored
                        ? QString::fromUtf8(restore_partial_message).arg(listed, to_qstring(path.string()))
                        : QString::fromUtf8(restore_failed_message)
                              .arg(lines.join(QStringLiteral("; ")), to_qstring(path.string())));
        if (lines.size() > problems_shown) {
            box.setDetailedText(lines.join('\n'));
        }
        box.exec();
    }
    if (!restored.restored || !restored.clock_was_running) {
        return;
    }
    const QString recorded = to_qstring(format_match_time(restored.clock_recorded));
    // Without a present clock value there is nothing to continue from, so no question is asked and
    // the status panel only tells where the clock stands.
    if (!restored.clock_now) {
        stb_panel(0)->setText(QString::fromUtf8(clock_too_late_notice).arg(recorded));
        return;
    }
    const QString now = to_qstring(format_match_time(*restored.clock_now));
    // The time passed is the difference of the two clock values: 600000 ms recorded and 750000 now
    // gives "2 мин 30 с".
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(confirm_title),
                    QString::fromUtf8(clock_question)
                        .arg(recorded, seconds_text(*restored.clock_now - restored.clock_recorded), now),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QString::fromUtf8(clock_continue_caption).arg(now));
    box.button(QMessageBox::No)->setText(QString::fromUtf8(clock_keep_caption).arg(recorded));
    box.setDefaultButton(QMessageBox::Yes);
    // Enter continues the clock, while Esc or closing the box keeps the recorded value, so leaving
    // without an answer does not move the clock on.
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    // One of the two session calls follows whichever way the box is closed, so the question does
    // not stay undecided.
    if (box.clickedButton() == box.button(QMessageBox::Yes)) {
        session_->continue_restored_clock();
        // Read from the match after the session has continued the clock, not taken from the value
        // worked out before the question, which may have aged while the box was open.
        stb_panel(0)->setText(QString::fromUtf8(clock_continued_notice)
                                  .arg(to_qstring(format_match_time(session_->match().clock_accumulated))));
    } else {
        session_->keep_restored_clock();
        stb_panel(0)->setText(QString::fromUtf8(clock_kept_notice).arg(recorded));
    }
}
