// Browsers following the board's push channel, for the benchmarks: a process of their own, so that
// their reading is not counted as the desk's work.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "loopback_client.h"

// A process of its own with `count` browsers following the board's push channel, reading whatever
// comes until it is killed.
inline pid_t follow_board(uint16_t port, int count) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    std::vector<pollfd> streams;
    for (int i = 0; i < count; ++i) {
        // Fifty browsers a machine: the board serves only so many connections from one address.
        const int fd = connect_from(loopback_machine(i / 50), port);
        if (fd >= 0) {
            const char request[] = "GET /events HTTP/1.1\r\nHost: desk\r\n\r\n";
            [[maybe_unused]] const ssize_t sent = ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
            streams.push_back(pollfd{fd, POLLIN, 0});
        }
    }
    char buffer[65536];
    for (;;) {
        ::poll(streams.data(), streams.size(), -1);
        for (const pollfd& stream : streams) {
            if (stream.revents != 0 && ::recv(stream.fd, buffer, sizeof buffer, 0) <= 0) {
                ::_exit(0);
            }
        }
    }
}
