// Answering modal dialogs in window tests as a person would: a timer polls for the active
// modal widget and hands it to the next scripted step. Steps only act and record; the test
// asserts after exec() has returned, and the guard closes anything still open at the end.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

class TModalScript : public QObject {
    Q_OBJECT

public:
    using TStep = std::function<void(QWidget* modal, TModalScript& script)>;

    explicit TModalScript(std::vector<TStep> steps);
    ~TModalScript() override;

    // How many steps have been carried out.
    int answered() const { return answered_; }
    // The texts of the message boxes the steps saw, in order.
    QStringList seen;

    // A step that records a message box's text and presses one of its standard buttons.
    static TStep press(QMessageBox::StandardButton button);

private:
    void poll();

    std::vector<TStep> steps_;
    int answered_ = 0;
    QList<QPointer<QWidget>> handled_;  // dialogs already answered or closed: never new again
    QTimer timer_;
};
