// Small helpers the windows share: fonts with Cyrillic fallbacks and named controls.
#pragma once

#include <QDialog>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRect>
#include <QStringList>
#include <QValidator>
#include <functional>

#include "qt_text.h"
#include "text.h"

// The faces of the window's design are Windows fonts that a Linux desk rarely has. Liberation,
// which the setup installs, keeps the metrics of the common ones and has Cyrillic letters, so it
// comes first: asking for a missing face by name costs a slow fallback search at every start.
// The design's face is still taken where Liberation is missing and it is not.
inline const QStringList sans_faces = {"Liberation Sans", "MS Sans Serif", "DejaVu Sans", "Sans Serif"};
inline const QStringList serif_faces = {"Liberation Serif", "Times New Roman", "DejaVu Serif", "Serif"};
inline const QStringList script_faces = {"Liberation Serif", "Vladimir Script", "DejaVu Serif", "Serif"};
inline const QStringList gothic_faces = {"Liberation Serif", "Old English Text MT", "DejaVu Serif", "Serif"};
inline const QStringList clock_faces = {"Liberation Sans", "Trebuchet MS", "DejaVu Sans", "Sans Serif"};

inline QFont face(const QStringList& families, int pixel_size, bool bold = false, bool italic = false) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The font every window of the program uses by default.
inline QFont form_font() {
    return face(sans_faces, 11);
}

// A dialog of the program: its name, caption, font and fixed client size; `close_box_only`
// leaves just the close box in its title bar.
inline void set_up_dialog(QDialog* dialog, const char* name, const char* caption, QSize size,
                          bool close_box_only) {
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(QString::fromUtf8(caption));
    dialog->setFont(form_font());
    dialog->setFixedSize(size);
    if (close_box_only) {
        dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint);
    }
}

// Paints a label's background in one colour (clBtnFace, clRed, clBlue in the design).
inline void set_background(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// What a screen reader says of a control: its name and, where it helps, what it is for.
inline void speak_as(QWidget* widget, const char* name, const char* description = nullptr) {
    widget->setAccessibleName(QString::fromUtf8(name));
    if (description != nullptr) {
        widget->setAccessibleDescription(QString::fromUtf8(description));
    }
}

// Names come from files anybody may have written: they are shown as the text they are, never read as
// markup (a team called «<img src=…>» would load a file onto the audience's screen). Every label
// under `root` shows plain text; a label that must show markup says so with the property "markup".
inline void plain_labels(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->property("markup").toBool()) {
            label->setTextFormat(Qt::PlainText);
        }
    }
}

// A tool tip shows markup whenever its text looks like some: a text of a file is escaped inside
// markup of its own, so that it is shown exactly as it is.
inline QString plain_tool_tip(const QString& text) {
    return text.isEmpty() ? text
                          : QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
                                QStringLiteral("</p>");
}

// A message box whose text is shown as the text it is, whatever names it holds; the button pressed.
inline QMessageBox::StandardButton show_message(
    QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton default_button = QMessageBox::NoButton) {
    QMessageBox box(icon, caption, QString(), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (default_button != QMessageBox::NoButton) {
        box.setDefaultButton(default_button);
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// The toolkit's own message boxes, with the text shown as the text it is.
inline void plain_information(QWidget* parent, const QString& caption, const QString& text) {
    show_message(parent, QMessageBox::Information, caption, text);
}
inline void plain_warning(QWidget* parent, const QString& caption, const QString& text) {
    show_message(parent, QMessageBox::Warning, caption, text);
}
inline void plain_critical(QWidget* parent, const QString& caption, const QString& text) {
    show_message(parent, QMessageBox::Critical, caption, text);
}
inline QMessageBox::StandardButton plain_question(
    QWidget* parent, const QString& caption, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
    QMessageBox::StandardButton default_button = QMessageBox::NoButton) {
    return show_message(parent, QMessageBox::Question, caption, text, buttons, default_button);
}

// A label at its place; an empty size lets it take the size of its text.
template <typename Label = QLabel>
Label* make_label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = named(new Label(QString(), parent), name);
    label->setTextFormat(Qt::PlainText);  // what it will show may be a name from a file
    label->setText(text);
    if (geometry.size().isEmpty()) {
        label->move(geometry.topLeft());
        label->adjustSize();
    } else {
        label->setGeometry(geometry);
    }
    return label;
}

// A message box's text whose %1, %2 and %3 are folders or files: rich text that keeps the text's
// line breaks and never breaks a path over two lines, however narrow the box.
inline QString with_unbroken_paths(const QString& text, const QStringList& paths) {
    QStringList kept;
    for (const QString& path : paths) {
        kept << QStringLiteral("<nobr>") + path.toHtmlEscaped() + QStringLiteral("</nobr>");
    }
    while (kept.size() < 3) {
        kept << QString();
    }
    QString html = text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return paths.size() == 1   ? html.arg(kept[0])
           : paths.size() == 2 ? html.arg(kept[0], kept[1])
                               : html.arg(kept[0], kept[1], kept[2]);
}

// A message box with such a text.
inline void show_with_paths(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                            const QString& text, const QStringList& paths, const char* name = nullptr) {
    QMessageBox box(icon, caption, with_unbroken_paths(text, paths), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::RichText);
    if (name != nullptr) {
        box.setObjectName(QString::fromLatin1(name));
    }
    box.exec();
}

// Enter answers a question on its release, and only when the question saw the key go down: the
// Enter that answered the question before (its release arrives here), or one typed ahead at match
// speed before this question appeared, never answers this one. `ready` may hold the press back a
// little longer, while it says no.
class TFreshEnter {
public:
    std::function<bool()> ready;

    static bool is_enter(const QKeyEvent* event) {
        return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    }
    // At a key press that is_enter: remembered when it is a fresh one.
    void press(const QKeyEvent* event) { down_ = !event->isAutoRepeat() && (!ready || ready()); }
    // At a key release that is_enter: whether it ends a press remembered here.
    bool release(const QKeyEvent* event) {
        if (event->isAutoRepeat()) {
            return false;
        }
        const bool act = down_;
        down_ = false;
        return act;
    }

private:
    bool down_ = false;
};

// Keeps a one-line editor one line: pasted line breaks become spaces as they arrive.
class TOneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override {
        const std::string text = to_std_string(input);
        if (has_line_break(text)) {
            position = static_cast<int>(to_qstring(one_line(to_std_string(input.left(position)))).size());
            input = to_qstring(one_line(text));
        }
        return Acceptable;
    }
};
