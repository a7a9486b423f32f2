// The live board for browsers: the audience's board, a score bug for streaming software and the
// board's data, served over HTTP from the secretary's desk to any screen in the venue, with a push
// channel (Server-Sent Events) that sends each change as it happens.
//
// Read-only by construction: only GET and HEAD of a few fixed routes, nothing read from disk,
// request lines and headers limited in size, a request given a few seconds however slowly it comes,
// a bounded number of push streams and of connections from one address, and a client that stops
// reading holds no more than one message. The pages themselves are served whatever the load: a
// browser that comes while every stream is taken gets the board saying so, and its script takes a
// stream as soon as one is free. The HTTP itself is libmicrohttpd's; the server is driven
// by one caller that watches one descriptor and calls run(), never a thread per client: the
// program's TBoardService thread, or the tests and the fuzz target directly.
//
//   /            the board for the audience (dark, from a phone to 4K)
//   /overlay     the score bug on a transparent background (a browser source at 1920×1080)
//   /state.json  the board's data, as scoreboard.json holds it
//   /events      the push channel: "data: <the board's data>" at each change
//   /board.css, /board.js   what the two pages need (nothing comes from the internet)
//
// Those are the desk's routes; a program serving other pages in the same way (the tournament's)
// gives the server its own answer function, and may send named parts on the push channel beside
// the unnamed one, each part's latest only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

// What a request gets, apart from the push channel: status, type and body.
struct TBoardAnswer {
    unsigned status = 404;
    std::string content_type;
    std::string body;
    // Further headers of this answer (a workbook's Content-Disposition); never one of those every
    // answer carries.
    std::vector<std::pair<std::string, std::string>> headers = {};
};
// The fixed routes; `state` is the board's data (JSON); `full`: every push stream is taken, and the
// pages say so from the start.
TBoardAnswer board_answer(std::string_view method, std::string_view path, const std::string& state,
                          bool full = false);
// What a server answers to a request other than the push channel's, in the form of board_answer.
// Called on the server's own thread, so whatever it reads must be safe to read from there.
using TBoardRoutes = std::function<TBoardAnswer(std::string_view method, std::string_view path,
                                                const std::string& state, bool full)>;
// A page as served while every push stream is taken: the same page with "waiting" among its body's
// classes, so that its script says so from the start.
std::string board_waiting_page(std::string_view page);

// The headers every answer carries: no script, style or connection from anywhere else, no guessing
// of types, no cookies, no referrer.
inline constexpr const char* board_security_policy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'none'";

class TBoardServer {
public:
    struct TOptions {
        uint16_t port = 0;           // 0: one the system picks (tests)
        bool whole_network = false;  // every address of this computer; else 127.0.0.1 only
        // Push streams at once; a browser beyond them is told to wait and takes the next one free.
        unsigned max_clients = 256;
        // Connections at once, whatever they are doing: the streams, and as many again for pages
        // being fetched and requests on their way, so that the pages are served with every stream
        // taken. Beyond it new connections wait in the system's queue until one ends.
        unsigned max_connections = 512;
        // Connections from one address; more are refused at once. A venue's router may put every
        // phone behind it on one address, so this is not a handful: a quarter of the streams, about
        // sixty phones following the board behind one router (each its stream, and its page's files
        // on one connection kept for a few seconds after loading). One hostile machine holding as
        // many leaves three quarters of the streams and seven eighths of the connections to the
        // rest of the venue.
        unsigned per_address = 64;
        bool listen = true;  // false: only connections handed over with add_connection()
        // A request not complete this long after its connection was opened, or after the answer
        // before it on a kept connection, is closed however slowly its bytes keep coming.
        unsigned request_seconds = 10;
        // The routes answered: the desk's board unless told otherwise.
        TBoardRoutes routes = [](std::string_view method, std::string_view path, const std::string& state,
                                 bool full) { return board_answer(method, path, state, full); };
        // An IPv4 address of this computer to listen on ("0.0.0.0": every one); empty: as
        // whole_network says.
        std::string address;
        // Where the user chooses another port, said with a port already taken or forbidden.
        std::string port_hint = "(«Настройки» → «Табло в сети…»)";
    };
    // Listening as asked; nothing, and the reason in Russian (what to do about it included) in
    // `error`, when it cannot.
    static std::unique_ptr<TBoardServer> start(const TOptions& options, std::string& error);
    ~TBoardServer();
    TBoardServer(const TBoardServer&) = delete;
    TBoardServer& operator=(const TBoardServer&) = delete;

    uint16_t port() const { return port_; }
    // Readable when run() has something to do.
    int watch_fd() const;
    // Handles what is waiting; never blocks.
    void run();
    // When run() must be called at the latest, in milliseconds; nothing when only the descriptor
    // says so.
    std::optional<uint64_t> timeout_ms() const;
    // The board's data changed: /state.json answers it and every push client is sent it (only the
    // latest, however many changes a slow client missed).
    void publish(const std::string& state_json);
    // A named part of the push channel changed: every push client is sent "event: NAME" with `data`
    // (one line of JSON), the latest of each part only, the parts in turn so that none waits behind
    // another that changes often; a client that comes later is sent every part published so far.
    // /state.json is not changed by it.
    void publish_event(const std::string& name, const std::string& data);
    // A comment line to every push client, so that one that stopped reading times out and a proxy
    // keeps the stream open; called every few seconds.
    void keep_alive();
    // A connection accepted elsewhere (the fuzz target's socket pair). False when refused.
    bool add_connection(int fd);

    std::size_t push_clients() const { return push_.size(); }
    // Connections open now, whatever they are doing.
    std::size_t connections() const { return connections_.size(); }

private:
    struct TPushClient;
    struct TConnection;
    struct TCallbacks;  // libmicrohttpd's
    friend struct TCallbacks;
    using TClock = std::chrono::steady_clock;
    TBoardServer() = default;
    // The answer to a request (libmicrohttpd's result).
    int answer(MHD_Connection* connection, std::string_view url, std::string_view method);
    // `connection` waits for a request from now on: it has until the deadline to bring it whole.
    void await_request(TConnection& connection);
    void forget_deadline(TConnection& connection);
    // Closes every connection whose request is late; whether there was one.
    bool close_late_requests();
    // The library is about to refuse a request on its own with `status`; answered here instead,
    // with the headers every answer carries, when it is certain which connection it is.
    void answer_refused_request(unsigned status);

    MHD_Daemon* daemon_ = nullptr;
    uint16_t port_ = 0;
    TOptions options_;
    // Wakes every push client that sleeps: there is something new for it.
    void wake_push_clients();

    std::string state_ = "{}\n";
    // The parts of the push channel: the unnamed one (the board's data) first, then the named ones in
    // the order they were first published.
    struct TPart {
        std::string name;
        std::string data;
        std::shared_ptr<const std::string> message;  // its latest push message
        uint64_t version = 0;
    };
    std::vector<TPart> parts_ = std::vector<TPart>(1);
    std::set<TPushClient*> push_;
    std::set<TConnection*> connections_;
    // When each connection waiting for a request must have it whole.
    std::multimap<TClock::time_point, TConnection*> deadlines_;
    bool stopping_ = false;  // the push streams end instead of waiting
};
