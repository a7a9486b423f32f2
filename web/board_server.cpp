#include "board_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "board_pages.h"

namespace {

// What a connection may hold of a request: its line and headers (a longer one gets 431 or 414).
constexpr std::size_t request_memory = 16 * 1024;
// A push stream silent this long is closed; it hears a comment line well within it.
constexpr unsigned push_seconds = 30;
// A push client's first words: try again a second after a lost connection.
const std::string stream_start = "retry: 1000\n\n";
const std::string stream_ping = ": \n\n";
// What a client of the push channel is told while every stream is taken (the pages' script says it
// in its own words and asks again by itself).
const char busy_text[] = "Табло сейчас смотрят слишком многие: попробуйте чуть позже.\n";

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

// The headers every answer carries, the library's own refusals that this server takes over included.
struct THeader {
    const char* name;
    const char* value;
};
const THeader common_headers[] = {
    {MHD_HTTP_HEADER_CONTENT_SECURITY_POLICY, board_security_policy},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {MHD_HTTP_HEADER_CACHE_CONTROL, "no-store"},
};

void add_common_headers(MHD_Response* response) {
    for (const THeader& header : common_headers) {
        MHD_add_response_header(response, header.name, header.value);
    }
}

// Whether a request says a body follows, or asks to be told to send one: nothing here takes a body.
bool announces_body(MHD_Connection* connection) {
    const char* length =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return (length != nullptr && std::strcmp(length, "0") != 0) ||
           MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) !=
               nullptr ||
           MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_EXPECT) != nullptr;
}

}  // namespace

std::string board_waiting_page(std::string_view page) {
    std::string text(page);
    const std::string body = "<body class=\"";
    const std::size_t at = text.find(body);
    if (at != std::string::npos) {
        text.insert(at + body.size(), "waiting ");
    }
    return text;
}

namespace {

// Why the server cannot listen, in the secretary's words, with what to do about it.
std::string start_problem(int error, const TBoardServer::TOptions& options) {
    const std::string& where = options.port_hint;
    const uint16_t port = options.port;
    switch (error) {
        case EADDRNOTAVAIL:
            return "адрес " + options.address + " — не адрес этого компьютера: укажите один из его адресов";
        case EADDRINUSE:
            return "порт " + std::to_string(port) + " уже занят другой программой: выберите другой порт " +
                   where + " или закройте ту программу";
        case EACCES:
            return "порт " + std::to_string(port) +
                   " может открыть только администратор компьютера: выберите порт от 1024 до 65535 " + where +
                   ", например 8080";
        case EMFILE:
        case ENFILE:
            return "программе не хватает открытых файлов: закройте лишние программы и включите табло снова";
        case ENOMEM:
        case ENOBUFS:
            return "компьютеру не хватает памяти: закройте лишние программы и включите табло снова";
        default:
            return error != 0 ? std::strerror(error) : "сервер не запустился";
    }
}

// The listening socket, opened here rather than by the library so that the system's reason for a
// refusal is known for certain; -1 and `error` set when it cannot be had.
int open_listening_socket(const TBoardServer::TOptions& options, int& error) {
    in_addr listen_on{htonl(options.whole_network ? INADDR_ANY : INADDR_LOOPBACK)};
    if (!options.address.empty() && ::inet_pton(AF_INET, options.address.c_str(), &listen_on) != 1) {
        error = EADDRNOTAVAIL;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // As the library does for its own: the port can be taken again at once after the board stops.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options.port);
    address.sin_addr = listen_on;
    // Every browser after a Wi-Fi blip comes back at once: they wait in the system's queue (its own
    // limit caps this) rather than having their connections dropped and tried again a second later.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, static_cast<int>(options.max_connections)) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TBoardAnswer board_answer(std::string_view method, std::string_view path, const std::string& state,
                          bool full) {
    if (method != "GET" && method != "HEAD") {
        return {405, "text/plain; charset=utf-8", "Табло только показывает: разрешены GET и HEAD.\n"};
    }
    if (path == "/") {
        static const std::string waiting = board_waiting_page(board_page_html);
        return {200, "text/html; charset=utf-8", full ? waiting : board_page_html};
    }
    if (path == "/overlay") {
        static const std::string waiting = board_waiting_page(overlay_page_html);
        return {200, "text/html; charset=utf-8", full ? waiting : overlay_page_html};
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
    std::vector<uint64_t> versions;  // of each part, the last taken
    std::size_t turn = 0;            // the part looked at first next time
    bool suspended = false;
    bool ping = false;
    // Whether to look, before sleeping, if the other end has gone: after the keep-alive line only,
    // not at every change (a look is one more trip into the system for each client).
    bool check = false;

    // The next part whose latest this client has not been sent, taken now; nothing when it has
    // them all. The parts are looked at in turn, so that one changing ten times a second never
    // keeps another from a client that reads slowly.
    const TPart* next_part(const std::vector<TPart>& parts) {
        versions.resize(parts.size(), 0);
        for (std::size_t looked = 0; looked < parts.size(); ++looked) {
            const std::size_t at = (turn + looked) % parts.size();
            if (parts[at].message && versions[at] != parts[at].version) {
                versions[at] = parts[at].version;
                turn = at + 1;
                return &parts[at];
            }
        }
        return nullptr;
    }
};

// One connection, from its acceptance to its end, and when its request must be whole.
struct TBoardServer::TConnection {
    MHD_Connection* connection = nullptr;
    int fd = -1;
    std::optional<std::multimap<TClock::time_point, TConnection*>::iterator> deadline;
};

struct TBoardServer::TCallbacks {
    static MHD_Result request(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char* /*version*/, const char* /*upload*/, std::size_t* upload_size,
                              void** request_state) {
        auto& server = *static_cast<TBoardServer*>(cls);
        if (*request_state == nullptr) {
            // Called first with the headers: the request is here, however long its answer takes.
            *request_state = &server;
            if (TConnection* known = of(connection)) {
                server.forget_deadline(*known);
            }
            // Answered at the next call, once the library holds the whole request: an answer queued
            // now would make it close the connection after it and drop what the browser sent behind
            // it. A request with a body is answered now, and its connection ends (no body is read).
            if (!announces_body(connection)) {
                return MHD_YES;
            }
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
            if (const TPart* part = client.next_part(server.parts_)) {
                client.message = part->message;  // the latest only, however many were missed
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

    static TConnection* of(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info != nullptr ? static_cast<TConnection*>(info->socket_context) : nullptr;
    }

    static void connection(void* cls, MHD_Connection* connection, void** socket_context,
                           MHD_ConnectionNotificationCode what) {
        auto& server = *static_cast<TBoardServer*>(cls);
        if (what == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* opened = new TConnection;
            opened->connection = connection;
            const MHD_ConnectionInfo* fd =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            opened->fd = fd != nullptr ? fd->connect_fd : -1;
            *socket_context = opened;
            server.connections_.insert(opened);
            server.await_request(*opened);
        } else if (auto* closed = static_cast<TConnection*>(*socket_context)) {
            server.forget_deadline(*closed);
            server.connections_.erase(closed);
            delete closed;
            *socket_context = nullptr;
        }
    }

    // An answer is done with: a kept connection waits for its next request from now on.
    static void completed(void* cls, MHD_Connection* connection, void** /*request_state*/,
                          MHD_RequestTerminationCode code) {
        auto& server = *static_cast<TBoardServer*>(cls);
        TConnection* kept = of(connection);
        if (kept != nullptr && code == MHD_REQUEST_TERMINATED_COMPLETED_OK) {
            server.await_request(*kept);
        }
    }

    // The library's messages. One of them comes just before it refuses a request on its own (a
    // malformed Content-Length, say) with an answer of its making, which carries none of the
    // headers of this server's answers; that answer is made here instead. The rest are not wanted.
    // A path is compared whole, so a NUL decoded into it would cut it: "/state.json%00.evil" would
    // be "/state.json". Such a path is left as it came, and no route has that name.
    static size_t unescape(void*, MHD_Connection*, char* text) {
        for (const char* at = std::strchr(text, '%'); at != nullptr; at = std::strchr(at + 1, '%')) {
            if (at[1] == '0' && at[2] == '0') {
                return std::strlen(text);
            }
        }
        return MHD_http_unescape(text);
    }

    static void log(void* cls, const char* format, va_list arguments) {
        if (std::strstr(format, "HTTP response code is %u") == nullptr) {
            return;
        }
        va_list copy;
        va_copy(copy, arguments);
        const unsigned status = va_arg(copy, unsigned);
        va_end(copy);
        static_cast<TBoardServer*>(cls)->answer_refused_request(status);
    }
};

int TBoardServer::answer(MHD_Connection* connection, std::string_view url, std::string_view method) {
    // Only the push streams count against the limit: the pages and the board's data are served
    // whatever the load, and a page served while every stream is taken says so and waits for one.
    const bool full = push_.size() >= options_.max_clients;
    MHD_Response* response = nullptr;
    unsigned status = 200;
    if (url == "/events" && (method == "GET" || method == "HEAD") && full) {
        status = 503;
        response = MHD_create_response_from_buffer(sizeof busy_text - 1, const_cast<char*>(busy_text),
                                                   MHD_RESPMEM_PERSISTENT);
        if (response == nullptr) {
            return MHD_NO;
        }
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, "5");
        // The browser asks again on a connection of its own: this one is not kept waiting.
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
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
                                             : options_.routes(method, url, state_, full);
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
        for (const auto& [name, value] : page.headers) {
            MHD_add_response_header(response, name.c_str(), value.c_str());
        }
    }
    add_common_headers(response);
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

void TBoardServer::await_request(TConnection& connection) {
    forget_deadline(connection);
    connection.deadline =
        deadlines_.emplace(TClock::now() + std::chrono::seconds(options_.request_seconds), &connection);
}

void TBoardServer::forget_deadline(TConnection& connection) {
    if (connection.deadline) {
        deadlines_.erase(*connection.deadline);
        connection.deadline.reset();
    }
}

bool TBoardServer::close_late_requests() {
    const TClock::time_point now = TClock::now();
    bool closed = false;
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
        TConnection& late = *deadlines_.begin()->second;
        forget_deadline(late);
        // The library closes a connection only when it has been silent for its timeout, and every
        // byte starts that again: a client sending one now and then would hold its connection for
        // ever. Shut here, the socket reads as ended and the library closes it at its next look.
        ::shutdown(late.fd, SHUT_RDWR);
        closed = true;
    }
    return closed;
}

void TBoardServer::answer_refused_request(unsigned status) {
    // The library tells of the refusal without saying of which connection. It is certain only for a
    // request whose headers it has read whole (a malformed Content-Length, a Host missing): that
    // connection is then the only one with its headers read and no answer queued, since every
    // other one either is still reading its request or has its answer. For requests refused
    // earlier (a request line or headers too long or malformed, an HTTP version not spoken) no
    // connection can be told apart, and the library's own answer goes, without the headers.
    TConnection* refused = nullptr;
    for (TConnection* connection : connections_) {
        if (MHD_get_connection_info(connection->connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE) !=
                nullptr &&
            MHD_get_connection_info(connection->connection, MHD_CONNECTION_INFO_HTTP_STATUS) == nullptr) {
            if (refused != nullptr) {
                return;
            }
            refused = connection;
        }
    }
    if (refused == nullptr || refused->fd < 0) {
        return;
    }
    const char* reason = MHD_get_reason_phrase_for(status);
    const std::string body = status == 413 ? "Табло ничего не принимает: запрос с телом ему не нужен.\n"
                                           : "Табло не поняло запрос.\n";
    std::string text =
        "HTTP/1.1 " + std::to_string(status) + " " + (reason != nullptr ? reason : "") +
        "\r\nConnection: close\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n";
    for (const THeader& header : common_headers) {
        text += std::string(header.name) + ": " + header.value + "\r\n";
    }
    text += "\r\n" + body;
    // A few hundred bytes into a socket that has sent nothing of this request yet: they fit. The
    // socket is then shut, so that what the library makes of its refusal goes nowhere (it would
    // send its status line and headers twice for a malformed Content-Length) and it closes.
    [[maybe_unused]] const ssize_t sent =
        ::send(refused->fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(refused->fd, SHUT_RDWR);
}

std::unique_ptr<TBoardServer> TBoardServer::start(const TOptions& options, std::string& error) {
    std::unique_ptr<TBoardServer> server(new TBoardServer);
    server->options_ = options;
    int listening = -1;
    unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (options.listen) {
        int problem = 0;
        listening = open_listening_socket(options, problem);
        if (listening < 0) {
            error = start_problem(problem, options);
            return nullptr;
        }
    } else {
        flags |= MHD_USE_NO_LISTEN_SOCKET;
    }
    // The socket opened here, when there is one (the option is refused alongside no listening).
    const MHD_OptionItem listen_on[] = {{MHD_OPTION_LISTEN_SOCKET, listening, nullptr},
                                        {MHD_OPTION_END, 0, nullptr}};
    errno = 0;
    // The logger first, so that nothing of the library's goes to the standard error stream.
    server->daemon_ =
        MHD_start_daemon(flags, options.port, nullptr, nullptr, &TCallbacks::request, server.get(),  //
                         MHD_OPTION_EXTERNAL_LOGGER, &TCallbacks::log, server.get(),                 //
                         MHD_OPTION_ARRAY, options.listen ? listen_on : listen_on + 1,               //
                         MHD_OPTION_CONNECTION_LIMIT, options.max_connections,                       //
                         MHD_OPTION_PER_IP_CONNECTION_LIMIT, options.per_address,                    //
                         MHD_OPTION_CONNECTION_MEMORY_LIMIT, request_memory,                         //
                         MHD_OPTION_CONNECTION_TIMEOUT, options.request_seconds,                     //
                         MHD_OPTION_NOTIFY_CONNECTION, &TCallbacks::connection, server.get(),        //
                         MHD_OPTION_NOTIFY_COMPLETED, &TCallbacks::completed, server.get(),          //
                         MHD_OPTION_UNESCAPE_CALLBACK, &TCallbacks::unescape, nullptr,               //
                         MHD_OPTION_END);
    if (server->daemon_ == nullptr) {
        const int problem = errno;
        if (listening >= 0) {
            ::close(listening);  // the library closes it only once it has started
        }
        error = start_problem(problem, options);
        return nullptr;
    }
    if (options.listen) {
        sockaddr_in bound{};
        socklen_t size = sizeof bound;
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&bound), &size);
        server->port_ = ntohs(bound.sin_port);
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
    if (close_late_requests()) {
        MHD_run(daemon_);  // the shut connections read as ended now: closed at once
    }
}

std::optional<uint64_t> TBoardServer::timeout_ms() const {
    std::optional<uint64_t> wait;
    MHD_UNSIGNED_LONG_LONG timeout = 0;
    if (MHD_get_timeout(daemon_, &timeout) == MHD_YES) {
        wait = static_cast<uint64_t>(timeout);
    }
    if (!deadlines_.empty()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadlines_.begin()->first - TClock::now());
        const uint64_t ms = static_cast<uint64_t>(std::max<int64_t>(0, left.count()));
        wait = wait ? std::min(*wait, ms) : ms;
    }
    return wait;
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
    parts_[0].message = std::make_shared<const std::string>(std::move(message));
    ++parts_[0].version;
    wake_push_clients();
}

void TBoardServer::publish_event(const std::string& name, const std::string& data) {
    auto part = std::find_if(parts_.begin() + 1, parts_.end(),
                             [&name](const TPart& each) { return each.name == name; });
    if (part == parts_.end()) {
        part = parts_.insert(parts_.end(), TPart{name, {}, {}, 0});
    } else if (part->data == data) {
        return;
    }
    part->data = data;
    std::string message = "event: " + name + "\ndata: ";
    std::string_view lines = data;
    while (!lines.empty() && lines.back() == '\n') {
        lines.remove_suffix(1);
    }
    for (const char c : lines) {
        message += c;
        if (c == '\n') {
            message += "data: ";  // a line break would end the field; the browser joins them again
        }
    }
    message += "\n\n";
    part->message = std::make_shared<const std::string>(std::move(message));
    ++part->version;
    wake_push_clients();
}

void TBoardServer::wake_push_clients() {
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
