// The main window: the frame every part of a match is kept in.
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config_loader.h"
#include "event_entry.h"
#include "event_log.h"
#include "log_editor.h"
#include "match_engine.h"
#include "model.h"
#include "tick.h"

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

class TMainForm : public QMainWindow, public TMatchHost, public TEntryHost, public TLogEditHost {
    Q_OBJECT

public:
    // `base_dir` is the folder the configuration is read from (the executable's own folder
    // in the program). The configuration is loaded here, before the window is shown.
    explicit TMainForm(std::filesystem::path base_dir, QWidget* parent = nullptr);
    ~TMainForm() override;

    // True when start-up found a required file missing: the program must end, unasked.
    bool end_requested() const { return end_requested_; }

    // Team files or players left out while loading; shown once after start-up.
    const std::vector<TLoadIssue>& skipped_at_load() const { return skipped_at_load_; }
    void report_skipped_at_load();

    TMatch& match() { return match_; }
    QString save_folder() const { return save_folder_; }

    // The settings, read at the moment they are needed.
    bool warn_lineup_size() const;      // N71
    bool offer_save_on_snitch() const;  // N11

    // The text of a status bar panel (0: prompts and notices, 1: rejected commands).
    QLabel* stb_panel(int index) const;

    // The millisecond tick the match clock counts in; tests inject their own.
    void set_tick_source(TTickSource source) { tick_ = std::move(source); }

    // The event log, the only store of the recorded events.
    TEventLogModel& log_model() { return *log_model_; }
    TLogEditState& log_edit() { return log_edit_; }
    void remove_log_row(int row) override;

    // Redraw the player tables (the log's selection then follows the last event) and the score board.
    void fill_team_grid(const TTeam* team, QTableWidget* grid);
    void refresh_team_grids() override;
    void refresh_score_labels() override;

    // What the match engine asks of the window.
    void show_rejection(const std::string& message) override;
    void warn_removal(const std::string& message) override;
    bool referees_confirm_snitch() override;
    void toggle_clock() override;
    void run_timeout(int row) override;
    bool offer_save_after_snitch() override;
    void save_protocol() override;

    // What the event entry asks of the window.
    void show_prompt(const std::string& text) override;
    void show_choices(const std::vector<std::string>& lines, const std::string& hint) override;
    void clear_choices() override;
    std::string match_clock_text() override;

    // What the log editing asks of the window.
    void process_pending_messages() override;
    bool confirm_deletes() override;
    bool ask_delete() override;
    void show_notice(const std::string& text) override;
    int current_row() override;
    int current_column() override;

    TMatchEngine& engine() { return *engine_; }
    TEventEntry& entry() { return *entry_; }
    TLogEditor& log_editor() { return *log_editor_; }

    // The log grid's notifications, from its delegate and its key filter.
    void log_edit_text_loaded(const QModelIndex& index, const QString& text, bool opening);
    // `closing` when the editor hands its text over as it closes.
    void log_text_edited(const QModelIndex& index, const QString& text, bool closing = false);
    bool log_key_down(const QKeyEvent* event);
    bool writing_from_editor() const { return writing_from_editor_; }

    // The spreadsheet report of the match: written as a new workbook and opened.
    void make_report();
    // How a written report is opened; tests put their own in place of the desktop's program.
    void set_report_opener(std::function<bool(const QString& path)> opener) {
        open_report_ = std::move(opener);
    }
    QString last_report() const { return last_report_; }

    // Fixes the position every player of a team plays in this match, asking where he has several roles.
    void choose_positions(int32_t team_id);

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

protected slots:
    virtual void N2Click();  // team browser
    virtual void N3Click();  // new match
    virtual void N8Click();  // save the protocol
    void N5Click();
    void N10Click();

private:
    // A hand edit typed into the log and not yet committed is committed before the protocol,
    // the report or a new match reads the match.
    void settle_log_edit();
    void build_controls();
    void wire_entry();
    void wire_log();
    void lbEventsClick(int row);
    void build_menu();
    void FormCreate();
    void FormResize();
    bool FormClose();
    void load_event_config();
    TIniFile open_required_ini(const std::filesystem::path& path);
    void apply_fixed_size();
    void set_title(QLabel* title, const TTeam& team);
    void show_clock_button();

    std::filesystem::path base_dir_;
    TMatch match_;
    std::vector<TLoadIssue> skipped_at_load_;
    bool end_requested_ = false;
    bool centred_ = false;
    QString save_folder_;
    TTickSource tick_ = steady_tick;
    std::function<bool(const QString& path)> open_report_;
    QString last_report_;
    QString report_folder_;  // this run's private folder for reports, made at the first one
    bool clock_button_stops_ =
        false;  // the start/stop button's kind: false "ignore" (start), true "no" (stop)
    TEventLogModel* log_model_ = nullptr;
    TLogEditState log_edit_;
    std::unique_ptr<TMatchEngine> engine_;
    std::unique_ptr<TEventEntry> entry_;
    std::unique_ptr<TLogEditor> log_editor_;
    bool writing_from_editor_ = false;  // the typed text goes into the model: no reload
    bool events_key_down_ = false;      // a key is moving the event type list
    bool aux_key_down_ = false;         // a key is moving the choice list

    QWidget* client_ = nullptr;
    QLabel* lbTitle1 = nullptr;
    QLabel* lbTitle2 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    QLabel* Label1 = nullptr;
    QTableView* lbAllEvents = nullptr;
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
    QMenu* N9 = nullptr;
    QAction* N10 = nullptr;
};
