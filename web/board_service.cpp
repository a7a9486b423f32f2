/*
 * Runs a board server on a thread of its own and feeds it from other threads. Publishers leave the
 * newest state and named events under mutex_, then write to an eventfd; serve() wakes, swaps them
 * out and hands them to the server. The destructor stops the loop by the same path, and joins the
 * thread before the server and the descriptor go.
 */
#include "board_service.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {
// A comment line to every push client this often: one that stopped reading times out, a proxy keeps
// the stream open.
constexpr std::chrono::milliseconds keep_alive_every{10000};
}  // namespace

std::unique_ptr<TBoardService> TBoardService::start(const TBoardServer::TOptions& options,
                                                    std::string& error) {
    std::unique_ptr<TBoardServer> server = TBoardServer::start(options, error);
    if (!server) {
        return nullptr;
    }
    const int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<TBoardService>(new TBoardService(std::move(server), wake_fd));
}

TBoardService::TBoardService(std::unique_ptr<TBoardServer> server, int wake_fd)
    : server_(std::move(server)), port_(server_->port()), wake_fd_(wake_fd) {
    // Started last, when the members that serve() reads are set; port_ was copied earlier because
    // server_ now belongs to the thread.
    thread_ = std::thread([this] { serve(); });
}

TBoardService::~TBoardService() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake();
    // Joined before the descriptor is closed, or the loop could still poll it. Data still pending
    // at this point is dropped.
    thread_.join();
    server_.reset();  // the thread has ended: the server closes its connections here
    ::close(wake_fd_);
}

void TBoardService::publish(std::string state_json) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_ = std::move(state_json);
    }
    wake();
}

void TBoardService::publish_event(const std::string& name, std::string data) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Two calls for one name before the thread wakes leave just the second; different names go
        // out in name order, not call order.
        pending_events_[name] = std::move(data);
    }
    wake();
}

void TBoardService::wake() {
    const uint64_t one = 1;
    // A full counter (never, in practice) still leaves the descriptor readable: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

void TBoardService::serve() {
    using clock = std::chrono::steady_clock;
    clock::time_point next_ping = clock::now() + keep_alive_every;
    for (;;) {
        const auto to_ping = std::chrono::duration_cast<std::chrono::milliseconds>(next_ping - clock::now());
        // Never below zero, since poll() takes a negative wait as endless. With 7300 ms to the
        // ping and 250 from the library, it waits 250.
        int64_t wait = std::max<int64_t>(0, to_ping.count());
        if (const std::optional<uint64_t> library = server_->timeout_ms()) {
            wait = std::min<int64_t>(wait, static_cast<int64_t>(std::min<uint64_t>(*library, 60000)));
        }
        pollfd watch[2] = {{server_->watch_fd(), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        ::poll(watch, 2, static_cast<int>(wait));
        std::optional<std::string> state;
        std::map<std::string, std::string> events;
        if ((watch[1].revents & POLLIN) != 0) {
            uint64_t count = 0;
            // The counter is emptied before the data is taken: a publish that comes later writes
            // again and wakes the next turn. In the other order its wake could be swallowed.
            [[maybe_unused]] const ssize_t read = ::read(wake_fd_, &count, sizeof count);
            const std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) {
                return;
            }
            state.swap(pending_);
            events.swap(pending_events_);
        }
        // Sent after the lock is released, so publishers never wait for the network.
        if (state) {
            server_->publish(*state);
        }
        for (const auto& [name, data] : events) {
            server_->publish_event(name, data);
        }
        if (clock::now() >= next_ping) {
            server_->keep_alive();
            next_ping = clock::now() + keep_alive_every;
        }
        server_->run();
        push_clients_.store(server_->push_clients());
    }
}
