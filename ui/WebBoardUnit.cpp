/*
 * Serves a live scoreboard to browsers from a match session, with a dialog to switch it on and
 * off. TWebBoard::start gets the module, starts a server that also answers desk_routes, and wraps
 * it in a TWebBoard. That object listens to the session and publishes the scoreboard's JSON
 * whenever it differs from the last one sent. TWebBoardDialog holds no server: it passes each new
 * setting to apply_ and asks running_ for the board whose addresses it shows.
 */
#include "WebBoardUnit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "companion.h"
#include "scoreboard.h"

namespace {
const char* const on_key = "board_on";
const char* const port_key = "board_port";
const char* const network_key = "board_network";
}  // namespace

// The returned function shares ownership of `saved`, so the protocols live as long as the routes
// do. An empty result means the request is not for these paths; a 404 means it is, but nothing is
// offered under that name.
TDeskRoutes desk_routes(std::shared_ptr<TSavedProtocols> saved) {
    return [saved = std::move(saved)](std::string_view method,
                                      std::string_view path) -> std::optional<TDeskAnswer> {
        const std::string_view folder = "/protocols/";
        // HEAD gets the same answer as GET here, body included.
        if ((method == "GET" || method == "HEAD") &&
            (path == "/protocols.json" || path.starts_with(folder))) {
            if (path == "/protocols.json") {
                return TDeskAnswer{200, "application/json; charset=utf-8", saved->offered_json()};
            }
            // Only what the list offers, asked for by its hash: nothing else of the disk is ever read.
            const std::string_view asked = path.substr(folder.size());
            // `asked` is all that follows the folder, extension included. The same name picks the
            // charset: a companion file is declared as UTF-8, a protocol as windows-1251.
            if (std::optional<std::string> bytes = saved->bytes_of(asked)) {
                return TDeskAnswer{200,
                                   asked.ends_with(companion_extension) ? "text/plain; charset=utf-8"
                                                                        : "text/plain; charset=windows-1251",
                                   std::move(*bytes)};
            }
            return TDeskAnswer{404, "text/plain; charset=utf-8", "Такого протокола нет.\n"};
        }
        return std::nullopt;
    };
}

TWebBoardSetting TWebBoardSetting::remembered() {
    const QSettings settings(QStringLiteral("Fieldtally"), QStringLiteral("Fieldtally"));
    TWebBoardSetting setting;
    setting.on = settings.value(QString::fromLatin1(on_key), false).toBool();
    setting.port = settings.value(QString::fromLatin1(port_key), 8080).toInt();
    setting.whole_network = settings.value(QString::fromLatin1(network_key), false).toBool();
    // toInt() gives 0 for text that is not a number, so a damaged entry falls back to 8080 just as
    // 70000 does.
    if (setting.port < 1 || setting.port > 65535) {
        setting.port = 8080;
    }
    return setting;
}

void TWebBoardSetting::remember() const {
    QSettings settings(QStringLiteral("Fieldtally"), QStringLiteral("Fieldtally"));
    settings.setValue(QString::fromLatin1(on_key), on);
    settings.setValue(QString::fromLatin1(port_key), port);
    settings.setValue(QString::fromLatin1(network_key), whole_network);
}

// The session keeps a plain pointer to this object until the destructor, so it must outlive the
// board. The first update() publishes at once, so browsers need not wait for a change in the
// match.
TWebBoard::TWebBoard(TMatchSession& session, const TBoardModule& module, std::unique_ptr<TServedBoard> served,
                     bool whole_network)
    : session_(session), module_(module), served_(std::move(served)), whole_network_(whole_network) {
    session_.add_listener(this);
    update();
}

TWebBoard::~TWebBoard() {
    // Runs while served_ still exists, as members are destroyed after this body; a later
    // notification would reach a dead object.
    session_.remove_listener(this);
}

std::unique_ptr<TWebBoard> TWebBoard::start(TMatchSession& session, const TWebBoardSetting& setting,
                                            QString& error) {
    std::string reason;
    const TBoardModule* module = board_module(reason);
    std::unique_ptr<TServedBoard> served;
    if (module != nullptr) {
        // The port is cut to 16 bits, so it must already be in range: 65537 would become 1. Both
        // remembered() and the dialog's spin box keep it within 1 to 65535.
        served = module->start(static_cast<uint16_t>(setting.port), setting.whole_network,
                               desk_routes(session.saved_protocols()), reason);
    }
    if (!served) {
        error = QString::fromStdString(reason);
        return nullptr;
    }
    return std::make_unique<TWebBoard>(session, *module, std::move(served), setting.whole_network);
}

void TWebBoard::update() {
    std::string state = scoreboard_json(scoreboard_of(session_));
    if (state != published_) {  // most operations leave the board as it was: nothing to wake
        // The copy comes first because the next line moves `state` away.
        published_ = state;
        served_->publish(std::move(state));
    }
}

QStringList TWebBoard::addresses() const {
    QStringList hosts;
    if (whole_network_) {
        hosts = module_.network_addresses();
    }
    // Loopback is added last and unconditionally, so the list is never empty and its first entry
    // is a network address whenever there is one. The dialog relies on both when it calls front().
    hosts << QStringLiteral("127.0.0.1");
    QStringList urls;
    for (const QString& host : hosts) {
        urls << QStringLiteral("http://%1:%2/").arg(host).arg(port());
    }
    return urls;
}

TWebBoardDialog::TWebBoardDialog(QWidget* parent, TWebBoardSetting setting,
                                 std::function<QString(const TWebBoardSetting&)> apply,
                                 std::function<TWebBoard*()> running)
    : QDialog(parent), setting_(setting), apply_(std::move(apply)), running_(std::move(running)) {
    setObjectName(QStringLiteral("WebBoardDialog"));
    setWindowTitle(QStringLiteral("Табло в сети"));
    on_ = new QCheckBox(QStringLiteral("Показывать табло в браузерах"), this);
    on_->setObjectName(QStringLiteral("WebBoardOn"));
    on_->setChecked(setting.on);
    port_ = new QSpinBox(this);
    port_->setObjectName(QStringLiteral("WebBoardPort"));
    port_->setRange(1, 65535);
    port_->setValue(setting.port);
    local_ = new QRadioButton(QStringLiteral("Только этот компьютер"), this);
    local_->setObjectName(QStringLiteral("WebBoardLocal"));
    network_ = new QRadioButton(QStringLiteral("Вся локальная сеть (проектор, трансляция, телефоны)"), this);
    network_->setObjectName(QStringLiteral("WebBoardNetwork"));
    (setting.whole_network ? network_ : local_)->setChecked(true);
    where_ = new QLabel(this);
    where_->setObjectName(QStringLiteral("WebBoardWhere"));
    where_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where_->setWordWrap(true);
    code_ = new QLabel(this);
    code_->setObjectName(QStringLiteral("WebBoardCode"));
    code_->setAlignment(Qt::AlignCenter);

    auto* form = new QFormLayout;
    form->addRow(on_);
    form->addRow(QStringLiteral("Порт:"), port_);
    form->addRow(local_);
    form->addRow(network_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, hence this signal. The settings were applied as they changed, so
    // nothing is left to undo.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(where_);
    layout->addWidget(code_);
    layout->addWidget(buttons);

    // Connected only after the widgets hold the initial setting, so filling them applies nothing.
    // The two radio buttons exclude each other, so network_ toggles whichever is chosen and local_
    // needs no connection.
    connect(on_, &QCheckBox::toggled, this, [this] { changed(); });
    connect(network_, &QRadioButton::toggled, this, [this] { changed(); });
    // Waits for Enter or loss of focus, so typing 8080 does not try ports 8, 80 and 808 on the
    // way.
    connect(port_, &QSpinBox::editingFinished, this, [this] { changed(); });
    show_where();
}

void TWebBoardDialog::changed() {
    TWebBoardSetting wanted;
    wanted.on = on_->isChecked();
    wanted.port = port_->value();
    wanted.whole_network = network_->isChecked();
    // editingFinished also comes when the port was left as it was; this keeps the board from being
    // applied again for nothing.
    if (wanted.on == setting_.on && wanted.port == setting_.port &&
        wanted.whole_network == setting_.whole_network) {
        return;
    }
    const QString problem = apply_(wanted);
    // Recorded even when apply_ reports a problem, so the same choice is not tried again until
    // something in the dialog changes.
    setting_ = wanted;
    if (!problem.isEmpty()) {
        where_->setText(QStringLiteral("Табло в сети запустить не удалось: %1").arg(problem));
        code_->clear();
        return;
    }
    show_where();
}

void TWebBoardDialog::show_where() {
    // Asked anew on each call and not kept, since applying a setting can change which board is
    // running.
    TWebBoard* board = running_();
    if (board == nullptr) {
        where_->setText(QStringLiteral("Табло в сети выключено."));
        code_->clear();
        return;
    }
    const QStringList urls = board->addresses();
    QString text = QStringLiteral("Табло для зрителей — откройте в браузере:");
    for (const QString& url : urls) {
        text += QStringLiteral("\n    %1").arg(url);
    }
    // Each address ends in a slash, so appending "overlay" makes a complete path.
    text += QStringLiteral("\nДля трансляции (источник «браузер», 1920×1080): %1overlay").arg(urls.front());
    if (!board->whole_network()) {
        text += QStringLiteral("\nДругие компьютеры и телефоны его не видят: выберите «Вся локальная сеть».");
    }
    where_->setText(text);
    // The picture holds the first address, which a phone can use only when it is a network one.
    code_->setPixmap(QPixmap::fromImage(board->qr_code(urls.front())));
    code_->setToolTip(urls.front());
}
