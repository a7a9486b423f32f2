/*
 * Checks how a typed command such as "g 701" is validated, parsed into a typed value and described
 * in words. The tests build a fixture match, whose event types supply the codes and parameter
 * kinds, and some of them alter a type to reach a rarer branch. The validation cases fix the order
 * of the checks as well as their messages, since the first failure decides the answer. The later
 * tests hold the parsed value and the plain text to the same description, and feed random text
 * through both the checks and the description.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "command.h"
#include "fixture.h"

namespace {

// One command with the status and message expected for it; a valid command has status 0 and an
// empty message.
struct TCheckCase {
    std::string command;
    int32_t status;
    std::string text;
    // Only elements 1 and 2 are read, as the two teams to seat; -1 leaves that side without a
    // team. By default teams 7 and 8 play.
    std::array<int32_t, 3> match_teams{-1, 7, 8};
};

class ValidateCommand : public testing::TestWithParam<TCheckCase> {};

// The command is added to each failure in quotes, so that leading and trailing spaces can be seen.
TEST_P(ValidateCommand, GivesTheFirstFailingCheckWithItsMessage) {
    TMatch match = make_fixture_match();
    seat_teams(match, GetParam().match_teams[1], GetParam().match_teams[2]);
    const TValue result = validate_command(match, GetParam().command);
    EXPECT_EQ(result.status, GetParam().status) << '"' << GetParam().command << '"';
    EXPECT_EQ(result.text, GetParam().text) << '"' << GetParam().command << '"';
}

// A player's team is the ID divided by 100, cut towards zero: 905 gives team 9, -701 gives -7 and
// -5 gives 0. A leading zero does not mean octal, so 0101 is player 101 of team 1. Two spaces in a
// row make an empty parameter, which fails as not numeric. Numbers are checked before the count of
// parameters, and the team before the player. Messages about a non-numeric value, a team parameter
// or a substitution repeat the spelling typed, so $2C4 is not turned into 708.
INSTANTIATE_TEST_SUITE_P(
    Commands, ValidateCommand,
    testing::Values(
        TCheckCase{"", 1, "Код не заполнен"}, TCheckCase{"   ", 1, "Код не заполнен"},
        TCheckCase{"g 701", 0, ""}, TCheckCase{"  g 701  ", 0, ""},
        TCheckCase{"g  701", 3, "Нечисловой параметр \"\""},
        TCheckCase{"goal 701", 0, ""},  // looked up by its first character
        TCheckCase{"q 701", 2, "Не существует событие с кодом q"},
        TCheckCase{"Жук 1", 2, "Не существует событие с кодом Ж"},
        TCheckCase{"g", 4, "Задано недостаточно параметров для события Гол"},
        TCheckCase{"g 701 702", 8, "Задано слишком много параметров для события Гол"},
        TCheckCase{"g abc 701", 3, "Нечисловой параметр \"abc\""},  // before the count
        TCheckCase{"g 2147483648", 3, "Нечисловой параметр \"2147483648\""},
        TCheckCase{"g $2BD", 0, ""},  // 701 in hexadecimal
        TCheckCase{"g 905", 5, "На поле нет команды с ID=9"},
        TCheckCase{"g -701", 5, "На поле нет команды с ID=-7"},
        TCheckCase{"g -5", 5, "На поле нет команды с ID=0"},
        TCheckCase{"g 701", 5, "На поле нет команды с ID=7", {-1, -1, -1}},  // before the first match
        TCheckCase{"g 0101", 6, "В команде П1 нет игрока с ID=101", {-1, 1, 8}},
        TCheckCase{"g 710", 6, "В команде К7 нет игрока с ID=710"},
        TCheckCase{"g 700", 6, "В команде К7 нет игрока с ID=700"},
        TCheckCase{"c 708 805", 7, "Невозможно поменять игроков 708 и 805 - они из разных команд"},
        TCheckCase{"c $2C4 805", 7, "Невозможно поменять игроков $2C4 и 805 - они из разных команд"},
        TCheckCase{"c 701 708", 0, ""}, TCheckCase{"c 708 701", 0, ""},  // direction is not checked
        TCheckCase{"c 701", 4, "Задано недостаточно параметров для события Замена"}, TCheckCase{"t 7", 0, ""},
        TCheckCase{"t $8", 0, ""}, TCheckCase{"t 9", 5, "На поле нет команды с ID=9"},
        TCheckCase{"t 0x9", 5, "На поле нет команды с ID=0x9"},                // a team parameter as written
        TCheckCase{"t 263", 5, "На поле нет команды с ID=263", {-1, 263, 8}},  // above 255 never plays
        TCheckCase{"t -1", 5, "На поле нет команды с ID=-1"}, TCheckCase{"y 701 5", 0, ""},
        TCheckCase{"y 701 -99999", 0, ""},  // any integer for a choice
        TCheckCase{"f 701 x 2", 3, "Нечисловой параметр \"x\""},
        TCheckCase{"f 701 1 2", 8, "Задано слишком много параметров для события Фол"}, TCheckCase{"p", 0, ""},
        TCheckCase{"p 1", 8, "Задано слишком много параметров для события Перерыв"},
        TCheckCase{"x 701 704 706 707", 0, ""},
        TCheckCase{"x 808 809 801 802", 0, ""},  // positions and the bench are the entry's business
        TCheckCase{"g 701 702", 8, "Задано слишком много параметров для события Гол"}));

TEST(ValidateCommand, TheFirstTypeOfASharedCodeDecides) {
    TMatch match = make_fixture_match();
    // "Второй гол" also has the code g and two parameters, but the first type is the one used.
    EXPECT_EQ(validate_command(match, "g 701 702").status, command_too_many_params);
    // The result is an index into match.event_types, so 0 is a real find and only nullopt means
    // that no type has the code.
    EXPECT_EQ(find_event_type(match, "g"), 0u);
    EXPECT_EQ(find_event_type(match, "G"), std::nullopt);  // case-sensitive
    // The lookup itself does find the type whose code is a space. Validation answers earlier,
    // because a command of spaces alone counts as empty.
    EXPECT_EQ(find_event_type(match, " "), 11u);
    EXPECT_EQ(validate_command(match, " ").status, command_empty);  // a space code is never reached
}

// The same-team check of a substitution compares two players. With the type cut down to one
// parameter or none, it has to be passed over rather than read a second value that is not there.
TEST(ValidateCommand, ASubstitutionTypeWithOneParameterHasNothingToCompare) {
    TMatch match = make_fixture_match();
    // Index 3 is the substitution type, the one with the code c.
    match.event_types[3].params = {"?"};
    EXPECT_EQ(validate_command(match, "c 701").status, command_valid);
    match.event_types[3].params = {};
    EXPECT_EQ(validate_command(match, "c").status, command_valid);
}

// A command and the exact text expected for it, whether or not the command would pass validation.
struct TDescribeCase {
    std::string command;
    std::string description;
};

class DescribeCommand : public testing::TestWithParam<TDescribeCase> {};

// The match is const here: describing a command only reads it.
TEST_P(DescribeCommand, NamesTheTypeThenEachParameter) {
    const TMatch match = make_fixture_match();
    EXPECT_EQ(describe_command(match, GetParam().command), GetParam().description);
}

// Choices count from 1, so for a foul 1 and 2 name the two listed reasons, while 0, 3 and -1 fall
// outside the list and give the catch-all text. The number is parsed before the lookup, which is
// why $1 names the same card as 1 would. A parameter that cannot be resolved, or has no place in
// the type, is repeated as typed, and a command with an unknown code comes back whole.
INSTANTIATE_TEST_SUITE_P(
    Commands, DescribeCommand,
    testing::Values(
        TDescribeCase{"g 701", "Гол Ник7(О) (К7)"}, TDescribeCase{"g 702", "Гол Игрок 702(О) (К7)"},
        TDescribeCase{"goal 701", "Гол Ник7(О) (К7)"},
        TDescribeCase{"f 805 1", "Фол Игрок 805(З) (К8) Толчок"},
        TDescribeCase{"f 805 2", "Фол Игрок 805(З) (К8) Захват"},
        TDescribeCase{"f 805 0", "Фол Игрок 805(З) (К8) Другая причина"},
        TDescribeCase{"f 805 3", "Фол Игрок 805(З) (К8) Другая причина"},
        TDescribeCase{"f 805 -1", "Фол Игрок 805(З) (К8) Другая причина"},
        TDescribeCase{"y 701 $1", "Карточка Ник7(О) (К7) Жёлтая"}, TDescribeCase{"t 8", "Таймаут К8"},
        TDescribeCase{"p", "Перерыв"}, TDescribeCase{"c 701 708", "Замена Ник7(О) (К7) Игрок 708(О) (К7)"},
        // Also what the entry completes with too few parameters or across two teams.
        TDescribeCase{"c 708 805", "Замена Игрок 708(О) (К7) Игрок 805(З) (К8)"}, TDescribeCase{"g", "Гол"},
        TDescribeCase{"c 701", "Замена Ник7(О) (К7)"},
        TDescribeCase{"x 701 704 706 707",
                      "Позиции Ник7(О) (К7) Игрок 704(З) (К7) Игрок 706(Л) (К7) Игрок 707(В) (К7)"},
        // Beyond what the checks let through, the text stays as written.
        TDescribeCase{"g 1905", "Гол 1905"}, TDescribeCase{"g abc", "Гол abc"},
        TDescribeCase{"p 1 2", "Перерыв 1 2"}, TDescribeCase{"t 3", "Таймаут 3"}, TDescribeCase{"q 1", "q 1"},
        TDescribeCase{"", ""}));

TEST(DescribeCommand, AnUnknownChoiceListShowsTheValueAsWritten) {
    TMatch match = make_fixture_match();
    // Index 1 is the foul type. Its player parameter still resolves, and only the choice, now tied
    // to a list that does not exist, falls back to the bare 2.
    match.event_types[1].params = {"*", "nosuchlist"};
    EXPECT_EQ(describe_command(match, "f 805 2"), "Фол Игрок 805(З) (К8) 2");
}

// A command is read once into its values: each parameter typed by its kind, the effect named by the
// whole first word, the type by the first character (the first type of a shared code).
TEST(ReadCommand, TypesEachParameterByItsKind) {
    const TMatch match = make_fixture_match();
    using K = TParamKind;
    // The expected reading of one text. The type is an index into match.event_types, while the
    // effect and exact_code depend on the whole first word.
    struct TCase {
        const char* text;
        std::size_t type;
        TBuiltIn effect;
        bool exact_code;
        std::vector<TArgument> args;
    };
    // "goal 701" shows the two lookups parting: its first character finds type 0, the same as "g",
    // but the whole word is not a code, so the effect is other and exact_code is false. In "$2BD"
    // the value is 2*256 + 11*16 + 13 = 701, so its argument equals that of "g 701". The effect is
    // also other for types with no built-in meaning, such as "p", even though their code is exact.
    const TCase cases[] = {
        {"g 701", 0, TBuiltIn::goal, true, {{K::on_field, 701}}},
        {"  g $2BD ", 0, TBuiltIn::goal, true, {{K::on_field, 701}}},
        {"goal 701", 0, TBuiltIn::other, false, {{K::on_field, 701}}},
        {"f 805 2", 1, TBuiltIn::foul, true, {{K::any_player, 805}, {K::choice, 2}}},
        {"c 701 708", 3, TBuiltIn::substitution, true, {{K::on_field, 701}, {K::off_field, 708}}},
        {"t 8", 5, TBuiltIn::timeout, true, {{K::team, 8}}},
        {"s 706", 6, TBuiltIn::snitch, true, {{K::seeker, 706}}},
        {"p", 8, TBuiltIn::other, true, {}},
        {"x 701 704 706 707",
         9,
         TBuiltIn::other,
         true,
         {{K::chaser, 701}, {K::beater, 704}, {K::seeker, 706}, {K::keeper, 707}}},
    };
    for (const TCase& expected : cases) {
        const TCommandRead read = read_command(match, expected.text);
        // An assertion that ends the test, because the lines below dereference the command; the
        // message of the failed check is printed with it.
        ASSERT_TRUE(read.command) << expected.text << ": " << read.check.text;
        EXPECT_EQ(read.command->text, expected.text);  // kept as written, for the log and the files
        EXPECT_EQ(read.command->type, expected.type) << expected.text;
        EXPECT_EQ(read.command->effect, expected.effect) << expected.text;
        EXPECT_EQ(read.command->exact_code, expected.exact_code) << expected.text;
        EXPECT_EQ(read.command->args, expected.args) << expected.text;
    }
    // A text that fails a check yields no command at all, so callers must test for one before
    // using it.
    EXPECT_FALSE(read_command(match, "g 905").command);
    // The reverse direction: the code and the numbers are joined by single spaces, and with no
    // numbers there is no trailing space.
    EXPECT_EQ(command_text("c", {701, 708}), "c 701 708");
    EXPECT_EQ(command_text("p", {}), "p");
}

// The description of a command's value is the description of its text, for every valid command.
TEST(ReadCommand, DescribesTheValueAsTheText) {
    TMatch match = make_fixture_match();
    // Index 7 is the card type, so the "y" commands below take the path where a choice cannot be
    // named.
    match.event_types[7].params = {"*", "nosuchlist"};  // a list events.ini does not have
    for (const char* text : {"g 701", "goal 701", "f 805 2", "f 805 -1", "y 701 $1", "t 8", "p", "c 701 708",
                             "x 701 704 706 707", "y 701 $0A"}) {
        const TCommandRead read = read_command(match, text);
        ASSERT_TRUE(read.command) << text;
        EXPECT_EQ(describe(match, *read.command), describe_command(match, text)) << text;
    }
    // The value is 10, yet the description shows $0A: the command keeps its original spelling, and
    // an unnamed choice is taken from there rather than printed from the number.
    EXPECT_EQ(describe(match, *read_command(match, "y 701 $0A").command), "Карточка Ник7(О) (К7) $0A");
}

// Whatever the secretary types into the log, the checks answer with a status and never crash.
TEST(CommandText, ArbitraryTextNeverBreaksTheChecks) {
    const TMatch match = make_fixture_match();
    // The seed is fixed and the standard defines this generator's output, so a failing text comes
    // up again on the next run.
    std::mt19937 random(20261215);
    // Fragments chosen to collide: codes, number prefixes and signs, values at and beyond the
    // 32-bit limits, control characters, and bytes that are not complete UTF-8, such as \xD0
    // without its second byte. The zero byte is built with a count, since a string made from the
    // literal alone would end before it.
    const std::string pieces[] = {" ",
                                  "  ",
                                  "g",
                                  "c",
                                  "t",
                                  "f",
                                  "x",
                                  "y",
                                  "$",
                                  "0x",
                                  "-",
                                  "+",
                                  "701",
                                  "805",
                                  "99999999999999999999",
                                  "2147483647",
                                  "-2147483648",
                                  "$FFFFFFFF",
                                  "\t",
                                  "\r",
                                  "\n",
                                  std::string(1, '\0'),
                                  "\x01",
                                  "\x7F",
                                  "\xFF",
                                  "\xD0",
                                  "Ж",
                                  "\"",
                                  "=",
                                  ";"};
    // Extreme lengths that the random mix would not reach. The explicit length 6 keeps the zero
    // byte and the four characters after it, which would otherwise be cut off.
    std::vector<std::string> texts = {std::string(100000, ' ') + "g 701", "g " + std::string(100000, '7'),
                                      std::string(50000, 'g'), std::string("g\0 701", 6)};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // From 0 to 11 pieces, so an empty text is possible too.
        const int length = static_cast<int>(random() % 12);
        for (int j = 0; j < length; ++j) {
            text += pieces[random() % std::size(pieces)];
        }
        texts.push_back(text);
    }
    int valid = 0;
    for (const std::string& text : texts) {
        const TValue result = validate_command(match, text);
        EXPECT_GE(result.status, 0);
        EXPECT_LE(result.status, 8);
        // Status and message must agree: a message is present exactly when a check failed.
        EXPECT_EQ(result.status == 0, result.text.empty());
        valid += result.status == 0 ? 1 : 0;
        // Called for rejected texts as well, since describing must also survive input that did not
        // pass the checks.
        const std::string description = describe_command(match, text);
        if (result.status == 0) {
            EXPECT_FALSE(description.empty()) << text;
        }
    }
    // Without this the loop could pass with every text rejected, and the description of valid
    // commands would go untested.
    EXPECT_GT(valid, 0);  // the mix does reach valid commands
}

}  // namespace
