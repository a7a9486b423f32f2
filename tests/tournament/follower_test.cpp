// Following desks as the tournament does, against desks on the loopback: a board followed as it
// changes, a clock told from a change; a desk that goes away shown with its last state and followed
// again when it comes back; desks that answer garbage of every kind told for what they are while the
// good desk beside them is followed all along; the protocols a desk offers fetched once each, and
// only when their bytes are what the list says.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "desk_follower.h"
#include "simulated_desk.h"

namespace {

using namespace std::chrono_literals;

class TSink : public TProtocolSink {
public:
    bool wanted(const std::string& sha256) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return !have_.contains(sha256);
    }
    void collect(TFetchedProtocol protocol) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        have_.insert(protocol.sha256);
        got_.push_back(std::move(protocol));
    }
    std::vector<TFetchedProtocol> got() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return got_;
    }

private:
    std::mutex mutex_;
    std::set<std::string> have_;
    std::vector<TFetchedProtocol> got_;
};

// Short times, so that what takes seconds in a venue takes a moment here.
TFollowTimes quick() {
    TFollowTimes times;
    times.answer = 1000ms;
    times.silence = 4s;
    times.first_pause = 50ms;
    times.longest_pause = 300ms;
    times.list_every = 100ms;
    times.retry_protocol = 60s;
    return times;
}

THttpAddress address_of(const std::string& url) {
    std::string why;
    return *parse_http_address(url, why);
}

// Runs the followers as the tournament's loop does until `done` or `limit` passes.
bool follow_until(const std::vector<TDeskFollower*>& followers, const std::function<bool()>& done,
                  std::chrono::milliseconds limit = 10s) {
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + limit;
    auto wake = clock::now();
    while (clock::now() < until) {
        std::vector<pollfd> fds;
        std::vector<THttpExchange*> owners;
        for (TDeskFollower* follower : followers) {
            follower->watch(fds, owners);
        }
        const auto wait = std::clamp<int64_t>(
            std::chrono::ceil<std::chrono::milliseconds>(wake - clock::now()).count(), 0, 20);
        ::poll(fds.data(), fds.size(), static_cast<int>(wait));
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents != 0) {
                owners[i]->ready();
            }
        }
        wake = clock::now() + 1s;
        for (TDeskFollower* follower : followers) {
            wake = std::min(wake, follower->step(clock::now()));
        }
        if (done()) {
            return true;
        }
    }
    return done();
}

int score_of(const TDeskFollower& follower) {
    return follower.board() ? follower.board()->left.score : -1;
}

TEST(DeskFollower, FollowsTheBoardAndTellsTheClockFromAChange) {
    TSimulatedDesk desk;
    ASSERT_TRUE(desk.started());
    desk.show(simulated_board("Драконы", 10, "Совы", 0, "00:10:0"));
    TSink sink;
    TDeskFollower follower("Площадка 1", address_of(desk.url()), sink, quick());
    EXPECT_FALSE(follower.online());
    ASSERT_TRUE(follow_until({&follower}, [&] { return follower.online(); }));
    EXPECT_EQ(follower.take_change(), 2);
    ASSERT_TRUE(follower.board().has_value());
    EXPECT_EQ(*follower.board(), simulated_board("Драконы", 10, "Совы", 0, "00:10:0"));
    EXPECT_TRUE(follower.last_seen().has_value());
    EXPECT_EQ(follower.problem(), "");

    desk.show(simulated_board("Драконы", 10, "Совы", 0, "00:10:1"));
    ASSERT_TRUE(follow_until({&follower}, [&] { return follower.board()->clock == "00:10:1"; }));
    EXPECT_EQ(follower.take_change(), 1);  // the clock alone
    desk.show(simulated_board("Драконы", 20, "Совы", 0, "00:10:2"));
    ASSERT_TRUE(follow_until({&follower}, [&] { return score_of(follower) == 20; }));
    EXPECT_EQ(follower.take_change(), 2);
    EXPECT_EQ(follower.take_change(), 0);
}

TEST(DeskFollower, ADeskThatGoesAwayKeepsItsLastStateAndIsFollowedAgainWhenItComesBack) {
    auto desk = std::make_unique<TSimulatedDesk>();
    ASSERT_TRUE(desk->started());
    const uint16_t port = desk->port();
    desk->show(simulated_board("Драконы", 30, "Совы", 10));
    TSink sink;
    TDeskFollower follower("Площадка 2", address_of(desk->url()), sink, quick());
    ASSERT_TRUE(follow_until({&follower}, [&] { return score_of(follower) == 30; }));
    const auto seen = *follower.last_seen();

    desk.reset();  // the desk's program ends
    ASSERT_TRUE(follow_until({&follower}, [&] { return !follower.online(); }));
    EXPECT_EQ(follower.take_change(), 2);
    EXPECT_EQ(score_of(follower), 30);  // its last known state, kept
    EXPECT_EQ(*follower.last_seen(), seen);
    EXPECT_NE(follower.problem(), "");
    // Tried again and again, with pauses: still away, still as it was.
    ASSERT_FALSE(follow_until(
        {&follower}, [&] { return follower.online(); }, 700ms));
    EXPECT_EQ(follower.problem(), "никто не слушает этот порт");

    desk = std::make_unique<TSimulatedDesk>(port);  // started again, a goal later
    ASSERT_TRUE(desk->started());
    desk->show(simulated_board("Драконы", 40, "Совы", 10));
    ASSERT_TRUE(follow_until({&follower}, [&] { return follower.online() && score_of(follower) == 40; }));
    EXPECT_EQ(follower.problem(), "");
    EXPECT_GT(*follower.last_seen(), seen);
}

// Answers of every wrong kind, each from a desk of its own, while a good desk is followed beside it:
// each is told for what it is, shows no board, hands on nothing, and the good desk's goal is seen all
// along.
TEST(DeskFollower, AMisbehavingDeskIsToldForWhatItIsAndNeverHoldsBackAnother) {
    const std::string stream_head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";
    struct TCase {
        const char* what;
        TRawDesk::TAnswer answer;
        const char* problem;  // found in what the follower says
    };
    const TCase cases[] = {
        {"another protocol",
         [](int fd, const std::string&, const auto&) { send_all(fd, "SSH-2.0-x\r\n\r\n"); },
         "не ответ HTTP/1.1"},
        {"a web page",
         [](int fd, const std::string&, const auto&) {
             send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 6\r\n\r\n<html>");
         },
         "отвечает не как табло Fieldtally (код ответа 200)"},
        {"not found",
         [](int fd, const std::string&, const auto&) {
             send_all(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
         },
         "код ответа 404"},
        {"headers without end",
         [](int fd, const std::string&, const auto& going) {
             send_all(fd, "HTTP/1.1 200 OK\r\n");
             for (int i = 0; i < 100 && going(); ++i) {
                 send_all(fd, "X-Padding: " + std::string(1000, 'a') + "\r\n");
                 std::this_thread::sleep_for(5ms);
             }
         },
         "заголовки ответа длиннее"},
        {"silence",
         [](int, const std::string&, const auto& going) {
             while (going()) {
                 std::this_thread::sleep_for(5ms);
             }
         },
         "не отвечает"},
        {"a stream of what is not JSON",
         [&](int fd, const std::string&, const auto&) { send_all(fd, stream_head + "data: {not json\n\n"); },
         "присылает не данные табло (символ 2"},
        {"a stream of JSON that is no board",
         [&](int fd, const std::string&, const auto&) {
             send_all(fd, stream_head + "data: {\"team1\":5,\"team2\":{},\"clock\":1}\n\n");
         },
         "присылает не данные табло"},
        {"<script> where a score stands",
         [&](int fd, const std::string&, const auto&) {
             send_all(fd, stream_head +
                              "data: {\"team1\":{\"name\":\"a\",\"short\":\"a\",\"score\":\"<script>\"},"
                              "\"team2\":{\"name\":\"b\",\"short\":\"b\",\"score\":0},\"clock\":\"1\","
                              "\"running\":true}\n\n");
         },
         "присылает не данные табло"},
        {"an event without end",
         [&](int fd, const std::string&, const auto& going) {
             send_all(fd, stream_head + "data: ");
             for (int i = 0; i < 40 && going(); ++i) {
                 send_all(fd, std::string(10000, 'a'));
             }
         },
         "слишком длинное сообщение"},
        {"a stream that falls silent",
         [&](int fd, const std::string&, const auto& going) {
             send_all(fd, stream_head);
             while (going()) {
                 std::this_thread::sleep_for(5ms);
             }
         },
         "замолчало"},
        {"chunks of no size",
         [](int fd, const std::string&, const auto&) {
             send_all(fd,
                      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: "
                      "chunked\r\n\r\nzz\r\n");
         },
         "размер части ответа — не число"},
    };
    TSimulatedDesk good;
    ASSERT_TRUE(good.started());
    good.show(simulated_board("Драконы", 0, "Совы", 0));
    TSink sink;
    TFollowTimes patient = quick();
    patient.silence = 60s;  // the good desk says nothing while its score stands
    TDeskFollower beside("Хорошая", address_of(good.url()), sink, patient);
    int score = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRawDesk bad(c.answer);
        TDeskFollower follower("Плохая", address_of(bad.url()), sink, quick());
        // The good desk scores while the bad one is being found out.
        score += 10;
        good.show(simulated_board("Драконы", score, "Совы", 0));
        EXPECT_TRUE(follow_until(
            {&follower, &beside}, [&] { return score_of(beside) == score; }, 10s));
        EXPECT_TRUE(follow_until(
            {&follower, &beside}, [&] { return follower.problem().find(c.problem) != std::string::npos; },
            15s))
            << follower.problem();
        EXPECT_FALSE(follower.online());
        EXPECT_FALSE(follower.board().has_value());
        EXPECT_TRUE(beside.online());
    }
    EXPECT_TRUE(sink.got().empty());
}

// The list's protocols: each fetched once with its companion, handed on only when its bytes are what
// the list says; one that lies about its hash is asked for once in a while, never handed on.
TEST(DeskFollower, FetchesEachOfferedProtocolOnceAndOnlyWhenItsBytesMatchItsHash) {
    TSimulatedDesk desk;
    ASSERT_TRUE(desk.started());
    desk.show(simulated_board("Драконы", 0, "Совы", 0));
    desk.offer("первый.fty", "1\r\n2\r\nпервый\r\n", std::string("companion"));
    desk.offer("лжёт.fty", "1\r\n2\r\nлжёт\r\n", std::nullopt, sha256_hex("something else"));
    TSink sink;
    TDeskFollower follower("Площадка 1", address_of(desk.url()), sink, quick());
    ASSERT_TRUE(follow_until({&follower}, [&] { return sink.got().size() == 1; }));
    desk.offer("второй.fty", "1\r\n2\r\nвторой\r\n");
    ASSERT_TRUE(follow_until({&follower}, [&] { return sink.got().size() == 2; }));
    // Many more lists asked for: nothing is fetched again.
    const int fetched = desk.fetched();
    EXPECT_FALSE(follow_until(
        {&follower}, [&] { return sink.got().size() > 2; }, 600ms));
    EXPECT_EQ(desk.fetched(), fetched);
    EXPECT_EQ(fetched, 4);  // the first and its companion, the liar once, the second

    const std::vector<TFetchedProtocol> got = sink.got();
    EXPECT_EQ(got[0].desk, "Площадка 1");
    EXPECT_EQ(got[0].name, "первый.fty");
    EXPECT_EQ(got[0].bytes, "1\r\n2\r\nпервый\r\n");
    EXPECT_EQ(got[0].sha256, sha256_hex(got[0].bytes));
    EXPECT_EQ(got[0].companion, std::optional<std::string>("companion"));
    EXPECT_EQ(got[1].name, "второй.fty");
    EXPECT_EQ(got[1].companion, std::nullopt);
}

// The board's data as a desk sends it is taken field by field: what a board says is kept as it is,
// anything of another shape refused whole, texts cut to a length a page can show.
TEST(BoardOfJson, KeepsWhatABoardSaysAndRefusesEverythingElse) {
    TScoreboard board = simulated_board("Драконы \"Север\" <b>", 150, "Совы", 60, "23:17:4");
    board.timeout = true;
    board.snitch = "Волк (Драконы)";
    board.last_event = "Гол Волк(О) (Драконы)";
    board.penalties = {{"Сокол (Драконы)", "0:42", false}, {"Ёж (Совы)", "время вышло", true}};
    const TJsonRead whole = read_json(scoreboard_json(board));
    ASSERT_TRUE(whole.value);
    EXPECT_EQ(board_of_json(*whole.value), board);  // the desk's own data, read back whole

    const std::string sides =
        "\"team1\":{\"name\":\"A\",\"short\":\"a\",\"score\":10},\"team2\":{\"name\":\"B\",\"short\":\"b\","
        "\"score\":0}";
    struct TCase {
        std::string json;
        bool board;
    };
    const TCase cases[] = {
        {"{" + sides + ",\"clock\":\"00:00:0\",\"running\":false}",
         true},  // an earlier desk: no more than this
        {"{" + sides + ",\"clock\":\"00:00:0\",\"running\":false,\"future\":[1,2]}",
         true},  // a later one's field
        {"{" + sides + ",\"clock\":\"00:00:0\"}", false},
        {"{" + sides + ",\"clock\":0,\"running\":false}", false},
        {"{" + sides + ",\"clock\":\"0\",\"running\":\"no\"}", false},
        {"{" + sides + ",\"clock\":\"0\",\"running\":true,\"timeout\":1}", false},
        {"{" + sides + ",\"clock\":\"0\",\"running\":true,\"penalties\":{}}", false},
        {"{" + sides + ",\"clock\":\"0\",\"running\":true,\"penalties\":[{\"player\":\"x\"}]}", false},
        {"{\"team1\":{\"name\":\"A\",\"short\":\"a\",\"score\":1.5},\"team2\":{\"name\":\"B\",\"short\":"
         "\"b\","
         "\"score\":0},\"clock\":\"0\",\"running\":true}",
         false},
        {"{\"team1\":{\"name\":\"A\",\"short\":\"a\",\"score\":99999999999},\"team2\":{\"name\":\"B\","
         "\"short\":"
         "\"b\",\"score\":0},\"clock\":\"0\",\"running\":true}",
         false},
        {"{\"team1\":{\"name\":\"A\",\"score\":1},\"team2\":{\"name\":\"B\",\"short\":\"b\",\"score\":0},"
         "\"clock\":\"0\",\"running\":true}",
         false},
        {"[]", false},
        {"\"board\"", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.json);
        const TJsonRead read = read_json(c.json);
        ASSERT_TRUE(read.value) << read.problem;
        EXPECT_EQ(board_of_json(*read.value).has_value(), c.board);
    }
    // A name of 2,047 letters is cut; a hundred penalties are sixty-four.
    TScoreboard long_one = simulated_board(std::string(2047, 'W'), 0, "Совы", 0);
    long_one.penalties.assign(100, {"x", "0:10", false});
    const auto read = board_of_json(*read_json(scoreboard_json(long_one)).value);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->left.name.size(), 200u);
    EXPECT_EQ(read->penalties.size(), 64u);
}

}  // namespace
