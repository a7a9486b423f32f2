#include "Main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QWindow>
#include <thread>

#include "ButtonGlyphs.h"
#include "EventLogModel.h"
#include "EventTypeDelegate.h"
#include "StartTeamsUnit.h"
#include "TeamSelectUnit.h"
#include "Teams.h"
#include "match_clock.h"
#include "qt_text.h"
#include "ui_common.h"

namespace {

// The window's own texts.
const char* const caption_text = "Fieldtally";
const char* const exit_question = "Вы действительно хотите выйти из программы?";
const char* const missing_file_message = "Не найден обязательный файл ";
const char* const confirm_title = "Подтверждение";
const char* const clock_start_caption = "Запустить";
const char* const clock_stop_caption = "Остановить";
const char* const clock_reset_question = "Вы действительно хотите обнулить время матча?";
const char* const warning_title = "Предупреждение";
const char* const skipped_intro = "Некоторые записи файлов команд не загружены:";
const char* const skipped_more = "…и ещё %1 (полный список — в подробностях).";
constexpr int skipped_shown = 20;

// Tells a box closed from its title bar apart from one answered with Esc (which presses No).
class TTitleCloseWatcher : public QObject {
public:
    using QObject::QObject;
    bool closed_from_title = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            closed_from_title = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

TMainForm::TMainForm(std::filesystem::path base_dir, QWidget* parent)
    : TMainForm(portable_places(base_dir), parent) {}

TMainForm::TMainForm(TPlaces places, QWidget* parent)
    : QMainWindow(parent),
      places_(std::move(places)),
      base_dir_(places_.configuration),
      teams_(std::async(std::launch::async,
                        [folder = base_dir_ / "teams"] {
                            TTeamsRead read;
                            // Every core but the one the window is built and shown on.
                            const unsigned cores = std::thread::hardware_concurrency();
                            read.teams = load_teams(folder, read.skipped, cores > 2 ? cores - 1 : 1);
                            return read;
                        })),
      session_(std::make_unique<TMatchSession>()),
      saving_(*this, *session_),
      opening_(*this, *session_, saving_),
      sheet_print_(*this, *session_, saving_) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromUtf8(caption_text));
    setFont(form_font());
    session_->set_questions(this);
    session_->set_log_view(this);
    build_controls();
    session_->add_listener(this);
    wire_entry();
    wire_log();
    build_menu();
    apply_design_size();
    FormCreate();
    // The entry keys, wherever the focus is: a filter of its own on the application, so that this
    // window's filter on its controls sees every event once.
    entry_keys_ = new TEntryKeyFilter(*this);
    QApplication::instance()->installEventFilter(entry_keys_);
    resume_live_outputs();
}

TMainForm::~TMainForm() {
    destroying_ = true;  // the controls going now tell the window nothing more
    delete entry_keys_;
    session_->remove_listener(this);
    session_->set_questions(nullptr);
    session_->set_log_view(nullptr);
    // The controls read the session to the last: they go before it does.
    delete client_;
    delete log_model_;
}

void TMainForm::FormCreate() {
    // The event files now (the lists need them); the teams when first needed.
    const TMatchSession::TLoaded loaded =
        session_->use_configuration(base_dir_, read_configuration(base_dir_, false));
    session_->set_folders(places_.protocols, places_.journals);
    for (const std::filesystem::path& missing : loaded.missing) {
        plain_information(this, QString::fromUtf8(caption_text),
                          QString::fromUtf8(missing_file_message) + to_qstring(missing.string()));
        end_requested_ = true;
    }
    lbEvents->clear();
    for (const TEvent& type : session_->match().event_types) {
        auto* item = new QListWidgetItem(to_qstring(type.name), lbEvents);
        item->setSizeHint(QSize(0, 20));
    }
}

void TMainForm::ensure_teams() {
    if (!teams_.valid()) {
        return;
    }
    TTeamsRead read = teams_.get();
    session_->use_teams(std::move(read.teams));
    skipped_at_load_ = std::move(read.skipped);
}

QString TMainForm::save_folder() const {
    return to_qstring(session_->protocol_folder().string());
}

void TMainForm::set_tick_source(TTickSource source) {
    tick_ = source;
    session_->set_tick_source(std::move(source));
}

void TMainForm::report_skipped_at_load() {
    ensure_teams();
    if (skipped_at_load_.empty()) {
        return;
    }
    QStringList lines;
    for (const TLoadIssue& issue : skipped_at_load_) {
        lines << to_qstring(describe_load_issues({issue})).trimmed();
    }
    QString text = QString::fromUtf8(skipped_intro) + "\n\n" + lines.mid(0, skipped_shown).join('\n');
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(caption_text), QString(), QMessageBox::Ok,
                    this);
    box.setTextFormat(Qt::PlainText);
    if (lines.size() > skipped_shown) {
        text += "\n" + QString::fromUtf8(skipped_more).arg(lines.size() - skipped_shown);
        box.setDetailedText(lines.join('\n'));
    }
    box.setText(text);
    box.exec();
}

bool TMainForm::confirm_deletes() const {
    return N7->isChecked();
}
bool TMainForm::warn_lineup_size() const {
    return N71->isChecked();
}
bool TMainForm::offer_save_on_snitch() const {
    return N11->isChecked();
}

QLabel* TMainForm::stb_panel(int index) const {
    return index == 0 || index == 1 ? stb_panels_[index] : nullptr;
}

bool TMainForm::FormClose() {
    const auto answer =
        plain_question(this, QString::fromUtf8(confirm_title), QString::fromUtf8(exit_question),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer != QMessageBox::No;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FormClose()) {
        session_->end_journal("exit");  // the match ended cleanly: nothing to restore next time
        if (scoreboard_) {
            scoreboard_->close();  // the program ends with its desk, the audience's window too
        }
        event->accept();
    } else {
        event->ignore();
    }
}

void TMainForm::FormResize() {
    const int width = client_->width();
    const int height = client_->height() + stb->height();
    // A desk made larger than its design gives the room to what holds the match: the player tables
    // take a third of the height gained and half the width each, the log the rest (more rows, whole
    // descriptions); the column of the clock, the score and the event types keeps to the right.
    const int wider = std::max(0, width - design_client_size.width());
    const int taller = std::max(0, client_->height() - design_client_size.height());
    const int grids = taller / 3;
    StringGrid1->setGeometry(8, 40, 305 + wider / 2, 313 + grids);
    StringGrid2->setGeometry(320 + wider / 2, 40, 305 + wider - wider / 2, 313 + grids);
    StringGrid1->setColumnWidth(0, 148 + wider / 2);  // whole names
    StringGrid2->setColumnWidth(0, 148 + wider - wider / 2);
    lbTitle2->move(328 + wider / 2, lbTitle2->y());
    Label1->move(8, 360 + grids);
    lbAllEvents->setGeometry(8, 384 + grids, 617 + wider, 185 + taller - grids);
    for (const auto& [control, y] : {std::pair<QWidget*, int>{Panel3, 64},
                                     {Label7, 176},
                                     {lbEvents, 208},
                                     {Label3, 368},
                                     {lbAuxParams, 384}}) {
        control->move(632 + wider, y);
    }
    Panel1->move(width - Panel1->width(), height - Panel1->height() - stb->height());
    Panel2->move(width - Panel2->width(), Panel2->y());
}

void TMainForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        const auto before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        if (!(before & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
            (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            normal_size_ = size();  // to come back to
        }
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            // The fixed size would hold the window at its normal size; let it take the screen.
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            // The platform may have refused to grow it while the size was fixed; the window handle
            // takes the new geometry without dropping the maximised state the way the widget's would.
            QWindow* window = windowHandle();
            const QScreen* screen = this->screen();
            if (window != nullptr && screen != nullptr) {
                window->setGeometry(windowState() & Qt::WindowFullScreen ? screen->geometry()
                                                                         : screen->availableGeometry());
            }
        } else {
            apply_design_size();
            if (before & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
                resize(normal_size_.isValid() ? normal_size_.expandedTo(minimumSize()) : minimumSize());
            }
        }
    }
    QMainWindow::changeEvent(event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!centred_ && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

void TMainForm::show_clock_button() {
    const bool running = session_->clock_running();
    btControlTime->setText(QString::fromUtf8(running ? clock_stop_caption : clock_start_caption));
    btControlTime->setIcon(button_glyph(running ? TButtonGlyph::stop : TButtonGlyph::start));
}

void TMainForm::Timer1Timer() {
    // The time of day from the system clock and the local offset; the offset (which asks the
    // time zone files each time) is looked up again once a minute, when summer time could start.
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (utc >= offset_valid_until_) {
        local_offset_ms_ = static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc()) * 1000;
        offset_valid_until_ = utc - utc % 60000 + 60000;
    }
    constexpr qint64 day_ms = 24 * 3600 * 1000;
    const qint64 local = ((utc + local_offset_ms_) % day_ms + day_ms) % day_ms;
    const auto msec = static_cast<int>(local % 1000);
    // A label is touched only when its text changes: only then is anything repainted.
    std::string wall =
        wall_clock_text(static_cast<int>(local / 3600000), static_cast<int>(local / 60000 % 60),
                        static_cast<int>(local / 1000 % 60));
    if (wall != shown_wall_clock_) {
        shown_wall_clock_ = std::move(wall);
        TimeLabel->setText(to_qstring(shown_wall_clock_));
    }
    const std::string& clock = session_->read_clock();
    if (clock != shown_match_clock_) {
        // The penalties count whole seconds: they are looked at when the clock's seconds turn.
        const bool second_turned =
            clock.substr(0, clock.rfind(':')) != shown_match_clock_.substr(0, shown_match_clock_.rfind(':'));
        shown_match_clock_ = clock;
        GameTimeLabel->setText(to_qstring(shown_match_clock_));
        if (second_turned) {
            show_penalties();
        }
    }
    // The next tick when something can change: each tenth while the match clock runs, the next
    // second of the time of day while it stands.
    Timer1->start(session_->clock_running() ? 100 : 1000 - msec);
}

void TMainForm::btControlTimeClick() {
    session_->toggle_clock();
}

void TMainForm::btRewindTimeClick() {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(warning_title),
                    QString::fromUtf8(clock_reset_question), QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::No);
    TTitleCloseWatcher watcher;
    box.installEventFilter(&watcher);
    box.exec();
    // Anything but No resets, closing the box from its title bar included.
    if (watcher.closed_from_title || box.clickedButton() != box.button(QMessageBox::No)) {
        session_->reset_clock();
    }
}

void TMainForm::N5Click() {
    close();
}

void TMainForm::N2Click() {
    ensure_teams();
    TTeamsForm browser(this, session_->match());
    browser.exec();
}

void TMainForm::N3Click() {
    ensure_teams();
    close_log_editor();  // what an open cell shows is committed to the match it was typed for
    session_->begin_new_match();
    std::optional<TMatchTeams> teams;
    {
        TTeamSelectForm selection(this, session_->match());
        selection.exec();
        teams = selection.chosen();
    }
    if (!session_->teams_chosen(teams)) {
        return;  // the selection was abandoned: the match in progress goes on
    }
    session_->choose_positions();
    std::vector<int32_t> on_field;
    {
        TStartForm lineups(this, session_->match(), warn_lineup_size());
        lineups.exec();
        on_field = lineups.on_field();
    }
    session_->lineup_confirmed(on_field);
    lbEvents->setFocus();  // the entry keys work from here on
}

void TMainForm::N8Click() {
    close_log_editor();  // the protocol holds what the log shows, an open cell's text included
    saving_.save();
}

void TMainForm::OpenProtocolClick() {
    ensure_teams();
    close_log_editor();
    opening_.open();
    lbEvents->setFocus();  // the entry keys work on the opened match too
}
