/*
 * Converts text between Windows-1251 and UTF-8 and decides which of the two a configuration file
 * holds. Both directions rest on one mapping from byte to code point: decoding encodes its upper
 * half into strings, encoding inverts it into look-up tables, so a change to the mapping carries
 * over to both. The tables are function-local statics, built on first use and only read
 * afterwards. UTF-8 input is judged by one strict sequence check, and bytes that fail it are
 * replaced one at a time, so a damaged text still converts to its end.
 */
#include "encoding.h"

#include <array>

namespace {

// Unicode of the Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are А..я in order.
// 0x98 has no character in the code page and keeps its own value so that it survives a round trip.
constexpr std::array<char16_t, 64> cp1251_high = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// The alphabet is contiguous in both encodings, so an offset serves: 0xC0 gives U+0410 and 0xFF
// gives U+044F. Only 0x80..0xBF needs the array, whose 64 entries match that range exactly.
char32_t cp1251_char(unsigned char byte) {
    if (byte < 0x80) {
        return byte;
    }
    if (byte >= 0xC0) {
        return 0x410 + (byte - 0xC0);
    }
    return cp1251_high[byte - 0x80];
}

// Length of a valid UTF-8 sequence at `pos`, 0 if the bytes there are not one.
std::size_t valid_sequence(std::string_view bytes, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(bytes[pos]);
    if (b0 < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The smallest code point that really needs this many bytes; a lower result means an overlong
    // form.
    char32_t min = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, min = 0x80, cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, min = 0x800, cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads the continuation bytes without checking bounds.
    if (pos + length > bytes.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[pos + i]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The bit patterns alone admit too much: C0 80 decodes to 0, below the minimum of 0x80, and ED
    // A0 80 to the surrogate U+D800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

// The lead byte carries the length and the top bits, each following byte six more: U+0416 becomes
// D0 96. The code point is not checked, so surrogates and values above U+10FFFF are for the caller
// to keep out.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The length is taken from the size of the view, not from the lead byte, so the caller must cut
// out exactly one checked sequence. An empty view gives 0.
char32_t decode_utf8_char(std::string_view sequence) {
    if (sequence.empty()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(sequence[0]);
    const std::size_t length = sequence.size();
    char32_t cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t i = 1; i < length; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    }
    return cp;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {  // most of a configuration is ASCII
            ++pos;
            continue;
        }
        const std::size_t length = valid_sequence(bytes, pos);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

std::string cp1251_to_utf8(std::string_view bytes) {
    // The upper half of the code page encoded once; runs of ASCII are copied as they stand.
    static const auto upper = [] {
        std::array<std::string, 128> encoded;
        for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
            append_utf8(encoded[byte - 0x80], cp1251_char(static_cast<unsigned char>(byte)));
        }
        return encoded;
    }();
    std::string out;
    out.reserve(bytes.size() * 2);
    // Start of the ASCII run not yet copied; it is flushed before each upper-half byte and once
    // more after the loop.
    std::size_t run = 0;
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        if (byte >= 0x80) {
            out.append(bytes.substr(run, pos - run));
            out += upper[byte - 0x80];
            run = pos + 1;
        }
    }
    out.append(bytes.substr(run));
    return out;
}

void append_cp1251(std::string& out, std::string_view text, std::size_t& unmappable, bool one_line) {
    // Every character of the code page lies below U+2200: one table look-up per character.
    static const auto table = [] {
        // Zero marks a code point without a byte. ASCII entries stay zero too, which is harmless
        // because the loop below handles ASCII before it looks here.
        std::array<unsigned char, 0x2200> bytes{};
        for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
            bytes[cp1251_char(static_cast<unsigned char>(byte))] = static_cast<unsigned char>(byte);
        }
        return bytes;
    }();
    // The two-byte sequences of the Russian alphabet (lead byte D0 or D1), looked up directly.
    static const auto cyrillic = [] {
        std::array<std::array<unsigned char, 64>, 2> bytes{};
        for (unsigned lead = 0; lead < 2; ++lead) {
            for (unsigned trail = 0; trail < 64; ++trail) {
                // Rebuilds the code point from the payload bits: D1 8F is lead 1, trail 0x0F,
                // giving U+044F and so byte 0xFF.
                bytes[lead][trail] = table[((0x10 | lead) << 6) | trail];
            }
        }
        return bytes;
    }();
    // Locals only in the loop: the bytes written through `target` could otherwise alias them.
    const std::size_t size = text.size();
    const char* const data = text.data();
    std::size_t written = out.size();
    // Each pass of the loop writes one byte and consumes at least one, so this size suffices for
    // '?' and spaces as well.
    out.resize(written + size);  // never longer than the UTF-8 it comes from
    char* const target = out.data();
    std::size_t missing = 0;
    for (std::size_t pos = 0; pos < size;) {
        const auto lead = static_cast<unsigned char>(data[pos]);
        if (lead < 0x80) {
            if (one_line && (lead == '\r' || lead == '\n')) {
                target[written++] = ' ';
                pos += lead == '\r' && pos + 1 < size && data[pos + 1] == '\n' ? 2 : 1;
                continue;
            }
            target[written++] = static_cast<char>(lead);
            ++pos;
            continue;
        }
        // At the end of the text this is 0, which fails the continuation test, so a cut-off lead
        // byte falls through to the '?' branch.
        const auto next = pos + 1 < size ? static_cast<unsigned char>(data[pos + 1]) : 0;
        if ((lead == 0xD0 || lead == 0xD1) && (next & 0xC0) == 0x80) {
            if (const unsigned char byte = cyrillic[lead & 1][next & 0x3F]; byte != 0) {
                target[written++] = static_cast<char>(byte);
                pos += 2;
                continue;
            }
        }
        char32_t cp = 0;
        std::size_t length = 0;
        // C0 and C1 could only start overlong forms; from C2 to DF any continuation byte completes
        // a valid sequence, so the full check can be skipped.
        if (lead >= 0xC2 && lead <= 0xDF && (next & 0xC0) == 0x80) {
            cp = static_cast<char32_t>((lead & 0x1F) << 6 | (next & 0x3F));  // Cyrillic: the usual case
            length = 2;
        } else {
            length = valid_sequence(std::string_view(data, size), pos);
            if (length != 0) {
                cp = decode_utf8_char(std::string_view(data + pos, length));
            }
        }
        // Has to precede the table look-up: the code page lacks these three, and they would be
        // counted as unmappable.
        if (one_line && length != 0 && (cp == 0x85 || cp == 0x2028 || cp == 0x2029)) {
            target[written++] = ' ';  // next line, line and paragraph separators
            pos += length;
            continue;
        }
        const unsigned char byte = length != 0 && cp < table.size() ? table[cp] : 0;
        if (byte == 0) {
            target[written++] = '?';  // a stray byte, or a character the code page lacks
            ++missing;
            // A valid character is skipped whole and costs one '?', even at four bytes; a stray
            // byte is skipped alone, so that decoding picks up again at the next one.
            pos += length != 0 ? length : 1;
            continue;
        }
        target[written++] = static_cast<char>(byte);
        pos += length;
    }
    out.resize(written);
    // Added rather than assigned, so one counter can run over several calls.
    unmappable += missing;
}

// Line breaks are kept as they are, and `replaced` is overwritten, not added to.
std::string utf8_to_cp1251(std::string_view text, std::size_t* replaced) {
    std::string out;
    std::size_t unmappable = 0;
    append_cp1251(out, text, unmappable);
    if (replaced != nullptr) {
        *replaced = unmappable;
    }
    return out;
}

std::string decode_config_text(std::string_view bytes) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (bytes.substr(0, bom.size()) == bom) {
        // Declared UTF-8; a broken sequence inside still must not pass through as raw bytes.
        const std::string_view body = bytes.substr(bom.size());
        if (is_valid_utf8(body)) {
            return std::string(body);
        }
        std::string out;
        for (std::size_t pos = 0; pos < body.size();) {
            const std::size_t length = valid_sequence(body, pos);
            if (length == 0) {
                // One U+FFFD for each byte that starts no valid sequence, so a single broken
                // character may leave several.
                append_utf8(out, 0xFFFD);
                ++pos;
            } else {
                out.append(body.substr(pos, length));
                pos += length;
            }
        }
        return out;
    }
    bool multibyte = false;
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            multibyte = true;
            break;
        }
    }
    // Windows-1251 Russian rarely passes the check: in CF F0 the second byte is no continuation
    // byte, so the pair is read as U+041F U+0440. Pure ASCII takes the last return as well, which
    // copies it unchanged.
    if (multibyte && is_valid_utf8(bytes)) {
        return std::string(bytes);
    }
    return cp1251_to_utf8(bytes);
}
