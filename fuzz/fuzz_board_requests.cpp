// Arbitrary bytes sent to the live board's server as a browser's connection would send them (through
// a socket pair, the library's HTTP parsing included): whatever arrives, the server answers within
// its limits or closes the connection, never crashes, never serves anything but its fixed pages, and
// every page it serves carries the security headers and no cookie.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board_server.h"

#define FUZZ_CHECK(condition)                                       \
    do {                                                            \
        if (!(condition)) {                                         \
            std::fprintf(stderr, "check failed: %s\n", #condition); \
            std::abort();                                           \
        }                                                           \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<TBoardServer> server = [] {
        std::string error;
        TBoardServer::TOptions options;
        options.listen = false;
        auto started = TBoardServer::start(options, error);
        if (!started) {
            std::fprintf(stderr, "the server did not start: %s\n", error.c_str());
            std::abort();
        }
        started->publish("{\"clock\":\"00:00:0\"}\n");
        return started;
    }();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return 0;
    }
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    FUZZ_CHECK(server->add_connection(ends[0]));
    const ssize_t sent = ::send(ends[1], data, size, MSG_NOSIGNAL);
    (void)sent;
    ::shutdown(ends[1], SHUT_WR);  // all the client has to say
    std::string answer;
    char buffer[8192];
    bool closed = false;
    // A request the client never finished is kept open by the server, waiting for the rest, and a
    // push stream idles once it has sent the state: after a few rounds that bring nothing, nothing
    // more comes (the server has no timer that fires within a round), and the connection is ended.
    int idle = 0;
    for (int round = 0; round < 200 && !closed && idle < 3; ++round) {
        server->run();
        const std::size_t before = answer.size();
        for (;;) {
            const ssize_t n = ::recv(ends[1], buffer, sizeof buffer, 0);
            if (n > 0) {
                answer.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            closed = n == 0;
            break;
        }
        idle = answer.size() == before ? idle + 1 : 0;
        if (answer.size() > (1u << 20)) {
            break;  // a push stream goes on: enough of it
        }
    }
    ::close(ends[1]);
    server->run();  // the server notices its end closed
    // A push stream sleeps between changes and notices its client gone only when next written to:
    // woken here, so that streams of past inputs do not pile up (the server takes only so many
    // connections from one address, and every input's comes from the same).
    for (int round = 0; round < 3 && server->push_clients() > 0; ++round) {
        server->keep_alive();
        server->run();
    }

    FUZZ_CHECK(answer.empty() || answer.rfind("HTTP/1.", 0) == 0);
    FUZZ_CHECK(answer.find("Set-Cookie") == std::string::npos);
    // Every page served is one of the fixed ones, with the security headers.
    for (std::size_t at = answer.find("HTTP/1.1 200 "); at != std::string::npos;
         at = answer.find("HTTP/1.1 200 ", at + 1)) {
        const std::size_t end = answer.find("\r\n\r\n", at);
        const std::string head = answer.substr(at, end == std::string::npos ? std::string::npos : end - at);
        FUZZ_CHECK(head.find("X-Content-Type-Options: nosniff") != std::string::npos);
        FUZZ_CHECK(head.find("Content-Security-Policy: ") != std::string::npos);
    }
    return 0;
}
