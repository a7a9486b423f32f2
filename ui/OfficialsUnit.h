// The officials and the place of a match: a small form that shows them and gives back what the
// secretary typed (the caller puts it into the match). Every field may stay empty: the sheet then
// has a line to fill in by hand.
#pragma once

#include <QDialog>

#include "model.h"

class QLineEdit;

class TOfficialsForm : public QDialog {
    Q_OBJECT

public:
    TOfficialsForm(QWidget* owner, const TMatchParticulars& particulars);

    // What the form holds now; the kick-off as it was given (it is the clock's, not the form's).
    TMatchParticulars particulars() const;

private:
    TMatchParticulars given_;
    QLineEdit* edTournament = nullptr;
    QLineEdit* edPlace = nullptr;
    QLineEdit* edPitch = nullptr;
    QLineEdit* edHeadReferee = nullptr;
    QLineEdit* edAssistantReferees = nullptr;
    QLineEdit* edSnitchReferee = nullptr;
    QLineEdit* edSecretary = nullptr;
    QLineEdit* edTimekeeper = nullptr;
};
