#include "board_server.h"

#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "board_pages.h"

namespace {

// What a connection may hold of a request: its line and headers (a longer one gets 431 or 414).
constexpr std::size_t request_memory = 16 * 1024;
// A push stream silent this long is closed; it hears a comment line well within it.
constexpr unsigned push_seconds = 30;
// Connections beyond the clients served, answered 503 (and beyond that, refused by the library).
constexpr unsigned refused_politely = 32;
// A push client's first words: try again a second after a lost connection.
const std::string stream_start = "retry: 1000\n\n";
const std::string stream_ping = ": \n\n";

// Whether the other end has closed a push connection (it never sends anything after its request).
bool peer_gone(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info == nullptr) {
        return true;
    }
    char byte = 0;
    const ssize_t n = ::recv(info->connect_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void add_common_headers(MHD_Response* response) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_SECURITY_POLICY, board_security_policy);
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
}

}  // namespace

TBoardAnswer board_answer(std::string_view method, std::string_view path, const std::string& state) {
    if (method != "GET" && method != "HEAD") {
        return {405, "text/plain; charset=utf-8", "Табло только показывает: разрешены GET и HEAD.\n"};
    }
    if (path == "/") {
        return {200, "text/html; charset=utf-8", board_page_html};
    }
    if (path == "/overlay") {
        return {200, "text/html; charset=utf-8", overlay_page_html};
    }
    if (path == "/board.css") {
        return {200, "text/css; charset=utf-8", board_page_css};
    }
    if (path == "/board.js") {
        return {200, "text/javascript; charset=utf-8", board_page_js};
    }
    if (path == "/state.json") {
        return {200, "application/json; charset=utf-8", state};
    }
    return {404, "text/plain; charset=utf-8", "Такой страницы нет.\n"};
}

// One push client: the message it is being sent and how far, and whether it waits for the next.
struct TBoardServer::TPushClient {
    TBoardServer* server = nullptr;
    MHD_Connection* connection = nullptr;
    std::shared_ptr<const std::string> message;
    std::size_t sent = 0;
    uint64_t version = 0;  // of the last state taken
    bool suspended = false;
    bool ping = false;
    // Whether to look, before sleeping, if the other end has gone: after the keep-alive line only,
    // not at every change (a look is one more trip into the system for each client).
    bool check = false;
};

struct TBoardServer::TCallbacks {
    static MHD_Result request(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char* /*version*/, const char* /*upload*/, std::size_t* upload_size,
                              void** request_state) {
        auto& server = *static_cast<TBoardServer*>(cls);
        if (*request_state == nullptr) {
            // Called first with the headers only: a body, if any, is never read (nothing here
            // takes one), the answer goes at once.
            *request_state = &server;
        }
        *upload_size = 0;
        return static_cast<MHD_Result>(
            server.answer(connection, url != nullptr ? url : "", method != nullptr ? method : ""));
    }

    static ssize_t stream(void* cls, uint64_t /*position*/, char* buffer, std::size_t max) {
        auto& client = *static_cast<TPushClient*>(cls);
        TBoardServer& server = *client.server;
        if (server.stopping_) {
            return MHD_CONTENT_READER_END_OF_STREAM;
        }
        if (!client.message || client.sent >= client.message->size()) {
            if (client.version != server.version_ && server.message_) {
                client.message = server.message_;  // the latest only, however many were missed
                client.version = server.version_;
            } else if (client.ping) {
                client.message = std::make_shared<const std::string>(stream_ping);
                client.check = true;
            } else if (client.check && peer_gone(client.connection)) {
                return MHD_CONTENT_READER_END_WITH_ERROR;  // a sleeping stream would never notice
            } else {
                client.check = false;
                // Nothing to send: the connection sleeps until publish() or keep_alive() wakes it.
                client.suspended = true;
                MHD_suspend_connection(client.connection);
                return 0;
            }
            client.ping = false;
            client.sent = 0;
        }
        const std::size_t n = std::min(max, client.message->size() - client.sent);
        std::memcpy(buffer, client.message->data() + client.sent, n);
        client.sent += n;
        return static_cast<ssize_t>(n);
    }

    static void stream_end(void* cls) {
        auto* client = static_cast<TPushClient*>(cls);
        client->server->push_.erase(client);
        delete client;
    }

    static void connection(void* cls, MHD_Connection* /*connection*/, void** /*socket_context*/,
                           MHD_ConnectionNotificationCode what) {
        auto& server = *static_cast<TBoardServer*>(cls);
        if (what == MHD_CONNECTION_NOTIFY_STARTED) {
            ++server.connections_;
        } else if (server.connections_ > 0) {
            --server.connections_;
        }
    }
};

int TBoardServer::answer(MHD_Connection* connection, std::string_view url, std::string_view method) {
    MHD_Response* response = nullptr;
    unsigned status = 200;
    if (connections_ > options_.max_clients) {
        status = 503;
        static const char busy[] = "Табло сейчас смотрят слишком многие: попробуйте чуть позже.\n";
        response =
            MHD_create_response_from_buffer(sizeof busy - 1, const_cast<char*>(busy), MHD_RESPMEM_PERSISTENT);
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, "5");
    } else if (url == "/events" && method == "GET") {
        auto* client = new TPushClient;
        client->server = this;
        client->connection = connection;
        client->message = std::make_shared<const std::string>(stream_start);
        response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 1024, &TCallbacks::stream, client,
                                                     &TCallbacks::stream_end);
        if (response == nullptr) {
            delete client;
            return MHD_NO;
        }
        push_.insert(client);
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream; charset=utf-8");
        MHD_add_response_header(response, "X-Accel-Buffering", "no");
        MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, push_seconds);
    } else {
        TBoardAnswer page = url == "/events" ? board_answer(method, "/state.json", state_)
                                             : board_answer(method, url, state_);
        if (url == "/events" && page.status == 200) {
            page.content_type = "text/event-stream; charset=utf-8";  // HEAD of the stream: its headers
            page.body.clear();
        }
        status = page.status;
        response = MHD_create_response_from_buffer(page.body.size(), page.body.data(), MHD_RESPMEM_MUST_COPY);
        if (response == nullptr) {
            return MHD_NO;
        }
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, page.content_type.c_str());
        if (status == 405) {
            MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
        }
    }
    add_common_headers(response);
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

std::unique_ptr<TBoardServer> TBoardServer::start(const TOptions& options, std::string& error) {
    std::unique_ptr<TBoardServer> server(new TBoardServer);
    server->options_ = options;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options.port);
    address.sin_addr.s_addr = htonl(options.whole_network ? INADDR_ANY : INADDR_LOOPBACK);
    unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (!options.listen) {
        flags |= MHD_USE_NO_LISTEN_SOCKET;
    }
    errno = 0;
    server->daemon_ =
        MHD_start_daemon(flags, options.port, nullptr, nullptr, &TCallbacks::request, server.get(),  //
                         MHD_OPTION_SOCK_ADDR, &address,                                             //
                         MHD_OPTION_CONNECTION_LIMIT, options.max_clients + refused_politely,        //
                         MHD_OPTION_CONNECTION_MEMORY_LIMIT, request_memory,                         //
                         MHD_OPTION_CONNECTION_TIMEOUT, options.request_seconds,                     //
                         MHD_OPTION_NOTIFY_CONNECTION, &TCallbacks::connection, server.get(),        //
                         MHD_OPTION_LISTEN_BACKLOG_SIZE, 128u,                                       //
                         MHD_OPTION_END);
    if (server->daemon_ == nullptr) {
        error = errno != 0 ? std::strerror(errno) : "сервер не запустился";
        return nullptr;
    }
    if (options.listen) {
        const MHD_DaemonInfo* bound = MHD_get_daemon_info(server->daemon_, MHD_DAEMON_INFO_BIND_PORT);
        server->port_ = bound != nullptr ? bound->port : options.port;
    }
    return server;
}

TBoardServer::~TBoardServer() {
    if (daemon_ != nullptr) {
        // Sleeping push clients are woken so that the library can close them.
        stopping_ = true;
        for (TPushClient* client : push_) {
            if (client->suspended) {
                client->suspended = false;
                MHD_resume_connection(client->connection);
            }
        }
        MHD_stop_daemon(daemon_);
    }
}

int TBoardServer::watch_fd() const {
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD);
    return info != nullptr ? info->epoll_fd : -1;
}

void TBoardServer::run() {
    MHD_run(daemon_);
}

std::optional<uint64_t> TBoardServer::timeout_ms() const {
    MHD_UNSIGNED_LONG_LONG timeout = 0;
    if (MHD_get_timeout(daemon_, &timeout) != MHD_YES) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(timeout);
}

void TBoardServer::publish(const std::string& state_json) {
    if (state_json == state_) {
        return;
    }
    state_ = state_json;
    std::string message = "data: " + state_json;
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    message += "\n\n";
    message_ = std::make_shared<const std::string>(std::move(message));
    ++version_;
    for (TPushClient* client : push_) {
        if (client->suspended) {
            client->suspended = false;
            MHD_resume_connection(client->connection);
        }
    }
}

void TBoardServer::keep_alive() {
    for (TPushClient* client : push_) {
        client->ping = true;
        if (client->suspended) {
            client->suspended = false;
            MHD_resume_connection(client->connection);
        }
    }
}

bool TBoardServer::add_connection(int fd) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return MHD_add_connection(daemon_, fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == MHD_YES;
}
