// Reading what a server sends back, as its bytes arrive, for the tournament program that follows
// the desks: the answer to one HTTP/1.1 request (its status line, its headers, and its body framed
// by Content-Length, in chunks, or up to the connection's end), and the push channel's Server-Sent
// Events inside such a body. A desk is another machine of the venue's network and is trusted in
// nothing: every part has its limit (the head, each line, the body or each event), and an answer
// that breaks the grammar or a limit is refused whole, with the reason, never guessed at.
//
// Pure: no sockets here (http_client.h has them), so that both are tested and fuzzed on any bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class THttpAnswerReader {
public:
    struct TLimits {
        std::size_t head = 16 * 1024;    // the status line and the headers together
        std::size_t body = 1024 * 1024;  // a whole answer's body; a stream's is passed on as it comes
        bool stream = false;             // the body is passed on as it comes (read_body) without limit
    };
    explicit THttpAnswerReader(TLimits limits) : limits_(limits) {}

    // Takes the next bytes of the connection. False once the answer is refused (problem() says why);
    // it then takes nothing more.
    bool take(std::string_view bytes);
    // The connection ended: a body framed by the connection's end is complete now; an answer cut
    // short is refused.
    void connection_ended();

    bool head_read() const { return state_ != TState::head && state_ != TState::failed; }
    bool complete() const { return state_ == TState::done; }
    bool failed() const { return state_ == TState::failed; }
    const std::string& problem() const { return problem_; }
    unsigned status() const { return status_; }
    // A header's value (the first of that name, case ignored); nothing when there is none.
    std::optional<std::string_view> header(std::string_view name) const;
    // The body read so far; with a stream, what came since the last call (taken out).
    std::string read_body();
    const std::string& body() const { return body_; }

private:
    enum class TState { head, body, chunk_size, chunk_data, chunk_end, trailers, done, failed };
    bool fail(std::string why);
    bool take_head();
    bool take_body(std::string_view& bytes);
    bool add_body(std::string_view bytes);

    TLimits limits_;
    TState state_ = TState::head;
    std::string pending_;  // bytes of the head, of a chunk's size line or of the trailers not yet whole
    std::string body_;
    std::string problem_;
    unsigned status_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;  // names in lower case
    bool chunked_ = false;
    std::size_t trailers_ = 0;
    std::optional<std::size_t> left_;  // of the body (Content-Length) or of the chunk being read
};

// Server-Sent Events in the body of a push channel: a line ends with CR LF, LF or CR; "data:" lines
// make an event's data (joined with line feeds), "event:" names it, a blank line ends it; comments
// and other fields are passed over.
class TEventStreamReader {
public:
    explicit TEventStreamReader(std::size_t largest_event = 256 * 1024) : largest_(largest_event) {}
    // Each whole event in order, as `on_event(name, data)` (name "message" when it has none). False
    // when a line or an event is longer than the limit: the stream is to be given up.
    bool take(std::string_view bytes,
              const std::function<void(const std::string&, const std::string&)>& on_event);

private:
    bool line(std::string_view text,
              const std::function<void(const std::string&, const std::string&)>& on_event);

    std::size_t largest_;
    std::string line_;
    bool after_cr_ = false;  // the last byte was a CR: a LF now ends no second line
    bool started_ = false;   // past the byte order mark a stream may begin with
    std::string name_;
    std::string data_;
    bool has_data_ = false;
};
