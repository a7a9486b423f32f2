/*
 * Turns JSON text into a tree of TJson values and writes strings back as JSON. read_json runs one
 * TJsonReader, whose read() checks the size and then descends through parse_value into
 * parse_object and parse_array, which call parse_value again for their children. The parsing steps
 * share one cursor, at_; a fault goes through fail(), which keeps the first reason and place, and
 * the false it returns unwinds the callers. The tree is handed out only when the whole text was
 * consumed. utf8_sequence serves both directions: the reader refuses a bad byte, the writer
 * replaces it.
 */
#include "json.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

// The length of the valid UTF-8 sequence `text` begins with (one that is overlong, a surrogate or
// beyond U+10FFFF is not); 0 when there is none.
std::size_t utf8_sequence(std::string_view text) {
    // Byte 0 is read without a check, so the caller must pass a text that is not empty.
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    // C0 and C1 could only begin overlong forms, F5 and above only codes beyond U+10FFFF, and 80
    // to BF are continuation bytes; all of these fall through to 0.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, code = first & 0x1Fu, least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, code = first & 0x0Fu, least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, code = first & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below the least 0x800 for
    // three bytes; ED A0 80 gives the surrogate D800; F4 90 80 80 gives 0x110000.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::optional<bool> TJson::boolean() const {
    return kind_ == TKind::boolean ? std::optional<bool>(boolean_) : std::nullopt;
}

std::optional<int64_t> TJson::integer() const {
    // The spelling decides, not the value: "2.0" and "1e3" give nothing although they are whole. A
    // number beyond 64 bits, such as 9223372036854775808, is turned away by the from_chars error
    // below.
    if (kind_ != TKind::number || text_.find_first_of(".eE") != std::string::npos) {
        return std::nullopt;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), value);
    if (error != std::errc() || end != text_.data() + text_.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> TJson::number() const {
    if (kind_ != TKind::number) {
        return std::nullopt;
    }
    // The digits were checked when read; strtod takes exactly that grammar.
    return std::strtod(text_.c_str(), nullptr);
}

const std::string* TJson::string() const {
    return kind_ == TKind::string ? &text_ : nullptr;
}

const std::vector<TJson>* TJson::items() const {
    return kind_ == TKind::array ? &items_ : nullptr;
}

const std::vector<std::pair<std::string, TJson>>* TJson::members() const {
    return kind_ == TKind::object ? &members_ : nullptr;
}

const TJson* TJson::find(std::string_view key) const {
    if (kind_ != TKind::object) {
        return nullptr;
    }
    // A linear scan in the order of the text. parse_object refuses repeated keys, so the first
    // match is the only one.
    for (const auto& [name, value] : members_) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

// One pass over the text, by recursive descent; the first fault ends it.
class TJsonReader {
public:
    TJsonReader(std::string_view text, const TJsonLimits& limits) : text_(text), limits_(limits) {}

    TJsonRead read() {
        TJsonRead result;
        // Tested before any parsing, so an oversized text costs no work; a text of exactly
        // max_bytes is accepted.
        if (text_.size() > limits_.max_bytes) {
            result.problem = "текст длиннее " + std::to_string(limits_.max_bytes) + " байт";
            return result;
        }
        TJson value;
        skip_space();
        if (parse_value(value, 0)) {
            skip_space();
            // A complete value is not enough: in "1 2" the cursor stops at the 2, and the value
            // already built is dropped.
            if (at_ == text_.size()) {
                result.value = std::move(value);
                return result;
            }
            fail("после значения есть что-то ещё");
        }
        // Reached only after fail() has run, so there is a reason to report. The position is the
        // byte offset plus one.
        result.problem = "символ " + std::to_string(problem_at_ + 1) + ": " + problem_;
        return result;
    }

private:
    bool fail(std::string why) {
        // The empty problem_ marks that no fault is recorded yet, so each message has to be
        // non-empty. Returning false lets a caller record the fault and leave in one statement.
        if (problem_.empty()) {
            problem_ = std::move(why);
            problem_at_ = at_;
        }
        return false;
    }
    void skip_space() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    bool literal(std::string_view word) {
        // at_ never passes the end of the text, so substr cannot throw; a remainder that is too
        // short simply compares unequal. "truex" passes here, and its "x" is refused by the
        // caller, which expects a separator, a closing bracket or the end.
        if (text_.substr(at_, word.size()) != word) {
            return fail("неизвестное значение");
        }
        at_ += word.size();
        return true;
    }
    bool parse_value(TJson& value, int depth) {
        // Containers count as well as what they hold, keys do not: "[1,2]" makes three values. The
        // count runs over the whole text, so many small arrays cannot get round the limit.
        if (++values_ > limits_.max_values) {
            return fail("значений больше " + std::to_string(limits_.max_values));
        }
        if (at_ >= text_.size()) {
            return fail("текст кончился раньше значения");
        }
        switch (text_[at_]) {
            case '{':
                // Only containers add to the depth. The outermost one gets 1, so with max_depth 16
                // the seventeenth nested one is refused before it recurses, which bounds the use
                // of the stack.
                return parse_object(value, depth + 1);
            case '[':
                return parse_array(value, depth + 1);
            case '"':
                value.kind_ = TJson::TKind::string;
                return parse_string(value.text_);
            case 't':
                value.kind_ = TJson::TKind::boolean;
                value.boolean_ = true;
                return literal("true");
            case 'f':
                // boolean_ is left at its initial false, as kind_ is left at null for "null"
                // below. This relies on value being freshly constructed, which read(),
                // parse_object and parse_array see to.
                value.kind_ = TJson::TKind::boolean;
                return literal("false");
            case 'n':
                return literal("null");
            default:
                // Any other character is tried as a number, so a stray letter, or the "]" after
                // the trailing comma in "[1,]", is reported as a missing digit.
                value.kind_ = TJson::TKind::number;
                return parse_number(value.text_);
        }
    }
    bool parse_object(TJson& value, int depth) {
        if (depth > limits_.max_depth) {
            return fail("вложенность глубже " + std::to_string(limits_.max_depth));
        }
        value.kind_ = TJson::TKind::object;
        ++at_;
        skip_space();
        // An empty object is settled here, because the loop below demands a key each time round;
        // that is also what refuses the trailing comma in {"a":1,}.
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            skip_space();
            if (at_ >= text_.size() || text_[at_] != '"') {
                return fail("ожидался ключ в кавычках");
            }
            std::string key;
            if (!parse_string(key)) {
                return false;
            }
            skip_space();
            if (at_ >= text_.size() || text_[at_] != ':') {
                return fail("ожидалось «:»");
            }
            ++at_;
            skip_space();
            // The member is added first and its value parsed in place, which saves moving a
            // finished subtree. The reference stays valid during the recursion, since deeper calls
            // grow only the vectors of that child.
            value.members_.emplace_back(std::move(key), TJson{});
            if (!parse_value(value.members_.back().second, depth)) {
                return false;
            }
            skip_space();
            if (at_ >= text_.size()) {
                return fail("объект не закрыт");
            }
            if (text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (text_[at_] != '}') {
                return fail("ожидалось «,» или «}»");
            }
            ++at_;
            break;
        }
        // One key once: a reader that takes the first and one that takes the last must never
        // disagree about what was sent.
        std::vector<std::string_view> names;
        for (const auto& [name, member] : value.members_) {
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
            return fail("ключ повторяется в объекте");
        }
        return true;
    }
    bool parse_array(TJson& value, int depth) {
        if (depth > limits_.max_depth) {
            return fail("вложенность глубже " + std::to_string(limits_.max_depth));
        }
        value.kind_ = TJson::TKind::array;
        ++at_;
        skip_space();
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            skip_space();
            // The element exists before its value is read. If the parse fails it stays
            // half-filled, which does no harm because read() then discards the whole tree.
            value.items_.emplace_back();
            if (!parse_value(value.items_.back(), depth)) {
                return false;
            }
            skip_space();
            if (at_ >= text_.size()) {
                return fail("массив не закрыт");
            }
            if (text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (text_[at_] != ']') {
                return fail("ожидалось «,» или «]»");
            }
            ++at_;
            return true;
        }
    }
    bool digits() {
        const std::size_t from = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        return at_ > from || fail("ожидалась цифра");
    }
    bool parse_number(std::string& out) {
        const std::size_t from = at_;
        if (text_[at_] == '-') {
            ++at_;
        }
        // For "01" the integer part ends with the zero and the "1" is left over, to be refused by
        // the caller as something other than a separator, a bracket or the end.
        if (at_ < text_.size() && text_[at_] == '0') {
            ++at_;  // a zero stands alone: no leading zeros
        } else if (!digits()) {
            return false;
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (!digits()) {
                return false;
            }
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
                ++at_;
            }
            if (!digits()) {
                return false;
            }
        }
        // Sign, point and exponent count towards the 64 characters, and exactly 64 still pass.
        if (at_ - from > 64) {
            return fail("число слишком длинное");
        }
        // The spelling is kept and converted only on request, so integer() can return a large
        // 64-bit value exactly, without a detour through double.
        out.assign(text_.substr(from, at_ - from));
        return true;
    }
    int hex4() {
        // The subtraction cannot wrap, because at_ is at most the size. On a failure at_ stays
        // before the digits, so the problem points at them; only success moves it.
        if (text_.size() - at_ < 4) {
            return -1;
        }
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_ + static_cast<std::size_t>(i)];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return -1;
            }
            value = value * 16 + digit;
        }
        at_ += 4;
        return value;
    }
    // The code must not be a surrogate; parse_string joins or refuses those first. For example
    // 0x44F takes two bytes: 0xC0 | 0x11 is D1 and 0x80 | 0x0F is 8F.
    static void append_utf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    bool parse_string(std::string& out) {
        ++at_;  // the opening quote
        for (;;) {
            // Tested before each step, the closing quote included, so a string of exactly
            // max_string bytes passes. One step adds at most four bytes, so the buffer never grows
            // further than that past the limit.
            if (out.size() > limits_.max_string) {
                return fail("строка длиннее " + std::to_string(limits_.max_string) + " байт");
            }
            if (at_ >= text_.size()) {
                return fail("строка не закрыта");
            }
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            // Raw tabs and line breaks are refused too; inside a string they have to come as
            // escapes. 0x7F is let through.
            if (c < 0x20) {
                return fail("управляющий символ внутри строки");
            }
            if (c >= 0x80) {
                const std::size_t length = utf8_sequence(text_.substr(at_));
                if (length == 0) {
                    return fail("строка не в UTF-8");
                }
                out.append(text_.substr(at_, length));
                at_ += length;
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                ++at_;
                continue;
            }
            ++at_;
            if (at_ >= text_.size()) {
                return fail("строка не закрыта");
            }
            const char escaped = text_[at_++];
            switch (escaped) {
                case '"':
                case '\\':
                case '/':
                    out += escaped;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    int code = hex4();
                    if (code < 0) {
                        return fail("после \\u нужны четыре шестнадцатеричные цифры");
                    }
                    if (code >= 0xDC00 && code <= 0xDFFF) {
                        return fail("вторая половина суррогатной пары без первой");
                    }
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (text_.substr(at_, 2) != "\\u") {
                            return fail("первая половина суррогатной пары без второй");
                        }
                        at_ += 2;
                        const int low = hex4();
                        // hex4 answers -1 for bad digits, which is also below 0xDC00, so this one
                        // test covers both a malformed escape and a code that is no second half.
                        if (low < 0xDC00 || low > 0xDFFF) {
                            return fail("первая половина суррогатной пары без второй");
                        }
                        // Each half carries ten bits. For D83D DE00 that is 0x10000 + (0x3D << 10)
                        // + 0x200 = 0x1F600.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(out, static_cast<uint32_t>(code));
                    break;
                }
                default:
                    return fail("неизвестная последовательность после «\\»");
            }
        }
    }

    std::string_view text_;
    // A reference, so the limits must outlive the reader. In read_json they do: even the default
    // argument lives until the call is over.
    const TJsonLimits& limits_;
    std::size_t at_ = 0;
    std::size_t values_ = 0;
    std::string problem_;
    std::size_t problem_at_ = 0;
};

TJsonRead read_json(std::string_view text, const TJsonLimits& limits) {
    return TJsonReader(text, limits).read();
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // Text that is not UTF-8 (a file's name from an older system, say) would make the whole
            // document unreadable to a strict reader: a byte out of place becomes U+FFFD.
            const std::size_t length = utf8_sequence(text.substr(at));
            // Only one byte is passed over here, so a cut sequence gives a replacement for each of
            // its bytes: E2 82 before a quote becomes two U+FFFD.
            if (length == 0) {
                out += "\ufffd";
            } else {
                out.append(text.substr(at, length));
                // The loop's own ++at accounts for the last byte of the sequence.
                at += length - 1;
            }
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}
