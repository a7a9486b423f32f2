// Browsers of many machines, played on this one: sockets connected to the board on 127.0.0.1, each
// from a loopback address of its own choosing (the whole of 127.0.0.0/8 is this computer's). The
// board serves only so many connections from one address, as it would one machine's, so the tests
// and benchmarks that follow it with hundreds of browsers spread them over several addresses.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

// The address of the `machine`-th of the playing machines: 127.0.0.2, 127.0.0.3, …
inline std::string loopback_machine(int machine) {
    return "127.0.0." + std::to_string(2 + machine);
}

// A socket connected to `port` on 127.0.0.1 from `source`; -1 when it cannot be. `flags` are
// socket()'s (SOCK_NONBLOCK: the connection completes on its own while the caller goes on).
inline int connect_from(const std::string& source, uint16_t port, int flags = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
