/*
 * Parses a board's address, resolves its host and carries one GET over a non-blocking socket. The
 * caller's loop polls a lookup until it is done, builds an exchange from the address found, then
 * waits for events() on fd() and calls ready() until finished(). Each ready() goes as far as the
 * socket allows through connecting, sending and reading, and hands the bytes received to the
 * answer reader. Errors are not thrown: they stay as a text in problem().
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

std::optional<THttpAddress> parse_http_address(std::string_view text, std::string& why) {
    const std::string_view scheme = "http://";
    std::string lowered(text.substr(0, scheme.size()));
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered != scheme) {
        why = text.substr(0, 8) == "https://" || lowered == "https:/"
                  ? "табло отвечает по http://, а не по https://"
                  : "адрес табло начинается с http:// (например, http://192.168.1.20:8080)";
        return std::nullopt;
    }
    std::string_view rest = text.substr(scheme.size());
    if (rest.ends_with('/')) {
        rest.remove_suffix(1);
    }
    // One trailing slash is already gone, so a slash found here means a path (or a second slash),
    // and "@" a user name. Both are refused rather than ignored.
    if (rest.empty() || rest.find_first_of("/?#@ \t\\") != std::string_view::npos) {
        why =
            "в адресе табло после http:// нужны только компьютер и порт (например, http://192.168.1.20:8080)";
        return std::nullopt;
    }
    THttpAddress address;
    std::string_view host = rest;
    std::string_view port;
    if (rest.front() == '[') {  // an IPv6 address, in brackets
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            why = "в адресе табло не закрыта скобка";
            return std::nullopt;
        }
        host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') {
                why = "в адресе табло после скобки ожидался порт";
                return std::nullopt;
            }
            port = rest.substr(close + 2);
        }
    } else if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    if (host.empty() || host.size() > 253) {
        why = "в адресе табло нет имени или адреса компьютера";
        return std::nullopt;
    }
    if (!port.empty() || rest.find(':') != std::string_view::npos) {
        int number = 0;
        const bool digits =
            !port.empty() && port.size() <= 5 &&
            std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
        // At most five digits get here, so the number stays within 99999 and cannot overflow
        // before the range check.
        if (digits) {
            for (const char c : port) {
                number = number * 10 + (c - '0');
            }
        }
        if (!digits || number < 1 || number > 65535) {
            why = "порт в адресе табло — число от 1 до 65535";
            return std::nullopt;
        }
        address.port = static_cast<uint16_t>(number);
    }
    address.host.assign(host);
    std::transform(address.host.begin(), address.host.end(), address.host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool bracketed = address.host.find(':') != std::string::npos;
    address.text = "http://" + (bracketed ? "[" + address.host + "]" : address.host) + ":" +
                   std::to_string(address.port);
    return address;
}

// Tries IPv4, then IPv6, without touching the network. The family is set only after a successful
// parse, and the port is stored in network byte order.
std::optional<sockaddr_storage> numeric_address(const std::string& host, uint16_t port) {
    sockaddr_storage storage{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        return storage;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        return storage;
    }
    return std::nullopt;
}

// The lookup's result, owned jointly by the THostLookup and its thread. The mutex guards the other
// fields; `done` is set in the same locked section as the address or the problem, so a reader who
// sees it true finds the result complete.
struct THostLookup::TState {
    mutable std::mutex mutex;
    bool done = false;
    std::optional<sockaddr_storage> address;
    std::string problem;
};

THostLookup::THostLookup(const std::string& host, uint16_t port) : state_(std::make_shared<TState>()) {
    // A numeric host is answered here with no thread, so done() is true from the start and no lock
    // is needed yet.
    if (const std::optional<sockaddr_storage> numeric = numeric_address(host, port)) {
        state_->done = true;
        state_->address = numeric;
        return;
    }
    // The system's lookup blocks for as long as the name server takes: on a thread of its own, which
    // leaves the answer where the loop finds it (and, should the loop have gone, nobody reads it).
    std::thread([state = state_, host, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        // Locked only after getaddrinfo() has returned; held during it, the lock would make done()
        // block the caller's loop for the whole lookup.
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (error != 0 || found == nullptr) {
            state->problem = "компьютер «" + host + "» не найден в сети (" + ::gai_strerror(error) + ")";
        } else {
            sockaddr_storage storage{};
            // Only the first address found is kept; the others are not tried if it does not
            // answer.
            std::memcpy(&storage, found->ai_addr, std::min<std::size_t>(found->ai_addrlen, sizeof storage));
            state->address = storage;
        }
        if (found != nullptr) {
            ::freeaddrinfo(found);
        }
        state->done = true;
    }).detach();
}

bool THostLookup::done() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->done;
}

std::optional<sockaddr_storage> THostLookup::address() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->address;
}

std::string THostLookup::problem() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->problem;
}

// Builds the whole request, then starts connecting. A failure here is recorded, not thrown, so
// check finished() before waiting on fd(), which may be -1. The identity encoding is asked for
// because the answer is not decompressed here.
THttpExchange::THttpExchange(const sockaddr_storage& to, const THttpAddress& address, const std::string& path,
                             THttpAnswerReader::TLimits limits)
    : answer_(limits) {
    const bool bracketed = address.host.find(':') != std::string::npos;
    request_ =
        "GET " + path + " HTTP/1.1\r\nHost: " + (bracketed ? "[" + address.host + "]" : address.host) + ":" +
        std::to_string(address.port) +
        "\r\nUser-Agent: fieldtally-tournament\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
    fd_ = ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        fail(std::strerror(errno));
        return;
    }
    const socklen_t size = to.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), size) == 0) {
        // A connection can be made at once; otherwise EINPROGRESS is the normal case, and ready()
        // completes it later.
        connected_ = true;
    } else if (errno != EINPROGRESS) {
        fail(std::strerror(errno));
    }
}

THttpExchange::~THttpExchange() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

short THttpExchange::events() const {
    return !connected_ || sent_ < request_.size() ? POLLOUT : POLLIN;
}

void THttpExchange::fail(std::string why) {
    // The first reason is kept: a later error is usually a consequence of it.
    if (!failed_) {
        failed_ = true;
        problem_ = std::move(why);
    }
}

// Falls through its stages in one call: a socket just connected is written to at once, and a
// request fully sent is followed by a first read. Any stage that would block returns, and the next
// call resumes there.
void THttpExchange::ready() {
    if (finished()) {
        return;
    }
    if (!connected_) {
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == EINPROGRESS || error == EALREADY) {
            return;
        }
        if (error != 0) {
            fail(error == ECONNREFUSED ? "никто не слушает этот порт" : std::strerror(error));
            return;
        }
        // Connected only when the system says so: writable with no error, and a peer there.
        sockaddr_storage peer{};
        socklen_t peer_size = sizeof peer;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
            return;  // still connecting
        }
        connected_ = true;
    }
    // The socket may take just a part: if 100 bytes of 150 go, sent_ is 100 and the next call
    // starts from there. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE,
    // which would by default end the program.
    while (sent_ < request_.size()) {
        const ssize_t n = ::send(fd_, request_.data() + sent_, request_.size() - sent_, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                return;
            }
            fail(std::strerror(errno));
            return;
        }
        sent_ += static_cast<std::size_t>(n);
    }
    // Read what has come, a bounded amount a call: one desk sending without pause never keeps the
    // loop from the others.
    char buffer[16384];
    // Eight rounds of 16384 bytes make at most 131072 bytes a call; what remains keeps the
    // descriptor readable for the next one.
    for (int round = 0; round < 8; ++round) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            heard_ = true;
            if (!answer_.take(std::string_view(buffer, static_cast<std::size_t>(n)))) {
                fail(answer_.problem());
                return;
            }
            continue;
        }
        if (n == 0) {
            // The end of the connection may be the proper end of a body without a length, so the
            // reader decides. After this the answer is either complete or failed, and finished()
            // is true.
            answer_.connection_ended();
            if (answer_.failed()) {
                fail(answer_.problem());
            }
            return;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            fail(errno == ECONNRESET ? "соединение сброшено" : std::strerror(errno));
        }
        return;
    }
}
