// The live board for browsers beside the desk: the server of web/ fed with the board's data by the
// session and served from one thread of its own (the desk only hands it the data), and the
// dialog «Табло в сети…» that turns it on, with the addresses to type and a QR code for phones. The
// server, the addresses and the QR code come from the board's module (board_module.h), loaded when
// the board is first turned on.
#pragma once

#include <QDialog>
#include <QObject>
#include <functional>
#include <memory>

#include "board_module.h"
#include "match_session.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// The routes the desk's board answers beside the board's own: read-only what the desk saved, for the
// tournament program that follows it:
//   /protocols.json            the protocols it saved, as TSavedProtocols::offered_json() gives them
//   /protocols/<sha256>        the bytes of the one offered by that hash
//   /protocols/<sha256>.ftm    its companion file
// Called on the board's own thread.
TDeskRoutes desk_routes(std::shared_ptr<TSavedProtocols> saved);

// What the secretary chose, remembered between runs.
struct TWebBoardSetting {
    bool on = false;
    int port = 8080;
    bool whole_network = false;
    static TWebBoardSetting remembered();
    void remember() const;
};

class TWebBoard : public QObject, public TSessionListener {
public:
    // Serves the board of `session` on `served` until it goes.
    TWebBoard(TMatchSession& session, const TBoardModule& module, std::unique_ptr<TServedBoard> served,
              bool whole_network);
    ~TWebBoard() override;
    // Starts a server as `setting` says (loading the board's module the first time); nothing and the
    // reason when it cannot.
    static std::unique_ptr<TWebBoard> start(TMatchSession& session, const TWebBoardSetting& setting,
                                            QString& error);

    uint16_t port() const { return served_->port(); }
    // Browsers following the push channel, as the server's thread last counted them.
    std::size_t push_clients() const { return served_->push_clients(); }
    bool whole_network() const { return whole_network_; }
    // The pages' addresses a browser types: this computer's, or each of its addresses on the network.
    QStringList addresses() const;
    // The QR code of `text` as a picture with its quiet zone, `module` pixels a square.
    QImage qr_code(const QString& text, int module = 6) const { return module_.qr_code(text, module); }

    // The board changes after an operation and at every reading of the clock (ten a second at most).
    void session_changed(const TSessionChange&) override { update(); }
    void clock_shown(const std::string&) override { update(); }

private:
    // Hands the board's data to the server's thread, which sends it.
    void update();

    TMatchSession& session_;
    const TBoardModule& module_;
    std::unique_ptr<TServedBoard> served_;
    bool whole_network_;
    std::string published_;  // the board's data as last handed over
};

// «Табло в сети…»: the setting, applied as it changes, and where the board can be seen.
class TWebBoardDialog : public QDialog {
public:
    // `apply` puts a setting into effect and returns why it could not be ("" when it is);
    // `running` is the board being served now (nothing while it is off).
    TWebBoardDialog(QWidget* parent, TWebBoardSetting setting,
                    std::function<QString(const TWebBoardSetting&)> apply,
                    std::function<TWebBoard*()> running);

private:
    void changed();
    void show_where();

    TWebBoardSetting setting_;
    std::function<QString(const TWebBoardSetting&)> apply_;
    std::function<TWebBoard*()> running_;
    QCheckBox* on_ = nullptr;
    QSpinBox* port_ = nullptr;
    QRadioButton* local_ = nullptr;
    QRadioButton* network_ = nullptr;
    QLabel* where_ = nullptr;
    QLabel* code_ = nullptr;
};
