// The live board served from a thread of its own: one thread for every browser, never one each.
//
// Sending the same message to two hundred browsers is two hundred trips through the system's
// network stack; done on the desk's own thread, each event the secretary enters would wait for all
// of them. Here the desk only hands over the board's data (publish() copies a string and wakes the
// thread) and the thread does the rest: requests, pages, the push channel, the library's timeouts
// and the keep-alive lines. Every call into the server happens on that one thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "board_server.h"

class TBoardService {
public:
    // Listening as asked, with its thread running; nothing, and the system's reason in `error`,
    // when it cannot.
    static std::unique_ptr<TBoardService> start(const TBoardServer::TOptions& options, std::string& error);
    // Ends every connection and the thread.
    ~TBoardService();
    TBoardService(const TBoardService&) = delete;
    TBoardService& operator=(const TBoardService&) = delete;

    uint16_t port() const { return port_; }
    // The board's data changed (from any thread): the latest is sent, never a backlog.
    void publish(std::string state_json);
    // A named part of the push channel changed (TBoardServer::publish_event), from any thread.
    void publish_event(const std::string& name, std::string data);
    // As the thread last counted them.
    std::size_t push_clients() const { return push_clients_.load(); }

private:
    TBoardService(std::unique_ptr<TBoardServer> server, int wake_fd);
    void serve();
    void wake();

    std::unique_ptr<TBoardServer> server_;  // touched by the thread only, once it runs
    uint16_t port_;
    int wake_fd_;  // an eventfd: publish() and the destructor write, the thread reads
    std::mutex mutex_;
    std::optional<std::string> pending_;                 // the latest data not yet handed to the server
    std::map<std::string, std::string> pending_events_;  // the same of each named part
    bool stop_ = false;
    std::atomic<std::size_t> push_clients_{0};
    std::thread thread_;
};
