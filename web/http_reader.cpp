/*
 * Reads an HTTP answer and an event stream piece by piece, however the network cuts them.
 * THttpAnswerReader::take() gathers the head in pending_, take_head() checks it and picks how the
 * body is framed, and take_body() then moves through the states until the answer is done or
 * failed. Body bytes collect in body_ until read_body() takes them. TEventStreamReader splits text
 * into lines and calls back with each event that has data; both keep unfinished pieces between
 * calls.
 */
#include "http_reader.h"

#include <algorithm>
#include <cctype>

namespace {

// Header fields at most; more is no desk's answer.
constexpr std::size_t most_headers = 100;
// A chunk's size line: the size in hex and any extensions.
constexpr std::size_t longest_size_line = 256;

// The cast to unsigned char is needed: tolower() is undefined for a negative char, which a byte
// above 0x7F can be.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_token_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) != 0 || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A decimal length of at most 15 digits (far beyond any limit here); nothing for anything else.
std::optional<std::size_t> decimal(std::string_view text) {
    if (text.empty() || text.size() > 15) {
        return std::nullopt;
    }
    // Fifteen digits stay below 10^15, so the multiplication cannot overflow a 64-bit size.
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

}  // namespace

// Always returns false, so that a caller can fail and return in one statement. The first reason
// stays, and the body is dropped so that a broken answer cannot be taken for a short one.
bool THttpAnswerReader::fail(std::string why) {
    if (state_ != TState::failed) {
        state_ = TState::failed;
        problem_ = std::move(why);
        body_.clear();
    }
    return false;
}

// Names are stored in lower case, so any spelling finds them; of repeated fields the first is
// returned. The view points into headers_ and lives no longer than that entry.
std::optional<std::string_view> THttpAnswerReader::header(std::string_view name) const {
    const std::string wanted = lower(name);
    for (const auto& [field, value] : headers_) {
        if (field == wanted) {
            return std::string_view(value);
        }
    }
    return std::nullopt;
}

// Hands over what has gathered and leaves body_ empty, so a stream can be read in portions while
// the answer is still coming.
std::string THttpAnswerReader::read_body() {
    std::string taken;
    taken.swap(body_);
    return taken;
}

// Returns false once the answer has failed, and stays so. One call may cover the end of the head,
// the body and the end of the answer; bytes beyond that end are a failure.
bool THttpAnswerReader::take(std::string_view bytes) {
    if (state_ == TState::failed) {
        return false;
    }
    if (state_ == TState::done) {
        // Nothing may follow an answer on a connection that asked only one question.
        return bytes.empty() || fail("после ответа пришло ещё что-то");
    }
    if (state_ == TState::head) {
        const std::size_t before = pending_.size();
        // Copies no more than the limit plus the four closing bytes. With a limit of 8192 and 8000
        // bytes held, at most 196 are added, so a huge piece cannot swell the buffer.
        pending_.append(bytes.substr(0, limits_.head + 4 - std::min(before, limits_.head + 4)));
        const std::size_t end = pending_.find("\r\n\r\n");
        if (end == std::string::npos) {
            return pending_.size() <= limits_.head ||
                   fail("заголовки ответа длиннее " + std::to_string(limits_.head) + " байт");
        }
        if (end + 4 > limits_.head + 4) {
            return fail("заголовки ответа длиннее " + std::to_string(limits_.head) + " байт");
        }
        // What came after the head is the body's beginning.
        const std::size_t used = end + 4 - before;
        // Keeps the CR LF of the last line, so that take_head() finds one after every line. For
        // "HTTP/1.1 200 OK\r\n\r\n" the end is 15 and 17 bytes stay.
        pending_.resize(end + 2);
        if (!take_head()) {
            return false;
        }
        // The same buffer gathers chunk size lines and chunk ends next, so it must start empty.
        pending_.clear();
        // Only this call's share of the head is skipped. If 17 bytes of that 19-byte head were
        // held and "\r\nabc" comes, 2 are skipped and "abc" goes to the body.
        bytes.remove_prefix(used);
    }
    // Each successful pass takes at least one byte, because a state that expects data is left as
    // soon as its count reaches zero; so the loop ends.
    while (!bytes.empty() && state_ != TState::failed) {
        if (state_ == TState::done) {
            return fail("после ответа пришло ещё что-то");
        }
        if (!take_body(bytes)) {
            return false;
        }
    }
    return state_ != TState::failed;
}

// Expects the complete head in pending_, each line with its CR LF. On success the state is already
// the one the body needs, or done for a zero length.
bool THttpAnswerReader::take_head() {
    // The status line: "HTTP/1.x NNN reason".
    std::string_view head = pending_;
    const std::size_t line_end = head.find("\r\n");
    const std::string_view status_line = head.substr(0, line_end);
    // Twelve characters are the least, as in "HTTP/1.1 200"; the reason may be absent, but a
    // thirteenth character must be a space, so "HTTP/1.1 2000" is refused.
    if (status_line.size() < 12 ||
        !(status_line.starts_with("HTTP/1.1 ") || status_line.starts_with("HTTP/1.0 ")) ||
        !std::isdigit(static_cast<unsigned char>(status_line[9])) ||
        !std::isdigit(static_cast<unsigned char>(status_line[10])) ||
        !std::isdigit(static_cast<unsigned char>(status_line[11])) ||
        (status_line.size() > 12 && status_line[12] != ' ')) {
        return fail("это не ответ HTTP/1.1");
    }
    status_ = static_cast<unsigned>((status_line[9] - '0') * 100 + (status_line[10] - '0') * 10 +
                                    (status_line[11] - '0'));
    if (status_ < 100 || status_ >= 600) {
        return fail("это не ответ HTTP/1.1");
    }
    const bool old_version = status_line.starts_with("HTTP/1.0 ");
    head.remove_prefix(line_end + 2);
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head.remove_prefix(end + 2);
        const std::size_t colon = line.find(':');
        // The name must be made of token characters up to the colon. This also refuses a space
        // before the colon and a continuation line that begins with a space.
        if (colon == 0 || colon == std::string_view::npos ||
            !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), is_token_char)) {
            return fail("в заголовках ответа неверная строка");
        }
        const std::string_view value = trimmed(line.substr(colon + 1));
        // Lines are split at CR LF, so a lone CR or LF would still be inside the value; it is
        // refused here with the other control characters.
        if (std::any_of(value.begin(), value.end(), [](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return (byte < 0x20 && c != '\t') || byte == 0x7F;
            })) {
            return fail("в заголовках ответа неверная строка");
        }
        if (headers_.size() >= most_headers) {
            return fail("в ответе слишком много заголовков");
        }
        headers_.emplace_back(lower(line.substr(0, colon)), std::string(value));
    }
    if (status_ < 200) {
        return fail("промежуточный ответ " + std::to_string(status_) + " не ожидался");
    }
    const std::optional<std::string_view> encoding = header("Transfer-Encoding");
    const std::optional<std::string_view> length = header("Content-Length");
    // Looked at before the length: when both are given, the chunks decide and Content-Length is
    // not used. Only plain "chunked" is taken, so "gzip, chunked" fails.
    if (encoding) {
        if (lower(*encoding) != "chunked" || old_version) {
            return fail("кодирование ответа «" + std::string(*encoding) + "» не поддерживается");
        }
        chunked_ = true;
        state_ = TState::chunk_size;
        return true;
    }
    if (length) {
        // Two lengths that differ would be read one way here and another by a proxy: refused.
        for (const auto& [field, value] : headers_) {
            if (field == "content-length" && value != *length) {
                return fail("в ответе две разные длины");
            }
        }
        left_ = decimal(*length);
        if (!left_) {
            return fail("длина ответа — не число");
        }
        if (!limits_.stream && *left_ > limits_.body) {
            return fail("ответ длиннее " + std::to_string(limits_.body) + " байт");
        }
        // A zero length is finished now. No body byte will come to move the state on, and
        // connection_ended() would take the answer for one cut short.
        state_ = *left_ == 0 ? TState::done : TState::body;
        return true;
    }
    // left_ stays empty, which is how take_body() and connection_ended() know that the length was
    // not given.
    state_ = TState::body;  // up to the connection's end
    return true;
}

bool THttpAnswerReader::add_body(std::string_view bytes) {
    // Compared with what body_ holds at the moment, before the bytes are added, so body_ itself
    // never exceeds the limit. A stream has no such limit.
    if (!limits_.stream && body_.size() + bytes.size() > limits_.body) {
        return fail("ответ длиннее " + std::to_string(limits_.body) + " байт");
    }
    body_.append(bytes);
    return true;
}

// Does one step of the current state and removes the bytes it used from the front of `bytes`;
// take() calls it again for the rest.
bool THttpAnswerReader::take_body(std::string_view& bytes) {
    switch (state_) {
        case TState::body: {
            const std::size_t n = left_ ? std::min(*left_, bytes.size()) : bytes.size();
            if (!add_body(bytes.substr(0, n))) {
                return false;
            }
            bytes.remove_prefix(n);
            if (left_) {
                *left_ -= n;
                if (*left_ == 0) {
                    state_ = TState::done;
                }
            }
            return true;
        }
        case TState::chunk_size:
        case TState::trailers: {
            const std::size_t end = bytes.find('\n');
            // A line may come in parts: "1" and then "a\r\n" are joined in pending_ before they
            // are read as "1a". The length is checked on every part, so a line that never ends is
            // refused too.
            pending_.append(bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1));
            bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
            const std::size_t longest = state_ == TState::trailers ? limits_.head : longest_size_line;
            if (pending_.size() > longest) {
                return fail("строка размера части ответа слишком длинная");
            }
            if (end == std::string_view::npos) {
                return true;
            }
            if (pending_.size() < 2 || pending_[pending_.size() - 2] != '\r') {
                return fail("строка размера части ответа без CR LF");
            }
            const std::string line = pending_.substr(0, pending_.size() - 2);
            pending_.clear();
            if (state_ == TState::trailers) {
                // The empty line after the zero chunk and any trailers ends the answer:
                // "0\r\n\r\n" goes from chunk_size to trailers to done. Trailers are counted but
                // not kept.
                if (line.empty()) {
                    state_ = TState::done;
                } else if (++trailers_ > most_headers) {
                    return fail("в ответе слишком много заголовков");
                }
                return true;
            }
            // Extensions after ";" are ignored: "1a;x=y" gives "1a", which is 1 * 16 + 10 = 26
            // bytes. Eight hex digits at most keep the size within 32 bits.
            const std::string_view digits = std::string_view(line).substr(0, line.find(';'));
            std::size_t size = 0;
            if (digits.empty() || digits.size() > 8) {
                return fail("размер части ответа — не число");
            }
            for (const char c : digits) {
                const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                  : c >= 'a' && c <= 'f'                      ? c - 'a' + 10
                                  : c >= 'A' && c <= 'F'                      ? c - 'A' + 10
                                                                              : -1;
                if (digit < 0) {
                    return fail("размер части ответа — не число");
                }
                size = size * 16 + static_cast<std::size_t>(digit);
            }
            if (size == 0) {
                state_ = TState::trailers;
            } else {
                // left_ now counts the bytes of this chunk, not of the whole answer.
                left_ = size;
                state_ = TState::chunk_data;
            }
            return true;
        }
        case TState::chunk_data: {
            const std::size_t n = std::min(*left_, bytes.size());
            if (!add_body(bytes.substr(0, n))) {
                return false;
            }
            bytes.remove_prefix(n);
            *left_ -= n;
            if (*left_ == 0) {
                state_ = TState::chunk_end;
            }
            return true;
        }
        case TState::chunk_end: {
            // The CR LF after a chunk's data can itself be split between two reads, so up to two
            // bytes are gathered before they are compared.
            const std::size_t n = std::min(bytes.size(), 2 - pending_.size());
            pending_.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            if (pending_.size() < 2) {
                return true;
            }
            if (pending_ != "\r\n") {
                return fail("часть ответа не кончается CR LF");
            }
            pending_.clear();
            state_ = TState::chunk_size;
            return true;
        }
        default:
            return fail("ответ прочитан не так");
    }
}

// Closing completes only a body of unknown length; anywhere else before the end it means that the
// answer was cut short. After an earlier failure the first reason stays, as fail() keeps it.
void THttpAnswerReader::connection_ended() {
    if (state_ == TState::body && !left_ && !chunked_) {
        state_ = TState::done;  // a body framed by the connection's end
    } else if (state_ != TState::done) {
        fail(state_ == TState::head ? "соединение закрыто без ответа" : "соединение закрыто посреди ответа");
    }
}

// Accepts CR, LF or CR LF as a line's end. When a piece ends in CR and the next begins with LF,
// after_cr_ remembers it, and no false empty line ends the event early. Returns false when a line
// or an event's data grows beyond largest_.
bool TEventStreamReader::take(std::string_view bytes,
                              const std::function<void(const std::string&, const std::string&)>& on_event) {
    for (const char c : bytes) {
        if (c == '\n' && after_cr_) {
            after_cr_ = false;
            continue;  // CR LF ends one line
        }
        after_cr_ = c == '\r';
        if (c == '\r' || c == '\n') {
            if (!line(line_, on_event)) {
                return false;
            }
            line_.clear();
            continue;
        }
        line_ += c;
        if (line_.size() > largest_) {
            return false;
        }
    }
    return true;
}

// Collects fields until an empty line ends the event. "event: score", "data: 1", "data: 2" and an
// empty line call on_event with "score" and "1\n2".
bool TEventStreamReader::line(std::string_view text,
                              const std::function<void(const std::string&, const std::string&)>& on_event) {
    if (!started_) {
        started_ = true;
        // A byte order mark is allowed only at the very start of the stream; left there, it would
        // spoil the first field's name.
        if (text.starts_with("\xef\xbb\xbf")) {
            text.remove_prefix(3);
        }
    }
    if (text.empty()) {
        // An event without data, or with empty data, is not reported, but its name is still
        // cleared so that it cannot pass to the next one.
        if (has_data_ && !data_.empty()) {
            on_event(name_.empty() ? "message" : name_, data_);
        }
        name_.clear();
        data_.clear();
        has_data_ = false;
        return true;
    }
    if (text.front() == ':') {
        return true;  // a comment: the keep-alive line
    }
    const std::size_t colon = text.find(':');
    const std::string_view field = text.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    // Just one space is dropped: "data:  x" keeps the second as part of the value.
    if (value.starts_with(' ')) {
        value.remove_prefix(1);
    }
    if (field == "data") {
        if (has_data_) {
            data_ += '\n';
        }
        data_.append(value);
        has_data_ = true;
        // Each line is bounded in take(), but many data lines add up, so the joined text is
        // checked as well.
        return data_.size() <= largest_;
    }
    if (field == "event") {
        name_.assign(value);
    }
    return true;
}
