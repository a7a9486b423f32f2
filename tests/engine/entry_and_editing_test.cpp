#include <gtest/gtest.h>

#include "command.h"
#include "commands.h"
#include "event_entry.h"
#include "fixture.h"
#include "log_editor.h"

namespace {

class TFakeWindow : public TEntryHost, public TLogEditHost {
public:
    std::string prompt;
    std::vector<std::string> choices;
    std::string caption = "design";
    std::string notice;
    int questions = 0;
    bool confirm = true;
    bool answer_yes = true;
    int row = 1;
    int column = 2;

    void show_prompt(const std::string& text) override { prompt = text; }
    void show_choices(const std::vector<std::string>& lines, const std::string& hint) override {
        choices = lines;
        caption = hint;
    }
    void clear_choices() override {
        choices.clear();
        caption = "Дополнительные параметры";
    }
    std::string match_clock_text() override { return "12:34:5"; }
    bool confirm_deletes() override { return confirm; }
    bool ask_delete() override {
        ++questions;
        return answer_yes;
    }
    void show_notice(const std::string& text) override { notice = text; }
    int current_row() override { return row; }
    int current_column() override { return column; }
};

// The engine's host, removing log rows for real.
class TLogHost : public TFakeHost {
public:
    explicit TLogHost(TEventLog& log) : log_(log) {}
    void remove_log_row(int row) override {
        TFakeHost::remove_log_row(row);
        log_.remove_log_row(row);
    }

private:
    TEventLog& log_;
};

class Recording : public testing::Test {
protected:
    TMatch match = make_fixture_match();
    TEventLog log;
    TLogHost host{log};
    TFakeWindow window;
    TLogEditState state;
    TMatchEngine engine{match, host};
    TLogEditor editor{log, state, engine, host, window};
    TEventEntry entry{match, log, editor, engine, window};

    TPlayer& player(int32_t id) { return *find_player(match, id); }
    int score(int32_t team) { return find_team(match, team)->score; }
    std::string code(int row) { return log.cell(row, log_code_column); }
    std::string description(int row) { return log.cell(row, log_description_column); }
    // Opens the editor on a cell of row `row` and types `text` into it, as the grid reports it:
    // the cell's text loaded, then each change of the editor's text (the cell keeps its own).
    void open_and_type(int row, int column, std::initializer_list<std::string> texts) {
        window.row = row;
        window.column = column;
        editor.lbAllEventsGetEditText(column, row, log.cell(row, column), true);
        for (const std::string& text : texts) {
            type_more(text);
        }
    }
    // A further change in the open editor.
    void type_more(const std::string& text) {
        editor.lbAllEventsSetEditText(window.column, window.row, text);
    }
    // Enters an event the way the mouse would: type, then the picks.
    void enter(int type, std::vector<std::pair<char, int>> picks) {
        entry.lbEventsClick(type);
        for (const auto& [what, value] : picks) {
            if (what == 'p')
                entry.StringGridClick(value / 100 == 7 ? 1 : 2, std::to_string(value % 100));
            if (what == 't')
                entry.lbTitleClick(value);
            if (what == 'l')
                entry.lbAuxParamsClick(value);
        }
    }
};

// Fixture types: 0 g[?], 1 f[* reason], 2 r[*], 3 c[? o], 4 a[?], 5 t[t], 6 s[c], 7 y[* card], 8 p[], 9 x[h b
// c g].

TEST_F(Recording, AnyPlayerTypeTakesBenchPlayersFromEitherTable) {
    entry.lbEventsClick(2);
    ASSERT_EQ(log.row_count(), 3);
    EXPECT_EQ(log.cell(1, 0), "12:34:5");
    EXPECT_EQ(description(1), "Технический фол");
    EXPECT_EQ(code(1), "r");
    EXPECT_EQ(window.prompt, "Выберите игрока");
    entry.StringGridClick(2, "");   // a blank row
    entry.StringGridClick(2, "8");  // on the bench
    EXPECT_EQ(code(1), "r 808");
    EXPECT_EQ(description(1), "Технический фол Игрок 808(О) (К8)");
    EXPECT_EQ(window.prompt, "");
    EXPECT_EQ(player(808).tech_fouls, 1);
    EXPECT_FALSE(entry.in_progress());
    entry.StringGridClick(1, "1");  // idle: ignored
    EXPECT_EQ(log.row_count(), 3);
}

TEST_F(Recording, PickRulesFollowTheAwaitedKind) {
    entry.lbEventsClick(3);
    entry.StringGridClick(1, "8");  // bench player while "?" is awaited
    EXPECT_EQ(code(1), "c");
    entry.StringGridClick(1, "2");
    EXPECT_EQ(window.prompt, "Выберите игрока вне поля");
    entry.StringGridClick(1, "3");  // on the field while "o" is awaited
    entry.lbTitleClick(1);          // a title while a player is awaited
    EXPECT_EQ(code(1), "c 702");
    entry.StringGridClick(1, "8");
    EXPECT_EQ(code(1), "c 702 708");
    EXPECT_EQ(player(708).on_field, 1);

    player(707).on_field = 0;  // the keeper sits on the bench
    entry.lbEventsClick(9);
    entry.StringGridClick(1, "4");  // a beater for "h"
    entry.StringGridClick(1, "1");
    EXPECT_EQ(window.prompt, "Выберите загонщика");
    entry.StringGridClick(1, "4");
    EXPECT_EQ(window.prompt, "Выберите ловца");
    entry.StringGridClick(1, "6");
    EXPECT_EQ(window.prompt, "Выберите вратаря");
    entry.StringGridClick(1, "7");  // keeper on the bench: ignored
    EXPECT_EQ(code(2), "x 701 704 706");
    entry.StringGridClick(2, "7");
    EXPECT_EQ(code(2), "x 701 704 706 807");
}

TEST_F(Recording, TeamsComeFromTheTitlesAndChoicesFromTheList) {
    entry.lbEventsClick(5);
    EXPECT_EQ(window.prompt, "Выберите команду");
    entry.StringGridClick(1, "1");
    entry.lbTitleClick(2);
    EXPECT_EQ(code(1), "t 8");
    EXPECT_EQ(host.calls[0], "clock");  // the timeout ran

    entry.lbEventsClick(1);
    entry.StringGridClick(2, "5");
    EXPECT_EQ(window.choices, (std::vector<std::string>{"1.Толчок", "2.Захват", "3.Другая причина"}));
    EXPECT_EQ(window.caption, "Причина?");
    EXPECT_EQ(window.prompt, "Причина?");
    entry.lbAuxParamsClick(2);  // the free choice
    EXPECT_EQ(code(2), "f 805 3");
    EXPECT_EQ(description(2), "Фол Игрок 805(З) (К8) Другая причина");
    EXPECT_TRUE(window.choices.empty());
    EXPECT_EQ(window.caption, "Дополнительные параметры");
}

TEST_F(Recording, ANewTypeAbandonsTheEntryAndACommentTypedAheadStays) {
    log.set_cell(1, log_comment_column, "typed ahead");
    entry.lbEventsClick(0);
    EXPECT_EQ(log.cell(1, log_comment_column), "typed ahead");
    entry.lbEventsClick(2);
    EXPECT_EQ(code(1), "g");
    EXPECT_EQ(description(1), "Гол");
    EXPECT_EQ(code(2), "r");
    entry.StringGridClick(1, "1");
    EXPECT_EQ(code(2), "r 701");
    EXPECT_EQ(score(7), 0);
}

TEST_F(Recording, AnUnconfirmedSnitchLeavesTheRowAboveAlone) {
    enter(0, {{'p', 701}});
    host.snitch_answers = {false};
    enter(6, {{'p', 806}});
    EXPECT_EQ(log.row_count(), 3);
    EXPECT_EQ(description(1), "Гол Ник7(О) (К7)");
    EXPECT_EQ(code(2), "");
}

TEST_F(Recording, TypesWithoutParametersAndUnanswerableKinds) {
    entry.lbEventsClick(8);  // no parameters: complete at once
    EXPECT_EQ(description(1), "Перерыв");
    EXPECT_FALSE(entry.in_progress());

    match.event_types[7].params = {"*", "nolist"};
    enter(7, {{'p', 701}});
    EXPECT_EQ(window.prompt, "Список вариантов «nolist» не найден в events.ini: выберите другое событие");
    EXPECT_TRUE(entry.in_progress());
    match.event_types[8].params = {"z"};
    entry.lbEventsClick(8);
    EXPECT_EQ(window.prompt,
              "Параметр вида «z» нельзя указать мышью: проверьте event_types.ini и выберите другое событие");
    enter(0, {{'p', 701}});  // another type gets the secretary going again
    EXPECT_EQ(score(7), 10);
}

TEST_F(Recording, AnEntryWhoseRowMovedIsAbandonedNotWrittenElsewhere) {
    entry.lbEventsClick(0);
    log.append_row();  // a command typed into the trailing row adds a row below
    log.set_cell(2, log_code_column, "f 701 1");
    entry.StringGridClick(1, "1");
    EXPECT_FALSE(entry.in_progress());
    EXPECT_EQ(code(1), "g");
    EXPECT_EQ(code(2), "f 701 1");
    EXPECT_EQ(window.prompt, "Ввод события прерван: его строка в журнале изменилась");
    EXPECT_EQ(score(7), 0);
}

TEST_F(Recording, BeforeAMatchPlayerClicksChangeNothing) {
    seat_teams(match, -1, -1);
    entry.StringGridClick(1, "1");
    entry.lbTitleClick(1);
    EXPECT_EQ(log.row_count(), 2);
    entry.lbEventsClick(2);
    entry.StringGridClick(1, "1");  // no team on that side
    EXPECT_EQ(code(1), "r");
}

// ---- the hand editing ----

TEST_F(Recording, ACommandTypedIntoTheTrailingRowIsAppliedOnEnter) {
    open_and_type(1, 2, {"g"});
    EXPECT_EQ(log.row_count(), 3);  // a new trailing row at the first character
    type_more("g 701");
    EXPECT_EQ(log.row_count(), 3);
    EXPECT_FALSE(editor.lbAllEventsKeyDown(TLogKey::enter));
    EXPECT_EQ(score(7), 10);
    EXPECT_EQ(description(1), "Гол Ник7(О) (К7)");
    EXPECT_EQ(log.cell(1, 0), "12:34:5");
    EXPECT_EQ(window.notice, "Событие g 701 отработано");
}

TEST_F(Recording, ChangingAnOlderCommandTakesItBackAndAppliesTheNewOne) {
    enter(0, {{'p', 701}});
    log.set_cell(1, 0, "01:00:0");
    enter(2, {{'p', 805}});
    open_and_type(1, 2, {"g 801"});
    editor.lbAllEventsKeyDown(TLogKey::down);
    EXPECT_EQ(score(7), 0);
    EXPECT_EQ(score(8), 10);
    EXPECT_EQ(player(701).goals, 0);
    EXPECT_EQ(description(1), "Гол Ник8(О) (К8)");
    EXPECT_EQ(log.cell(1, 0), "01:00:0");  // the time stays
    editor.lbAllEventsSelectCell(2, 2);    // the move that follows commits nothing more
    EXPECT_EQ(score(8), 10);
}

TEST_F(Recording, VisitingACellOrTypingAcommentCommitsNothing) {
    enter(0, {{'p', 701}});
    host.calls.clear();
    editor.lbAllEventsGetEditText(2, 1, "g 701", true);
    editor.lbAllEventsSelectCell(3, 1);
    window.row = 2;
    window.column = 3;
    editor.lbAllEventsGetEditText(3, 2, "", true);
    log.set_cell(2, 3, "note");
    editor.lbAllEventsSetEditText(3, 2, "note");
    EXPECT_EQ(log.row_count(), 3);  // a comment typed ahead adds no row
    editor.lbAllEventsKeyDown(TLogKey::enter);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(score(7), 10);
}

TEST_F(Recording, EscRestoresTheTextAndCommitsNothing) {
    enter(0, {{'p', 701}});
    open_and_type(1, 2, {"g 8", "g 80"});
    EXPECT_TRUE(editor.lbAllEventsKeyDown(TLogKey::escape));
    EXPECT_EQ(code(1), "g 701");
    editor.lbAllEventsKeyDown(TLogKey::enter);
    EXPECT_EQ(score(7), 10);
    // In a comment cell Esc brings back what the cell held when its editor opened.
    window.column = 3;
    log.set_cell(1, 3, "old");
    editor.lbAllEventsGetEditText(3, 1, "old", true);
    editor.lbAllEventsSetEditText(3, 1, "new");
    editor.lbAllEventsKeyDown(TLogKey::escape);
    EXPECT_EQ(log.cell(1, 3), "old");
    EXPECT_FALSE(editor.lbAllEventsKeyDown(TLogKey::escape));  // nothing begun: nothing to do
}

TEST_F(Recording, ARefusedCommitNeverTakesTheOldCommandBackTwice) {
    enter(0, {{'p', 701}});
    open_and_type(1, 2, {"g 905"});
    editor.lbAllEventsKeyDown(TLogKey::enter);
    EXPECT_EQ(score(7), 0);
    EXPECT_EQ(host.calls.back(), "rejection: На поле нет команды с ID=9");
    EXPECT_EQ(description(1), describe_command(match, "g 905"));  // no longer the goal taken back
    editor.lbAllEventsSelectCell(2, 2);
    editor.lbAllEventsKeyDown(TLogKey::down);
    EXPECT_EQ(score(7), 0);  // not -10
}

TEST_F(Recording, DeletingRows) {
    enter(0, {{'p', 701}});
    enter(2, {{'p', 805}});
    enter(0, {{'p', 802}});
    ASSERT_EQ(log.row_count(), 5);
    window.row = 2;
    window.answer_yes = false;
    EXPECT_TRUE(editor.lbAllEventsKeyDown(TLogKey::del));
    EXPECT_EQ(log.row_count(), 5);  // No keeps the row
    window.answer_yes = true;
    editor.lbAllEventsKeyDown(TLogKey::del);
    EXPECT_EQ(window.questions, 2);
    EXPECT_EQ(log.row_count(), 4);
    EXPECT_EQ(player(805).tech_fouls, 0);
    EXPECT_EQ(code(2), "g 802");  // the rows below moved up

    window.confirm = false;
    window.row = 3;  // the trailing row: kept, and nothing asked
    editor.lbAllEventsKeyDown(TLogKey::del);
    EXPECT_EQ(log.row_count(), 4);
    window.row = 1;
    editor.lbAllEventsKeyDown(TLogKey::del);
    EXPECT_EQ(score(7), 0);
    EXPECT_EQ(score(8), 10);
    EXPECT_EQ(window.questions, 2);

    // While a code cell is being edited, Delete is the editor's.
    window.row = 1;
    editor.lbAllEventsGetEditText(2, 1, "g 802", true);
    EXPECT_FALSE(editor.lbAllEventsKeyDown(TLogKey::del));
    EXPECT_EQ(log.row_count(), 3);
}

TEST_F(Recording, DeletingAnAbandonedEntryRefusesTheTakeBackAndRemovesTheRow) {
    entry.lbEventsClick(0);
    entry.lbEventsClick(2);
    window.row = 1;
    editor.lbAllEventsKeyDown(TLogKey::del);
    EXPECT_EQ(host.calls.back(), "scores");
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(),
                        "rejection: Задано недостаточно параметров для события Гол"),
              host.calls.end());
    EXPECT_EQ(code(1), "r");

    TEventLog empty;
    TLogEditor empty_editor{empty, state, engine, host, window};
    window.questions = 0;
    window.confirm = true;
    empty_editor.lbAllEventsKeyDown(TLogKey::del);  // asked even with no event row
    EXPECT_EQ(window.questions, 1);
    EXPECT_EQ(empty.row_count(), 2);
}

TEST_F(Recording, EachRowRemembersWhatItCounts) {
    enter(0, {{'p', 701}});              // counted
    enter(3, {{'p', 701}, {'p', 802}});  // a substitution across teams: refused, counts nothing
    entry.lbEventsClick(1);              // unfinished
    EXPECT_EQ(counted_text(log, 1), "g 701");
    EXPECT_EQ(counted_text(log, 2), std::nullopt);
    EXPECT_EQ(counted_text(log, 3), std::nullopt);
    open_and_type(1, 2, {"g 702"});
    editor.lbAllEventsKeyDown(TLogKey::enter);
    EXPECT_EQ(counted_text(log, 1), "g 702");
}

TEST_F(Recording, ACommandNeverCountedIsNeverTakenBack) {
    // Refused while team 9 does not play; valid once it does, but it never counted.
    open_and_type(1, 2, {"g", "g 901"});
    editor.lbAllEventsKeyDown(TLogKey::enter);
    EXPECT_EQ(score(9), 0);
    seat_teams(match, 9, 8);
    window.row = 1;
    window.confirm = false;
    editor.lbAllEventsSelectCell(0, 1);
    editor.lbAllEventsKeyDown(TLogKey::del);
    EXPECT_EQ(score(9), 0);  // not -10
    EXPECT_EQ(log.row_count(), 2);
}

TEST_F(Recording, AnEditBelowADeletedRowStaysWithItsRow) {
    enter(0, {{'p', 701}});
    enter(0, {{'p', 702}});
    open_and_type(2, 2, {"g 905"});  // refused: pending on row 2
    editor.lbAllEventsKeyDown(TLogKey::enter);
    EXPECT_EQ(score(7), 10);
    editor.lbAllEventsSelectCell(0, 1);  // retried and refused again; the edit stays pending
    window.row = 1;
    window.confirm = false;
    editor.lbAllEventsKeyDown(TLogKey::del);  // the goal above goes
    EXPECT_EQ(code(1), "g 905");
    // Put right at last: the edit goes on in its row, so the refused text is not taken back again.
    host.calls.clear();
    open_and_type(1, 2, {"g 703"});
    editor.lbAllEventsKeyDown(TLogKey::enter);
    EXPECT_EQ(std::count_if(host.calls.begin(), host.calls.end(),
                            [](const std::string& call) { return call.starts_with("rejection"); }),
              0);
    EXPECT_EQ(code(1), "g 703");
    EXPECT_EQ(description(1), "Гол Игрок 703(О) (К7)");
    EXPECT_EQ(score(7), 10);
    EXPECT_EQ(player(703).goals, 1);
    EXPECT_EQ(description(2), "");  // the trailing row untouched
}

TEST_F(Recording, ARefusedEditTriedAgainAndGivenUp) {
    enter(0, {{'p', 701}});
    open_and_type(1, 2, {"g 905"});
    editor.lbAllEventsKeyDown(TLogKey::enter);
    EXPECT_EQ(score(7), 0);
    open_and_type(1, 2, {"g 9", "g 702"});  // put right in the editor, but not yet committed
    enter(0, {{'p', 703}});                 // the entry commits it first
    EXPECT_EQ(code(1), "g 702");
    EXPECT_EQ(counted_text(log, 1), "g 702");
    EXPECT_EQ(score(7), 20);

    open_and_type(1, 2, {"g 906"});  // refused again, and left so when the next entry completes
    editor.lbAllEventsKeyDown(TLogKey::enter);
    enter(0, {{'p', 704}});
    EXPECT_EQ(code(1), "g 906");
    EXPECT_EQ(counted_text(log, 1), std::nullopt);
    EXPECT_EQ(description(1), describe_command(match, "g 906"));
    editor.lbAllEventsSelectCell(0, 2);  // given up: moving on tries nothing more
    EXPECT_EQ(score(7), 20);
}

// A commit refused, then the text put right in the editor and Esc pressed: the row shows the text
// that was tried and refused, counting nothing, not a valid command it does not count.
TEST_F(Recording, EscAfterARefusedCommitBringsBackTheRefusedText) {
    enter(0, {{'p', 701}});
    ASSERT_EQ(score(7), 10);
    open_and_type(1, 2, {"g 7019"});
    editor.settle_pending_edit();  // tried while the editor stays open: refused, the goal taken back
    ASSERT_EQ(score(7), 0);
    type_more("g 701");  // put right, never tried
    editor.lbAllEventsKeyDown(TLogKey::escape);
    EXPECT_EQ(code(1), "g 7019");
    EXPECT_EQ(counted_text(log, 1), std::nullopt);
    EXPECT_EQ(description(1), describe_command(match, "g 7019"));
    EXPECT_EQ(score(7), 0);
}

// A row changed by hand into a catch the referees do not confirm keeps what it held and counted: a
// goal is never lost to a question, and Esc afterwards brings nothing typed back into it.
TEST_F(Recording, ADeniedCatchTypedOverARowLeavesItAsItWas) {
    enter(0, {{'p', 701}});
    enter(0, {{'p', 702}});
    open_and_type(1, 2, {"s 806"});
    host.snitch_answers = {false};
    editor.settle_pending_edit();  // an entry is coming: the edit is tried
    ASSERT_EQ(log.row_count(), 4);
    EXPECT_EQ(code(1), "g 701");
    EXPECT_EQ(counted_text(log, 1), "g 701");
    EXPECT_FALSE(editor.pending());
    editor.lbAllEventsKeyDown(TLogKey::escape);
    EXPECT_EQ(code(1), "g 701");
    EXPECT_EQ(description(1), "Гол Ник7(О) (К7)");
    EXPECT_EQ(score(7), 20);
    EXPECT_EQ(score(8), 0);
}

}  // namespace
