/*
 * Turns the command line and tournament.ini into one set of options, then runs the tournament
 * page: a lock on the folder, a web service, a collector that makes results of the folder's
 * protocols, and a follower for each desk, driven by one poll loop. TServed is where they meet:
 * the loop stores the desks' part, the collector's callbacks store the results and the workbook,
 * and the routes read them under the same mutex. The start-up order matters: lock, blocked
 * signals, service, collector, followers. A stop signal ends the loop, and the objects are then
 * destroyed in the reverse order.
 */
#include "tournament_cli.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <ostream>

#include "board_service.h"
#include "desk_follower.h"
#include "desk_lock.h"
#include "ini.h"
#include "integer.h"
#include "system_reason.h"
#include "text.h"
#include "tournament_collector.h"
#include "tournament_pages.h"
#include "tournament_state.h"

const char* const tournament_usage =
    "Использование: fieldtally-tournament --folder ПАПКА [--port ПОРТ] [--listen АДРЕС] [--desk АДРЕС]...\n"
    "                                     [-c ПАПКА_КОНФИГУРАЦИИ]\n"
    "\n"
    "Следит за всеми площадками турнира и показывает их на одной странице: счёт каждой площадки,\n"
    "результаты сохранённых матчей, турнирную таблицу и бомбардиров. Протоколы, сохранённые на\n"
    "площадках, приходят в папку турнира сами; протоколы, положенные туда вручную, учитываются так же.\n"
    "\n"
    "  -f, --folder ПАПКА   папка турнира: собранные протоколы и книга «Статистика.xlsx»;\n"
    "                       площадки можно перечислить в ПАПКА/tournament.ini ([Desk1] url=… name=…)\n"
    "  -p, --port ПОРТ      порт страницы турнира (по умолчанию 8090)\n"
    "  -l, --listen АДРЕС   адрес этого компьютера для страницы (по умолчанию 0.0.0.0 — вся сеть;\n"
    "                       127.0.0.1 — только этот компьютер)\n"
    "  -d, --desk АДРЕС     табло площадки, как его показывает «Табло в сети…»: http://КОМПЬЮТЕР:ПОРТ\n"
    "  -c, --config ПАПКА   лига: event_types.ini, events.ini и папка teams (по умолчанию — как у\n"
    "                       fieldtally-stats)\n"
    "  -h, --help           эта справка\n"
    "  -V, --version        версия программы\n";

namespace {

constexpr const char* ini_name = "tournament.ini";

std::string in_quotes(const std::string& text) {
    return "«" + text + "»";
}

// The addresses of this computer a browser of the venue types.
std::vector<std::string> page_addresses(const std::string& listen, uint16_t port) {
    std::vector<std::string> hosts;
    if (listen == "0.0.0.0") {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) == 0) {
            for (const ifaddrs* each = list; each != nullptr; each = each->ifa_next) {
                // An interface may have no address at all, and the cast below is valid only for
                // the IPv4 family.
                if (each->ifa_addr == nullptr || each->ifa_addr->sa_family != AF_INET) {
                    continue;
                }
                char text[INET_ADDRSTRLEN] = {};
                const auto* address = reinterpret_cast<const sockaddr_in*>(each->ifa_addr);
                ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
                if (std::string(text) != "127.0.0.1") {
                    hosts.push_back(text);
                }
            }
            ::freeifaddrs(list);
        }
        // Loopback was left out of the loop so that it appears once and first. It is there even
        // when the interfaces could not be listed.
        hosts.insert(hosts.begin(), "127.0.0.1");
    } else {
        hosts.push_back(listen);
    }
    std::vector<std::string> urls;
    for (const std::string& host : hosts) {
        urls.push_back("http://" + host + ":" + std::to_string(port) + "/");
    }
    return urls;
}

// What the page's server shares with the loop and the collection: the two parts of the data and the
// workbook, each replaced whole.
struct TServed {
    std::mutex mutex;
    // Both parts start as valid JSON members without outer braces, so /state.json has something to
    // answer before the first desk or result is stored.
    std::string desks = "\"desks\":[]";
    std::string results = "\"matches\":[],\"standings\":[],\"scorers\":[],\"refused\":[]";
    // Null while there is no workbook to serve. Being shared, a workbook taken by a request stays
    // alive when a newer one replaces it here.
    std::shared_ptr<const std::string> workbook;
};

// The returned function holds its own share of `served`, so the data lives as long as the routes
// do, whichever of the other holders goes first.
TBoardRoutes tournament_routes(std::shared_ptr<TServed> served) {
    return [served](std::string_view method, std::string_view path, const std::string&, bool full) {
        const char* const text = "text/plain; charset=utf-8";
        if (method != "GET" && method != "HEAD") {
            return TBoardAnswer{405, text, "Страница турнира только показывает: разрешены GET и HEAD.\n"};
        }
        if (path == "/") {
            // Made once, on the first request for the page, and used whenever `full` is set. The
            // language makes this initialisation safe when several threads arrive together.
            static const std::string waiting = board_waiting_page(tournament_page_html);
            return TBoardAnswer{200, "text/html; charset=utf-8", full ? waiting : tournament_page_html};
        }
        if (path == "/tournament.css") {
            return TBoardAnswer{200, "text/css; charset=utf-8", tournament_page_css};
        }
        if (path == "/tournament.js") {
            return TBoardAnswer{200, "text/javascript; charset=utf-8", tournament_page_js};
        }
        if (path == "/state.json") {
            // Held while the two parts are joined, so that neither string is replaced halfway
            // through the reading.
            const std::lock_guard<std::mutex> lock(served->mutex);
            return TBoardAnswer{200, "application/json; charset=utf-8",
                                tournament_state(served->desks, served->results)};
        }
        if (path == "/stats.xlsx") {
            std::shared_ptr<const std::string> workbook;
            {
                // Only the pointer is copied under the lock. The bytes are copied into the answer
                // afterwards, so a large workbook does not hold up the loop or the collector.
                const std::lock_guard<std::mutex> lock(served->mutex);
                workbook = served->workbook;
            }
            if (!workbook) {
                return TBoardAnswer{404, text, "Ни один матч ещё не учтён: книги статистики пока нет.\n"};
            }
            // Two file names are sent: a plain ASCII one for clients that do not know the extended
            // form, and a percent-encoded UTF-8 one for those that do.
            return TBoardAnswer{
                200,
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                *workbook,
                {{"Content-Disposition",
                  "attachment; filename=\"statistics.xlsx\"; "
                  "filename*=UTF-8''%D0%A1%D1%82%D0%B0%D1%82%D0%B8%D1%81%D1%82%D0%B8%D0%BA%D0%B0.xlsx"}}};
        }
        return TBoardAnswer{404, text, "Такой страницы нет.\n"};
    };
}

// Adds one desk to the options, or returns what is wrong with its address, beginning with `where`
// so that the user can tell the ini section from the command line.
std::optional<std::string> add_desk(TTournamentOptions& options, const std::string& url, std::string name,
                                    const std::string& where) {
    std::string why;
    std::optional<THttpAddress> address = parse_http_address(url, why);
    if (!address) {
        return where + ": " + in_quotes(url) + " — " + why;
    }
    // Desks are the same when their parsed addresses have the same text. The first one keeps its
    // name and place, so a name from tournament.ini survives a repeat on the command line.
    const bool known =
        std::any_of(options.desks.begin(), options.desks.end(),
                    [&](const TTournamentDesk& desk) { return desk.address.text == address->text; });
    if (!known) {
        // The number is the desk's place in the list, named desks included: after two desks, a
        // third without a name becomes «Площадка 3». A repeated address uses up no number.
        if (name.empty()) {
            name = "Площадка " + std::to_string(options.desks.size() + 1);
        }
        options.desks.push_back({std::move(name), std::move(*address)});
    }
    return std::nullopt;
}

}  // namespace

std::optional<TTournamentOptions> tournament_options(const std::vector<std::string>& arguments,
                                                     const std::filesystem::path& default_config,
                                                     std::string& error) {
    TTournamentOptions options;
    options.config = default_config;
    std::vector<std::string> desks;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        std::optional<std::string> value;
        // Splits --name=value at the first equals sign, so --folder=a=b gives the folder a=b.
        // Short options are not split.
        if (const std::size_t equals = argument.find('=');
            argument.starts_with("--") && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        }
        // Parsing goes on after this, so a wrong argument further on is still an error.
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "-V" || argument == "--version") {
            options.version = true;
            continue;
        }
        // Checked before a value is asked for, so that an unknown option standing last is called
        // unknown, not short of a value.
        const bool known = argument == "-f" || argument == "--folder" || argument == "-p" ||
                           argument == "--port" || argument == "-l" || argument == "--listen" ||
                           argument == "-d" || argument == "--desk" || argument == "-c" ||
                           argument == "--config";
        if (!known) {
            error = argument.starts_with("-") ? "неизвестный параметр " + in_quotes(argument)
                                              : "лишнее в командной строке: " + in_quotes(argument);
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 == arguments.size()) {
                error = "после " + argument + " нужно значение";
                return std::nullopt;
            }
            // Taken whatever it looks like, even when it begins with a dash.
            value = arguments[++i];
        }
        if (argument == "-f" || argument == "--folder") {
            options.folder = *value;
        } else if (argument == "-c" || argument == "--config") {
            options.config = *value;
        } else if (argument == "-l" || argument == "--listen") {
            // Only the check matters here: the text itself is kept for the server. Host names and
            // IPv6 addresses are refused.
            in_addr ignored{};
            if (::inet_pton(AF_INET, value->c_str(), &ignored) != 1) {
                error =
                    "адрес для страницы — адрес IPv4 этого компьютера (например, 0.0.0.0 или 127.0.0.1), а "
                    "не " +
                    in_quotes(*value);
                return std::nullopt;
            }
            options.listen = *value;
        } else if (argument == "-p" || argument == "--port") {
            // Digits alone rule out signs and spaces, and five of them at most keep the number
            // below 100000; a value such as 70000 is then caught by the range check.
            const bool digits =
                !value->empty() && value->size() <= 5 &&
                std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; });
            const std::optional<int32_t> port = digits ? parse_decimal<int32_t>(*value) : std::nullopt;
            if (!port || *port > 65535) {
                error = "порт страницы — число от 1 до 65535, а не " + in_quotes(*value);
                return std::nullopt;
            }
            options.port = *port;  // 0: one the system picks (the tests' way)
        } else {
            desks.push_back(*value);
        }
    }
    // Comes before the folder is asked for, so --version works alone. The options returned here
    // have no desks, and the caller must look at these two flags first.
    if (options.help || options.version) {
        return options;
    }
    if (options.folder.empty()) {
        error = "не указана папка турнира (--folder ПАПКА)";
        return std::nullopt;
    }
    // The desks the folder lists first, in its order; the command line's after them.
    const TIniFile ini = TIniFile::open(options.folder / ini_name);
    for (const std::string& section : ini.section_names()) {
        // Any section with a url is a desk, whatever the section is called; one without a url is
        // passed over.
        if (const std::optional<std::string> url = ini.read_value(section, "url")) {
            if (auto problem = add_desk(options, *url, ini.read_string(section, "name", ""),
                                        (options.folder / ini_name).string() + ", [" + section + "]")) {
                error = *problem;
                return std::nullopt;
            }
        }
    }
    // Kept aside until now because --folder may come after --desk on the command line, while the
    // desks of the folder's file must be added first.
    for (const std::string& url : desks) {
        if (auto problem = add_desk(options, url, "", "--desk")) {
            error = *problem;
            return std::nullopt;
        }
    }
    return options;
}

int run_tournament(const TTournamentOptions& options, std::ostream& out, std::ostream& err) {
    std::error_code error;
    // The result is not looked at here: what decides is whether the lock below can be taken.
    std::filesystem::create_directories(options.folder, error);
    // Declared before the service and the collector, so it is destroyed after them and the folder
    // stays locked while the collector can still write to it.
    TDeskLock lock;
    std::string reason;
    const TDeskLock::TResult locked = lock.take(options.folder, &reason);
    if (locked != TDeskLock::TResult::taken) {
        err << "fieldtally-tournament: "
            << (locked == TDeskLock::TResult::held_elsewhere
                    ? "папку турнира " + in_quotes(options.folder.string()) + " уже ведёт другая программа"
                    : "папку турнира " + in_quotes(options.folder.string()) + " нельзя вести: " + reason)
            << std::endl;
        return 1;
    }
    // The stop signals are taken through a descriptor of the loop: every thread started from here on
    // leaves them to it.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // A signalfd delivers only signals that are blocked. Left unblocked, they would end the
    // process at once, with no destructor run.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    const int signal_fd = ::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);

    auto served = std::make_shared<TServed>();
    TBoardServer::TOptions server_options;
    // The cast loses nothing for options made by tournament_options, which keeps the port within 0
    // to 65535; any other caller must keep to that range.
    server_options.port = static_cast<uint16_t>(options.port);
    server_options.address = options.listen;
    server_options.port_hint = "(--port)";
    server_options.routes = tournament_routes(served);
    std::string problem;
    // Must be running before the collector starts, because the collector publishes its first
    // results from inside start().
    std::unique_ptr<TBoardService> service = TBoardService::start(server_options, problem);
    if (!service) {
        err << "fieldtally-tournament: страницу турнира открыть не удалось: " << problem << std::endl;
        return 1;
    }
    std::vector<std::string> names;
    for (const TTournamentDesk& desk : options.desks) {
        names.push_back(desk.name);
    }
    // Lines come from this loop and from the collector's threads; the mutex keeps each of them
    // whole.
    std::mutex said;
    auto say = [&said, &out](const std::string& line) {
        const std::lock_guard<std::mutex> guard(said);
        out << printable(line) << std::endl;  // names in it come from the desks
    };
    // A plain pointer is enough for the callback: the collector is declared after the service, so
    // its threads have ended before the service is destroyed.
    TBoardService* page = service.get();
    TTournamentCollector collector(
        options.folder, names,
        [served, page](const std::string& results) {
            {
                // Stored before the event goes out, so a /state.json read after the event is never
                // older than it. The lock is released before publishing.
                const std::lock_guard<std::mutex> guard(served->mutex);
                served->results = results;
            }
            page->publish_event("results", tournament_part(results));
        },
        [served](std::shared_ptr<const std::string> workbook) {
            // A null pointer arrives here when no match is counted any more, and /stats.xlsx then
            // answers 404 again.
            const std::lock_guard<std::mutex> guard(served->mutex);
            served->workbook = std::move(workbook);
        },
        say);
    if (!collector.start(options.config, problem)) {
        err << "fieldtally-tournament: " << problem << std::endl;
        return 2;
    }
    // Declared after the collector they hold a reference to, so they are destroyed before it.
    std::vector<std::unique_ptr<TDeskFollower>> followers;
    for (const TTournamentDesk& desk : options.desks) {
        followers.push_back(std::make_unique<TDeskFollower>(desk.name, desk.address, collector));
    }
    say("Папка турнира: " + options.folder.string());
    // The port is asked of the service because with --port 0 only the service knows which one the
    // system picked.
    for (const std::string& url : page_addresses(options.listen, service->port())) {
        say("Страница турнира: " + url);
    }
    for (const TTournamentDesk& desk : options.desks) {
        say("Площадка " + in_quotes(desk.name) + ": " + desk.address.text);
    }

    using clock = std::chrono::steady_clock;
    // The desks' part is sent at once when a desk changes, and when only clocks moved at most ten
    // times a second: eight running clocks make one message a tenth, not eighty.
    constexpr std::chrono::milliseconds clock_every{100};
    clock::time_point last_sent = clock::now() - clock_every;
    bool clocks_waiting = false;
    // The state last told to the user. All start as offline, so a desk is announced when it first
    // answers, and one that never does is not reported as lost.
    std::vector<bool> online(followers.size(), false);
    // Sends all the desks whole, not a difference. Since it resets both the time and the waiting
    // flag, a message caused by a score also carries the clocks that were waiting, and they are
    // not sent again.
    auto send_desks = [&] {
        std::vector<TDeskView> views;
        for (const auto& follower : followers) {
            views.push_back({follower->address().text, follower->name(), follower->online(),
                             follower->last_seen(), follower->problem(), follower->board()});
        }
        std::string desks = tournament_desks_json(views);
        {
            const std::lock_guard<std::mutex> guard(served->mutex);
            served->desks = desks;
        }
        service->publish_event("desks", tournament_part(desks));
        last_sent = clock::now();
        clocks_waiting = false;
    };
    // Puts the desks on the page before any of them has been reached.
    send_desks();
    clock::time_point wake = clock::now();
    for (;;) {
        // Built anew each round by asking every follower what it waits for. `owners` runs parallel
        // to `fds`; its null at index 0 stands for the signal descriptor, which is why the loop
        // below starts at 1.
        std::vector<pollfd> fds{{signal_fd, POLLIN, 0}};
        std::vector<THttpExchange*> owners{nullptr};
        for (const auto& follower : followers) {
            follower->watch(fds, owners);
        }
        // Rounded up: with 0.4 ms left, a wait of 0 would make the loop spin until the time came.
        // The clamp matters as well, since a negative timeout makes poll wait without end.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - clock::now()).count();
        ::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<int64_t>(wait, 0, 60000)));
        if ((fds[0].revents & POLLIN) != 0) {
            break;
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            // Any event counts, not only readable data: a hang-up or an error must reach its owner
            // too.
            if (fds[i].revents != 0) {
                owners[i]->ready();
            }
        }
        const clock::time_point now = clock::now();
        // An upper limit; each follower below may ask to be woken sooner.
        wake = now + std::chrono::seconds(60);
        int change = 0;
        for (std::size_t i = 0; i < followers.size(); ++i) {
            wake = std::min(wake, followers[i]->step(now));
            // The strongest change of all the desks wins: 2 is sent at once, 1 means that only
            // clocks moved, 0 is nothing.
            change = std::max(change, followers[i]->take_change());
            if (followers[i]->online() != online[i]) {
                online[i] = followers[i]->online();
                say("Площадка " + in_quotes(followers[i]->name()) + ": " +
                    (online[i] ? "на связи" : "нет связи (" + followers[i]->problem() + ")"));
            }
        }
        if (change == 2) {
            send_desks();
        } else if (change == 1) {
            clocks_waiting = true;
        }
        // With the last message 30 ms ago, a clock change waits 70 ms more; with the last one 100
        // ms ago or longer, it goes out in this same round.
        if (clocks_waiting && clock::now() >= last_sent + clock_every) {
            send_desks();
        }
        // Without this the poll could sleep until some follower's next step and leave the last
        // clock change unsent.
        if (clocks_waiting) {
            wake = std::min(wake, last_sent + clock_every);
        }
    }
    ::close(signal_fd);
    // Said while the followers, the collector and the service still exist; they stop when this
    // function's objects are destroyed.
    say("Турнир остановлен.");
    return 0;
}
