// The board for browsers as a loadable module: the server of web/ on a thread of its own, this
// computer's addresses and the QR code. Nothing of it is loaded until the board is turned on.
#include "board_module.h"

#include <qrencode.h>

#include <QHostAddress>
#include <QNetworkInterface>

#include "board_service.h"

namespace {

// Owns the running service and forwards to it, so the desk sees just the abstract TServedBoard;
// deleting this object deletes the service.
class TBoardOnThread final : public TServedBoard {
public:
    explicit TBoardOnThread(std::unique_ptr<TBoardService> service) : service_(std::move(service)) {}
    uint16_t port() const override { return service_->port(); }
    std::size_t push_clients() const override { return service_->push_clients(); }
    void publish(std::string state_json) override { service_->publish(std::move(state_json)); }

private:
    std::unique_ptr<TBoardService> service_;
};

std::unique_ptr<TServedBoard> start(uint16_t port, bool whole_network, TDeskRoutes desk_routes,
                                    std::string& error) {
    TBoardServer::TOptions options;
    options.port = port;
    options.whole_network = whole_network;
    // Only an empty optional falls through to board_answer: a desk answer with status 404 is still
    // final. The check comes first because calling an empty std::function throws.
    options.routes = [desk_routes = std::move(desk_routes)](std::string_view method, std::string_view path,
                                                            const std::string& state, bool full) {
        if (desk_routes) {
            if (std::optional<TDeskAnswer> answer = desk_routes(method, path)) {
                return TBoardAnswer{answer->status, std::move(answer->content_type), std::move(answer->body)};
            }
        }
        return board_answer(method, path, state, full);
    };
    std::unique_ptr<TBoardService> service = TBoardService::start(options, error);
    if (!service) {
        return nullptr;
    }
    return std::make_unique<TBoardOnThread>(std::move(service));
}

QStringList network_addresses() {
    QStringList hosts;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        // The board listens on an IPv4 socket, so an IPv6 address would lead browsers nowhere.
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            hosts << address.toString();
        }
    }
    return hosts;
}

QImage qr_code(const QString& text, int module) {
    // Version 0 lets the library pick the smallest symbol that fits. Text too long for a code
    // gives null, returned as a null QImage.
    QRcode* code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (code == nullptr) {
        return {};
    }
    constexpr int quiet = 4;  // modules of white around the code, as readers need
    // A code 25 squares wide at 4 pixels a square gives (25 + 8) * 4 = 132 pixels; its first
    // square covers pixels 16 to 19.
    const int size = (code->width + 2 * quiet) * module;
    QImage image(size, size, QImage::Format_Mono);
    // In a new mono image 1 is white and 0 black, so only dark squares need drawing.
    image.fill(1);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit alone tells dark from light.
            if ((code->data[y * code->width + x] & 1) == 0) {
                continue;
            }
            for (int dy = 0; dy < module; ++dy) {
                for (int dx = 0; dx < module; ++dx) {
                    image.setPixel((x + quiet) * module + dx, (y + quiet) * module + dy, 0);
                }
            }
        }
    }
    QRcode_free(code);
    return image;
}

const TBoardModule module{start, network_addresses, qr_code};

}  // namespace

// Unmangled and visible, because the loader looks it up by the text in board_module_entry; the two
// names must change together.
extern "C" __attribute__((visibility("default"))) const TBoardModule* fieldtally_board_module() {
    return &module;
}
