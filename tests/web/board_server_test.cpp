// The live board's server, spoken to over real sockets as browsers and hostile clients would: the
// fixed routes and nothing else, GET and HEAD only, the security headers on every answer, requests
// too large or malformed refused, the push channel following each change, 256 streams served while
// the next browser is told to wait and the pages are served all the same, requests given their
// time however slowly they trickle, one address held to its share, a page's files on one kept
// connection, and a taken port said in Russian; served from a thread of its own, the desk only
// handing it the board's data. Browsers of many machines come from loopback addresses of their own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board_server.h"
#include "board_service.h"
#include "loopback_client.h"

namespace {

// A client's socket, connected to the server on 127.0.0.1 from `source` (a machine of its own).
class TClient {
public:
    explicit TClient(uint16_t port, const std::string& source = "127.0.0.1") {
        fd_ = connect_from(source, port);
        connected_ = fd_ >= 0;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~TClient() { ::close(fd_); }
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;

    bool connected() const { return connected_; }
    void send(const std::string& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Sends what the server still takes (it may have closed the connection already).
    void offer(const std::string& bytes) {
        [[maybe_unused]] const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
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

// One answer of several on a connection: its status line and headers, and its body.
struct TAnswer {
    std::string head;
    std::string body;
};

// The whole answers in `stream` to requests of `methods` in order, each body as long as its
// Content-Length says (none for HEAD); fewer while the rest has not arrived.
std::vector<TAnswer> split_answers(const std::string& stream, const std::vector<std::string>& methods) {
    std::vector<TAnswer> answers;
    std::size_t at = 0;
    for (const std::string& method : methods) {
        const std::size_t end = stream.find("\r\n\r\n", at);
        if (end == std::string::npos) {
            break;
        }
        TAnswer answer{stream.substr(at, end + 4 - at), {}};
        const std::size_t field = answer.head.find("Content-Length: ");
        const std::size_t length =
            field == std::string::npos || method == "HEAD" ? 0 : std::stoul(answer.head.substr(field + 16));
        if (stream.size() < end + 4 + length) {
            break;
        }
        answer.body = stream.substr(end + 4, length);
        answers.push_back(answer);
        at = end + 4 + length;
    }
    return answers;
}

// How many times `text` occurs in `in`.
std::size_t occurrences(const std::string& in, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) {
        ++count;
    }
    return count;
}

// Whether an answer's head carries every header this server's answers carry.
bool has_security_headers(const std::string& head) {
    return head.find(std::string("Content-Security-Policy: ") + board_security_policy) != std::string::npos &&
           head.find("X-Content-Type-Options: nosniff") != std::string::npos &&
           head.find("Referrer-Policy: no-referrer") != std::string::npos &&
           head.find("Cache-Control: no-store") != std::string::npos;
}

const std::string waiting_text =
    "Табло сейчас смотрят слишком многие — подключимся, как только освободится место…";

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
    // Runs the server, as the program's event loop does, until `done` or `seconds` have passed.
    bool serve_until(const std::function<bool()>& done, int seconds = 2) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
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
    // A request as a browser sends it, keeping its connection for the next.
    static std::string kept(const std::string& method, const std::string& path) {
        return method + " " + path + " HTTP/1.1\r\nHost: desk\r\n\r\n";
    }
    // `count` push streams from machines of `per_machine` each, every one following the board.
    void follow(std::vector<std::unique_ptr<TClient>>& clients, int count, int per_machine = 32) {
        std::vector<std::string> streams(count);
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<TClient>(server->port(), loopback_machine(i / per_machine)));
            clients.back()->send(kept("GET", "/events"));
            server->run();  // accepted as they come, as the event loop would
        }
        ASSERT_TRUE(serve_until([&] { return every_stream_holds(clients, streams, "data: "); }, 20));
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
        {"GET", "/state.json%00.evil", "HTTP/1.1 404 Not Found", "", ""},
        {"GET", "/%00/etc/passwd", "HTTP/1.1 404 Not Found", "", ""},
        {"GET", "/state.json?x=%00", "HTTP/1.1 200 OK", "", state},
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

// A hundred clients from a few machines trickle their requests a byte every tenth of a second,
// never finishing: however often their bytes come, each is closed once its time (here a second) is
// up since it connected, without an answer, and browsers are served all along.
TEST(SlowClient, ManyTricklingBytesAreClosedWhenTheirTimeIsUpHoweverOftenTheBytesCome) {
    using clock = std::chrono::steady_clock;
    std::string error;
    TBoardServer::TOptions options;
    options.request_seconds = 1;
    const std::unique_ptr<TBoardServer> server = TBoardServer::start(options, error);
    ASSERT_NE(server, nullptr) << error;
    const std::string request = "GET / HTTP/1.1\r\nHost: desk\r\nX-Slow: " + std::string(1000, 'a');
    struct TSlow {
        std::unique_ptr<TClient> client;
        clock::time_point connected;
        std::optional<clock::time_point> closed;
        std::size_t sent = 0;
        std::string received;
    };
    std::vector<TSlow> slow(100);
    for (std::size_t i = 0; i < slow.size(); ++i) {
        slow[i].connected = clock::now();
        slow[i].client =
            std::make_unique<TClient>(server->port(), loopback_machine(static_cast<int>(i / 25)));
        ASSERT_TRUE(slow[i].client->connected());
    }
    int asked = 0;
    int served = 0;
    std::unique_ptr<TClient> browser;
    std::string page;
    const clock::time_point until = clock::now() + std::chrono::seconds(10);
    clock::time_point next_byte = clock::now();
    auto all_closed = [&] {
        return std::all_of(slow.begin(), slow.end(), [](const TSlow& s) { return s.closed.has_value(); });
    };
    while (clock::now() < until && !all_closed()) {
        server->run();
        if (clock::now() >= next_byte) {
            next_byte += std::chrono::milliseconds(100);
            for (TSlow& s : slow) {
                if (!s.closed && s.sent < request.size()) {
                    s.client->offer(request.substr(s.sent++, 1));
                }
            }
        }
        for (TSlow& s : slow) {
            if (!s.closed && !s.client->read_into(s.received)) {
                s.closed = clock::now();
            }
        }
        if (browser && !browser->read_into(page)) {
            served += page.rfind("HTTP/1.1 200 OK", 0) == 0 ? 1 : 0;
            browser.reset();
        }
        if (!browser) {
            page.clear();
            browser = std::make_unique<TClient>(server->port());
            browser->send("GET /state.json HTTP/1.1\r\nHost: desk\r\nConnection: close\r\n\r\n");
            ++asked;
        }
        pollfd watch{server->watch_fd(), POLLIN, 0};
        ::poll(&watch, 1, 5);
    }
    ASSERT_TRUE(all_closed());
    for (const TSlow& s : slow) {
        EXPECT_EQ(s.received, "");
        // Never before its time; the upper bound only says "closed at all" with room for a busy
        // machine (the bytes kept coming every tenth of a second until then).
        EXPECT_GE(*s.closed - s.connected, std::chrono::milliseconds(900));
        EXPECT_LT(*s.closed - s.connected, std::chrono::seconds(8));
        EXPECT_LT(s.sent, request.size());
    }
    EXPECT_GE(served, asked - 1);  // every browser but the one still under way
    EXPECT_GT(served, 0);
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

// With all 256 streams taken, a new browser still gets every page and the board's data: only the
// push channel waits, and the pages say so from the start. When a stream leaves, the next one has
// its place.
TEST_F(BoardServer, WithEveryStreamTakenThePagesAreServedAndSayTheBrowserWaitsForAPlace) {
    std::vector<std::unique_ptr<TClient>> clients;
    follow(clients, 256);
    EXPECT_EQ(server->push_clients(), 256u);
    struct TCase {
        std::string method, path;
        std::string status;
        std::vector<std::string> found;  // in the answer, head or body
    };
    const TCase cases[] = {
        {"GET", "/", "HTTP/1.1 200 OK", {"<body class=\"waiting board\">", waiting_text, "/board.js"}},
        {"GET", "/overlay", "HTTP/1.1 200 OK", {"<body class=\"waiting overlay\">", waiting_text}},
        {"GET", "/board.css", "HTTP/1.1 200 OK", {"body.waiting .wait-note"}},
        {"GET", "/board.js", "HTTP/1.1 200 OK", {"EventSource", "503"}},
        {"GET", "/state.json", "HTTP/1.1 200 OK", {state}},
        {"GET", "/events", "HTTP/1.1 503 Service Unavailable", {"Retry-After: 5", "Connection: close"}},
        {"HEAD", "/events", "HTTP/1.1 503 Service Unavailable", {"Retry-After: 5"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        const std::string answer = ask(get(c.method, c.path));
        EXPECT_EQ(status_line(answer), c.status);
        EXPECT_TRUE(has_security_headers(answer)) << answer.substr(0, answer.find("\r\n\r\n"));
        for (const std::string& text : c.found) {
            EXPECT_NE(answer.find(text), std::string::npos) << text;
        }
    }
    EXPECT_EQ(server->push_clients(), 256u);

    clients.pop_back();  // one leaves: the next one is served
    // A sleeping stream notices its client gone when it is next written to.
    server->keep_alive();
    ASSERT_TRUE(serve_until([&] { return server->push_clients() == 255; }));
    const std::string page = ask(get("GET", "/"));
    EXPECT_NE(page.find("<body class=\"board\">"), std::string::npos);
    TClient next(server->port());
    next.send(kept("GET", "/events"));
    std::string stream;
    EXPECT_TRUE(serve_until([&] {
        next.read_into(stream);
        return stream.find("data: ") != std::string::npos;
    }));
    EXPECT_EQ(server->push_clients(), 256u);
}

// Every browser after a Wi-Fi blip comes back at once: 300 connections opened together, each asking
// for the stream, get the 256 streams, and each of the other 44 an answer telling it to wait (none
// refused, none left without a word).
TEST_F(BoardServer, ABurstOfThreeHundredGetsTheTwoHundredFiftySixStreamsAndTheRestAreToldToWait) {
    std::vector<std::unique_ptr<TClient>> clients;
    for (int i = 0; i < 300; ++i) {
        clients.push_back(std::make_unique<TClient>(server->port(), loopback_machine(i / 30)));
        ASSERT_TRUE(clients.back()->connected());
    }
    for (auto& client : clients) {  // the server has not run yet: all of them wait together
        client->send(kept("GET", "/events"));
    }
    std::vector<std::string> received(clients.size());
    std::vector<bool> open(clients.size(), true);
    auto all_answered = [&] {
        bool all = true;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (open[i]) {
                open[i] = clients[i]->read_into(received[i]);
            }
            all = all && (received[i].find("data: ") != std::string::npos || !open[i]);
        }
        return all;
    };
    ASSERT_TRUE(serve_until(all_answered, 30));
    int streams = 0;
    int told_to_wait = 0;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const std::string status = status_line(received[i]);
        if (status == "HTTP/1.1 200 OK" && received[i].find("data: ") != std::string::npos && open[i]) {
            ++streams;
        } else if (status == "HTTP/1.1 503 Service Unavailable") {
            ++told_to_wait;
        } else {
            ADD_FAILURE() << "client " << i << ": " << (received[i].empty() ? "nothing" : status);
        }
    }
    EXPECT_EQ(streams, 256);
    EXPECT_EQ(told_to_wait, 44);
    EXPECT_EQ(server->push_clients(), 256u);
}

// One machine (a hostile one, or a router with phones behind it) holds at most 64 connections; its
// next one is refused at once while every other machine is served, and when one of its 64 ends it
// may open another.
TEST_F(BoardServer, OneAddressHoldsAtMostItsShareAndEveryOtherIsStillServed) {
    std::vector<std::unique_ptr<TClient>> clients;
    follow(clients, 64, 64);  // all from one machine
    TClient one_more(server->port(), loopback_machine(0));
    one_more.offer(kept("GET", "/state.json"));
    std::string refused;
    EXPECT_TRUE(serve_until([&] { return !one_more.read_into(refused); }, 10));  // closed
    EXPECT_EQ(refused, "");                                                      // without a word

    TClient other(server->port(), loopback_machine(1));
    other.send(get("GET", "/state.json"));
    std::string answer;
    EXPECT_TRUE(serve_until([&] { return !other.read_into(answer); }));
    EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");

    clients.pop_back();
    server->keep_alive();
    // Its stream ended, and its connection gone, the one from the other machine too.
    ASSERT_TRUE(serve_until([&] { return server->push_clients() == 63 && server->connections() == 63; }));
    TClient again(server->port(), loopback_machine(0));
    again.send(get("GET", "/state.json"));
    answer.clear();
    EXPECT_TRUE(serve_until([&] { return !again.read_into(answer); }));
    EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
}

// A browser loading the page asks for its files one after another on the connection it keeps, or
// sends them all at once: each is answered, in order, and the connection stays open for the next.
// A request asking to close, or bringing a body, is answered and its connection ends.
TEST_F(BoardServer, APagesFilesComeOnOneKeptConnectionAndRequestsSentTogetherAreAllAnswered) {
    struct TCase {
        std::string method, path;
        std::string type;
        std::string content;  // in the body
    };
    const TCase cases[] = {
        {"GET", "/", "text/html; charset=utf-8", "/board.js"},
        {"GET", "/board.css", "text/css; charset=utf-8", "transparent"},
        {"HEAD", "/board.js", "text/javascript; charset=utf-8", ""},
        {"GET", "/board.js", "text/javascript; charset=utf-8", "EventSource"},
        {"GET", "/state.json", "application/json; charset=utf-8", state},
    };
    TClient browser(server->port());
    std::string together;
    std::vector<std::string> methods;
    for (const TCase& c : cases) {
        together += kept(c.method, c.path);
        methods.push_back(c.method);
    }
    browser.send(together);
    std::string stream;
    bool open = true;
    ASSERT_TRUE(serve_until([&] {
        open = browser.read_into(stream);
        return split_answers(stream, methods).size() == methods.size() || !open;
    })) << stream;
    const std::vector<TAnswer> answers = split_answers(stream, methods);
    ASSERT_EQ(answers.size(), std::size(cases)) << stream;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(cases[i].method + " " + cases[i].path);
        EXPECT_EQ(status_line(answers[i].head), "HTTP/1.1 200 OK");
        EXPECT_NE(answers[i].head.find("Content-Type: " + cases[i].type), std::string::npos);
        EXPECT_EQ(answers[i].head.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(has_security_headers(answers[i].head));
        EXPECT_NE(answers[i].body.find(cases[i].content), std::string::npos);
    }
    EXPECT_TRUE(open);

    // Later, the same connection: the next page.
    browser.send(kept("GET", "/overlay"));
    std::string later;
    ASSERT_TRUE(serve_until([&] {
        open = browser.read_into(later);
        return split_answers(later, {"GET"}).size() == 1 || !open;
    }));
    EXPECT_EQ(status_line(later), "HTTP/1.1 200 OK");
    EXPECT_NE(later.find("class=\"overlay\""), std::string::npos);
    EXPECT_TRUE(open);

    // Asked to close: closed after its answer.
    browser.send(get("GET", "/state.json"));
    std::string last;
    EXPECT_TRUE(serve_until([&] { return !browser.read_into(last); }));
    EXPECT_EQ(status_line(last), "HTTP/1.1 200 OK");
    EXPECT_NE(last.find("Connection: close"), std::string::npos);

    // A body is never read: the request is answered and its connection ends.
    const std::string posted = ask("POST / HTTP/1.1\r\nHost: desk\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(status_line(posted), "HTTP/1.1 405 Method Not Allowed");
    EXPECT_NE(posted.find("Connection: close"), std::string::npos);
}

// Requests the library itself refuses once their headers are read (a Content-Length that is not a
// length) are answered once, with every header of this server's answers, on a new connection and
// after an answered request on a kept one alike; the server goes on serving.
TEST_F(BoardServer, RequestsRefusedForTheirHeadersAreAnsweredOnceWithTheSecurityHeaders) {
    struct TCase {
        std::string header;
        std::string status;
    };
    const TCase cases[] = {
        {"Content-Length: -1", " 400 "},
        {"Content-Length: abc", " 400 "},
        {"Content-Length: 1x", " 400 "},
        {"Content-Length: 99999999999999999999999", " 413 "},
    };
    for (const TCase& c : cases) {
        for (const bool after_another : {false, true}) {
            SCOPED_TRACE(c.header + (after_another ? " after another request" : ""));
            TClient client(server->port());
            std::string received;
            if (after_another) {
                client.send(kept("GET", "/state.json"));
                ASSERT_TRUE(serve_until([&] {
                    client.read_into(received);
                    return split_answers(received, {"GET"}).size() == 1;
                }));
                received.clear();
            }
            client.send("GET /state.json HTTP/1.1\r\nHost: desk\r\n" + c.header + "\r\n\r\n");
            EXPECT_TRUE(serve_until([&] { return !client.read_into(received); }));
            EXPECT_NE(status_line(received).find(c.status), std::string::npos) << received;
            EXPECT_EQ(occurrences(received, "HTTP/1."), 1u) << received;
            EXPECT_TRUE(has_security_headers(received)) << received;
        }
    }
    EXPECT_EQ(status_line(ask(get("GET", "/"))), "HTTP/1.1 200 OK");
}

// A port another program holds is said in Russian, with the port and what to do about it, whoever
// the board was to be shown to; once free, the board takes it.
TEST(Start, APortTakenIsToldInRussianWithThePortAndWhatToDo) {
    const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(other, 1), 0);
    socklen_t size = sizeof address;
    ::getsockname(other, reinterpret_cast<sockaddr*>(&address), &size);
    const uint16_t port = ntohs(address.sin_port);
    TBoardServer::TOptions options;
    options.port = port;
    for (const bool whole_network : {false, true}) {
        SCOPED_TRACE(whole_network ? "the whole network" : "this computer");
        options.whole_network = whole_network;
        std::string error;
        EXPECT_EQ(TBoardServer::start(options, error), nullptr);
        EXPECT_NE(error.find("порт " + std::to_string(port) + " уже занят другой программой"),
                  std::string::npos)
            << error;
        EXPECT_NE(
            error.find("выберите другой порт («Настройки» → «Табло в сети…») или закройте ту программу"),
            std::string::npos)
            << error;
    }
    ::close(other);
    options.whole_network = false;
    std::string error;
    const std::unique_ptr<TBoardServer> server = TBoardServer::start(options, error);
    ASSERT_NE(server, nullptr) << error;
    EXPECT_EQ(server->port(), port);
}

// Without a socket of its own (as the fuzz target runs it), the server serves the connections it is
// handed, kept for the next request like any other.
TEST(Start, WithoutListeningItServesTheConnectionsHandedToIt) {
    TBoardServer::TOptions options;
    options.listen = false;
    std::string error;
    const std::unique_ptr<TBoardServer> server = TBoardServer::start(options, error);
    ASSERT_NE(server, nullptr) << error;
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    ASSERT_TRUE(server->add_connection(ends[0]));
    const std::string request = "GET /state.json HTTP/1.1\r\nHost: desk\r\n\r\n";
    ASSERT_EQ(::send(ends[1], request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    for (int round = 0; round < 400 && answer.find("\r\n\r\n{}") == std::string::npos; ++round) {
        server->run();
        pollfd readable{ends[1], POLLIN, 0};
        if (::poll(&readable, 1, 5) > 0) {
            const ssize_t n = ::recv(ends[1], buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\n\r\n{}"), std::string::npos) << answer;
    EXPECT_EQ(server->connections(), 1u);  // kept for the next request
    ::close(ends[1]);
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

// Another program's routes on the same server (the tournament's): its answer function decides
// every route but the push channel, with headers of its own beside the ones every answer carries,
// and the limits and the refusal of anything but GET and HEAD stay the server's.
TEST(OtherRoutes, AreAnsweredByTheirFunctionOnTheServersThreadWithTheSameHeaders) {
    std::string error;
    TBoardServer::TOptions options;
    std::thread::id answered_on;
    options.routes = [&answered_on](std::string_view method, std::string_view path, const std::string&,
                                    bool full) {
        answered_on = std::this_thread::get_id();
        if (method != "GET" && method != "HEAD") {
            return TBoardAnswer{405, "text/plain; charset=utf-8", "только GET и HEAD\n"};
        }
        if (path == "/book.xlsx") {
            return TBoardAnswer{200,
                                "application/octet-stream",
                                std::string("PK\x03\x04\0\0binary", 12),
                                {{"Content-Disposition", "attachment; filename=\"book.xlsx\""}}};
        }
        if (path == "/") {
            return TBoardAnswer{200, "text/html; charset=utf-8",
                                full ? board_waiting_page("<body class=\"t\">") : "<body class=\"t\">"};
        }
        return TBoardAnswer{404, "text/plain; charset=utf-8", "нет\n"};
    };
    std::unique_ptr<TBoardService> service = TBoardService::start(options, error);
    ASSERT_NE(service, nullptr) << error;
    auto ask = [&service](const std::string& request) {
        TClient client(service->port());
        client.send(request);
        std::string answer;
        wait_until([&] { return !client.read_into(answer); });
        return answer;
    };
    const std::string book = ask("GET /book.xlsx HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(book.rfind("HTTP/1.1 200 OK", 0), 0u) << book;
    EXPECT_TRUE(has_security_headers(book)) << book;
    EXPECT_NE(book.find("Content-Disposition: attachment; filename=\"book.xlsx\""), std::string::npos);
    EXPECT_NE(book.find("Content-Length: 12\r\n"), std::string::npos);
    EXPECT_TRUE(book.ends_with(std::string("PK\x03\x04\0\0binary", 12)));
    EXPECT_NE(answered_on, std::this_thread::get_id());
    EXPECT_NE(answered_on, std::thread::id());

    const std::string page = ask("GET / HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(page.ends_with("<body class=\"t\">")) << page;
    // The desk's own routes are not there, and what the function refuses is refused.
    EXPECT_EQ(ask("GET /board.js HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n").rfind("HTTP/1.1 404", 0),
              0u);
    const std::string post = ask("POST / HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(post.rfind("HTTP/1.1 405", 0), 0u) << post;
    EXPECT_NE(post.find("Allow: GET, HEAD"), std::string::npos);
    EXPECT_TRUE(has_security_headers(post));
}

// The push channel in named parts beside the unnamed one: each part's latest only, the parts in
// turn (a part that changes all the time never keeps another from a slow reader), and a client that
// comes later is sent every part as it stands.
TEST_F(BoardServer, NamedPartsOfThePushChannelEachSendTheirLatest) {
    TClient early(server->port());
    early.send(kept("GET", "/events"));
    std::string stream;
    ASSERT_TRUE(serve_until([&] {
        early.read_into(stream);
        return stream.find("data: {\"team1\"") != std::string::npos;
    }));
    server->publish_event("results", "{\"matches\":[1]}\n");
    server->publish_event("desks", "{\"desks\":\"a\"}");
    ASSERT_TRUE(serve_until([&] {
        early.read_into(stream);
        return stream.find("event: results\ndata: {\"matches\":[1]}\n\n") != std::string::npos &&
               stream.find("event: desks\ndata: {\"desks\":\"a\"}\n\n") != std::string::npos;
    }));
    // The same data again is no change; a line break inside it stays within the one message.
    stream.clear();
    server->publish_event("results", "{\"matches\":[1]}\n");
    server->publish_event("desks", "{\"desks\":\n\"b\"}");
    ASSERT_TRUE(serve_until([&] {
        early.read_into(stream);
        return stream.find("event: desks\ndata: {\"desks\":\ndata: \"b\"}\n\n") != std::string::npos;
    }));
    EXPECT_EQ(stream.find("results"), std::string::npos) << stream;

    // Thousands of changes of one part and one of another before the server writes again: the
    // latest of each arrives, and nothing before it.
    for (int i = 0; i < 3000; ++i) {
        server->publish_event("desks", "{\"clock\":" + std::to_string(i) + "}");
        if (i == 1500) {
            server->publish_event("results", "{\"matches\":[1,2]}");
        }
    }
    std::string later;
    ASSERT_TRUE(serve_until([&] {
        early.read_into(later);
        return later.find("{\"clock\":2999}") != std::string::npos;
    }));
    EXPECT_NE(later.find("event: results\ndata: {\"matches\":[1,2]}\n\n"), std::string::npos) << later;
    EXPECT_EQ(occurrences(later, "event: desks"), 1u) << later;
    EXPECT_EQ(occurrences(later, "event: results"), 1u) << later;

    // A newcomer gets the unnamed part and both named ones as they stand.
    TClient newcomer(server->port());
    newcomer.send(kept("GET", "/events"));
    std::string fresh;
    ASSERT_TRUE(serve_until([&] {
        newcomer.read_into(fresh);
        return fresh.find("{\"clock\":2999}") != std::string::npos &&
               fresh.find("{\"matches\":[1,2]}") != std::string::npos &&
               fresh.find("data: {\"team1\"") != std::string::npos;
    }));
    EXPECT_EQ(occurrences(fresh, "event: desks"), 1u);
    // /state.json is the unnamed part's alone.
    EXPECT_EQ(body(ask(get("GET", "/state.json"))), state);
}

// The address to listen on: one given stands for itself alone; one that is no address of this
// computer, or none at all, is told in Russian with what to do.
TEST(Start, OnTheAddressItIsGivenOrWhyNot) {
    TBoardServer::TOptions options;
    options.address = "127.0.0.3";
    options.port_hint = "(ключ --port)";
    std::string error;
    const std::unique_ptr<TBoardServer> server = TBoardServer::start(options, error);
    ASSERT_NE(server, nullptr) << error;
    const int elsewhere = connect_from("127.0.0.1", server->port());
    EXPECT_LT(elsewhere, 0);  // 127.0.0.1 is not where it listens
    if (elsewhere >= 0) {
        ::close(elsewhere);
    }
    const int there = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server->port());
    ::inet_pton(AF_INET, "127.0.0.3", &to.sin_addr);
    EXPECT_EQ(::connect(there, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ::close(there);

    // The same port again: taken, and the hint given is the one said.
    options.port = server->port();
    EXPECT_EQ(TBoardServer::start(options, error), nullptr);
    EXPECT_NE(error.find("выберите другой порт (ключ --port)"), std::string::npos) << error;
    for (const std::string address : {"192.0.2.77", "not an address", "::1"}) {
        SCOPED_TRACE(address);
        options.address = address;
        options.port = 0;
        error.clear();
        EXPECT_EQ(TBoardServer::start(options, error), nullptr);
        EXPECT_NE(error.find("адрес " + address + " — не адрес этого компьютера"), std::string::npos)
            << error;
    }
}

}  // namespace
