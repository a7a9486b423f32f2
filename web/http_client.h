// Asking a desk's board over HTTP/1.1 on plain sockets, for the tournament program: one request on
// a connection of its own, never blocking (the caller's loop watches the descriptor and calls
// ready()), the answer read by THttpAnswerReader within its limits. A name is looked up on a thread
// of its own, so that a slow name server holds back only the desk it names.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "http_reader.h"

// A desk's address as «Табло в сети…» shows it: "http://HOST:PORT" (the port 80 when not given; a
// trailing "/" allowed). `text` is the address written back the one way ("http://host:port").
struct THttpAddress {
    std::string host;
    uint16_t port = 80;
    std::string text;
};
// Nothing, and the reason in `why`, for anything else (https, a user, a path, a port out of range).
std::optional<THttpAddress> parse_http_address(std::string_view text, std::string& why);

// Where a name stands on the network, looked up on a thread of its own; asked again and again by
// the caller's loop until it is known.
class THostLookup {
public:
    THostLookup(const std::string& host, uint16_t port);
    // Whether the answer is in; then address() or problem().
    bool done() const;
    std::optional<sockaddr_storage> address() const;
    std::string problem() const;

private:
    struct TState;
    std::shared_ptr<TState> state_;  // shared with the looking thread, which may outlive this
};
// A numeric address at once (nothing for a name).
std::optional<sockaddr_storage> numeric_address(const std::string& host, uint16_t port);

class THttpExchange {
public:
    // Connects to `to` and asks GET `path` of `address`; the connection is closed after the answer.
    THttpExchange(const sockaddr_storage& to, const THttpAddress& address, const std::string& path,
                  THttpAnswerReader::TLimits limits);
    ~THttpExchange();
    THttpExchange(const THttpExchange&) = delete;
    THttpExchange& operator=(const THttpExchange&) = delete;

    int fd() const { return fd_; }
    // What to wait for on fd(): writable while connecting and sending, readable after.
    short events() const;
    // The descriptor is ready: connects, sends, or reads what has come, never waiting.
    void ready();
    // Nothing more to do: the answer is complete, or the exchange failed (problem() says why).
    bool finished() const { return failed_ || answer_.complete(); }
    bool failed() const { return failed_; }
    const std::string& problem() const { return problem_; }
    // Whether anything of the answer has come.
    bool heard() const { return heard_; }
    THttpAnswerReader& answer() { return answer_; }

private:
    void fail(std::string why);

    int fd_ = -1;
    bool connected_ = false;
    bool failed_ = false;
    bool heard_ = false;
    std::string problem_;
    std::string request_;
    std::size_t sent_ = 0;
    THttpAnswerReader answer_;
};
