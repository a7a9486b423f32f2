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
    if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListBox1DblClick();
            return true;
        }
        // With no line chosen yet, the first arrow key chooses the first line (the view's
        // focus would otherwise skip past it).
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && ListBox1->selectedItems().isEmpty() &&
            ListBox1->count() > 0) {
            ListBox1->setCurrentRow(0);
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

// Only the close box and the system menu reach this: the toolkit's result for a cancelled window.
void TMenuForm::reject() {
    done(closed_result);
}

void choose_from_list(QWidget* owner, std::string& last_choice, const std::string& question,
                      const std::vector<std::string>& answers, TValue& result) {
    TMenuForm form(owner, last_choice);
    form.set_question(question, answers);
    const int modal_result = form.exec();
    int index = modal_result - 1;
    if (modal_result == TMenuForm::closed_result && answers.size() < 2) {
        // No second answer to count as picked: the last one stands in, and an empty list gives nothing.
        index = answers.empty() ? TMenuForm::cancel_result - 1 : static_cast<int>(answers.size()) - 1;
    }
    result.status = index;
    if (index >= 0 && static_cast<std::size_t>(index) < answers.size()) {
        result.text = answers[static_cast<std::size_t>(index)];
    }
}
