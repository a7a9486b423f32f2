#include <gtest/gtest.h>

#include <string>

#include "encoding.h"
#include "text.h"

namespace {

TEST(Encoding, Windows1251RoundTripsEveryByte) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::string utf8 = cp1251_to_utf8(all);
    EXPECT_TRUE(is_valid_utf8(utf8));
    std::size_t replaced = 99;
    EXPECT_EQ(utf8_to_cp1251(utf8, &replaced), all);
    EXPECT_EQ(replaced, 0u);
}

TEST(Encoding, KnownLettersOfTheCodePage) {
    EXPECT_EQ(cp1251_to_utf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
    EXPECT_EQ(cp1251_to_utf8("\xA8\xB8\xB9\x96\x88"), "Ёё№–€");
    EXPECT_EQ(utf8_to_cp1251("Ёжик №5"),
              "\xA8\xE6\xE8\xEA \xB9"
              "5");
}

TEST(Encoding, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    std::size_t replaced = 0;
    EXPECT_EQ(utf8_to_cp1251("a\xE2\x98\x83"
                             "b中",
                             &replaced),
              "a?b?");  // snowman and a CJK character
    EXPECT_EQ(replaced, 2u);
    EXPECT_EQ(utf8_to_cp1251("x\xFFy", &replaced), "x?y");  // a stray byte
    EXPECT_EQ(replaced, 1u);
}

TEST(Encoding, ConfigTextIsUtf8OnlyWhenItPlainlyIs) {
    // Plain ASCII is the same either way.
    EXPECT_EQ(decode_config_text("id=3"), "id=3");
    // Valid UTF-8 with a multi-byte character.
    EXPECT_EQ(decode_config_text("name=Совы"), "name=Совы");
    // The byte-order mark is dropped.
    EXPECT_EQ(decode_config_text("\xEF\xBB\xBFname=Совы"), "name=Совы");
    // Windows-1251 Cyrillic is not valid UTF-8.
    EXPECT_EQ(decode_config_text("name=\xD1\xEE\xE2\xFB"), "name=Совы");
    // An overlong sequence is no UTF-8, so the bytes are read as Windows-1251.
    EXPECT_EQ(decode_config_text("\xC0\xAF"), "А\xD0\x87");
    // A broken sequence after the mark must not pass through raw.
    EXPECT_TRUE(is_valid_utf8(decode_config_text("\xEF\xBB\xBFok\xFFok")));
}

TEST(Text, SplitCommandKeepsEmptyTokensBetweenDoubleSpaces) {
    EXPECT_EQ(split_command("  g 101  "), (std::vector<std::string>{"g", "101"}));
    EXPECT_EQ(split_command("* reason"), (std::vector<std::string>{"*", "reason"}));
    EXPECT_EQ(split_command("c 1  2"), (std::vector<std::string>{"c", "1", "", "2"}));
    EXPECT_TRUE(split_command("   ").empty());
    EXPECT_TRUE(split_command("").empty());
    EXPECT_EQ(split_command("\tg"), (std::vector<std::string>{"\tg"}));  // only spaces are trimmed
}

// A message is one sentence with its values put in, whatever the values hold.
TEST(Text, MessagesTakeTheirValuesInOrder) {
    EXPECT_EQ(with_values("Игроков %s и %s", {"712", "805"}), "Игроков 712 и 805");
    EXPECT_EQ(with_values("%s и %s", {"%s", "x"}), "%s и x");  // a value's own mark stays
    EXPECT_EQ(with_values("%s и %s", {"один"}), "один и %s");  // a mark without a value stays
    EXPECT_EQ(with_value("без значения", "x"), "без значения");
}

TEST(Text, LengthsAndCaseCountCharactersNotBytes) {
    EXPECT_EQ(utf8_length("Ёлка"), 4u);
    EXPECT_EQ(utf8_prefix("Ёлка", 2), "Ёл");
    EXPECT_EQ(utf8_prefix("ab", 5), "ab");
    EXPECT_EQ(fold_case("PLAYER1 ИГРОК Ёж Ґ"), "player1 игрок ёж ґ");
}

}  // namespace

// A desk's name printed on the organiser's terminal can neither steer it nor forge a line.
TEST(Text, PrintableTextHasNoControlCharacters) {
    EXPECT_EQ(printable("\x1b]0;HACKED\x07\x1b[2J.fty"), "?]0;HACKED??[2J.fty");
    EXPECT_EQ(printable("a\nb\rc\x7f"), "a?b?c?");
    EXPECT_EQ(printable("\xc2\x9b"
                        "31m Совы №1"),
              "?31m Совы №1");  // U+009B, the 8-bit CSI
    EXPECT_EQ(printable("Ёж «Совы» ©"), "Ёж «Совы» ©");
}
