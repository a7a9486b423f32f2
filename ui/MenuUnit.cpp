#include "MenuUnit.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "qt_text.h"
#include "ui_common.h"

namespace {
const char* const caption_text = "Уточнение";
const char* const cancel_caption = "Отмена";
const char* const answer_needed =
    "\n\nВыберите ответ (стрелки и Enter или двойной щелчок): без него матч не начать.";
}  // namespace

TMenuForm::TMenuForm(QWidget* owner, std::string& last_choice) : QDialog(owner), last_choice_(last_choice) {
    set_up_dialog(this, "MenuForm", caption_text, QSize(542, 319), true);

    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    speak_as(Memo1, "Вопрос");
    Memo1->setGeometry(16, 8, 513, 89);
    Memo1->setReadOnly(true);

    ListBox1 = named(new QListWidget(this), "ListBox1");
    speak_as(ListBox1, "Варианты ответа");
    ListBox1->setGeometry(16, 112, 513, 161);
    ListBox1->installEventFilter(this);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TMenuForm::ListBox1DblClick);

    BitBtn1 = named(new QPushButton(QString::fromUtf8(cancel_caption), this), "BitBtn1");
    BitBtn1->setGeometry(16, 280, 75, 25);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn1->setAutoDefault(false);
    BitBtn1->setVisible(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TMenuForm::BitBtn1Click);
    ListBox1->setFocus();
}

void TMenuForm::set_question(const std::string& question, const std::vector<std::string>& answers) {
    Memo1->setPlainText(to_qstring(question));
    ListBox1->clear();
    for (const std::string& answer : answers) {
        auto* item = new QListWidgetItem(to_qstring(answer), ListBox1);
        item->setSizeHint(QSize(0, 13));
    }
    // The line that looks current is the one chosen: Enter picks it, the arrows move from it.
    if (ListBox1->count() > 0) {
        ListBox1->setCurrentRow(0);
    }
}

void TMenuForm::ListBox1DblClick() {
    const int row = ListBox1->currentRow();
    if (row < 0 || ListBox1->selectedItems().isEmpty()) {
        return;  // nothing picked yet: the dialog stays open
    }
    last_choice_ = to_std_string(ListBox1->item(row)->text());
    done(row + 1);
}

void TMenuForm::BitBtn1Click() {
    done(cancel_result);
}

bool TMenuForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListBox1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (TFreshEnter::is_enter(key)) {
            // On the release of an Enter pressed here: the Enter that answered the question
            // before never answers this one.
            if (event->type() == QEvent::KeyPress) {
                enter_.press(key);
            } else if (enter_.release(key)) {
                ListBox1DblClick();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMenuForm::keyPressEvent(QKeyEvent* event) {
    // The only cancel button is hidden, so Esc has nothing to press.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Only the close box and the system menu reach this. A question with answers is asked again:
// closing it must not pick an answer nobody chose.
void TMenuForm::reject() {
    if (ListBox1->count() == 0) {
        done(closed_result);
        return;
    }
    if (!asked_again_) {
        asked_again_ = true;
        Memo1->setPlainText(Memo1->toPlainText() + QString::fromUtf8(answer_needed));
    }
    ListBox1->setFocus();
}

void choose_from_list(QWidget* owner, std::string& last_choice, const std::string& question,
                      const std::vector<std::string>& answers, TValue& result) {
    TMenuForm form(owner, last_choice);
    form.set_question(question, answers);
    const int modal_result = form.exec();
    // Closed, only a question without answers ends: nothing is picked.
    const int index =
        modal_result == TMenuForm::closed_result ? TMenuForm::cancel_result - 1 : modal_result - 1;
    result.status = index;
    if (index >= 0 && static_cast<std::size_t>(index) < answers.size()) {
        result.text = answers[static_cast<std::size_t>(index)];
    }
}
