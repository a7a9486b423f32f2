// What a screen reader finds: every control a person can use has a name, the player tables say
// whose they are and, in words, what each row's colour shows; the tab order follows the layout.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "MenuUnit.h"
#include "ScoreboardUnit.h"
#include "StartTeamsUnit.h"
#include "TeamSelectUnit.h"
#include "Teams.h"
#include "TimeoutUnit.h"
#include "window_fixture.h"

namespace {

bool interactive(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::Tree:
        case QAccessible::MenuBar:
        case QAccessible::PopupMenu:
        case QAccessible::MenuItem:
        case QAccessible::PageTab:
            return true;
        default:
            return false;
    }
}

// Every control of the tree under `root` that a person can use and a screen reader cannot name.
void find_nameless(QAccessibleInterface* node, QStringList& nameless, int depth = 0) {
    if (node == nullptr || depth > 20 || node->state().invisible) {
        return;
    }
    if (interactive(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject* object = node->object();
        nameless << QStringLiteral("%1 (%2, role %3)")
                        .arg(object != nullptr ? object->objectName() : QStringLiteral("?"),
                             object != nullptr ? QString::fromLatin1(object->metaObject()->className())
                                               : QString())
                        .arg(static_cast<int>(node->role()));
    }
    // Items of lists and tables are named by their texts; their containers are what is checked.
    if (node->role() == QAccessible::Table || node->role() == QAccessible::List) {
        return;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        find_nameless(node->child(i), nameless, depth + 1);
    }
}

QStringList nameless(QWidget& window) {
    QStringList found;
    find_nameless(QAccessible::queryAccessibleInterface(&window), found);
    return found;
}

// The widgets Tab reaches, in the order it reaches them.
QStringList tab_order(QWidget& window) {
    QStringList order;
    for (QWidget* widget = window.nextInFocusChain(); widget != &window;
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&window) && widget->isEnabled() &&
            !widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_"))) {
            order << widget->objectName();
        }
    }
    return order;
}

class Accessibility : public TMatchWindow {};

TEST_F(Accessibility, TheMainWindowNamesEveryControlAndSpeaksTheRowColours) {
    click_type(2);  // a technical foul on 303
    click_player(303);
    EXPECT_EQ(nameless(*form), QStringList());
    auto* grid = control<QTableWidget>(*form, "StringGrid1");
    EXPECT_EQ(grid->accessibleName(), "Игроки команды Третьи");
    EXPECT_EQ(control<QTableWidget>(*form, "StringGrid2")->accessibleName(), "Игроки команды Пятые");
    EXPECT_EQ(control<QLabel>(*form, "lbScore2")->accessibleDescription(), "Счёт команды Пятые");
    // Every listed player's row says in words what its colour shows: on the field or not.
    QStringList states;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString number = grid->item(row, 1)->text();
        if (!number.isEmpty()) {
            QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
            QAccessibleInterface* cell = table->tableInterface()->cellAt(row, 0);
            ASSERT_NE(cell, nullptr);
            states << number + ":" + cell->text(QAccessible::Description);
        }
    }
    EXPECT_TRUE(states.contains("1:на поле")) << states.join(' ').toStdString();
    EXPECT_TRUE(states.contains("8:вне поля")) << states.join(' ').toStdString();
    // The choice list carries its caption while it asks.
    click_type(1);
    click_player(304);
    EXPECT_EQ(control<QListWidget>(*form, "lbAuxParams")->accessibleDescription(), "Причина фола?");
    click_choice(0);
    EXPECT_EQ(control<QListWidget>(*form, "lbAuxParams")->accessibleDescription(), "");
    // Tab goes through the left part, then down the right column.
    EXPECT_EQ(tab_order(*form), (QStringList{"StringGrid1", "StringGrid2", "lbAllEvents", "btControlTime",
                                             "btRewindTime", "lbEvents", "lbAuxParams"}));
}

TEST_F(Accessibility, EveryDialogNamesItsControlsAndTabsInReadingOrder) {
    std::string last_choice;
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.push_back(std::make_unique<TTeamSelectForm>(form.get(), form->match()));
    dialogs.push_back(std::make_unique<TStartForm>(form.get(), form->match(), false));
    dialogs.push_back(std::make_unique<TTeamsForm>(form.get(), form->match()));
    dialogs.push_back(std::make_unique<TTimeoutForm>(form.get(), [this] { return now; }));
    auto menu = std::make_unique<TMenuForm>(form.get(), last_choice);
    menu->set_question("Вопрос?", {"Охотник", "Вратарь"});
    dialogs.push_back(std::move(menu));
    dialogs.push_back(std::make_unique<TScoreboardForm>(form->session()));
    for (const auto& dialog : dialogs) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        EXPECT_EQ(nameless(*dialog), QStringList()) << dialog->objectName().toStdString();
        // Reading order: a control lower down comes later, one beside it on the same line (within
        // a few pixels) comes later when it stands further right.
        const QStringList order = tab_order(*dialog);
        for (int i = 1; i < order.size(); ++i) {
            const QWidget* before = dialog->findChild<QWidget*>(order[i - 1]);
            const QWidget* after = dialog->findChild<QWidget*>(order[i]);
            const QPoint a = before->mapTo(dialog.get(), QPoint(0, 0));
            const QPoint b = after->mapTo(dialog.get(), QPoint(0, 0));
            EXPECT_TRUE(b.y() > a.y() + 8 || (std::abs(b.y() - a.y()) <= 8 && b.x() > a.x()))
                << dialog->objectName().toStdString() << ": " << order.join(", ").toStdString();
        }
        dialog->hide();
    }
}

}  // namespace
