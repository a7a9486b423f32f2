// Start-up as the secretary sees it, from outside the program: launches a command on the X server of
// $DISPLAY and waits until the server maps its first top-level window (told apart by the
// _NET_WM_PID the toolkit sets on it). Prints the microseconds from launch to the map and the
// command's peak resident memory at that moment (KiB), then ends the command. Whatever the command
// loads, reads or starts before its window is on screen is in the figure; the command itself is
// neither changed nor told it is watched.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The peak resident memory of a process so far, in KiB; -1 when it cannot be read.
long peak_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

bool window_of(xcb_connection_t* x, xcb_window_t window, xcb_atom_t pid_atom, pid_t pid) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, pid_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool ours =
        reply != nullptr && xcb_get_property_value_length(reply) == 4 &&
        *static_cast<const uint32_t*>(xcb_get_property_value(reply)) == static_cast<uint32_t>(pid);
    std::free(reply);
    return ours;
}

void end(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_watch COMMAND [ARGUMENT...]\n");
        return 2;
    }
    // Xvfb now and then hangs up on a connection made right after another client went: asked again.
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    for (int tries = 1; xcb_connection_has_error(x) != 0 && tries < 50; ++tries) {
        xcb_disconnect(x);
        ::usleep(10000);
        x = xcb_connect(nullptr, nullptr);
    }
    if (xcb_connection_has_error(x) != 0) {
        std::fprintf(stderr, "window_watch: no X server at DISPLAY\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    // Told of every window mapped on the screen, before the command starts.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    const char atom_name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof atom_name - 1, atom_name), nullptr);
    if (atom == nullptr) {
        return 2;
    }
    const xcb_atom_t pid_atom = atom->atom;
    std::free(atom);
    xcb_flush(x);

    const auto launched = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(xcb_get_file_descriptor(x));
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "window_watch: %s: %s\n", argv[1], std::strerror(errno));
        ::_exit(127);
    }
    pollfd events{xcb_get_file_descriptor(x), POLLIN, 0};
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (event == nullptr) {
            const bool gone = ::waitpid(child, nullptr, WNOHANG) != 0;
            const bool late = std::chrono::steady_clock::now() - launched > std::chrono::seconds(20);
            if (xcb_connection_has_error(x) != 0 || gone || late) {
                std::fprintf(stderr, "window_watch: %s showed no window\n", argv[1]);
                if (!gone) {
                    end(child);
                }
                return 1;
            }
            ::poll(&events, 1, 100);
            continue;
        }
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                            !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
        std::free(event);
        if (mapped && window_of(x, window, pid_atom, child)) {
            const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - launched)
                                          .count();
            const long peak = peak_kib(child);
            end(child);
            std::printf("%lld %ld\n", static_cast<long long>(microseconds), peak);
            return 0;
        }
    }
}
