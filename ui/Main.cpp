#include "Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QWindow>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "EventLogModel.h"
#include "MenuUnit.h"
#include "PlayerGridDelegate.h"
#include "StartTeamsUnit.h"
#include "TeamSelectUnit.h"
#include "Teams.h"
#include "atomic_file.h"
#include "desktop_open.h"
#include "ini.h"
#include "match_clock.h"
#include "protocol.h"
#include "qt_text.h"
#include "report_layout.h"
#include "tables.h"
#include "ui_common.h"
#include "workbook.h"

namespace {

// The window's own texts.
const char* const caption_text = "Fieldtally";
const char* const exit_question = "Вы действительно хотите выйти из программы?";
const char* const missing_file_message = "Не найден обязательный файл ";
const char* const confirm_title = "Подтверждение";
const char* const licence_title = "Лицензионное соглашение";
const char* const licence_notice =
    "Fieldtally распространяется свободно и бесплатно.\n\n"
    "Вы можете пользоваться программой, копировать её и передавать другим без ограничений. "
    "Программа предоставляется «как есть», без каких-либо гарантий: ответственность за протокол "
    "матча несёт секретарь, который его ведёт.";
const char* const clock_start_caption = "Запустить";
const char* const clock_stop_caption = "Остановить";
const char* const clock_reset_question = "Вы действительно хотите обнулить время матча?";
const char* const warning_title = "Предупреждение";
const char* const position_question_1 = "Игрок ";
const char* const position_question_2 = " из команды ";
const char* const position_question_3 = " имеет ";
const char* const position_question_4 = " амплуа. На какой позиции он(а) играет в этом матче?";
const char* const protocol_filter = "Файлы протокола Fieldtally (*.fty)";
const char* const all_files_filter = "Все файлы (*)";
const char* const save_failed_message = "Не удалось сохранить протокол в файл %1:\n%2";
const char* const replaced_message =
    "Символов, которых нет в кодировке Windows-1251, в протоколе: %1. Они записаны знаком «?».";
const char* const report_failed_message = "Не удалось построить отчёт: %1";
const char* const report_not_opened_message =
    "Отчёт записан в файл %1, но открыть его не удалось: нет программы для таблиц.";
const char* const skipped_intro = "Некоторые записи файлов команд не загружены:";
const char* const skipped_more = "…и ещё %1 (полный список — в подробностях).";
constexpr int skipped_shown = 20;

constexpr int client_width = 874;
constexpr int client_height = 601;
constexpr int status_height = 19;

QTableWidget* make_player_grid(QWidget* parent, const char* name, QPoint place) {
    static const int widths[] = {148, 25, 48, 44, 30};
    auto* grid = new QTableWidget(player_table_data_rows, player_table_columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setGeometry(place.x(), place.y(), 305, 313);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(16);
    grid->verticalHeader()->setDefaultSectionSize(16);
    grid->horizontalHeader()->setFixedHeight(16);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->horizontalHeader()->setHighlightSections(false);
    for (int column = 0; column < 5; ++column) {
        grid->setColumnWidth(column, widths[column]);
        grid->setHorizontalHeaderItem(column, new QTableWidgetItem(to_qstring(player_table_headers[column])));
    }
    grid->setShowGrid(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return grid;
}

QFrame* make_panel(QWidget* parent, const char* name, QRect geometry, QFrame::Shadow shadow) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | shadow);
    panel->setLineWidth(1);
    return panel;
}

}  // namespace

TMainForm::TMainForm(std::filesystem::path base_dir, QWidget* parent)
    : QMainWindow(parent), base_dir_(std::move(base_dir)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromUtf8(caption_text));
    setFont(form_font());
    build_controls();
    wire_entry();
    wire_log();
    build_menu();
    apply_fixed_size();
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::build_controls() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setAutoFillBackground(true);
    QPalette face_palette = client_->palette();
    face_palette.setColor(QPalette::Window, face_palette.color(QPalette::Button));
    client_->setPalette(face_palette);
    setCentralWidget(client_);
    client_->installEventFilter(this);

    const QFont title_font = face(script_faces, 21, false, true);
    lbTitle1 = make_label(client_, "lbTitle1", "Команда 1", {24, 16, 104, 24});
    lbTitle2 = make_label(client_, "lbTitle2", "Команда 2", {328, 16, 104, 24});
    for (QLabel* title : {lbTitle1, lbTitle2}) {
        title->setFont(title_font);
    }

    StringGrid1 = make_player_grid(client_, "StringGrid1", {8, 40});
    StringGrid2 = make_player_grid(client_, "StringGrid2", {320, 40});
    StringGrid1->setItemDelegate(new TPlayerGridDelegate(match_, 1, StringGrid1));
    StringGrid2->setItemDelegate(new TPlayerGridDelegate(match_, 2, StringGrid2));

    Label1 = make_label(client_, "Label1", "Все события матча", {8, 360, 200, 20});
    Label1->setFont(face(sans_faces, 16, true));

    log_model_ = new TEventLogModel(this);
    lbAllEvents = new QTableView(client_);
    lbAllEvents->setObjectName(QStringLiteral("lbAllEvents"));
    lbAllEvents->setModel(log_model_);
    lbAllEvents->setGeometry(8, 384, 617, 185);
    lbAllEvents->verticalHeader()->hide();
    lbAllEvents->verticalHeader()->setMinimumSectionSize(16);
    lbAllEvents->verticalHeader()->setDefaultSectionSize(20);
    lbAllEvents->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    lbAllEvents->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbAllEvents->horizontalHeader()->setHighlightSections(false);
    {
        const int widths[] = {58, 301, 112, 166};
        for (int column = 0; column < log_columns; ++column) {
            lbAllEvents->setColumnWidth(column, widths[column]);
        }
    }
    lbAllEvents->setShowGrid(true);
    lbAllEvents->setSelectionBehavior(QAbstractItemView::SelectItems);
    lbAllEvents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbAllEvents->setEnabled(false);

    Panel2 = make_panel(client_, "Panel2", {632, 0, 241, 66}, QFrame::Raised);
    Label2 = make_label(Panel2, "Label2", "Время матча:", {8, 6, 112, 20});
    GameTimeLabel = make_label(Panel2, "GameTimeLabel", "Время матча: 00:00", {120, 6, 114, 20});
    for (QLabel* label : {Label2, GameTimeLabel}) {
        label->setFont(face(sans_faces, 16, true));
    }
    btControlTime = new QPushButton(QStringLiteral("Запустить"), Panel2);
    btControlTime->setObjectName(QStringLiteral("btControlTime"));
    btControlTime->setGeometry(8, 34, 109, 25);
    btRewindTime = new QPushButton(QStringLiteral("Сбросить"), Panel2);
    btRewindTime->setObjectName(QStringLiteral("btRewindTime"));
    btRewindTime->setGeometry(124, 34, 109, 25);
    btRewindTime->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    for (QPushButton* button : {btControlTime, btRewindTime}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    connect(btControlTime, &QPushButton::clicked, this, &TMainForm::btControlTimeClick);
    connect(btRewindTime, &QPushButton::clicked, this, &TMainForm::btRewindTimeClick);
    GameTimeLabel->setAutoFillBackground(true);

    Panel3 = make_panel(client_, "Panel3", {632, 64, 241, 105}, QFrame::Raised);
    const QFont short_font = face(script_faces, 16, false, true);
    const QFont score_font = face(gothic_faces, 24, true);
    lbShort1 = make_label(Panel3, "lbShort1", "Команда 1", {12, 10, 100, 24});
    lbShort2 = make_label(Panel3, "lbShort2", "Команда 2", {128, 10, 100, 24});
    lbScore1 = make_label(Panel3, "lbScore1", "0", {12, 48, 100, 40});
    lbScore2 = make_label(Panel3, "lbScore2", "0", {128, 48, 100, 40});
    for (QLabel* label : {lbShort1, lbShort2}) {
        label->setFont(short_font);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setProperty("tag", 10);
    }
    for (QLabel* label : {lbScore1, lbScore2}) {
        label->setFont(score_font);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setProperty("tag", 20);
    }

    Label7 = make_label(client_, "Label7", "Записать новое событие", {632, 176, 233, 20});
    Label7->setFont(face(sans_faces, 16));

    lbEvents = new QListWidget(client_);
    lbEvents->setObjectName(QStringLiteral("lbEvents"));
    lbEvents->setGeometry(632, 208, 233, 145);
    lbEvents->setFont(face(sans_faces, 16));
    lbEvents->setUniformItemSizes(true);
    lbEvents->setEnabled(false);

    Label3 = make_label(client_, "Label3", "Допольнительные параметры", {632, 368, 233, 14});

    lbAuxParams = new QListWidget(client_);
    lbAuxParams->setObjectName(QStringLiteral("lbAuxParams"));
    lbAuxParams->setGeometry(632, 384, 233, 145);
    lbAuxParams->setUniformItemSizes(true);

    Panel1 = make_panel(client_, "Panel1", {632, 536, 241, 41}, QFrame::Sunken);
    TimeLabel = make_label(Panel1, "TimeLabel", "Метка времени", {1, 1, 239, 39});
    TimeLabel->setFont(face(clock_faces, 21, true));
    TimeLabel->setAlignment(Qt::AlignCenter);
    TimeLabel->installEventFilter(this);

    stb = new QStatusBar(this);
    stb->setObjectName(QStringLiteral("stb"));
    stb->setSizeGripEnabled(false);
    stb->setFixedHeight(status_height);
    const int panel_widths[] = {400, 50};
    for (int index = 0; index < 2; ++index) {
        stb_panels_[index] = new QLabel(stb);
        stb_panels_[index]->setObjectName(QStringLiteral("stbPanel%1").arg(index));
        stb_panels_[index]->setFixedWidth(panel_widths[index]);
        stb_panels_[index]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        stb->addWidget(stb_panels_[index]);
    }
    setStatusBar(stb);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    Timer1->start();
    Timer1Timer();  // an event entered at once gets a proper time stamp, not the design caption
    show_clock_button();
}

void TMainForm::build_menu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto add_action = [this](QMenu* menu, const char* name, const char* text, const QKeySequence& keys) {
        auto* action = menu->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);  // shortcuts work while the menu is closed
        return action;
    };
    auto add_setting = [this](QMenu* menu, const char* name, const char* text, bool on) {
        auto* action = menu->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);  // each click reverses the mark
        action->setChecked(on);
        return action;
    };

    N1 = bar->addMenu(QStringLiteral("Меню"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = add_action(N1, "N2", "Просмотреть списки команд", QKeySequence(Qt::CTRL | Qt::Key_T));
    N3 = add_action(N1, "N3", "Начать новый матч", QKeySequence(Qt::CTRL | Qt::Key_N));
    N8 = add_action(N1, "N8", "Сохранить протокол текущего матча", QKeySequence(Qt::CTRL | Qt::Key_S));
    N4 = N1->addSeparator();
    N4->setObjectName(QStringLiteral("N4"));
    N5 = add_action(N1, "N5", "Выход", QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(N2, &QAction::triggered, this, &TMainForm::N2Click);
    connect(N3, &QAction::triggered, this, &TMainForm::N3Click);
    connect(N8, &QAction::triggered, this, &TMainForm::N8Click);
    connect(N5, &QAction::triggered, this, &TMainForm::N5Click);

    N6 = bar->addMenu(QStringLiteral("Настройки"));
    N6->setObjectName(QStringLiteral("N6"));
    N7 = add_setting(N6, "N7", "Подтверждение для удаления события", true);
    N71 = add_setting(N6, "N71", "Предупреждать, когда на поле не 7 человек", false);
    N11 = add_setting(N6, "N11", "Предлагать сохранить протокол сразу после пойманного снитча", true);

    N9 = bar->addMenu(QStringLiteral("?"));
    N9->setObjectName(QStringLiteral("N9"));
    N10 = add_action(N9, "N10", "Лицензионное соглашение", QKeySequence());
    connect(N10, &QAction::triggered, this, &TMainForm::N10Click);
}

void TMainForm::apply_fixed_size() {
    // The client area is fixed; the secretary cannot drag the border (maximising is still allowed).
    const QSize size(client_width, client_height - status_height + menuBar()->sizeHint().height());
    setFixedSize(size.width(), size.height() + status_height);
}

void TMainForm::FormCreate() {
    std::vector<TLoadIssue> skipped;
    match_.teams_table = load_teams(base_dir_ / "teams", skipped);
    skipped_at_load_ = std::move(skipped);
    match_.clock_accumulated = 0;
    match_.clock_start_tick = 0;
    load_event_config();
    match_.match_teams = {-1, -1, -1};
    log_model_->set_header({"Время", "Описание события", "Код", "Комментарий"});
    save_folder_ = to_qstring((base_dir_ / "logs").string());
    match_.param_queue.clear();
}

TIniFile TMainForm::open_required_ini(const std::filesystem::path& path) {
    TIniFile ini = TIniFile::open(path);
    if (!ini.exists()) {
        QMessageBox::information(this, QString::fromUtf8(caption_text),
                                 QString::fromUtf8(missing_file_message) + to_qstring(path.string()));
        end_requested_ = true;
    }
    return ini;
}

void TMainForm::load_event_config() {
    match_.event_types = read_event_types(open_required_ini(base_dir_ / "event_types.ini"));
    match_.event_kinds = read_event_kinds(open_required_ini(base_dir_ / "events.ini"));
    lbEvents->clear();
    for (const TEvent& type : match_.event_types) {
        auto* item = new QListWidgetItem(to_qstring(type.name), lbEvents);
        item->setSizeHint(QSize(0, 20));
    }
}

void TMainForm::report_skipped_at_load() {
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
    if (lines.size() > skipped_shown) {
        text += "\n" + QString::fromUtf8(skipped_more).arg(lines.size() - skipped_shown);
        box.setDetailedText(lines.join('\n'));
    }
    box.setText(text);
    box.exec();
}

bool TMainForm::confirm_deletes() {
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
        QMessageBox::question(this, QString::fromUtf8(confirm_title), QString::fromUtf8(exit_question),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer != QMessageBox::No;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FormClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TMainForm::FormResize() {
    const int width = client_->width();
    const int height = client_->height() + stb->height();
    Panel1->move(width - Panel1->width(), height - Panel1->height() - stb->height());
    Panel2->move(width - Panel2->width(), Panel2->y());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        FormResize();
    }
    if (watched == lbEvents || watched == lbAuxParams) {
        bool& key_down = watched == lbEvents ? events_key_down_ : aux_key_down_;
        auto* list = static_cast<QListWidget*>(watched);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Down || key == Qt::Key_Up) && list->selectedItems().isEmpty() &&
                list->count() > 0) {
                // Nothing chosen yet: the first arrow key chooses the first line (the view's focus
                // handling has made it current without choosing it, so a move would skip it).
                {
                    const QSignalBlocker blocker(list);
                    list->setCurrentRow(0);
                }
                if (list == lbEvents) {
                    lbEventsClick(0);
                } else {
                    entry_->lbAuxParamsClick(0);
                }
                return true;
            }
            key_down = true;
        } else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut) {
            key_down = false;
        }
    }
    if (watched == TimeLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        make_report();  // TimeLabelClick
    }
    if ((watched == lbTitle1 || watched == lbTitle2) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        entry_->lbTitleClick(watched == lbTitle1 ? 1 : 2);
    }
    // With an editor open its keys reach the log through the delegate; what the editor passes
    // on to the grid must not count twice.
    if (watched == lbAllEvents && event->type() == QEvent::KeyPress &&
        QApplication::focusWidget() == lbAllEvents) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (log_key_down(key)) {
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter on a cell opens its editor (the view would only report the cell activated).
            if (lbAllEvents->currentIndex().isValid()) {
                lbAllEvents->edit(lbAllEvents->currentIndex());
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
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
            apply_fixed_size();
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

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // While the clock runs its button is the window's cancel button: an Esc that no control
    // took stops it. A stopped clock is never started by Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && clock_button_stops_) {
        btControlTime->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::show_clock_button() {
    btControlTime->setText(QString::fromUtf8(clock_button_stops_ ? clock_stop_caption : clock_start_caption));
    btControlTime->setIcon(
        style()->standardIcon(clock_button_stops_ ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
}

void TMainForm::Timer1Timer() {
    const QTime now = QTime::currentTime();
    TimeLabel->setText(to_qstring(wall_clock_text(now.hour(), now.minute(), now.second())));
    GameTimeLabel->setText(to_qstring(format_match_time(match_time(match_, tick_()))));
}

void TMainForm::btControlTimeClick() {
    if (!clock_button_stops_) {
        clock_button_stops_ = true;
        start_clock(match_, tick_());
        set_background(GameTimeLabel, palette().color(QPalette::Button));
    } else {
        clock_button_stops_ = false;
        stop_clock(match_, tick_());
        set_background(GameTimeLabel, QColor(0, 0, 255));
    }
    show_clock_button();
}

namespace {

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

void TMainForm::btRewindTimeClick() {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(warning_title),
                    QString::fromUtf8(clock_reset_question), QMessageBox::Yes | QMessageBox::No, this);
    box.setEscapeButton(QMessageBox::No);
    TTitleCloseWatcher watcher;
    box.installEventFilter(&watcher);
    box.exec();
    // Anything but No resets, closing the box from its title bar included.
    if (watcher.closed_from_title || box.clickedButton() != box.button(QMessageBox::No)) {
        reset_clock(match_, tick_());
    }
}

void TMainForm::remove_log_row(int row) {
    log_model_->remove_log_row(row);
}

void TMainForm::fill_team_grid(const TTeam* team, QTableWidget* grid) {
    const std::vector<TPlayerRow> rows = player_table_rows(team);
    // Sixteen rows fit the table; a larger team gets more rows so that nobody is hidden.
    grid->setRowCount(std::max<int>(player_table_data_rows, static_cast<int>(rows.size())));
    for (int column = 0; column < player_table_columns; ++column) {
        grid->horizontalHeaderItem(column)->setText(to_qstring(player_table_headers[column]));
    }
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < player_table_columns; ++column) {
            const QString text = static_cast<std::size_t>(row) < rows.size()
                                     ? to_qstring(rows[static_cast<std::size_t>(row)].cells[column])
                                     : QString();
            if (QTableWidgetItem* item = grid->item(row, column)) {
                item->setText(text);
            } else {
                grid->setItem(row, column, new QTableWidgetItem(text));
            }
        }
    }
    grid->setCurrentCell(0, std::max(0, grid->currentColumn()));
}

void TMainForm::refresh_team_grids() {
    fill_team_grid(find_team(match_, team_of_side(match_, 1)), StringGrid1);
    fill_team_grid(find_team(match_, team_of_side(match_, 2)), StringGrid2);
    // Following the last event must not commit a pending edit of the log.
    log_edit_.log_autoselect = true;
    if (const auto last = log_model_->log().last_event_row()) {
        const QModelIndex current = lbAllEvents->currentIndex();
        const int column = current.isValid() ? current.column() : 0;
        lbAllEvents->setCurrentIndex(log_model_->index(TEventLogModel::view_row(*last), column));
    }
    log_edit_.log_autoselect = false;
}

void TMainForm::refresh_score_labels() {
    for (QLabel* label : findChildren<QLabel*>()) {
        const int tag = label->property("tag").toInt();
        if (tag == 20) {
            const int side = side_of_control_name(to_std_string(label->objectName()));
            if (const auto text = score_label_text(match_, side)) {
                label->setText(to_qstring(*text));
            }
        }
        if (tag >= 10) {
            label->resize(100, label->height());
            label->setAlignment(Qt::AlignHCenter | (label->alignment() & Qt::AlignVertical_Mask));
        }
    }
}

void TMainForm::N5Click() {
    close();
}

void TMainForm::N2Click() {
    TTeamsForm browser(this, match_);
    browser.exec();
}

void TMainForm::set_title(QLabel* title, const TTeam& team) {
    // The title may grow to the width of its table; a longer name is shortened visibly.
    const int room = 296;
    const QString text = to_qstring(team.name + " (" + std::to_string(team.id) + ")");
    title->setText(title->fontMetrics().elidedText(text, Qt::ElideRight, room));
    title->setToolTip(text);
    title->resize(std::min(room, title->sizeHint().width()), title->height());
}

void TMainForm::N3Click() {
    settle_log_edit();  // checked against the match it was typed for
    // Abandoning the team selection must not end the match in progress: its teams, positions
    // and line-ups come back as they were.
    const auto previous_teams = match_.match_teams;
    match_.match_teams = {-1, -1, -1};
    {
        TTeamSelectForm selection(this, match_);
        selection.exec();
    }
    const TTeam* first = find_team(match_, match_.match_teams[1]);
    const TTeam* second = find_team(match_, match_.match_teams[2]);
    if (first == nullptr || second == nullptr) {
        match_.match_teams = previous_teams;
        return;
    }
    set_title(lbTitle1, *first);
    set_title(lbTitle2, *second);
    lbShort1->setText(to_qstring(first->shortname));
    lbShort2->setText(to_qstring(second->shortname));
    refresh_score_labels();
    choose_positions(first->id);
    choose_positions(second->id);
    {
        TStartForm lineups(this, match_, warn_lineup_size());
        lineups.exec();
    }
    refresh_team_grids();
    lbEvents->setEnabled(true);
    std::vector<std::string> lineup;
    for (const TTeam* team : {first, second}) {
        for (const auto& player : team->players) {
            if (player && player->on_field == 1) {
                lineup.push_back(std::to_string(player->id));
            }
        }
    }
    match_.starting_lineup = std::move(lineup);
    lbAllEvents->setEnabled(true);
}

void TMainForm::choose_positions(int32_t team_id) {
    TTeam* team = find_team(match_, team_id);
    if (team == nullptr) {
        return;
    }
    for (const auto& player : team->players) {
        if (!player) {
            continue;
        }
        std::vector<std::string> names;
        int single_role = 0;  // a player without any role bit plays as a chaser
        for (int role = 0; role < role_count; ++role) {
            if (player->rolecode & (1 << role)) {
                names.push_back(role_names[role]);
                single_role = role;
            }
        }
        if (names.size() < 2) {
            player->position = static_cast<uint8_t>(single_role);
            continue;
        }
        const std::string question = position_question_1 + display_name(*player) + position_question_2 +
                                     "\"" + team->name + "\"" + position_question_3 +
                                     std::to_string(names.size()) + position_question_4;
        TValue answer{0, names.front()};
        choose_from_list(this, match_.last_choice, question, names, answer);
        match_.last_choice = answer.text;
        const auto found = std::find(role_names.begin(), role_names.end(), answer.text);
        player->position = static_cast<uint8_t>(found != role_names.end() ? found - role_names.begin() : 0);
    }
}

void TMainForm::settle_log_edit() {
    log_editor_->settle_pending_edit();
}

void TMainForm::N8Click() {
    settle_log_edit();
    const TTeam* first = find_team(match_, match_.match_teams[1]);
    const TTeam* second = find_team(match_, match_.match_teams[2]);
    if (match_.match_teams[1] <= 0 || match_.match_teams[2] <= 0 || first == nullptr || second == nullptr) {
        return;  // no match yet: nothing to save
    }
    const QDateTime now = QDateTime::currentDateTime();
    const std::string proposed =
        proposed_protocol_name(first->shortname, second->shortname, now.date().day(), now.date().month(),
                               now.time().hour(), now.time().minute());
    QFileDialog SaveDialog1(this);
    SaveDialog1.setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1.setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1.setDefaultSuffix(QStringLiteral("fty"));
    SaveDialog1.setNameFilters({QString::fromUtf8(protocol_filter), QString::fromUtf8(all_files_filter)});
    SaveDialog1.setDirectory(save_folder_);
    SaveDialog1.selectFile(QDir(save_folder_).filePath(to_qstring(proposed)));
    SaveDialog1.setSizeGripEnabled(true);
    if (SaveDialog1.exec() != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = SaveDialog1.selectedFiles().constFirst();
    std::size_t replaced = 0;
    const std::string bytes = protocol_file(
        match_, log_model_->row_count(),
        [this](int row, int column) -> const std::string& { return log_model_->cell(row, column); },
        &replaced);
    if (const auto error = write_file_atomically(path.toStdString(), bytes)) {
        QMessageBox::critical(this, QString::fromUtf8(caption_text),
                              QString::fromUtf8(save_failed_message).arg(path, to_qstring(*error)));
        return;
    }
    if (replaced > 0) {
        QMessageBox::information(this, QString::fromUtf8(caption_text),
                                 QString::fromUtf8(replaced_message).arg(replaced));
    }
    make_report();
}

void TMainForm::make_report() {
    settle_log_edit();
    const std::vector<TReportCell> cells = report_cells(match_);
    if (cells.empty()) {
        return;  // no match set up: no report
    }
    // The report is built in a folder of this run's own that nobody else may enter, not under a
    // name in the shared temporary folder that someone could prepare a link for.
    std::string reason;
    if (report_folder_.isEmpty() || !QFileInfo(report_folder_).isDir()) {
        const auto folder = make_private_folder(QDir::tempPath().toStdString(), &reason);
        if (!folder) {
            QMessageBox::critical(this, QString::fromUtf8(caption_text),
                                  QString::fromUtf8(report_failed_message).arg(to_qstring(reason)));
            return;
        }
        report_folder_ = to_qstring(folder->string());
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz"));
    QString path;
    for (int attempt = 0; path.isEmpty() || QFileInfo::exists(path); ++attempt) {
        path = QDir(report_folder_)
                   .filePath(QStringLiteral("Fieldtally-report-%1%2.xlsx")
                                 .arg(stamp, attempt == 0 ? QString() : QStringLiteral("-%1").arg(attempt)));
    }
    if (const auto error = write_report_workbook(path.toStdString(), cells)) {
        QMessageBox::critical(this, QString::fromUtf8(caption_text),
                              QString::fromUtf8(report_failed_message).arg(to_qstring(*error)));
        return;
    }
    last_report_ = path;
    const bool opened = open_report_ ? open_report_(path) : open_spreadsheet(path);
    if (!opened) {
        QMessageBox::information(this, QString::fromUtf8(caption_text),
                                 QString::fromUtf8(report_not_opened_message).arg(path));
    }
}

void TMainForm::N10Click() {
    QMessageBox::information(this, QString::fromUtf8(licence_title), QString::fromUtf8(licence_notice));
}
