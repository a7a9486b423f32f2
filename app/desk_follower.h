// One desk as the tournament follows it: its board's push channel held open (opened again with a
// growing pause while the desk is away), the list of the protocols it saved asked for every few
// seconds, and each new one fetched, checked against its hash and handed on. Everything runs in the
// tournament's one loop without ever waiting: the loop watches the descriptors watch() gives,
// calls ready() on those that fired and step() on every follower.
//
// A desk is trusted in nothing: every answer has its size and time, its JSON is read strictly and
// only the board's known fields are kept, so what reaches the page is what a desk's board could
// say, never more.
#pragma once

#include <poll.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http_client.h"
#include "json.h"
#include "scoreboard.h"

// The board's data as a desk's /state.json holds it, checked field by field: nothing when it is
// not a board's. Texts are cut to a length a page can show.
std::optional<TScoreboard> board_of_json(const TJson& json);

// A protocol a desk offered, fetched whole and matching its hash.
struct TFetchedProtocol {
    std::string desk;  // the desk's name
    std::string name;  // the file's name on the desk
    std::string sha256;
    std::string bytes;
    std::optional<std::string> companion;  // its companion file's bytes, when the desk offered one
};

// Where the followers hand what they fetched (the tournament's collection, on another thread).
class TProtocolSink {
public:
    virtual ~TProtocolSink() = default;
    // Whether a protocol of that hash is still to be fetched: not collected, refused or on its way.
    virtual bool wanted(const std::string& sha256) = 0;
    virtual void collect(TFetchedProtocol protocol) = 0;
};

// How long each thing may take; tests shorten them.
struct TFollowTimes {
    std::chrono::milliseconds answer{5000};           // from connecting to the stream's headers, or a list
    std::chrono::milliseconds fetch{30000};           // a protocol's bytes
    std::chrono::milliseconds silence{25000};         // the stream without a byte (the desk pings every 10 s)
    std::chrono::milliseconds first_pause{500};       // before the first attempt again; doubled each time
    std::chrono::milliseconds longest_pause{5000};    // at most
    std::chrono::milliseconds list_every{2000};       // the list of protocols while the desk is there
    std::chrono::milliseconds list_missing{30000};    // when the desk offers none (an older Fieldtally)
    std::chrono::milliseconds retry_protocol{30000};  // a protocol that could not be fetched
};

class TDeskFollower {
public:
    using TClock = std::chrono::steady_clock;
    TDeskFollower(std::string name, THttpAddress address, TProtocolSink& sink, TFollowTimes times = {});

    const std::string& name() const { return name_; }
    const THttpAddress& address() const { return address_; }

    // The descriptors to wait on now, each with what it waits for; `owners` gets the exchange of each.
    void watch(std::vector<pollfd>& fds, std::vector<THttpExchange*>& owners);
    // Everything due at `now`: what the exchanges brought, time limits, attempts again, the list,
    // the next fetch. Returns when it must be called again at the latest.
    TClock::time_point step(TClock::time_point now);

    // What the page says of the desk.
    bool online() const { return online_; }
    const std::optional<std::chrono::system_clock::time_point>& last_seen() const { return last_seen_; }
    const std::string& problem() const { return problem_; }
    const std::optional<TScoreboard>& board() const { return board_; }
    // What changed since the last call: 0 nothing, 1 only the clocks (the match clock and the time
    // left of penalties), 2 anything else.
    int take_change();

private:
    void start_stream(TClock::time_point now);
    void stream_lost(std::string why, TClock::time_point now);
    // An event of the push channel; why the stream is to be given up, when it is.
    std::optional<std::string> take_event(const std::string& name, const std::string& data,
                                          TClock::time_point now);
    void list_answered(TClock::time_point now);
    void fetch_answered(TClock::time_point now);
    void start_fetch(TClock::time_point now);
    void note_change(int kind) { change_ = std::max(change_, kind); }

    std::string name_;
    THttpAddress address_;
    TProtocolSink& sink_;
    TFollowTimes times_;

    std::unique_ptr<THostLookup> lookup_;
    std::optional<sockaddr_storage> resolved_;
    std::unique_ptr<THttpExchange> stream_;
    std::unique_ptr<TEventStreamReader> events_;
    bool stream_checked_ = false;      // its status and type were looked at
    TClock::time_point stream_since_;  // when it was opened
    TClock::time_point heard_;         // its last byte
    TClock::time_point next_attempt_;
    std::chrono::milliseconds pause_{0};

    bool online_ = false;
    std::optional<std::chrono::system_clock::time_point> last_seen_;
    std::string problem_;
    std::optional<TScoreboard> board_;
    int change_ = 2;  // the desk is to be shown as it starts

    std::unique_ptr<THttpExchange> list_;
    TClock::time_point list_since_;
    TClock::time_point next_list_;

    struct TOffer {
        std::string name;
        std::string sha256;
        bool companion = false;
        uint64_t size = 0;
    };
    std::deque<TOffer> to_fetch_;
    std::unique_ptr<THttpExchange> fetch_;
    TClock::time_point fetch_since_;
    std::optional<TOffer> fetching_;
    std::optional<std::string> fetched_bytes_;  // the protocol's, while its companion is asked for
    std::map<std::string, TClock::time_point> retry_after_;  // protocols that failed, by hash
};
