// The main window: the frame the match is shown and recorded in. The match itself is the
// session's; the window turns its controls' events into the session's operations, answers the
// session's questions with its dialogs, and redraws what the session says has changed.
#pragma once

#include <QMainWindow>
#include <array>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "EventLogModel.h"
#include "ProtocolOpenUnit.h"
#include "ProtocolSaveUnit.h"
#include "ScoreboardUnit.h"
#include "SheetPrintUnit.h"
#include "WebBoardUnit.h"
#include "live_files.h"
#include "match_session.h"
#include "places.h"

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;
class QTableWidget;
class QTimer;
class TEventLogModel;

// What a screen reader hears on the desk's penalty box while nobody is in it.
inline constexpr const char* penalty_box_nobody = "Удалённые игроки: нет";

class TMainForm : public QMainWindow, private TSessionListener, private TMatchQuestions, private TLogView {
    Q_OBJECT

public:
    // A window over a session of its own on the configuration in `base_dir` (the executable's
    // own folder in the program), loaded here, before the window is shown.
    explicit TMainForm(std::filesystem::path base_dir, QWidget* parent = nullptr);
    // The same with the places an installed program keeps things in (choose_places).
    explicit TMainForm(TPlaces places, QWidget* parent = nullptr);
    const TPlaces& places() const { return places_; }
    ~TMainForm() override;

    // The session, its teams taken (ensure_teams).
    TMatchSession& session() {
        ensure_teams();
        return *session_;
    }

    // True when start-up found a required file missing: the program must end, unasked.
    bool end_requested() const { return end_requested_; }

    // A match whose journal shows it did not end cleanly is offered back (after start-up).
    void offer_restore();
    // The lock that keeps the journals' folder this desk's, taken again if the folder is made anew.
    void keep_desk_lock(TDeskLock& lock) { session_->keep_desk_lock(&lock); }

    // Team files or players left out while loading; shown once after start-up.
    const std::vector<TLoadIssue>& skipped_at_load() {
        ensure_teams();
        return skipped_at_load_;
    }
    void report_skipped_at_load();

    const TMatch& match() { return session().match(); }
    QString save_folder() const;

    // The settings, as the menu's check marks show them.
    bool confirm_deletes() const;       // N7
    bool warn_lineup_size() const;      // N71
    bool offer_save_on_snitch() const;  // N11

    // The text of a status bar panel (0: prompts and notices, 1: rejected commands).
    QLabel* stb_panel(int index) const;

    // The millisecond tick the match clock and the timeout count in; tests inject their own.
    void set_tick_source(TTickSource source);

    // The event log as the grid shows it, and its editing state.
    TEventLogModel& log_model() { return *log_model_; }
    TLogEditState& log_edit() { return session_->edit_state(); }
    void remove_log_row(int row);

    // Redraw the player tables (the log's cursor then follows the last event) and the score board.
    void fill_team_grid(const TTeam* team, QTableWidget* grid);
    void refresh_team_grids();
    void refresh_score_labels();

    TMatchEngine& engine() { return session_->engine(); }
    // The scoreboard for the audience, when it has been opened; the live files, while they are written.
    TScoreboardForm* scoreboard() { return scoreboard_.get(); }
    TLiveFiles* live_files() { return live_files_.get(); }
    // The board served to browsers (nothing while it is off).
    TWebBoard* web_board() { return web_board_.get(); }
    // Serves the board on `port` for this run (the command line's --board-port), to this computer
    // or to the network as the remembered setting says; false, and the secretary told why, when it
    // cannot.
    bool serve_board_on(int port);
    TEventEntry& entry() { return session_->entry(); }
    TLogEditor& log_editor() { return session_->log_editor(); }

    // The log grid's notifications, from its delegate and its key filter.
    void log_edit_text_loaded(const QModelIndex& index, const QString& text, bool opening);
    // `closing` when the editor hands its text over as it closes.
    void log_text_edited(const QModelIndex& index, const QString& text, bool closing = false);
    bool log_key_down(const QKeyEvent* event);
    bool writing_from_editor() const { return writing_from_editor_; }

    // The spreadsheet report of the match: written as a new workbook and opened.
    void make_report() { saving_.make_report(); }
    // How a written report is opened; tests put their own in place of the desktop's program.
    void set_report_opener(std::function<bool(const QString& path)> opener) {
        saving_.set_report_opener(std::move(opener));
    }
    QString last_report() const { return saving_.last_report(); }
    // Whether the game sheet may be sent to a printer; tests put their own answer in place of the
    // system's list of printers.
    void set_printers(std::function<bool()> any) { sheet_print_.set_printers(std::move(any)); }
    // A protocol file opened in the place of the match in progress (the command line's); the
    // secretary is asked first when that match has unsaved changes.
    bool open_protocol_file(const QString& path) {
        ensure_teams();
        return opening_.open_file(path, true);
    }

    // The match clock: the timer's tick, start/stop as a toggle, reset after a question.
    void Timer1Timer();
    void btControlTimeClick();
    void btRewindTimeClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A key for the keyboard entry: taken when no dialog is open and neither the log nor its
    // editor has the focus.
    bool entry_key(QObject* watched, const QKeyEvent* event);

protected slots:
    virtual void N2Click();            // team browser
    virtual void N3Click();            // new match
    virtual void N8Click();            // save the protocol
    virtual void OpenProtocolClick();  // open a protocol
    void N5Click();
    void N10Click();
    void ShowKeysClick();            // the keys
    void ScoreboardClick();          // the scoreboard for the audience
    void LiveFilesClick();           // the folder of live files for streaming software
    void AboutClick();               // about the program: the folders in use
    void RestoreFromJournalClick();  // a match from the list of journals kept
    void NextMatchClick();           // the match in progress ends; the next starts from nothing
    void UndoClick();                // the last change of the log taken back
    void RedoClick();                // the last change taken back applied again
    void WebBoardClick();            // the board for browsers: on or off, its port, who may see it
    void OfficialsClick();           // the officials and the place of the match
    void SheetPrintClick();          // the game sheet, printed or saved as PDF

private:
    // What the session says has changed, redrawn.
    void session_changed(const TSessionChange& change) override;
    // The session's questions, answered with the dialogs.
    bool referees_confirm_snitch() override;
    std::optional<std::string> run_timeout(int row) override;
    void warn_removal(const std::string& message) override;
    void save_protocol() override { N8Click(); }
    bool confirm_delete() override;
    TValue choose_position(const std::string& question, const std::vector<std::string>& answers) override;
    // Where the log's cursor stands.
    int current_row() override;
    int current_column() override;

    // What a restore could not rebuild, and the clock it found running.
    void report_restored(const TMatchSession::TRestored& restored, const std::filesystem::path& path);
    // What an earlier run left on, on again: the live files' folder, the board for browsers.
    void resume_live_outputs();
    // Waits for the team files, once, and gives them to the session.
    void ensure_teams();
    void build_controls();
    void build_menu();
    void wire_entry();
    void wire_log();
    void FormCreate();
    void FormResize();
    bool FormClose();
    void apply_design_size();
    // The client area of the design, below the menu and above the status bar.
    static const QSize design_client_size;
    void set_title(QLabel* title, const TTeam& team);
    void show_choices(const TChoices& choices);
    void show_clock_button();
    // Panel 0 says where the keys go now: to the event entry, or to the log.
    void say_where_keys_go(bool log);
    // The penalty box as it stands; a time that has just run out is told in panel 0, with a beep.
    void show_penalties();
    // The menu names what undo and redo would do, and offers them only when there is something.
    void show_history();
    // An editor open in the log hands its text over and closes, as a click elsewhere would.
    void close_log_editor();
    // Puts a setting of the board for browsers into effect: "" when it is, else why it is not.
    QString apply_web_board(const TWebBoardSetting& setting);
    // Starts writing the live files into `folder`; false (and said why) when it cannot be written.
    bool start_live_files(const QString& folder);

    // Hands the application's key presses to entry_key().
    class TEntryKeyFilter : public QObject {
    public:
        explicit TEntryKeyFilter(TMainForm& form) : form_(form) {}

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        TMainForm& form_;
    };

    TPlaces places_;
    std::filesystem::path base_dir_;
    // The team files, read on a thread of their own from the start: the window is built and shown
    // meanwhile, and takes them when something first needs them (ensure_teams).
    struct TTeamsRead {
        std::vector<std::unique_ptr<TTeam>> teams;
        std::vector<TLoadIssue> skipped;
    };
    std::future<TTeamsRead> teams_;
    std::unique_ptr<TMatchSession> session_;
    TEntryKeyFilter* entry_keys_ = nullptr;
    std::unique_ptr<TScoreboardForm> scoreboard_;  // opened from the menu, kept until the end
    std::unique_ptr<TLiveFiles> live_files_;       // while a folder for streaming is named
    std::unique_ptr<TWebBoard> web_board_;         // while the board is served to browsers
    std::vector<TLoadIssue> skipped_at_load_;
    bool end_requested_ = false;
    bool centred_ = false;
    QSize normal_size_;  // the window's size before it was maximised
    bool destroying_ = false;
    bool shown_running_ = false;    // the clock as its button and label show it
    std::string shown_wall_clock_;  // the texts of TimeLabel and GameTimeLabel
    std::string shown_match_clock_;
    qint64 local_offset_ms_ = 0;     // the local time's offset from UTC
    qint64 offset_valid_until_ = 0;  // UTC milliseconds: the offset is asked again from then
    TTickSource tick_ = steady_tick;
    TProtocolSave saving_;
    TProtocolOpen opening_;
    TSheetPrint sheet_print_;
    TEventLogModel* log_model_ = nullptr;
    bool writing_from_editor_ = false;  // the typed text goes into the model: no reload
    bool aux_key_down_ = false;         // a key is moving the choice list

    QWidget* client_ = nullptr;
    QLabel* lbTitle1 = nullptr;
    QLabel* lbTitle2 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    QLabel* Label1 = nullptr;
    TLogTable* lbAllEvents = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* GameTimeLabel = nullptr;
    QPushButton* btControlTime = nullptr;
    QPushButton* btRewindTime = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* lbShort1 = nullptr;
    QLabel* lbShort2 = nullptr;
    QLabel* lbScore1 = nullptr;
    QLabel* lbScore2 = nullptr;
    QLabel* Label7 = nullptr;
    QListWidget* lbEvents = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* lbAuxParams = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* TimeLabel = nullptr;
    QStatusBar* stb = nullptr;
    QLabel* stb_panels_[2] = {nullptr, nullptr};
    QLabel* JournalMark = nullptr;       // shown while the journal is not being written
    QWidget* PenaltyBoxPlace = nullptr;  // PenaltyBox's place in the status bar
    QLabel* PenaltyBox = nullptr;
    std::vector<TPenaltyShown> shown_penalties_;  // as PenaltyBox shows them
    QTimer* Timer1 = nullptr;

    QMenu* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* N8 = nullptr;
    QAction* N4 = nullptr;
    QAction* N5 = nullptr;
    QMenu* N6 = nullptr;
    QAction* N7 = nullptr;
    QAction* N71 = nullptr;
    QAction* N11 = nullptr;
    // The menu item of each setting, in the settings' order.
    std::array<QAction*, setting_table.size()> setting_items_{};
    QAction* setting_item(TSetting which) const { return setting_items_[static_cast<std::size_t>(which)]; }
    QMenu* N9 = nullptr;
    QAction* N10 = nullptr;
    QAction* N12 = nullptr;
    QAction* N13 = nullptr;
    QAction* N14 = nullptr;
    QAction* N15 = nullptr;
    QAction* RestoreJournal = nullptr;
    QAction* NextMatch = nullptr;
    QAction* N16 = nullptr;
    QAction* WebBoard = nullptr;
    QAction* Officials = nullptr;
    QAction* SheetPrint = nullptr;
    QAction* Undo = nullptr;
    QAction* Redo = nullptr;
};
