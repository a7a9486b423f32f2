/*
 * Checks two integer readers against tables of texts. parse_integer runs through a parameterised
 * suite where each case pairs a text with the number it must give, or with no value where it must
 * be refused; parse_decimal has a plain test of its own. The cases share no state, so a new form
 * needs just one more entry.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "integer.h"

namespace {

struct TIntegerCase {
    std::string text;
    std::optional<int32_t> value;
};

class IntegerGrammar : public testing::TestWithParam<TIntegerCase> {};

TEST_P(IntegerGrammar, ParsesExactlyTheAcceptedForms) {
    EXPECT_EQ(parse_integer(GetParam().text), GetParam().value) << "text: \"" << GetParam().text << '"';
}

// Prefixed hexadecimal is taken as a 32-bit pattern: $FFFFFFFF gives -1, while $100000000 needs 33
// bits and gives nothing. Leading zeros do not count, so $00000000010 is 16. The case with a zero
// byte passes its length, 2, since a plain literal would end at the zero and test "1" instead.
INSTANTIATE_TEST_SUITE_P(
    Integers, IntegerGrammar,
    testing::Values(TIntegerCase{"42", 42}, TIntegerCase{"+42", 42}, TIntegerCase{"007", 7},
                    TIntegerCase{"-0", 0}, TIntegerCase{"-2147483648", INT32_MIN},
                    TIntegerCase{"2147483647", INT32_MAX}, TIntegerCase{"2147483648", std::nullopt},
                    TIntegerCase{"-2147483649", std::nullopt},
                    TIntegerCase{"99999999999999999999999", std::nullopt}, TIntegerCase{"$65", 101},
                    TIntegerCase{"x65", 101}, TIntegerCase{"X65", 101}, TIntegerCase{"0x65", 101},
                    TIntegerCase{"0X65", 101}, TIntegerCase{"$ff", 255}, TIntegerCase{"$FFFFFFFF", -1},
                    TIntegerCase{"$00000000010", 16}, TIntegerCase{"$100000000", std::nullopt},
                    TIntegerCase{"-$10", -16}, TIntegerCase{"+0x10", 16}, TIntegerCase{"", std::nullopt},
                    TIntegerCase{"-", std::nullopt}, TIntegerCase{"+", std::nullopt},
                    TIntegerCase{"$", std::nullopt}, TIntegerCase{"0x", std::nullopt},
                    TIntegerCase{"x", std::nullopt}, TIntegerCase{"42 ", std::nullopt},
                    TIntegerCase{" 42", std::nullopt}, TIntegerCase{"1e3", std::nullopt},
                    TIntegerCase{"0$10", std::nullopt}, TIntegerCase{"4 2", std::nullopt},
                    TIntegerCase{"--1", std::nullopt}, TIntegerCase{"$-1", std::nullopt},
                    TIntegerCase{"$g", std::nullopt}, TIntegerCase{"0x0x1", std::nullopt},
                    TIntegerCase{std::string("1\0", 2), std::nullopt}, TIntegerCase{"١", std::nullopt}));

// What the program wrote itself is read strictly: decimal digits and an optional minus, in range.
TEST(DecimalNumbers, ReadOnlyPlainDecimalsInRange) {
    // This needs more than 32 bits, so the default result type must be wider than int32_t.
    EXPECT_EQ(parse_decimal("1734512345678"), 1734512345678);
    EXPECT_EQ(parse_decimal("-1"), -1);
    EXPECT_EQ(parse_decimal<int32_t>("65535"), 65535);
    EXPECT_EQ(parse_decimal<int32_t>("2147483648"), std::nullopt);
    for (const char* text : {"", "+1", "$10", "0x10", " 1", "1 ", "1e3", "١"}) {
        EXPECT_EQ(parse_decimal(text), std::nullopt) << text;
    }
}

}  // namespace
