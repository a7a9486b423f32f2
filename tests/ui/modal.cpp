#include "modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

TModalScript::TModalScript(std::vector<TStep> steps) : steps_(std::move(steps)) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &TModalScript::poll);
    timer_.start();
}

TModalScript::~TModalScript() {
    timer_.stop();
    // Nothing may stay open after the test: a dialog left waiting would hang the run.
    for (int guard = 0; guard < 10; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            break;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        QApplication::processEvents();
    }
}

void TModalScript::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || handled_.contains(modal)) {
        return;  // a dialog shows again while the one it opened closes: it is no new dialog
    }
    handled_.append(modal);
    if (answered_ >= static_cast<int>(steps_.size())) {
        // A dialog nobody expected: note it and close it, so the test fails instead of hanging.
        seen << QStringLiteral("<unexpected %1>").arg(modal->objectName());
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, this, [target] {
            if (auto* dialog = qobject_cast<QDialog*>(target.data())) {
                dialog->reject();
            } else if (target) {
                target->close();
            }
        });
        return;
    }
    const TStep step = steps_[static_cast<std::size_t>(answered_)];
    ++answered_;
    // Run the step from a timer of its own: a step that opens another modal dialog blocks
    // in its event loop, and the polling timer must keep firing meanwhile (a timer never
    // fires again while its own slot is still running).
    QPointer<QWidget> target = modal;
    QTimer::singleShot(0, this, [this, step, target] {
        if (target) {
            step(target, *this);
        }
    });
}

TModalScript::TStep TModalScript::press(QMessageBox::StandardButton button) {
    return [button](QWidget* modal, TModalScript& script) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            script.seen << QStringLiteral("<not a message box: %1>").arg(modal->metaObject()->className());
            modal->close();
            return;
        }
        script.seen << box->text();
        if (QAbstractButton* target = box->button(button)) {
            target->click();
        } else {
            script.seen << QStringLiteral("<no such button>");
            box->reject();
        }
    };
}
