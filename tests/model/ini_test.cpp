/*
 * Pins down how INI bytes are split into sections, keys and values. Most rules sit in one table of
 * cases run through a single parameterised test, which parses the bytes and compares one key's
 * value with the expected one. The tests after it cover integer conversion, the list of section
 * names, the presence check and files that cannot be opened. The configuration loaders build on
 * these rules, so a change here can alter which teams and events load.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ini.h"

namespace {

// One file's bytes and what one key of it reads as (nullopt: absent, so the default applies).
struct TIniCase {
    // Printed when the case fails, to tell the table rows apart.
    const char* what;
    // A std::string rather than a C string, because some cases contain NUL bytes.
    std::string bytes;
    std::string section;
    std::string key;
    // An empty text and nullopt are different results: "K=" gives the first, a missing key the
    // second.
    std::optional<std::string> value;
};

// Keeps everything up to the given size, embedded NULs included; the size must count them, as in
// 11 for "[S]\nK=ab\0cd".
std::string bytes(const char* text, std::size_t size) {
    return std::string(text, size);
}

class IniRules : public testing::TestWithParam<TIniCase> {};

TEST_P(IniRules, ReadsTheKeyAsTheProfileRulesSay) {
    const TIniCase& c = GetParam();
    const TIniFile ini = TIniFile::from_bytes(c.bytes);
    EXPECT_EQ(ini.read_value(c.section, c.key), c.value) << c.what;
}

const std::string long_value(3000, 'v');

// Several cases fix the order of the steps. Blanks are trimmed before quotes are removed, so
// blanks inside the quotes survive. Quotes go before the length cut: cutting 3000 quoted letters
// first would lose the closing quote and leave the opening one in the value. A NUL in a key hides
// the rest of the key but not the value after the '='. Lookup stops at the first block with a
// matching name, even an empty one, and later blocks are not merged into it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, IniRules,
    testing::Values(
        TIniCase{"LF lines", "[S]\nK=1\nL=2\n", "S", "L", "2"},
        TIniCase{"CR-only lines", "[S]\rK=1\rL=2", "S", "L", "2"},
        TIniCase{"CR LF and runs of them", "[S]\r\n\r\n\rK=1\r\n", "S", "K", "1"},
        TIniCase{"CR, LF and CR LF in one file", "[S]\nK=1\rL=2\r\nM=3\nN=4\r", "S", "N", "4"},
        TIniCase{"blanks trimmed around everything", " \t[S] \t\n \tK \t= \t v w \t\n", "S", "K", "v w"},
        TIniCase{"section name ends at the first ]", "[S]x]\nK=1", "S", "K", "1"},
        TIniCase{"section without ] runs to the line end", "[S x\nK=1", "S x", "K", "1"},
        TIniCase{"blanks inside the brackets trimmed", "[  S  ]\nK=1", "S", "K", "1"},
        TIniCase{"[] opens nothing that can be found", "[S]\nK=1\n[]\nM=2", "S", "M", std::nullopt},
        TIniCase{"[] cannot be read either", "[]\nM=2", "", "M", std::nullopt},
        TIniCase{"split at the first =", "[S]\nK=a=b", "S", "K", "a=b"},
        TIniCase{"a line without = sets nothing", "[S]\nK\n", "S", "K", std::nullopt},
        TIniCase{"; starts a comment", "[S]\n ;K=1", "S", "K", std::nullopt},
        TIniCase{"# is ordinary text", "[S]\n#K=1", "S", "#K", "1"},
        TIniCase{"no comment after a value", "[S]\nK=5 ;x", "S", "K", "5 ;x"},
        TIniCase{"text before the first section is unreadable", "K=1\n[S]\n", "S", "K", std::nullopt},
        TIniCase{"section names ignore case", "[Player1]\nid=4", "PLAYER1", "id", "4"},
        TIniCase{"key names ignore case", "[S]\nFIO=x", "s", "fio", "x"},
        TIniCase{"Cyrillic names ignore case (1251)", "[\xCA\xEE\xEC\xE0\xED\xE4\xE0]\n\xC8\xCC\xDF=x",
                 "команда", "имя", "x"},
        TIniCase{"Cyrillic names ignore case (UTF-8)", "[Ёлка]\nКЛЮЧ=x", "ёлка", "ключ", "x"},
        TIniCase{"long names ignore case too",
                 "[" + std::string(80, 'S') + "]\n" + std::string(70, 'K') + "=x", std::string(80, 's'),
                 std::string(70, 'k'), "x"},
        TIniCase{"a long name differing in its last letter", "[S]\n" + std::string(70, 'K') + "=x", "S",
                 std::string(69, 'K') + "L", std::nullopt},
        TIniCase{"the first of a repeated key wins", "[S]\nK=1\nK=2", "S", "K", "1"},
        TIniCase{"only the first block of a repeated section counts", "[S]\n[S]\nK=1", "S", "K",
                 std::nullopt},
        TIniCase{"a later block adds nothing", "[S]\nK=1\n[T]\n[s]\nL=2", "S", "L", std::nullopt},
        TIniCase{"double quotes dropped", "[S]\nK=\"abc\"", "S", "K", "abc"},
        TIniCase{"single quotes dropped", "[S]\nK='a b'", "S", "K", "a b"},
        TIniCase{"quotes after trimming, inner blanks kept", "[S]\nK=  \" a \"  ", "S", "K", " a "},
        TIniCase{"only the outer pair goes", "[S]\nK=\"\"x\"\"", "S", "K", "\"x\""},
        TIniCase{"mismatched quotes stay", "[S]\nK=\"abc'", "S", "K", "\"abc'"},
        TIniCase{"a lone quote stays", "[S]\nK=\"", "S", "K", "\""},
        TIniCase{"two quotes give the empty text", "[S]\nK=\"\"", "S", "K", ""},
        TIniCase{"present and empty is not absent", "[S]\nK=", "S", "K", ""},
        TIniCase{"long values are cut to 2047 characters", "[S]\nK=" + long_value, "S", "K",
                 std::string(2047, 'v')},
        TIniCase{"the cut counts characters (1251)", "[S]\nK=" + std::string(2100, '\xC6'), "S", "K",
                 [] {
                     // The expected text is 2047 letters but 4094 bytes, as each letter takes two
                     // bytes in UTF-8; a cut counted in bytes would fail here.
                     std::string s;
                     for (int i = 0; i < 2047; ++i)
                         s += "Ж";
                     return s;
                 }()},
        TIniCase{"the cut comes after the quotes", "[S]\nK=\"" + long_value + "\"", "S", "K",
                 std::string(2047, 'v')},
        TIniCase{"NUL ends a value", bytes("[S]\nK=ab\0cd", 11), "S", "K", "ab"},
        TIniCase{"NUL ends a key", bytes("[S]\nK\0X=1", 9), "S", "K", "1"},
        TIniCase{"Windows-1251 values", "[S]\nK=\xCF\xF0\xE8\xE2\xE5\xF2", "S", "K", "Привет"},
        TIniCase{"Windows-1251 mixed with ASCII",
                 "[S]\nK=a\xCF"
                 "b c\xF2\xB9 1",
                 "S", "K", "aПb cт№ 1"},
        TIniCase{"UTF-8 values", "[S]\nK=Привет", "S", "K", "Привет"},
        TIniCase{"UTF-8 with the byte-order mark", "\xEF\xBB\xBF[S]\nK=Привет", "S", "K", "Привет"},
        TIniCase{"an absent section", "[S]\nK=1", "T", "K", std::nullopt}));

// A number is parsed from the value after trimming and unquoting, so "7" in quotes works and $10
// reads as hexadecimal 16. Text that is no number, an empty value and 2147483648, one more than a
// signed 32-bit integer holds, give the caller's default. read_string differs for the empty value:
// the key exists, so the result is empty and not the default.
TEST(IniFile, IntegersFollowTheIntegerRulesAfterTheValueRules) {
    const TIniFile ini = TIniFile::from_bytes("[S]\nA= 42 \nB=$10\nC=\"7\"\nD=abc\nE=\nF=2147483648\n");
    EXPECT_EQ(ini.read_integer("S", "A", -1), 42);
    EXPECT_EQ(ini.read_integer("S", "B", -1), 16);
    EXPECT_EQ(ini.read_integer("S", "C", -1), 7);
    EXPECT_EQ(ini.read_integer("S", "D", -1), -1);
    EXPECT_EQ(ini.read_integer("S", "E", -1), -1);
    EXPECT_EQ(ini.read_integer("S", "F", -1), -1);
    EXPECT_EQ(ini.read_integer("S", "missing", 5), 5);
    EXPECT_EQ(ini.read_string("S", "missing", "dflt"), "dflt");
    EXPECT_EQ(ini.read_string("S", "E", "dflt"), "");
}

// Repeated headers are listed again and keep their spelling, so the list can be longer than the
// set of sections that can be read. Blanks inside the brackets are trimmed, which turns "[ c ]"
// into "c".
TEST(IniFile, ListsEveryHeaderInFileOrderButNotTheEmptyName) {
    const TIniFile ini = TIniFile::from_bytes("[A]\n[]\n[b]\nK=1\n[A]\n[ c ]\n");
    EXPECT_EQ(ini.section_names(), (std::vector<std::string>{"A", "b", "A", "c"}));
}

// Player2 counts as absent although its second block has a key, because lookups stop at the first
// block. A line without '=' is no key, so Player3 is absent too. This matters to load_teams, which
// ends its player list at the first absent section.
TEST(IniFile, ASectionIsPresentOnlyWhenItsFirstBlockHoldsAKey) {
    const TIniFile ini =
        TIniFile::from_bytes("[Player1]\nid=1\n[Player2]\n[Player2]\nid=2\n[Player3]\nnokey\n");
    EXPECT_TRUE(ini.section_present("player1"));
    EXPECT_FALSE(ini.section_present("Player2"));
    EXPECT_FALSE(ini.section_present("Player3"));
    EXPECT_FALSE(ini.section_present("Player4"));
}

// Opening does not fail with an error here; the result is an empty file on which reads give their
// defaults. Callers that must tell a missing file from an empty one have to ask exists().
TEST(IniFile, AMissingFileOrAFolderReadsAsEmpty) {
    for (const char* path : {"/nonexistent/fieldtally.ini", "/tmp"}) {
        const TIniFile ini = TIniFile::open(path);
        EXPECT_FALSE(ini.exists()) << path;
        EXPECT_TRUE(ini.section_names().empty());
        EXPECT_EQ(ini.read_string("General", "name", "d"), "d");
    }
}

}  // namespace
