// Names come from files anybody may write: a team, a player or an event type named with markup is
// shown as the text it is everywhere a name is shown (the desk, its dialogs and messages, the
// audience's board, the tool tips), and no file is ever read because of a name.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "Main.h"
#include "ScoreboardUnit.h"
#include "modal.h"
#include "window_fixture.h"

namespace {

// A name that, read as markup, would colour and underline itself and load a file that never ends.
const std::string hostile = "<font color=\"red\">Нули</font><u>!</u><img src=\"/dev/zero\">";

// Every label under `root` whose text looks like markup and is not shown as plain text.
QStringList labels_reading_markup(QWidget* root) {
    QStringList found;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text().contains('<') && label->textFormat() != Qt::PlainText) {
            found << label->objectName() + ": " + label->text();
        }
    }
    return found;
}

// A message box's step that records whether it shows its text as plain text, then presses OK.
TModalScript::TStep plain_box(QStringList& shown) {
    return [&shown](QWidget* modal, TModalScript&) {
        auto* box = static_cast<QMessageBox*>(modal);
        shown << (box->textFormat() == Qt::PlainText ? "plain: " : "MARKUP: ") + box->text();
        box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click() : box->accept();
    };
}

class MarkupNames : public testing::Test {
protected:
    void SetUp() override {
        std::string three = team_file(3, hostile, "<b>Н</b><img src=\"/dev/zero\">");
        three += "[Player10]\nid=10\nfio=Десятый\nnick=<i>Ник</i><img src=\"/dev/zero\">\nrolecode=1\n";
        config.write("teams/three.ini", three);
        config.write("teams/five.ini", team_file(5, "Пятые", "Пт"));
        write_match_config(config);
        config.write("event_types.ini",
                     "[event1]\nname=<b>Гол</b>\ncode=g\nparams=?\n[event2]\nname=Фол\ncode=f\nparams=*\n");
        form = std::make_unique<TMainForm>(config.path());
        show_and_activate(*form);
        run_new_match(*form, {select_teams(2, 3), line_ups({0, 1, 2, 3, 4, 5, 9}, {0, 1, 2, 3, 4, 5, 6})});
    }
    TConfigFolder config;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MarkupNames, AreShownAsTextEverywhere) {
    ASSERT_EQ(form->match().match_teams[1], 3);
    auto* title = control<QLabel>(*form, "lbTitle1");
    EXPECT_TRUE(title->text().startsWith("<font color=\"red\">")) << title->text().toStdString();
    EXPECT_EQ(control<QLabel>(*form, "lbShort1")->text(), "<b>Н</b><img src=\"/dev/zero\">");
    EXPECT_EQ(labels_reading_markup(form.get()), QStringList{});
    // A tool tip shows the whole name, escaped inside markup of its own.
    EXPECT_TRUE(title->toolTip().contains("&lt;font color=&quot;red&quot;&gt;"))
        << title->toolTip().toStdString();
    EXPECT_FALSE(title->toolTip().contains("<img"));

    // The audience's board.
    control<QAction>(*form, "N13")->trigger();
    ASSERT_NE(form->scoreboard(), nullptr);
    EXPECT_EQ(labels_reading_markup(form->scoreboard()), QStringList{});

    // The prompt and the rejection name players and teams; the foul-limit warning, the keys' help.
    QStringList boxes;
    {
        TModalScript help({plain_box(boxes)});
        control<QAction>(*form, "N12")->trigger();
    }
    for (int foul = 0; foul < 5; ++foul) {
        click_event_type(*form, 1);
        click_player(*form, 310);
    }
    const QList<QMessageBox*> warnings = form->findChildren<QMessageBox*>("RemovalWarning");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0]->textFormat(), Qt::PlainText);
    EXPECT_TRUE(warnings[0]->text().contains("<i>Ник</i>")) << warnings[0]->text().toStdString();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("plain: ")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("<b>Гол</b>"));
    EXPECT_EQ(labels_reading_markup(form.get()), QStringList{});
}

}  // namespace
