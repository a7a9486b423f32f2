// Building the main window's controls and menu at their places, and its fixed size.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include "ButtonGlyphs.h"
#include "ClockLabel.h"
#include "EventLogModel.h"
#include "EventTypeDelegate.h"
#include "Main.h"
#include "PlayerGridDelegate.h"
#include "qt_text.h"
#include "tables.h"
#include "ui_common.h"

namespace {

constexpr int client_width = 874;
constexpr int client_height = 601;
constexpr int status_height = 19;

}  // namespace

const QSize TMainForm::design_client_size{client_width, client_height - status_height};

namespace {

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
    StringGrid1->setItemDelegate(new TPlayerGridDelegate(session_->match(), 1, StringGrid1));
    StringGrid2->setItemDelegate(new TPlayerGridDelegate(session_->match(), 2, StringGrid2));

    Label1 = make_label(client_, "Label1", "Все события матча", {8, 360, 200, 20});
    Label1->setFont(face(sans_faces, 16, true));

    log_model_ = new TEventLogModel(session_->log(), this);
    log_model_->uncounted_reason = [this](int row) { return session_->uncounted_reason(row); };
    lbAllEvents = new TLogTable(client_);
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
    // The description takes what the other columns leave: no horizontal scroll bar at the
    // window's size.
    lbAllEvents->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    lbAllEvents->setShowGrid(true);
    lbAllEvents->setSelectionBehavior(QAbstractItemView::SelectItems);
    lbAllEvents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbAllEvents->setEnabled(false);

    Panel2 = make_panel(client_, "Panel2", {632, 0, 241, 66}, QFrame::Raised);
    Label2 = make_label(Panel2, "Label2", "Время матча:", {8, 6, 112, 20});
    GameTimeLabel = make_label<TClockLabel>(Panel2, "GameTimeLabel", "Время матча: 00:00", {120, 6, 114, 20});
    for (QLabel* label : {Label2, GameTimeLabel}) {
        label->setFont(face(sans_faces, 16, true));
    }
    btControlTime = new QPushButton(QStringLiteral("Запустить"), Panel2);
    btControlTime->setObjectName(QStringLiteral("btControlTime"));
    btControlTime->setGeometry(8, 34, 109, 25);
    btRewindTime = new QPushButton(QStringLiteral("Сбросить"), Panel2);
    btRewindTime->setObjectName(QStringLiteral("btRewindTime"));
    btRewindTime->setGeometry(124, 34, 109, 25);
    btRewindTime->setIcon(button_glyph(TButtonGlyph::reset));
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
    lbEvents->setItemDelegate(new TEventTypeDelegate(
        [this](int row) {
            const auto& keys = session_->event_type_keys();
            return row >= 0 && static_cast<std::size_t>(row) < keys.size()
                       ? keys[static_cast<std::size_t>(row)]
                       : std::string();
        },
        lbEvents));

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
    // The clocks' labels change every tenth and every second. At a fixed size a new text only
    // repaints them (nothing asks their panel to lay itself out again), and as plain text nothing
    // scans it for markup first.
    for (QLabel* clock : {GameTimeLabel, TimeLabel}) {
        clock->setFixedSize(clock->size());
        clock->setTextFormat(Qt::PlainText);
    }

    stb = new QStatusBar(this);
    stb->setObjectName(QStringLiteral("stb"));
    stb->setSizeGripEnabled(false);
    stb->setFixedHeight(status_height);
    const int panel_widths[] = {400, 50};
    for (int index = 0; index < 2; ++index) {
        stb_panels_[index] = new QLabel(stb);
        stb_panels_[index]->setTextFormat(Qt::PlainText);  // prompts and reasons name players and teams
        stb_panels_[index]->setObjectName(QStringLiteral("stbPanel%1").arg(index));
        stb_panels_[index]->setFixedWidth(panel_widths[index]);
        stb_panels_[index]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        stb->addWidget(stb_panels_[index]);
    }
    // The penalty box: who serves a penalty and the time left, beside the two panels. Its text
    // changes every second while a penalty runs; a label in the bar's layout would have the bar
    // measure and lay out its panels again each time. So the layout holds an empty place that
    // takes the rest of the bar, and the label lies on it, resized with it (the window's event filter):
    // a new text repaints the label alone.
    PenaltyBoxPlace = new QWidget(stb);
    PenaltyBoxPlace->setObjectName(QStringLiteral("PenaltyBoxPlace"));
    PenaltyBoxPlace->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    PenaltyBoxPlace->installEventFilter(this);
    stb->addWidget(PenaltyBoxPlace, 1);
    PenaltyBox = new QLabel(PenaltyBoxPlace);
    PenaltyBox->setObjectName(QStringLiteral("PenaltyBox"));
    PenaltyBox->setAccessibleName(QString::fromUtf8(penalty_box_nobody));
    PenaltyBox->setTextFormat(Qt::PlainText);  // players' names as typed, never read as markup
    // While the journal is not being written a crash would lose the match: said here for as long
    // as it lasts, not only in the message box of the moment it stopped.
    JournalMark = new QLabel(QString::fromUtf8("Журнал не пишется"), stb);
    JournalMark->setObjectName(QStringLiteral("JournalMark"));
    JournalMark->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: #c00000; font-weight: bold; "
                       "padding: 0 6px; }"));
    JournalMark->setAccessibleName(QString::fromUtf8("Журнал матча не пишется"));
    JournalMark->hide();
    stb->addPermanentWidget(JournalMark);
    setStatusBar(stb);
    // Where the keys go is always seen: the focused list or grid has a clear frame.
    setStyleSheet(
        QStringLiteral("QListWidget:focus, QTableView:focus { border: 2px solid palette(highlight); }"));

    // For a screen reader: every control by what it is, the values by what they mean.
    speak_as(StringGrid1, "Игроки команды 1",
             "Цвет строки: на поле или вне поля; щелчок по игроку выбирает его");
    speak_as(StringGrid2, "Игроки команды 2",
             "Цвет строки: на поле или вне поля; щелчок по игроку выбирает его");
    speak_as(lbAllEvents, "Журнал событий матча",
             "Время, описание, код и комментарий каждого события; Enter или F2 — изменить ячейку, Delete — "
             "удалить");
    speak_as(lbEvents, "Типы событий",
             "Выберите тип события, затем игрока, команду или вариант; у каждого типа своя клавиша");
    speak_as(lbAuxParams, "Дополнительные параметры");
    // The buttons speak their captions (Запустить / Остановить): what they do next.
    btControlTime->setAccessibleDescription(QStringLiteral("Запускает и останавливает время матча"));
    btControlTime->setToolTip(QString::fromUtf8("Пробел — запустить или остановить часы, Esc — остановить"));
    btRewindTime->setAccessibleDescription(QStringLiteral("Обнуляет время матча"));
    GameTimeLabel->setAccessibleDescription(QStringLiteral("Время матча"));
    TimeLabel->setAccessibleDescription(QStringLiteral("Время дня; щелчок строит отчёт"));
    lbScore1->setAccessibleDescription(QStringLiteral("Счёт команды 1"));
    lbScore2->setAccessibleDescription(QStringLiteral("Счёт команды 2"));
    stb_panels_[0]->setAccessibleDescription(QStringLiteral("Подсказка"));
    stb_panels_[1]->setAccessibleDescription(QStringLiteral("Отклонённая команда"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);  // each tick sets the next (Timer1Timer)
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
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
    auto add_setting = [](QMenu* menu, const char* name, const char* text, bool on) {
        auto* action = menu->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);  // each click reverses the mark
        action->setChecked(on);
        return action;
    };

    bar->setAccessibleName(QStringLiteral("Главное меню"));
    N1 = bar->addMenu(QStringLiteral("Меню"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setAccessibleName(QStringLiteral("Меню"));
    N2 = add_action(N1, "N2", "Просмотреть списки команд", QKeySequence(Qt::CTRL | Qt::Key_T));
    N3 = add_action(N1, "N3", "Начать новый матч", QKeySequence(Qt::CTRL | Qt::Key_N));
    NextMatch = add_action(N1, "NextMatch", "Следующий матч", QKeySequence());
    connect(NextMatch, &QAction::triggered, this, &TMainForm::NextMatchClick);
    N15 = add_action(N1, "N15", "Открыть протокол...", QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(N15, &QAction::triggered, this, &TMainForm::OpenProtocolClick);
    RestoreJournal = add_action(N1, "RestoreJournal", "Восстановить матч из журнала…", QKeySequence());
    connect(RestoreJournal, &QAction::triggered, this, &TMainForm::RestoreFromJournalClick);
    N8 = add_action(N1, "N8", "Сохранить протокол текущего матча", QKeySequence(Qt::CTRL | Qt::Key_S));
    Officials = add_action(N1, "Officials", "Официальные лица…", QKeySequence());
    connect(Officials, &QAction::triggered, this, &TMainForm::OfficialsClick);
    SheetPrint = add_action(N1, "SheetPrint", "Протокол для подписи…", QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(SheetPrint, &QAction::triggered, this, &TMainForm::SheetPrintClick);
    sheet_print_.set_notice([this](const QString& text) { stb_panels_[0]->setText(text); });
    N13 = add_action(N1, "N13", "Табло для зрителей", QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(N13, &QAction::triggered, this, &TMainForm::ScoreboardClick);
    // An open cell editor takes these keys for its own text before the window sees them.
    Undo = add_action(N1, "Undo", "Отменить", QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(Undo, &QAction::triggered, this, &TMainForm::UndoClick);
    Redo = add_action(N1, "Redo", "Вернуть", QKeySequence(Qt::CTRL | Qt::Key_Y));
    Redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(Redo, &QAction::triggered, this, &TMainForm::RedoClick);
    show_history();
    N4 = N1->addSeparator();
    N4->setObjectName(QStringLiteral("N4"));
    N5 = add_action(N1, "N5", "Выход", QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(N2, &QAction::triggered, this, &TMainForm::N2Click);
    connect(N3, &QAction::triggered, this, &TMainForm::N3Click);
    connect(N8, &QAction::triggered, this, &TMainForm::N8Click);
    connect(N5, &QAction::triggered, this, &TMainForm::N5Click);

    N6 = bar->addMenu(QStringLiteral("Настройки"));
    N6->setObjectName(QStringLiteral("N6"));
    N6->setAccessibleName(QStringLiteral("Настройки"));
    // The settings, one item each, as the session's table lists them; the check marks are the
    // settings the session works with (and its journal records).
    for (const TSettingInfo& setting : setting_table) {
        QAction* item = add_setting(N6, setting.item, setting.text, setting.default_on);
        setting_items_[static_cast<std::size_t>(setting.which)] = item;
        session_->set_setting(setting.which, item->isChecked());
        connect(item, &QAction::toggled, this,
                [this, which = setting.which](bool on) { session_->set_setting(which, on); });
    }
    N7 = setting_item(TSetting::confirm_deletes);
    N71 = setting_item(TSetting::warn_lineup_size);
    N11 = setting_item(TSetting::offer_save_after_snitch);
    N14 = N6->addAction(QString::fromUtf8("Папка для трансляции…"));
    N14->setObjectName(QStringLiteral("N14"));
    connect(N14, &QAction::triggered, this, &TMainForm::LiveFilesClick);
    WebBoard = N6->addAction(QString::fromUtf8("Табло в сети…"));
    WebBoard->setObjectName(QStringLiteral("WebBoard"));
    connect(WebBoard, &QAction::triggered, this, &TMainForm::WebBoardClick);

    N9 = bar->addMenu(QStringLiteral("?"));
    N9->setObjectName(QStringLiteral("N9"));
    N9->setAccessibleName(QStringLiteral("Справка"));
    N10 = add_action(N9, "N10", "Лицензионное соглашение", QKeySequence());
    connect(N10, &QAction::triggered, this, &TMainForm::N10Click);
    N12 = add_action(N9, "N12", "Клавиши", QKeySequence(Qt::Key_F1));
    connect(N12, &QAction::triggered, this, &TMainForm::ShowKeysClick);
    N16 = add_action(N9, "N16", "О программе", QKeySequence());
    connect(N16, &QAction::triggered, this, &TMainForm::AboutClick);
    // F6 moves between the event list (where the entry keys work) and the log.
    auto* switch_pane = new QAction(this);
    switch_pane->setObjectName(QStringLiteral("SwitchPane"));
    switch_pane->setShortcut(QKeySequence(Qt::Key_F6));
    switch_pane->setShortcutContext(Qt::WindowShortcut);
    addAction(switch_pane);
    connect(switch_pane, &QAction::triggered, this, [this] {
        QWidget* focus = QApplication::focusWidget();
        if (focus != nullptr && (focus == lbAllEvents || lbAllEvents->isAncestorOf(focus))) {
            lbEvents->setFocus(Qt::ShortcutFocusReason);
        } else if (lbAllEvents->isEnabled()) {
            lbAllEvents->setFocus(Qt::ShortcutFocusReason);
        }
    });
}

void TMainForm::apply_design_size() {
    // The window opens at its design's size and never gets smaller; the secretary may make it larger
    // or maximise it, and the log and the tables take the room (FormResize).
    const QSize size(client_width, client_height - status_height + menuBar()->sizeHint().height());
    setMinimumSize(size.width(), size.height() + status_height);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (!isVisible() || width() < minimumWidth() || height() < minimumHeight()) {
        resize(minimumSize());  // back from a screen smaller than the design, the design's size
    }
}
