#include <gtest/gtest.h>

#include <string>

#include "json.h"

namespace {

// What is JSON is read, and what another reader could take otherwise is refused: the grammar's
// edges, strings in UTF-8 and their escapes, repeated keys, and text after the value.
TEST(Json, ReadsJsonAndRefusesEverythingElse) {
    struct TCase {
        std::string text;
        bool valid;
    };
    const TCase cases[] = {
        {"{}", true},
        {" [ ] ", true},
        {"0", true},
        {"-0.5e+3", true},
        {"1E9", true},
        {"true", true},
        {"null", true},
        {"\"\"", true},
        {"{\"a\":[1,{\"b\":null}],\"c\":\"\\u0416\\ud83d\\ude00\\/\"}", true},
        {"\"Драконы\"", true},
        {"", false},
        {"   ", false},
        {"{", false},
        {"[1,]", false},
        {"{\"a\":1,}", false},
        {"{\"a\" 1}", false},
        {"{a:1}", false},
        {"{\"a\":1,\"a\":2}", false},  // one reader would take the first, another the last
        {"01", false},
        {"-", false},
        {"1.", false},
        {".5", false},
        {"1e", false},
        {"+1", false},
        {"NaN", false},
        {"Infinity", false},
        {"tru", false},
        {"nul", false},
        {"'a'", false},
        {"\"a", false},
        {"\"a\nb\"", false},          // a raw line break inside a string
        {"\"\\x41\"", false},         // no such escape
        {"\"\\u12\"", false},         // four digits
        {"\"\\ud83d\"", false},       // half a pair
        {"\"\\ude00\"", false},       // the other half alone
        {"\"\xff\"", false},          // not UTF-8
        {"\"\xc0\xaf\"", false},      // an overlong slash
        {"\"\xed\xa0\x80\"", false},  // a surrogate written in UTF-8
        {"\"\xd0\"", false},          // a sequence cut short
        {"{} {}", false},
        {"[1] x", false},
        {"// a comment\n1", false},
        {"\xef\xbb\xbf{}", false},  // a byte order mark is not JSON
        {std::string("[1\0]", 4), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TJsonRead read = read_json(c.text);
        EXPECT_EQ(read.value.has_value(), c.valid) << read.problem;
        EXPECT_EQ(read.problem.empty(), c.valid);
    }
}

TEST(Json, SaysWhereAndWhy) {
    EXPECT_EQ(read_json("{\"a\" 1}").problem, "символ 6: ожидалось «:»");
    EXPECT_EQ(read_json("[1,2").problem, "символ 5: массив не закрыт");
    EXPECT_EQ(read_json("{\"a\":1,\"a\":2}").problem, "символ 14: ключ повторяется в объекте");
}

TEST(Json, GivesTheValuesTheirKindsAndNothingOfAnotherKind) {
    const TJsonRead read = read_json(
        "{\"name\":\"Сов\\u044b \\\"А\\\"\",\"score\":150,\"big\":9223372036854775808,\"half\":0.5,"
        "\"exp\":1e2,\"on\":false,\"none\":null,\"list\":[1,\"2\"]}");
    ASSERT_TRUE(read.value) << read.problem;
    const TJson& json = *read.value;
    ASSERT_NE(json.members(), nullptr);
    EXPECT_EQ(json.members()->size(), 8u);
    EXPECT_EQ(json.members()->front().first, "name");
    ASSERT_NE(json.find("name")->string(), nullptr);
    EXPECT_EQ(*json.find("name")->string(), "Совы \"А\"");
    EXPECT_EQ(json.find("score")->integer(), 150);
    EXPECT_EQ(json.find("score")->string(), nullptr);
    EXPECT_EQ(json.find("big")->integer(), std::nullopt);  // beyond 64 bits: no integer
    EXPECT_EQ(json.find("half")->integer(), std::nullopt);
    EXPECT_DOUBLE_EQ(*json.find("half")->number(), 0.5);
    EXPECT_EQ(json.find("exp")->integer(), std::nullopt);
    EXPECT_EQ(json.find("on")->boolean(), false);
    EXPECT_EQ(json.find("on")->integer(), std::nullopt);
    EXPECT_TRUE(json.find("none")->is_null());
    EXPECT_EQ(json.find("missing"), nullptr);
    ASSERT_NE(json.find("list")->items(), nullptr);
    EXPECT_EQ(json.find("list")->items()->size(), 2u);
    EXPECT_EQ(json.find("list")->find("x"), nullptr);
    EXPECT_EQ(json.find("list")->members(), nullptr);
}

// Every limit holds at its edge: what is within it is read, one more is refused.
TEST(Json, KeepsToItsLimits) {
    TJsonLimits limits;
    limits.max_bytes = 100;
    limits.max_depth = 3;
    limits.max_string = 10;
    limits.max_values = 6;
    struct TCase {
        std::string text;
        bool valid;
        const char* why;  // found in the problem
    };
    const TCase cases[] = {
        {"[" + std::string(97, ' ') + "1]", true, ""},
        {"[" + std::string(98, ' ') + "1]", false, "длиннее 100 байт"},
        {"[[[1]]]", true, ""},
        {"[[[[1]]]]", false, "вложенность глубже 3"},
        {"{\"a\":{\"b\":{\"c\":{}}}}", false, "вложенность глубже 3"},
        {"\"0123456789\"", true, ""},
        {"\"0123456789a\"", false, "строка длиннее 10 байт"},
        {"{\"0123456789a\":1}", false, "строка длиннее 10 байт"},
        {"\"ЖЖЖЖЖ\"", true, ""},  // ten bytes
        {"\"ЖЖЖЖЖЖ\"", false, "строка длиннее 10 байт"},
        {"[1,2,3,4,5]", true, ""},
        {"[1,2,3,4,5,6]", false, "значений больше 6"},
        {"1" + std::string(64, '0'), false, "число слишком длинное"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TJsonRead read = read_json(c.text, limits);
        EXPECT_EQ(read.value.has_value(), c.valid) << read.problem;
        EXPECT_NE(read.problem.find(c.why), std::string::npos) << read.problem;
    }
    // Nesting far beyond the limit is refused without going down it.
    EXPECT_FALSE(read_json(std::string(100000, '['), TJsonLimits{1 << 20, 16, 1024, 1 << 20}).value);
}

// What is written reads back as the same text, whatever it holds.
TEST(Json, StringsWrittenReadBackAsTheyWere) {
    for (const std::string& text :
         {std::string(), std::string("Драконы \"Север\" \\ 1"), std::string("a\nb\tc\x01\x7f"),
          std::string("</script>"), std::string("\xe2\x80\xa8 😀")}) {
        SCOPED_TRACE(text);
        const std::string written = json_string(text);
        EXPECT_EQ(written.find('\n'), std::string::npos);
        const TJsonRead read = read_json(written);
        ASSERT_TRUE(read.value) << read.problem << " " << written;
        EXPECT_EQ(*read.value->string(), text);
    }
    // A byte out of place (a file's name from an older system) never makes the document unreadable.
    const TJsonRead read = read_json(json_string("\xcf\xe5\xf0 Ж \xd0"));
    ASSERT_TRUE(read.value) << read.problem;
    EXPECT_EQ(*read.value->string(), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd Ж \xef\xbf\xbd");
}

}  // namespace
