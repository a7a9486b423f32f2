/*
 * Shows the officials and the place of a match in a dialog and gives back what was typed. The
 * constructor keeps a copy of the given particulars and builds one labelled line edit for each
 * text field, filled with its present value; particulars() later reads the edits back. The match
 * itself is not touched here. Both buttons only end the dialog with a different result and leave
 * the edits readable, so the caller has to look at that result before using particulars().
 */
#include "OfficialsUnit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt_text.h"
#include "ui_common.h"

namespace {
const char* const caption_text = "Официальные лица";
const char* const intro_text =
    "Они войдут в протокол для подписи. Турнир, место и поле программа помнит и для следующих матчей, "
    "судей и секретаря — до начала следующего матча. Пустое поле останется в протоколе строкой, "
    "которую заполнят от руки.";
const char* const done_caption = "Готово";
const char* const cancel_caption = "Отмена";
}  // namespace

TOfficialsForm::TOfficialsForm(QWidget* owner, const TMatchParticulars& particulars)
    : QDialog(owner), given_(particulars) {
    setObjectName(QStringLiteral("OfficialsForm"));
    setWindowTitle(QString::fromUtf8(caption_text));
    setFont(form_font());
    auto* layout = new QVBoxLayout(this);
    auto* intro = make_label(this, "Intro", QString::fromUtf8(intro_text), {});
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Each row holds the address of the member pointer it fills, so one loop can both create the
    // edit and store it in the form. A field added here also needs its line in particulars(), or
    // what is typed into it is lost.
    const struct {
        QLineEdit** edit;
        const char* name;
        const char* label;
        const std::string& value;
    } fields[] = {
        {&edTournament, "edTournament", "Турнир:", particulars.tournament},
        {&edPlace, "edPlace", "Место:", particulars.place},
        {&edPitch, "edPitch", "Поле:", particulars.pitch},
        {&edHeadReferee, "edHeadReferee", "Главный судья:", particulars.head_referee},
        {&edAssistantReferees, "edAssistantReferees",
         "Помощники главного судьи:", particulars.assistant_referees},
        {&edSnitchReferee, "edSnitchReferee", "Судья снитча:", particulars.snitch_referee},
        {&edSecretary, "edSecretary", "Секретарь:", particulars.secretary},
        {&edTimekeeper, "edTimekeeper", "Хронометрист:", particulars.timekeeper},
    };
    for (const auto& field : fields) {
        auto* edit = named(new QLineEdit(to_qstring(field.value), this), field.name);
        edit->setValidator(new TOneLineValidator(edit));  // one line of the sheet each
        edit->setMinimumWidth(320);
        auto* label = make_label(this, "", QString::fromUtf8(field.label), {});
        label->setBuddy(edit);
        // The accessible name is the label without its last character, the colon: "Место:" becomes
        // "Место".
        edit->setAccessibleName(QString::fromUtf8(field.label).chopped(1));
        form->addRow(label, edit);
        *field.edit = edit;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    named(buttons->button(QDialogButtonBox::Ok), "btOk")->setText(QString::fromUtf8(done_caption));
    named(buttons->button(QDialogButtonBox::Cancel), "btCancel")->setText(QString::fromUtf8(cancel_caption));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    plain_labels(this);
    edTournament->setFocus();
    // Taken last, because the size hint is worked out from the rows and buttons already in the
    // layout, and the window cannot be resized afterwards.
    setFixedSize(sizeHint());
}

// Starts from given_ so that whatever has no edit, such as the kick-off, comes back unchanged.
// Trimming turns a field of nothing but spaces into an empty string, the same as one left blank.
TMatchParticulars TOfficialsForm::particulars() const {
    TMatchParticulars typed = given_;
    typed.tournament = to_std_string(edTournament->text().trimmed());
    typed.place = to_std_string(edPlace->text().trimmed());
    typed.pitch = to_std_string(edPitch->text().trimmed());
    typed.head_referee = to_std_string(edHeadReferee->text().trimmed());
    typed.assistant_referees = to_std_string(edAssistantReferees->text().trimmed());
    typed.snitch_referee = to_std_string(edSnitchReferee->text().trimmed());
    typed.secretary = to_std_string(edSecretary->text().trimmed());
    typed.timekeeper = to_std_string(edTimekeeper->text().trimmed());
    return typed;
}
