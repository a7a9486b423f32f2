/*
 * Cuts, fills in, measures, folds and cleans UTF-8 text, keeping no state between calls. The
 * functions that work by character step with sequence_length, which returns at least 1, so their
 * loops advance even over malformed bytes. one_line and has_line_break both rely on line_break_at,
 * which settles in one place what counts as a break.
 */
#include "text.h"

#include "encoding.h"

std::string trim_spaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // Covers the empty text and one of spaces only; past this point a last non-space exists as
    // well.
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> split_command(std::string_view text) {
    std::vector<std::string> tokens;
    const std::string trimmed = trim_spaces(text);
    if (trimmed.empty()) {
        return tokens;
    }
    // The trimmed text neither starts nor ends with a space, so empty tokens can arise only in the
    // middle: "a  b" gives "a", "" and "b".
    std::size_t start = 0;
    while (true) {
        const auto space = trimmed.find(' ', start);
        if (space == std::string::npos) {
            tokens.push_back(trimmed.substr(start));
            return tokens;
        }
        tokens.push_back(trimmed.substr(start, space - start));
        start = space + 1;
    }
}

std::string with_values(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string result;
    result.reserve(text.size());
    auto next = values.begin();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t mark = text.find("%s", at);
        // When values run out, the remaining marks stay in the text: "%s of %s" with only "3"
        // gives "3 of %s". Surplus values are ignored.
        if (mark == std::string_view::npos || next == values.end()) {
            result.append(text.substr(at));
            break;
        }
        result.append(text.substr(at, mark - at));
        result.append(*next++);
        // The search goes on in `text` and not in the result, so a "%s" inside an inserted value
        // is not filled in.
        at = mark + 2;
    }
    return result;
}

namespace {

// Length of the UTF-8 sequence that starts at `pos`, or 1 for a byte that starts none.
std::size_t sequence_length(std::string_view text, std::size_t pos) {
    // char may be signed, and then bytes from 0x80 up would be negative and pass the first test
    // below.
    const auto lead = static_cast<unsigned char>(text[pos]);
    // The top bits of the lead byte give the length: 0xD0 >> 5 is 6, so two bytes. A continuation
    // byte matches no pattern and counts as 1.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 1;
    // A sequence cut off by the end of the text is taken byte by byte, which also keeps the loop
    // below inside the text.
    if (pos + length > text.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

}  // namespace

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += sequence_length(text, pos)) {
        ++count;
    }
    return count;
}

std::string utf8_prefix(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    // A count beyond the text's length yields the whole text, and a valid sequence is not split.
    for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) {
        pos += sequence_length(text, pos);
    }
    return std::string(text.substr(0, pos));
}

std::string fold_case(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = sequence_length(text, pos);
        const char32_t cp =
            length == 1 ? static_cast<unsigned char>(text[pos]) : decode_utf8_char(text.substr(pos, length));
        char32_t lower = cp;
        if (cp >= U'A' && cp <= U'Z') {
            lower = cp + 0x20;
        } else if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) {  // Latin-1 capitals
            lower = cp + 0x20;
        } else if (cp >= 0x410 && cp <= 0x42F) {  // А..Я
            lower = cp + 0x20;
        } else if (cp >= 0x400 && cp <= 0x40F) {  // Ѐ..Џ, Ё among them
            lower = cp + 0x50;
        } else if (cp == 0x490) {  // Ґ
            lower = 0x491;
        }
        if (lower == cp) {
            folded.append(text.substr(pos, length));
        } else {
            append_utf8(folded, lower);
        }
        pos += length;
    }
    return folded;
}

namespace {
// The length of the line break starting at `at`, 0 when there is none.
std::size_t line_break_at(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    // Must come before the single CR test, or one CR LF would count as two breaks and become two
    // spaces.
    if (rest.starts_with("\r\n")) {
        return 2;
    }
    if (rest.starts_with('\r') || rest.starts_with('\n')) {
        return 1;
    }
    if (rest.starts_with("\xC2\x85")) {
        return 2;  // next line
    }
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
        return 3;  // line and paragraph separators
    }
    return 0;
}
}  // namespace

bool has_line_break(std::string_view text) {
    // One pass over the bytes: a search per candidate byte would scan the text four times.
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // The four bytes only pick candidates, as 0xC2 and 0xE2 also begin ordinary characters. A
        // new kind of break in line_break_at needs its first byte listed here too.
        if ((c == '\r' || c == '\n' || c == '\xC2' || c == '\xE2') && line_break_at(text, at) > 0) {
            return true;
        }
    }
    return false;
}

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // A C1 control is 0xC2 followed by 0x80 to 0x9F; a no-break space, 0xC2 0xA0, is therefore
        // left alone.
        const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                        static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            shown += '?';
            // Skips the second byte, so that the pair shows as one '?'.
            at += c1 ? 1 : 0;
        } else {
            shown += text[at];
        }
    }
    return shown;
}

std::string one_line(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = line_break_at(text, at)) {
            line += ' ';
            at += length;
        } else {
            line += text[at++];
        }
    }
    return line;
}
