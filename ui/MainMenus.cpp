// The menu's commands that only show or set things around the match: the keys, the program and
// its licence, the audience's board, the folder of live files for streaming software (which a
// later run writes again), and the game sheet with its officials.
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>

#include "EventTypeDelegate.h"
#include "Main.h"
#include "qt_text.h"
#include "ui_common.h"

namespace {
const char* const caption_text = "Fieldtally";
const char* const confirm_title = "Подтверждение";
const char* const next_match_question =
    "Протокол текущего матча не сохранён. Сохранить его, прежде чем начать следующий матч?";
const char* const licence_title = "Лицензионное соглашение";
const char* const licence_notice =
    "Fieldtally распространяется свободно и бесплатно.\n\n"
    "Вы можете пользоваться программой, копировать её и передавать другим без ограничений. "
    "Программа предоставляется «как есть», без каких-либо гарантий: ответственность за протокол "
    "матча несёт секретарь, который его ведёт.";
const char* const keys_title = "Клавиши";
const char* const keys_intro =
    "Событие можно записать с клавиатуры, когда курсор не в журнале или стоит в журнале на строке "
    "записанного события (F6 — перейти между списком событий и журналом).\n\nКлавиша события "
    "начинает его запись:";
const char* const keys_rest =
    "\n\nДальше:\n"
    "    цифры — номер игрока или номер варианта из списка;\n"
    "    Enter — записать то, что показано в строке состояния;\n"
    "    ← / → — левая или правая команда; после номера — игрок с этим номером в ней;\n"
    "    Backspace — стереть цифру, а если цифр нет — прервать ввод события.\n\n"
    "Журнал: F2, Enter или двойной щелчок — изменить ячейку, Enter — записать изменение, Esc — "
    "вернуть прежний текст, Delete — удалить событие. Набранное в последней строке журнала "
    "становится командой.\n"
    "Часы матча: пробел запускает и останавливает их, Esc останавливает идущие часы.\n"
    "Ctrl+Z — отменить последнее изменение журнала (событие, исправление, удаление), Ctrl+Y или "
    "Ctrl+Shift+Z — вернуть отменённое; в открытой ячейке эти клавиши правят её текст.\n"
    "Меню: Ctrl+N — новый матч, Ctrl+O — открыть протокол, Ctrl+S — сохранить протокол, Ctrl+P — протокол "
    "для подписи, Ctrl+T — списки команд, Ctrl+B — табло для зрителей, Ctrl+X — выход, F1 — эта справка.";
const char* const about_title = "О программе";
const char* const about_text =
    "Fieldtally — протокол и статистика матча по квиддичу.\n\n"
    "Файлы команд и событий: %1\n"
    "Протоколы: %2\n"
    "Журналы матчей: %3";
const char* const about_portable = "\n\nПрограмма работает из своей папки: всё хранится рядом с ней.";
const char* const live_folder_key = "live_folder";
const char* const live_folder_caption = "Папка для файлов трансляции";
const char* const live_stop_question = "Прекратить запись файлов для трансляции в папку %1?";
const char* const live_failed_message = "Файлы для трансляции записать не удалось: %1";
}  // namespace

void TMainForm::NextMatchClick() {
    ensure_teams();
    close_log_editor();
    if (!opening_.may_replace_match(next_match_question)) {
        return;
    }
    // Nothing of the match before stays: log, scores, counters, clock, catch, penalty box; the
    // board and the live files follow. Then the set-up of a new match, as «Начать новый матч».
    session_->start_over();
    N3Click();
}

void TMainForm::show_history() {
    const std::string undo = session_->undo_name();
    const std::string redo = session_->redo_name();
    // A description names players and teams: an ampersand in a name is a letter, not a menu shortcut.
    auto shown = [](const std::string& text) { return to_qstring(text).replace('&', QStringLiteral("&&")); };
    Undo->setText(undo.empty() ? QStringLiteral("Отменить") : QStringLiteral("Отменить: ") + shown(undo));
    Undo->setEnabled(!undo.empty());
    Redo->setText(redo.empty() ? QStringLiteral("Вернуть") : QStringLiteral("Вернуть: ") + shown(redo));
    Redo->setEnabled(!redo.empty());
}

void TMainForm::close_log_editor() {
    auto* delegate = static_cast<QAbstractItemDelegate*>(lbAllEvents->itemDelegate());
    for (auto* editor : lbAllEvents->findChildren<QLineEdit*>(QStringLiteral("lbAllEventsEditor"))) {
        if (editor->isVisible()) {
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

void TMainForm::UndoClick() {
    close_log_editor();  // chosen from the menu with an editor open: what it holds is the last change
    session_->undo();
}

void TMainForm::RedoClick() {
    close_log_editor();
    session_->redo();
}

QString TMainForm::apply_web_board(const TWebBoardSetting& setting) {
    web_board_.reset();  // the port is free again before it is taken anew
    setting.remember();
    if (!setting.on) {
        return {};
    }
    QString problem;
    web_board_ = TWebBoard::start(*session_, setting, problem);
    return problem;
}

bool TMainForm::serve_board_on(int port) {
    TWebBoardSetting setting = TWebBoardSetting::remembered();
    setting.on = true;
    setting.port = port;
    web_board_.reset();
    QString problem;
    web_board_ = TWebBoard::start(*session_, setting, problem);
    if (!web_board_) {
        plain_warning(this, QString::fromUtf8(caption_text),
                      QStringLiteral("Табло в сети запустить не удалось: %1").arg(problem));
    }
    return web_board_ != nullptr;
}

void TMainForm::WebBoardClick() {
    TWebBoardSetting setting = TWebBoardSetting::remembered();
    setting.on = web_board_ != nullptr;
    if (web_board_) {
        setting.port = web_board_->port();
        setting.whole_network = web_board_->whole_network();
    }
    TWebBoardDialog dialog(
        this, setting, [this](const TWebBoardSetting& wanted) { return apply_web_board(wanted); },
        [this] { return web_board_.get(); });
    dialog.exec();
}

void TMainForm::resume_live_outputs() {
    // The folder for streaming software named in an earlier run is written again.
    const QString live = QSettings(QStringLiteral("Fieldtally"), QStringLiteral("Fieldtally"))
                             .value(QString::fromLatin1(live_folder_key))
                             .toString();
    if (!live.isEmpty() && QFileInfo(live).isDir()) {
        live_files_ = std::make_unique<TLiveFiles>(*session_, live.toStdString());
    }
    // The board for browsers, when the secretary left it on (quietly off when its port is taken now).
    if (const TWebBoardSetting board = TWebBoardSetting::remembered(); board.on) {
        QString ignored;
        web_board_ = TWebBoard::start(*session_, board, ignored);
    }
}

void TMainForm::ShowKeysClick() {
    QString text = QString::fromUtf8(keys_intro);
    const std::vector<TEvent>& types = session_->match().event_types;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const QString key = TEventTypeDelegate::key_label(session_->event_type_keys()[i]);
        if (!key.isEmpty()) {
            text += QStringLiteral("\n    %1 — %2").arg(key, to_qstring(types[i].name));
        }
    }
    text += QString::fromUtf8(keys_rest);
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(keys_title), QString(), QMessageBox::Ok,
                    this);
    box.setTextFormat(Qt::PlainText);  // the event types' names are the configuration's, never markup
    box.setText(text);
    box.setObjectName(QStringLiteral("KeysHelp"));
    box.exec();
}

void TMainForm::ScoreboardClick() {
    if (!scoreboard_) {
        scoreboard_ = std::make_unique<TScoreboardForm>(*session_);
        scoreboard_->place_beside(*this);
    }
    // The board comes up for the audience; the keyboard stays with the desk (the board takes its
    // own keys, F11 and Esc, once it is clicked).
    scoreboard_->setAttribute(Qt::WA_ShowWithoutActivating);
    scoreboard_->show();
    scoreboard_->raise();
    activateWindow();
}

bool TMainForm::start_live_files(const QString& folder) {
    live_files_ = std::make_unique<TLiveFiles>(*session_, folder.toStdString());
    if (const auto problem = live_files_->problem()) {
        live_files_.reset();
        plain_warning(this, QString::fromUtf8(caption_text),
                      QString::fromUtf8(live_failed_message).arg(to_qstring(*problem)));
        return false;
    }
    return true;
}

void TMainForm::LiveFilesClick() {
    QSettings settings(QStringLiteral("Fieldtally"), QStringLiteral("Fieldtally"));
    if (live_files_) {
        const QString folder = to_qstring(live_files_->folder().string());
        if (plain_question(this, QString::fromUtf8(confirm_title),
                           QString::fromUtf8(live_stop_question).arg(folder),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes) {
            live_files_.reset();
            settings.remove(QString::fromLatin1(live_folder_key));
        }
        return;
    }
    QFileDialog dialog(this, QString::fromUtf8(live_folder_caption));
    dialog.setObjectName(QStringLiteral("LiveFolderDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString folder = dialog.selectedFiles().constFirst();
    if (start_live_files(folder)) {
        settings.setValue(QString::fromLatin1(live_folder_key), folder);
    }
}

void TMainForm::AboutClick() {
    QString text = QString::fromUtf8(about_text);
    if (places_.portable) {
        text += QString::fromUtf8(about_portable);
    }
    show_with_paths(this, QMessageBox::Information, QString::fromUtf8(about_title), text,
                    {to_qstring(places_.configuration.string()), to_qstring(places_.protocols.string()),
                     to_qstring(places_.journals.string())},
                    "AboutBox");
}

void TMainForm::OfficialsClick() {
    ensure_teams();
    close_log_editor();
    sheet_print_.officials();
}

void TMainForm::SheetPrintClick() {
    ensure_teams();
    close_log_editor();  // the sheet holds what the log shows, an open cell's text included
    sheet_print_.print();
}

void TMainForm::N10Click() {
    plain_information(this, QString::fromUtf8(licence_title), QString::fromUtf8(licence_notice));
}
