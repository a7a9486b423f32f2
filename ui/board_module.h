// The board for browsers lives in a module of its own, loaded the first time the board is turned on.
// Its HTTP library (with the TLS, IDN and big-number libraries that one links), the toolkit's network
// library and the QR code library would otherwise be loaded and bound at every start, and their pages
// held for the whole run, by a desk that may never serve the board. This header is all that the desk
// and the module share; both are built from it in the same build.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A board being served: a thread of its own answers the browsers; the desk hands it the board's data.
class TServedBoard {
public:
    virtual ~TServedBoard() = default;
    virtual uint16_t port() const = 0;
    // Browsers following the push channel, as the server's thread last counted them.
    virtual std::size_t push_clients() const = 0;
    // The board's data changed: the latest is sent, never a backlog.
    virtual void publish(std::string state_json) = 0;
};

// An answer of the desk's own, beside the board's pages.
struct TDeskAnswer {
    unsigned status = 404;
    std::string content_type;
    std::string body;
};
// The desk's own routes (what it saved, for the tournament): an answer for a request they know,
// nothing for the board to answer. Called on the board's thread.
using TDeskRoutes = std::function<std::optional<TDeskAnswer>(std::string_view method, std::string_view path)>;

// What the module offers.
struct TBoardModule {
    // Listening on `port` (to this computer, or on every address with `whole_network`), its thread
    // running, the desk's routes answered before the board's; nothing, and the reason in Russian in
    // `error`, when it cannot.
    std::unique_ptr<TServedBoard> (*start)(uint16_t port, bool whole_network, TDeskRoutes desk_routes,
                                           std::string& error);
    // This computer's IPv4 addresses on the network, loopback left out.
    QStringList (*network_addresses)();
    // The QR code of `text` as a picture with its quiet zone, `module` pixels a square.
    QImage (*qr_code)(const QString& text, int module);
};

// The module's file, and the one function it exports.
inline constexpr const char* board_module_file = "fieldtally-board.so";
inline constexpr const char* board_module_entry = "fieldtally_board_module";
using TBoardModuleEntry = const TBoardModule* (*)();

// ---- the desk's side ----
// The module, loaded on the first call and kept for the run; nothing, and why in `error`, when it
// cannot be loaded. It is looked for in ../lib/fieldtally beside the program's folder (where the
// package installs it and where the build puts it), or in the folder given below.
const TBoardModule* board_module(std::string& error);
// For programs that do not sit beside lib/ (the test programs of the build tree).
void set_board_module_folder(const std::filesystem::path& folder);
