// Arbitrary bytes as a desk's answer to the tournament, given to its readers in pieces as the
// network would: the HTTP answer (a push stream, or a whole answer within its limit), the push
// channel's events in its body, each event's JSON and the board read from it. Whatever arrives, each
// reader takes it or refuses it within its limits, never beyond them; and a board it takes, written
// anew as the desk writes one, reads back as the same board.
//
// The first byte chooses: its low bit a push stream or a whole answer, the rest the size of the
// pieces the bytes come in (1 to 128).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desk_follower.h"
#include "http_reader.h"
#include "json.h"
#include "scoreboard.h"

#define FUZZ_CHECK(condition)                                       \
    do {                                                            \
        if (!(condition)) {                                         \
            std::fprintf(stderr, "check failed: %s\n", #condition); \
            std::abort();                                           \
        }                                                           \
    } while (false)

namespace {

constexpr std::size_t largest_body = 4096;
constexpr std::size_t largest_event = 2048;

void take_board(const std::string& data) {
    const TJsonRead read = read_json(data, {largest_event, 8, 1024, 512});
    FUZZ_CHECK(read.value.has_value() != !read.problem.empty());
    if (!read.value) {
        return;
    }
    const std::optional<TScoreboard> board = board_of_json(*read.value);
    if (!board) {
        return;
    }
    // Written anew as the desk writes its board, it is the same board to a reader.
    const TJsonRead again = read_json(scoreboard_json(*board));
    FUZZ_CHECK(again.value.has_value());
    FUZZ_CHECK(board_of_json(*again.value) == board);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool stream = (data[0] & 1) != 0;
    const std::size_t piece = 1 + (data[0] >> 1);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    THttpAnswerReader::TLimits limits;
    limits.head = 1024;
    limits.body = largest_body;
    limits.stream = stream;
    THttpAnswerReader answer(limits);
    TEventStreamReader events(largest_event);
    bool events_going = true;
    std::size_t body_seen = 0;
    for (std::size_t at = 0; at < bytes.size() && !answer.failed(); at += piece) {
        answer.take(bytes.substr(at, piece));
        if (stream && answer.head_read()) {
            const std::string body = answer.read_body();
            body_seen += body.size();
            if (events_going) {
                events_going = events.take(body, [](const std::string& name, const std::string& event) {
                    FUZZ_CHECK(!name.empty());
                    FUZZ_CHECK(event.size() <= largest_event);
                    take_board(event);
                });
            }
        }
    }
    answer.connection_ended();
    FUZZ_CHECK(answer.complete() != answer.failed());
    FUZZ_CHECK(answer.failed() == !answer.problem().empty());
    if (!stream) {
        // A whole answer never holds more than its limit, and what it holds is read as the list is.
        FUZZ_CHECK(answer.body().size() <= largest_body);
        if (answer.complete()) {
            FUZZ_CHECK(answer.status() >= 200 && answer.status() < 600);
            const TJsonRead list = read_json(answer.body(), {largest_body, 8, 256, 1000});
            FUZZ_CHECK(list.value.has_value() != !list.problem.empty());
        }
    }
    FUZZ_CHECK(body_seen <= bytes.size());
    return 0;
}
