// The live board's server, spoken to over real sockets as browsers and hostile clients would: the
// fixed routes and nothing else, GET and HEAD only, the security headers on every answer, requests
// too large or malformed refused, the push channel following each change, and 256 clients served
// while the next one is told to come back later; served from a thread of its own, the desk only
// handing it the board's data.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "board_server.h"
#include "board_service.h"

namespace {

// A client's socket, connected to the server on 127.0.0.1.
class TClient {
public:
    explicit TClient(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~TClient() { ::close(fd_); }
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;

    bool connected() const { return connected_; }
    void send(const std::string& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // What has arrived so far; false once the server has closed the connection.
    bool read_into(std::string& received) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                received.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Reads what each client has been sent into its stream; whether every stream now holds `text`.
bool every_stream_holds(std::vector<std::unique_ptr<TClient>>& clients, std::vector<std::string>& streams,
                        const std::string& text) {
    bool all = true;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        clients[i]->read_into(streams[i]);
        all = all && streams[i].find(text) != std::string::npos;
    }
    return all;
}

class BoardServer : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        TBoardServer::TOptions options;
        server = TBoardServer::start(options, error);
        ASSERT_NE(server, nullptr) << error;
        ASSERT_NE(server->port(), 0);
        server->publish(state);
    }
    // Runs the server, as the program's event loop does, until `done` or two seconds have passed.
    bool serve_until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            server->run();
            if (done()) {
                return true;
            }
            pollfd watch{server->watch_fd(), POLLIN, 0};
            ::poll(&watch, 1, 5);
        }
        return false;
    }
    // The whole answer to `request` on a connection of its own (the server closes it after).
    std::string ask(const std::string& request) {
        TClient client(server->port());
        EXPECT_TRUE(client.connected());
        client.send(request);
        std::string answer;
        serve_until([&] { return !client.read_into(answer); });
        return answer;
    }
    static std::string get(const std::string& method, const std::string& path) {
        return method + " " + path + " HTTP/1.1\r\nHost: desk\r\nConnection: close\r\n\r\n";
    }
    static std::string status_line(const std::string& answer) {
        return answer.substr(0, answer.find("\r\n"));
    }
    static std::string body(const std::string& answer) {
        const std::size_t end = answer.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : answer.substr(end + 4);
    }

    const std::string state = "{\"team1\":{\"name\":\"Драконы\",\"short\":\"Др\",\"score\":10}}\n";
    std::unique_ptr<TBoardServer> server;
};

TEST_F(BoardServer, OnlyTheFixedRoutesAndOnlyGetAndHead) {
    struct TCase {
        std::string method, path;
        std::string status;
        std::string type;     // of the answer; "" not checked
        std::string content;  // found in the body
    };
    const TCase cases[] = {
        {"GET", "/", "HTTP/1.1 200 OK", "text/html; charset=utf-8", "/board.js"},
        {"GET", "/overlay", "HTTP/1.1 200 OK", "text/html; charset=utf-8", "class=\"overlay\""},
        {"GET", "/board.css", "HTTP/1.1 200 OK", "text/css; charset=utf-8", "transparent"},
        {"GET", "/board.js", "HTTP/1.1 200 OK", "text/javascript; charset=utf-8", "EventSource"},
        {"GET", "/state.json", "HTTP/1.1 200 OK", "application/json; charset=utf-8", state},
        {"GET", "/state.json?x=1", "HTTP/1.1 200 OK", "", state},
        {"GET", "/../etc/passwd", "HTTP/1.1 404 Not Found", "", ""},
        {"GET", "/index.html", "HTTP/1.1 404 Not Found", "", ""},
        {"GET", "/%2e%2e/config", "HTTP/1.1 404 Not Found", "", ""},
        {"POST", "/", "HTTP/1.1 405 Method Not Allowed", "", ""},
        {"PUT", "/state.json", "HTTP/1.1 405 Method Not Allowed", "", ""},
        {"DELETE", "/", "HTTP/1.1 405 Method Not Allowed", "", ""},
        {"OPTIONS", "*", "HTTP/1.1 405 Method Not Allowed", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        const std::string answer = ask(get(c.method, c.path));
        EXPECT_EQ(status_line(answer), c.status);
        EXPECT_NE(answer.find(std::string("Content-Security-Policy: ") + board_security_policy),
                  std::string::npos);
        EXPECT_NE(answer.find("X-Content-Type-Options: nosniff"), std::string::npos);
        EXPECT_EQ(answer.find("Set-Cookie"), std::string::npos);
        if (!c.type.empty()) {
            EXPECT_NE(answer.find("Content-Type: " + c.type), std::string::npos);
        }
        EXPECT_NE(body(answer).find(c.content), std::string::npos);
        if (c.status.find("405") != std::string::npos) {
            EXPECT_NE(answer.find("Allow: GET, HEAD"), std::string::npos);
        }
    }
    // HEAD: the headers of the page without the page.
    const std::string head = ask(get("HEAD", "/"));
    EXPECT_EQ(status_line(head), "HTTP/1.1 200 OK");
    EXPECT_EQ(body(head), "");
}

TEST_F(BoardServer, OversizedAndMalformedRequestsAreRefusedAndTheServerGoesOn) {
    const std::string long_path = get("GET", "/" + std::string(64 * 1024, 'a'));
    const std::string many_headers = "GET / HTTP/1.1\r\nHost: desk\r\n" + std::string(2000, 'X') + ": " +
                                     std::string(30000, 'y') + "\r\n\r\n";
    for (const std::string& request : {long_path, many_headers}) {
        const std::string answer = ask(request);
        EXPECT_TRUE(status_line(answer).find(" 414 ") != std::string::npos ||
                    status_line(answer).find(" 431 ") != std::string::npos)
            << status_line(answer);
    }
    // Not HTTP at all: closed without a page.
    EXPECT_EQ(ask("NONSENSE\r\n\r\n").find(" 200 "), std::string::npos);
    EXPECT_EQ(ask("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03").find(" 200 "), std::string::npos);
    EXPECT_EQ(status_line(ask(get("GET", "/"))), "HTTP/1.1 200 OK");
}

// A client that sends its request a byte now and then is closed when its time is up, and others are
// served meanwhile as if it were not there.
TEST(SlowClient, IsClosedWhenItsTimeIsUpAndNobodyWaitsForIt) {
    std::string error;
    TBoardServer::TOptions options;
    options.request_seconds = 1;
    const std::unique_ptr<TBoardServer> server = TBoardServer::start(options, error);
    ASSERT_NE(server, nullptr) << error;
    auto run_for = [&](int ms, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until && !done()) {
            server->run();
            pollfd watch{server->watch_fd(), POLLIN, 0};
            ::poll(&watch, 1, 5);
        }
        return done();
    };
    TClient slow(server->port());
    slow.send("GET / HT");
    std::string slow_answer;
    for (int i = 0; i < 3; ++i) {
        TClient quick(server->port());
        quick.send("GET /state.json HTTP/1.1\r\nHost: desk\r\nConnection: close\r\n\r\n");
        std::string answer;
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(run_for(500, [&] { return !quick.read_into(answer); }));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(200));
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u);
        slow.send("T");
    }
    EXPECT_TRUE(run_for(3000, [&] { return !slow.read_into(slow_answer); }));  // closed by the server
    EXPECT_EQ(slow_answer.find(" 200 "), std::string::npos);
}

TEST_F(BoardServer, ThePushChannelSendsEachChangeAndOnlyTheLatestToASlowReader) {
    TClient client(server->port());
    client.send(get("GET", "/events"));
    std::string stream;
    ASSERT_TRUE(serve_until([&] {
        client.read_into(stream);
        return stream.find("data: {\"team1\"") != std::string::npos;
    }));
    EXPECT_NE(stream.find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_NE(stream.find("retry: 1000"), std::string::npos);
    EXPECT_EQ(server->push_clients(), 1u);

    server->publish("{\"clock\":\"00:01:0\"}\n");
    ASSERT_TRUE(serve_until([&] {
        client.read_into(stream);
        return stream.find("data: {\"clock\":\"00:01:0\"}\n\n") != std::string::npos;
    }));
    // Many changes before it can be written to: it gets the latest, not a backlog.
    for (int i = 0; i < 1000; ++i) {
        server->publish("{\"clock\":\"" + std::to_string(i) + "\"}\n");
    }
    std::string later;
    ASSERT_TRUE(serve_until([&] {
        client.read_into(later);
        return later.find("{\"clock\":\"999\"}") != std::string::npos;
    }));
    EXPECT_LT(later.size(), 200u);
    server->keep_alive();
    ASSERT_TRUE(serve_until([&] {
        client.read_into(later);
        return later.find(": \n\n") != std::string::npos;
    }));
}

TEST_F(BoardServer, TwoHundredFiftySixClientsAreServedAndTheNextIsToldToComeBack) {
    std::vector<std::unique_ptr<TClient>> clients;
    std::vector<std::string> streams(256);
    for (int i = 0; i < 256; ++i) {
        clients.push_back(std::make_unique<TClient>(server->port()));
        clients.back()->send(get("GET", "/events"));
        server->run();  // accepted as they come, as the event loop would
    }
    ASSERT_TRUE(serve_until([&] { return every_stream_holds(clients, streams, "data: "); }));
    EXPECT_EQ(server->push_clients(), 256u);
    EXPECT_NE(status_line(ask(get("GET", "/"))).find(" 503 "), std::string::npos);
    clients.pop_back();  // one leaves: the next one is served
    // A sleeping stream notices its client gone when it is next written to.
    server->keep_alive();
    EXPECT_TRUE(serve_until([&] { return server->push_clients() == 255; }));
    EXPECT_EQ(status_line(ask(get("GET", "/state.json"))), "HTTP/1.1 200 OK");
}

// Waits, up to two seconds, for `done` while a server's own thread does the serving.
bool wait_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(BoardService, ServesFromItsOwnThreadTheLatestOfWhatOtherThreadsPublish) {
    std::string error;
    std::unique_ptr<TBoardService> service = TBoardService::start({}, error);
    ASSERT_NE(service, nullptr) << error;
    service->publish("{\"clock\":\"start\"}\n");
    std::vector<std::unique_ptr<TClient>> clients;
    std::vector<std::string> streams(20);
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<TClient>(service->port()));
        clients.back()->send("GET /events HTTP/1.1\r\nHost: desk\r\n\r\n");
    }
    // Nobody here calls run(): the service's thread answers.
    ASSERT_TRUE(wait_until([&] { return service->push_clients() == 20; }));
    TClient page(service->port());
    page.send("GET /state.json HTTP/1.1\r\nHost: desk\r\nConnection: close\r\n\r\n");
    std::string answer;
    ASSERT_TRUE(wait_until([&] { return !page.read_into(answer); }));
    EXPECT_NE(answer.find("\r\n\r\n{\"clock\":\"start\"}"), std::string::npos);

    // Two threads publishing at once, as fast as they can: every client ends with the last one
    // published, and no message is ever torn.
    std::vector<std::thread> publishers;
    for (const std::string name : {"a", "b"}) {
        publishers.emplace_back([&service, name] {
            for (int i = 0; i < 2000; ++i) {
                service->publish("{\"clock\":\"" + name + std::to_string(i) + "\"}\n");
            }
        });
    }
    for (std::thread& publisher : publishers) {
        publisher.join();
    }
    service->publish("{\"clock\":\"end\"}\n");
    ASSERT_TRUE(
        wait_until([&] { return every_stream_holds(clients, streams, "data: {\"clock\":\"end\"}\n\n"); }));
    for (const std::string& stream : streams) {
        std::size_t at = 0;
        while ((at = stream.find("data: ", at)) != std::string::npos) {
            const std::size_t end = stream.find("\n\n", at);
            ASSERT_NE(end, std::string::npos);
            const std::string message = stream.substr(at, end - at);
            EXPECT_TRUE(message.starts_with("data: {\"clock\":\"") && message.ends_with("\"}")) << message;
            at = end;
        }
    }
    // Going with clients still following: their streams end, nothing waits.
    service.reset();
    for (std::size_t i = 0; i < clients.size(); ++i) {
        EXPECT_TRUE(wait_until([&] { return !clients[i]->read_into(streams[i]); }));
    }
}

}  // namespace
