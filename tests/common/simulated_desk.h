// Desks as the tournament sees them, without a window, for its tests and benchmarks: a desk that
// speaks the desk's routes (the board's server with its push channel, /state.json and the saved
// protocols offered as a desk offers them), and a desk that answers garbage of a chosen kind.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board_service.h"
#include "json.h"
#include "scoreboard.h"
#include "sha256.h"

class TSimulatedDesk {
public:
    // On `port` (0: one the system picks), as the board of a desk.
    explicit TSimulatedDesk(uint16_t port = 0) : state_(std::make_shared<TState>()) {
        TBoardServer::TOptions options;
        options.port = port;
        std::shared_ptr<TState> state = state_;
        options.routes = [state](std::string_view method, std::string_view path, const std::string& board,
                                 bool full) {
            const std::lock_guard<std::mutex> lock(state->mutex);
            if (path == "/protocols.json") {
                std::string json = "{\"version\":1,\"protocols\":[";
                for (std::size_t i = 0; i < state->offered.size(); ++i) {
                    const TOffer& offer = state->offered[i];
                    json += (i == 0 ? "{\"name\":" : ",{\"name\":") + json_string(offer.name) +
                            ",\"size\":" + std::to_string(offer.bytes.size()) + ",\"sha256\":\"" +
                            (offer.claimed_sha256.empty() ? sha256_hex(offer.bytes) : offer.claimed_sha256) +
                            "\",\"companion\":" + (offer.companion ? "true" : "false") +
                            ",\"saved\":\"2026-12-16 10:00:00\"}";
                }
                return TBoardAnswer{200, "application/json; charset=utf-8", json + "]}\n"};
            }
            if (path.starts_with("/protocols/")) {
                ++state->fetched;
                const std::string_view asked = path.substr(11);
                for (const TOffer& offer : state->offered) {
                    const std::string hash =
                        offer.claimed_sha256.empty() ? sha256_hex(offer.bytes) : offer.claimed_sha256;
                    if (asked == hash) {
                        return TBoardAnswer{200, "text/plain; charset=windows-1251", offer.bytes};
                    }
                    if (offer.companion && asked == hash + ".ftm") {
                        return TBoardAnswer{200, "text/plain; charset=utf-8", *offer.companion};
                    }
                }
                return TBoardAnswer{404, "text/plain; charset=utf-8", "нет\n"};
            }
            return board_answer(method, path, board, full);
        };
        std::string error;
        service_ = TBoardService::start(options, error);
    }

    bool started() const { return service_ != nullptr; }
    uint16_t port() const { return service_->port(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port()); }
    void show(const TScoreboard& board) { service_->publish(scoreboard_json(board)); }
    // A protocol the desk saved (its companion beside it); `claimed_sha256`, when given, is what the
    // list says its hash is, whatever its bytes are.
    void offer(std::string name, std::string bytes, std::optional<std::string> companion = std::nullopt,
               std::string claimed_sha256 = {}) {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->offered.push_back(
            {std::move(name), std::move(bytes), std::move(companion), std::move(claimed_sha256)});
    }
    // Requests for protocols' bytes it has answered.
    int fetched() const {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->fetched;
    }

private:
    struct TOffer {
        std::string name;
        std::string bytes;
        std::optional<std::string> companion;
        std::string claimed_sha256;
    };
    struct TState {
        mutable std::mutex mutex;
        std::vector<TOffer> offered;
        int fetched = 0;
    };
    std::shared_ptr<TState> state_;
    std::unique_ptr<TBoardService> service_;
};

// A board of two teams with this score and clock.
inline TScoreboard simulated_board(const std::string& team1, int score1, const std::string& team2, int score2,
                                   const std::string& clock = "00:10:0", bool running = true) {
    TScoreboard board;
    board.left = {team1, team1.substr(0, 4), score1};
    board.right = {team2, team2.substr(0, 4), score2};
    board.clock = clock;
    board.running = running;
    return board;
}

// A server on a port of its own that answers every connection the way `answer` says, on a thread of
// its own: `answer(fd, request)` writes what it likes to the connection (and may keep it open for as
// long as it likes while `going()` says so), for desks that misbehave.
class TRawDesk {
public:
    using TAnswer =
        std::function<void(int fd, const std::string& request, const std::function<bool()>& going)>;
    explicit TRawDesk(TAnswer answer) : answer_(std::move(answer)) {
        listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listening_, 64);
        socklen_t size = sizeof address;
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TRawDesk() {
        going_ = false;
        thread_.join();
        for (std::thread& connection : connections_) {
            connection.join();
        }
        ::close(listening_);
    }
    uint16_t port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void serve() {
        while (going_) {
            pollfd watch{listening_, POLLIN, 0};
            if (::poll(&watch, 1, 20) <= 0) {
                continue;
            }
            const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            connections_.emplace_back([this, fd] {
                std::string request;
                char buffer[4096];
                while (going_ && request.find("\r\n\r\n") == std::string::npos) {
                    pollfd readable{fd, POLLIN, 0};
                    if (::poll(&readable, 1, 20) > 0) {
                        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                        if (n <= 0) {
                            break;
                        }
                        request.append(buffer, static_cast<std::size_t>(n));
                    }
                }
                answer_(fd, request, [this] { return going_.load(); });
                ::close(fd);
            });
        }
    }

    TAnswer answer_;
    int listening_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> going_{true};
    std::thread thread_;
    std::vector<std::thread> connections_;
};

// Writes all of `bytes`, as far as the other end takes them.
inline void send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}
