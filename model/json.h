// JSON as other programs send it, read strictly (RFC 8259 and nothing beyond it: no comments, no
// trailing commas, no leading zeros, no NaN, text in valid UTF-8, every key of an object once), and
// within limits, since what is read may come from any machine of the venue's network: the size of
// the text, how deep arrays and objects nest, how long a string is and how many values there are
// in all. What is not JSON within the limits is refused whole, with where and why; nothing is
// guessed. And the one way strings are written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TJson {
public:
    enum class TKind { null, boolean, number, string, array, object };

    TJson() = default;
    TKind kind() const { return kind_; }
    bool is_null() const { return kind_ == TKind::null; }

    // Each nothing when the value is of another kind.
    std::optional<bool> boolean() const;
    // A number without a fraction or an exponent that fits; nothing for any other.
    std::optional<int64_t> integer() const;
    std::optional<double> number() const;
    const std::string* string() const;
    const std::vector<TJson>* items() const;                            // an array's
    const std::vector<std::pair<std::string, TJson>>* members() const;  // an object's, in order
    // An object's member of that key; nothing when there is none or this is no object.
    const TJson* find(std::string_view key) const;

private:
    friend class TJsonReader;
    TKind kind_ = TKind::null;
    bool boolean_ = false;
    std::string text_;  // a string's value, a number's digits
    std::vector<TJson> items_;
    std::vector<std::pair<std::string, TJson>> members_;
};

struct TJsonLimits {
    std::size_t max_bytes = 1024 * 1024;
    int max_depth = 16;                  // arrays and objects within each other
    std::size_t max_string = 64 * 1024;  // bytes of one string or key, as decoded
    std::size_t max_values = 100000;     // values of every kind in all
};

struct TJsonRead {
    std::optional<TJson> value;
    std::string problem;  // where and why, when there is no value: "символ 12: ожидалось «:»"
};
TJsonRead read_json(std::string_view text, const TJsonLimits& limits = {});

// `text` as a JSON string, quotes included: the quote, the backslash and the control characters
// escaped, a byte that is not part of UTF-8 written as U+FFFD, everything else as it is.
void append_json_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);
