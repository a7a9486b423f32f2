// What the tournament makes of a desk's answers: HTTP/1.1 answers framed every way a server may
// frame them, read whole or a byte at a time alike; everything that breaks the grammar or a limit
// refused with its reason; the push channel's events however its lines are cut and ended; desks'
// addresses as a person types them; and one request over a real socket to the board's server.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

#include "board_service.h"
#include "http_client.h"
#include "http_reader.h"

namespace {

// A copy of what the reader holds once the bytes are spent or refused. Neither flag set means the
// answer is still awaited: the "not yet whole" case ends so, with three of its five body bytes in.
struct TRead {
    bool complete = false;
    bool failed = false;
    unsigned status = 0;
    std::string body;
    std::string problem;
};

// The answer read from `bytes` given in pieces of `piece` bytes, the connection ending after them
// when `ended`.
TRead read_answer(const std::string& bytes, std::size_t piece, bool ended,
                  THttpAnswerReader::TLimits limits) {
    THttpAnswerReader reader(limits);
    // The loop stops at a refusal but not at completion, so bytes left over after a whole answer
    // still reach the reader; the "more after the answer" case needs that to be refused. `piece`
    // must not be 0, or `at` would stand still. The last substr is cut to what is left.
    for (std::size_t at = 0; at < bytes.size() && !reader.failed(); at += piece) {
        reader.take(std::string_view(bytes).substr(at, piece));
    }
    // The end is told even to a reader that has already refused, and with no bytes it is the only
    // thing told. The case of 21 body bytes up to the end must still name the length limit as its
    // reason.
    if (ended) {
        reader.connection_ended();
    }
    return {reader.complete(), reader.failed(), reader.status(), reader.body(), reader.problem()};
}

TEST(HttpAnswer, IsReadHoweverItIsFramedAndWhateverPiecesItComesIn) {
    // Limits low enough to be crossed by short literals. A body of 20 bytes lets the 15 of "hello,
    // world!!!" through, while a declared Content-Length of 21 is refused before a single body
    // byte arrives.
    THttpAnswerReader::TLimits small;
    small.head = 600;
    small.body = 20;
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // An empty `problem` means that no refusal is expected, so a case has three outcomes:
    // complete, refused, or neither while more bytes may still come.
    struct TCase {
        const char* what;
        std::string bytes;
        bool ended;  // the connection ends after the bytes
        bool complete;
        std::string body;     // when complete
        std::string problem;  // when refused: found in the reason
    };
    // Cases in pairs show what decides the outcome: "hel" of five bytes is merely unfinished while
    // the connection lives and refused once it ends. The body limit holds for the sum of chunks:
    // hex 10 is 16 bytes, which fits in 20, but a second such chunk makes 32. A chunk size of 300
    // zeros is refused for its length, whatever its value.
    const TCase cases[] = {
        {"a length", ok + "Content-Length: 5\r\n\r\nhello", false, true, "hello", ""},
        {"a length of nothing", ok + "Content-Length: 0\r\n\r\n", false, true, "", ""},
        {"chunks, an extension and a trailer",
         ok + "Transfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\nA\r\n, world!!!\r\n0\r\nX-T: 1\r\n\r\n",
         false, true, "hello, world!!!", ""},
        {"chunks in upper-case hex", ok + "transfer-encoding: Chunked\r\n\r\nB\r\nhello world\r\n0\r\n\r\n",
         false, true, "hello world", ""},
        {"up to the connection's end", ok + "Connection: close\r\n\r\nall of it", true, true, "all of it",
         ""},
        {"HTTP/1.0", "HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nnot", false, true, "not", ""},
        {"no reason phrase", "HTTP/1.1 204\r\nContent-Length: 0\r\n\r\n", false, true, "", ""},
        {"folded and spaced values", ok + "Content-Length:   2  \r\nX:\t a \r\n\r\nok", false, true, "ok",
         ""},
        {"not yet whole", ok + "Content-Length: 5\r\n\r\nhel", false, false, "", ""},
        {"cut by the connection's end", ok + "Content-Length: 5\r\n\r\nhel", true, false, "",
         "посреди ответа"},
        {"chunks cut", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel", true, false, "", "посреди ответа"},
        {"nothing at all", "", true, false, "", "без ответа"},
        {"a page, not an answer", "<html><body>hello</body></html>\r\n\r\n", false, false, "",
         "не ответ HTTP"},
        {"another protocol", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, false, "", "не ответ HTTP"},
        {"HTTP/2", "HTTP/2 200\r\n\r\n", false, false, "", "не ответ HTTP"},
        {"a status of letters", "HTTP/1.1 2OO OK\r\n\r\n", false, false, "", "не ответ HTTP"},
        {"a status beyond", "HTTP/1.1 999 X\r\n\r\n", false, false, "", "не ответ HTTP"},
        {"an interim answer", "HTTP/1.1 100 Continue\r\n\r\n", false, false, "", "промежуточный"},
        {"a header without a colon", ok + "Content-Length 5\r\n\r\nhello", false, false, "",
         "неверная строка"},
        {"a header continued on the next line", ok + "X: a\r\n b\r\nContent-Length: 0\r\n\r\n", false, false,
         "", "неверная строка"},
        {"a control byte in a value", ok + "X: a\x01\r\nContent-Length: 0\r\n\r\n", false, false, "",
         "неверная строка"},
        {"a head too long", ok + "X: " + std::string(600, 'a') + "\r\n\r\n", false, false, "", "длиннее 600"},
        {"a head that never ends", ok + "X: " + std::string(700, 'a'), false, false, "", "длиннее 600"},
        {"too many headers",
         [] {
             // The head must break the count of headers and not its length: 17 bytes of status
             // line, 101 headers of 4 bytes and the closing 2 make 423, under the 600 allowed.
             std::string head = "HTTP/1.1 200 OK\r\n";
             for (int i = 0; i < 101; ++i) {
                 head += "X:\r\n";
             }
             return head + "\r\n";
         }(),
         false, false, "", "слишком много заголовков"},
        {"a length too large", ok + "Content-Length: 21\r\n\r\n", false, false, "", "длиннее 20"},
        {"a length of letters", ok + "Content-Length: 1x\r\n\r\n", false, false, "", "не число"},
        {"a negative length", ok + "Content-Length: -1\r\n\r\n", false, false, "", "не число"},
        {"a length beyond any number", ok + "Content-Length: 99999999999999999999\r\n\r\n", false, false, "",
         "не число"},
        {"two lengths", ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", false, false, "",
         "две разные"},
        {"a body beyond the limit to the end", ok + "\r\n" + std::string(21, 'a'), true, false, "",
         "длиннее 20"},
        {"chunks beyond the limit",
         ok + "Transfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n10\r\n0123456789abcdef\r\n", false,
         false, "", "длиннее 20"},
        {"a chunk size of letters", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false, false, "",
         "не число"},
        {"a chunk size too long", ok + "Transfer-Encoding: chunked\r\n\r\n" + std::string(300, '0'), false,
         false, "", "слишком длинная"},
        {"a chunk without its end", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nabXY0\r\n\r\n", false, false,
         "", "не кончается CR LF"},
        {"chunks in HTTP/1.0", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", false, false,
         "", "не поддерживается"},
        {"compressed", ok + "Transfer-Encoding: gzip\r\n\r\n", false, false, "", "не поддерживается"},
        {"more after the answer", ok + "Content-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\n", false, false, "",
         "ещё что-то"},
    };
    for (const TCase& c : cases) {
        // One byte at a time puts a cut at every place, between CR and LF and inside chunk sizes
        // too; seven cuts at uneven places; 100000 is longer than any case, so the answer comes
        // whole. The outcome must not depend on which it was.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{100000}}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            const TRead read = read_answer(c.bytes, piece, c.ended, small);
            EXPECT_EQ(read.complete, c.complete) << read.problem;
            // A refusal is expected exactly where the case names a reason, so an unfinished answer
            // that counted as failed would be caught here.
            EXPECT_EQ(read.failed, !c.problem.empty()) << read.problem;
            // An unfinished or refused answer may hold part of a body, so the body is compared
            // only when it is whole.
            if (c.complete) {
                EXPECT_EQ(read.body, c.body);
            }
            // An empty reason is found at position 0 of any text, so this asks something only of
            // the cases that are refused.
            EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
        }
    }
}

// A stream's body is passed on as it comes, however long it goes on.
TEST(HttpAnswer, AStreamIsPassedOnAsItComesWithoutALimit) {
    THttpAnswerReader::TLimits limits;
    // Lower than a single event of 15 bytes, so if the limit were applied to a stream the very
    // first chunk below would be refused.
    limits.body = 10;
    limits.stream = true;
    THttpAnswerReader reader(limits);
    ASSERT_TRUE(reader.take(
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n"));
    EXPECT_TRUE(reader.head_read());
    EXPECT_EQ(reader.header("content-type"), "text/event-stream");
    EXPECT_EQ(reader.header("CONTENT-TYPE"), "text/event-stream");
    // A header that was not sent gives nullopt, which a caller can tell from one sent with an
    // empty value.
    EXPECT_EQ(reader.header("X-Missing"), std::nullopt);
    std::string received;
    for (int i = 0; i < 1000; ++i) {
        // Each chunk is one event: hex f is 15, the 6 bytes of "data: ", the 7 of the JSON and two
        // line feeds. A thousand of them give the 15000 bytes counted below.
        ASSERT_TRUE(reader.take("f\r\ndata: {\"n\":1}\n\n\r\n")) << reader.problem();
        // read_body hands over what has come since the last call and forgets it, so the pieces add
        // up without repeats and a further call with nothing new gives an empty string.
        received += reader.read_body();
    }
    EXPECT_EQ(received.size(), 15000u);
    EXPECT_EQ(reader.read_body(), "");
    // The closing chunk of size 0 was never sent, so this end cuts the chunked body short.
    reader.connection_ended();
    EXPECT_TRUE(reader.failed());  // a stream that stops is one to follow again
}

struct TEvents {
    std::vector<std::string> seen;  // "name data"
    // The callback keeps a pointer to this object, so it must not be called after the object has
    // gone or been moved elsewhere.
    std::function<void(const std::string&, const std::string&)> on() {
        return
            [this](const std::string& name, const std::string& data) { seen.push_back(name + " " + data); };
    }
};

TEST(EventStream, GivesEveryEventHoweverItsLinesAreCutAndEnded) {
    // The stream mixes all three line ends, LF, CR LF and CR, after a byte order mark that must
    // not become part of the first field's name. The retry field, the comment and the bare "data"
    // each end with an empty line and still give no event.
    const std::string stream =
        "\xef\xbb\xbfretry: 1000\n\n"
        ": keep-alive\n\n"
        "data: {\"a\":1}\n\n"
        "event: desks\r\ndata: one\r\ndata:two\r\n\r\n"
        "id: 7\rdata: three\r\r"
        "data\n\n"  // a field without a value: no data
        "event: results\ndata: {}\n\n";
    // Two data lines are joined by a line feed, and the space after the colon is optional. An
    // event without a name is a "message", and a name lasts for one event: "three" comes after
    // "desks" and does not inherit it.
    const std::vector<std::string> expected = {"message {\"a\":1}", "desks one\ntwo", "message three",
                                               "results {}"};
    // With pieces of one byte, CR and LF arrive in separate calls. Were they taken for two line
    // ends, the empty line between them would give "one" as an event before "two" was read.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, stream.size()}) {
        SCOPED_TRACE(piece);
        TEventStreamReader reader;
        TEvents events;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            ASSERT_TRUE(reader.take(std::string_view(stream).substr(at, piece), events.on()));
        }
        EXPECT_EQ(events.seen, expected);
    }
}

TEST(EventStream, GivesUpALineOrAnEventBeyondItsLimit) {
    {
        TEventStreamReader reader(100);
        TEvents events;
        // Exactly at the limit: 6 bytes of "data: " and 94 letters make 100. The next call brings
        // 101 with no line end, and must be refused at once instead of waiting for one.
        EXPECT_TRUE(reader.take("data: " + std::string(94, 'a') + "\n\n", events.on()));
        EXPECT_EQ(events.seen.size(), 1u);
        EXPECT_FALSE(reader.take("data: " + std::string(95, 'a'), events.on()));  // one line, never ended
    }
    {
        TEventStreamReader reader(100);
        TEvents events;
        bool going = true;
        // Each line is far below 100 bytes, so only what the event gathers can cross the limit:
        // twenty lines would bring 200 bytes of data. Without an empty line the event never ends,
        // and nothing of it may be handed over.
        for (int i = 0; i < 20 && going; ++i) {
            going = reader.take("data: 0123456789\n", events.on());  // one event of many lines
        }
        EXPECT_FALSE(going);
        EXPECT_TRUE(events.seen.empty());
    }
}

TEST(HttpAddress, AsAPersonTypesItOrWhyNot) {
    struct TCase {
        std::string typed;
        std::string text;  // the address written back; "" refused
        std::string why;   // found in the reason
    };
    // An accepted address is written back in one form: scheme and host in lower case, the final
    // slash dropped, port 80 added when none is typed, brackets kept round IPv6. Ports run from 1
    // to 65535, so 0 and 65536 are refused just as letters are.
    const TCase cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", ""},
        {"http://192.168.1.20:8080/", "http://192.168.1.20:8080", ""},
        {"HTTP://Desk-1.local:80", "http://desk-1.local:80", ""},
        {"http://desk", "http://desk:80", ""},
        {"http://[::1]:8081", "http://[::1]:8081", ""},
        {"https://desk:8080", "", "https"},
        {"desk:8080", "", "начинается с http://"},
        {"", "", "начинается с http://"},
        {"http://", "", "только компьютер и порт"},
        {"http://desk:8080/overlay", "", "только компьютер и порт"},
        {"http://user@desk:8080", "", "только компьютер и порт"},
        {"http://desk:8080?x", "", "только компьютер и порт"},
        {"http://desk:", "", "порт"},
        {"http://desk:0", "", "порт"},
        {"http://desk:65536", "", "порт"},
        {"http://desk:80a", "", "порт"},
        {"http://:8080", "", "нет имени"},
        {"http://[::1", "", "скобка"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // Made anew for each case, so a reason left by one refusal cannot satisfy the next.
        std::string why;
        const std::optional<THttpAddress> address = parse_http_address(c.typed, why);
        EXPECT_EQ(address ? address->text : "", c.text);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// Runs exchanges as the tournament's loop does until each is finished, or five seconds pass.
void run_to_end(std::vector<THttpExchange*> exchanges) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        // Built again each round, because finished exchanges drop out and the events another waits
        // for are asked afresh.
        std::vector<pollfd> watch;
        for (THttpExchange* exchange : exchanges) {
            if (!exchange->finished()) {
                watch.push_back({exchange->fd(), exchange->events(), 0});
            }
        }
        if (watch.empty()) {
            return;
        }
        ::poll(watch.data(), watch.size(), 50);
        // Every unfinished exchange is called after each poll, also when the 50 ms passed with
        // nothing to read: poll's results are not looked at, so ready() has to bear being called
        // for nothing.
        for (THttpExchange* exchange : exchanges) {
            if (!exchange->finished()) {
                exchange->ready();
            }
        }
    }
}

TEST(HttpExchange, AsksABoardAndReadsItsAnswerOrSaysWhyNot) {
    std::string error;
    std::unique_ptr<TBoardService> board = TBoardService::start({}, error);
    ASSERT_NE(board, nullptr) << error;
    // Published before any request is made, since the answer to /state.json is compared with this
    // text, its line feed included.
    board->publish("{\"clock\":\"12:00:0\"}\n");
    std::string why;
    const THttpAddress address =
        *parse_http_address("http://127.0.0.1:" + std::to_string(board->port()), why);
    const sockaddr_storage to = *numeric_address(address.host, address.port);
    THttpExchange state(to, address, "/state.json", {});
    THttpExchange missing(to, address, "/nothing", {});
    THttpAnswerReader::TLimits tiny;
    // The published state is 20 bytes long, so this limit refuses the same answer that `state`
    // reads whole.
    tiny.body = 5;
    THttpExchange too_long(to, address, "/state.json", tiny);
    // A port nobody listens on: the one of a board that has gone.
    const uint16_t gone_port = [] {
        std::string ignored;
        return TBoardService::start({}, ignored)->port();
    }();
    // The first argument decides where the connection goes: `address` still names the living
    // board, yet this exchange must find nobody.
    THttpExchange gone(*numeric_address("127.0.0.1", gone_port), address, "/", {});
    run_to_end({&state, &missing, &too_long, &gone});
    // run_to_end may have returned because time ran out, so this is settled before the answer is
    // looked at.
    ASSERT_TRUE(state.finished());
    EXPECT_FALSE(state.failed()) << state.problem();
    EXPECT_EQ(state.answer().status(), 200u);
    EXPECT_EQ(state.answer().body(), "{\"clock\":\"12:00:0\"}\n");
    EXPECT_TRUE(state.heard());
    EXPECT_EQ(missing.answer().status(), 404u);
    EXPECT_TRUE(too_long.failed());
    EXPECT_NE(too_long.problem().find("длиннее 5 байт"), std::string::npos) << too_long.problem();
    EXPECT_TRUE(gone.failed());
    EXPECT_EQ(gone.problem(), "никто не слушает этот порт");
    EXPECT_FALSE(gone.heard());

    // A name is looked up away from the loop, and a name nobody has is said to be.
    THostLookup local("localhost", board->port());
    THostLookup nobody("no-such-desk.invalid", board->port());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polling no descriptors is just a sleep of 10 ms between looks at done().
    while ((!local.done() || !nobody.done()) && std::chrono::steady_clock::now() < until) {
        ::poll(nullptr, 0, 10);
    }
    ASSERT_TRUE(local.done());
    EXPECT_TRUE(local.address().has_value()) << local.problem();
    ASSERT_TRUE(nobody.done());
    EXPECT_FALSE(nobody.address().has_value());
    EXPECT_NE(nobody.problem().find("«no-such-desk.invalid» не найден"), std::string::npos)
        << nobody.problem();
}

}  // namespace
