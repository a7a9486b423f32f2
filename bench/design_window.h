// The main window's design in plain Qt, for the probes that measure the toolkit's floor.
#pragma once

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>

#include "ui_common.h"

// The main window's design built with the toolkit alone, nothing of Fieldtally behind it: the
// same kinds of controls at their places, in the same faces and sizes, with the same captions.
// Its start-up is the toolkit's floor for this design, as the empty window is for any window.
inline void build_design(QMainWindow& window) {
    // Set before any child exists: the grids, the buttons and the log are given no font of their
    // own and take this one from the window.
    window.setFont(face(sans_faces, 11));
    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    // No layout manages the client, so the places below are plain pixels and hold only while the
    // size stays put. The right-hand column ends at 632 + 241 = 873, just inside the 874.
    window.setFixedSize(874, 620);
    // Places are relative to the parent: with none given that is the client, otherwise the panel,
    // so {8, 6} in the clock panel lies at 640, 6 of the client. The parent also owns the label
    // and deletes it.
    auto label = [client](const char* text, QRect place, const QFont& font, QWidget* parent = nullptr) {
        auto* made = new QLabel(QString::fromUtf8(text), parent != nullptr ? parent : client);
        made->setGeometry(place);
        made->setFont(font);
        return made;
    };
    label("Команда 1", {24, 16, 104, 24}, face(script_faces, 21, false, true));
    label("Команда 2", {328, 16, 104, 24}, face(script_faces, 21, false, true));
    const char* headers[] = {"Игрок", "№", "Амплуа", "Фолы", "Голы"};
    // The second grid ends at 320 + 305 = 625, where the log below ends too (8 + 617).
    for (const int x : {8, 320}) {
        auto* grid = new QTableWidget(16, 5, client);
        grid->setGeometry(x, 40, 305, 313);
        grid->verticalHeader()->hide();
        // The vertical header sets the row height even while hidden: 16 rows of 16 and a header of
        // 16 take 272 of the 313 pixels.
        grid->verticalHeader()->setDefaultSectionSize(16);
        grid->horizontalHeader()->setFixedHeight(16);
        for (int column = 0; column < 5; ++column) {
            grid->setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromUtf8(headers[column])));
        }
    }
    label("Все события матча", {8, 360, 200, 20}, face(sans_faces, 16, true));
    // A view does not take ownership of its model, so the client is made its parent.
    auto* model = new QStandardItemModel(1, 4, client);
    model->setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Описание события"),
                                      QStringLiteral("Код"), QStringLiteral("Комментарий")});
    auto* log = new QTableView(client);
    log->setModel(model);
    log->setGeometry(8, 384, 617, 185);
    log->verticalHeader()->hide();
    auto* clock_panel = new QFrame(client);
    clock_panel->setGeometry(632, 0, 241, 66);
    clock_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label("Время матча:", {8, 6, 112, 20}, face(sans_faces, 16, true), clock_panel);
    // startup_probe's "idle-design" finds the match clock by exactly this text; change both
    // together.
    label("00:00:0", {120, 6, 114, 20}, face(sans_faces, 16, true), clock_panel);
    auto* start = new QPushButton(QStringLiteral("Запустить"), clock_panel);
    start->setGeometry(8, 34, 109, 25);
    start->setIcon(window.style()->standardIcon(QStyle::SP_MediaPlay));
    auto* reset = new QPushButton(QStringLiteral("Сбросить"), clock_panel);
    reset->setGeometry(124, 34, 109, 25);
    reset->setIcon(window.style()->standardIcon(QStyle::SP_BrowserReload));
    auto* board = new QFrame(client);
    // Starts two pixels above the clock panel's lower edge (66) and, being created later, is drawn
    // over it.
    board->setGeometry(632, 64, 241, 105);
    board->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label("Команда 1", {12, 10, 100, 24}, face(script_faces, 16, false, true), board);
    label("Команда 2", {128, 10, 100, 24}, face(script_faces, 16, false, true), board);
    label("0", {12, 48, 100, 40}, face(gothic_faces, 24, true), board);
    label("0", {128, 48, 100, 40}, face(gothic_faces, 24, true), board);
    label("Записать новое событие", {632, 176, 233, 20}, face(sans_faces, 16));
    auto* types = new QListWidget(client);
    types->setGeometry(632, 208, 233, 145);
    types->setFont(face(sans_faces, 16));
    for (const char* type :
         {"Гол", "Фол", "Технический фол", "Замена", "Автогол", "Таймаут", "Снитч пойман"}) {
        types->addItem(QString::fromUtf8(type));
    }
    // The helper always sets a font, so the window's own is handed back to it here.
    label("Допольнительные параметры", {632, 368, 233, 14}, window.font());
    (new QListWidget(client))->setGeometry(632, 384, 233, 145);
    auto* time_panel = new QFrame(client);
    time_panel->setGeometry(632, 536, 241, 41);
    time_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Found by startup_probe through its beginning, "Время: ", the space included; "Время матча:"
    // does not match it.
    label("Время: 12:00:00", {1, 1, 239, 39}, face(clock_faces, 21, true), time_panel);
    for (const char* menu : {"Меню", "Настройки", "?"}) {
        window.menuBar()->addMenu(QString::fromUtf8(menu))->addAction(QStringLiteral("…"));
    }
    for (const int width : {400, 50}) {
        // Made without a parent: addWidget puts it into the status bar, which then owns it.
        auto* panel = new QLabel;
        panel->setFixedWidth(width);
        window.statusBar()->addWidget(panel);
    }
}
