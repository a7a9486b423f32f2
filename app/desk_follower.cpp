/*
 * Follows one desk through a chain that step() drives without blocking: look up the host, open the
 * push stream, check its headers, turn each message into a board. A valid board marks the desk
 * online, which lets the list of protocols be requested and its new offers queued. One offer at a
 * time is then fetched, checked against its size and hash, joined by its companion if it has one,
 * and given to the sink. Everything hangs on the stream: losing it drops the list request, the
 * queue and the running fetch, while the last board and the retry times stay.
 */
#include "desk_follower.h"

#include <algorithm>
#include <random>

#include "sha256.h"
#include "text.h"

namespace {

// What the tournament takes of a desk at most. A board's data is a few hundred bytes; a list of a
// thousand protocols some 200 KB; a protocol of a thousand events some 50 KB.
constexpr std::size_t largest_board = 256 * 1024;
constexpr std::size_t largest_list = 1024 * 1024;
// Compared with the size the list states, so a larger protocol is turned down before a request for
// it is made.
constexpr std::size_t largest_protocol_fetched = 16 * 1024 * 1024;
// The list gives no size for a companion, so this fixed limit stands in for one.
constexpr std::size_t largest_companion = 64 * 1024;
constexpr std::size_t most_penalties = 64;

const TJsonLimits board_limits{largest_board, 8, 16 * 1024, 4096};
const TJsonLimits list_limits{largest_list, 8, 4096, 20000};

// A missing value and one that is not a string both give nothing; a string that is too long is
// cut, not refused.
std::optional<std::string> text_of(const TJson* value, std::size_t most) {
    if (value == nullptr || value->string() == nullptr) {
        return std::nullopt;
    }
    return utf8_prefix(*value->string(), most);
}

// Writes to side only when all three fields are good, so a refused side leaves it as it was.
bool side_of(const TJson* value, TScoreboard::TSide& side) {
    if (value == nullptr) {
        return false;
    }
    const std::optional<std::string> name = text_of(value->find("name"), 200);
    const std::optional<std::string> shortname = text_of(value->find("short"), 60);
    const TJson* score = value->find("score");
    std::optional<int64_t> points;
    if (score != nullptr) {
        points = score->integer();
    }
    // The range is checked on the 64-bit number, before the cast to int: 1000000 passes, 1000001
    // refuses the whole side.
    if (!name || !shortname || !points || *points < -1000000 || *points > 1000000) {
        return false;
    }
    side = {*name, *shortname, static_cast<int>(points.value_or(0))};
    return true;
}

// Lowercase hex only: the text becomes part of a request path and is compared as it stands with
// what sha256_hex() gives, so another spelling of the same hash would count as a different
// protocol.
bool is_sha256(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The same board but for what moves with the clock: the match clock and the time left of penalties.
bool differs_beyond_clock(const TScoreboard& one, const TScoreboard& other) {
    // The sizes are compared here, before the loop, which indexes both lists with one counter. If
    // only the clock text moved, the answer is false and take_event() notes a change of 1; a
    // changed score makes it true and notes 2.
    if (one.left != other.left || one.right != other.right || one.running != other.running ||
        one.timeout != other.timeout || one.snitch != other.snitch || one.last_event != other.last_event ||
        one.penalties.size() != other.penalties.size()) {
        return true;
    }
    for (std::size_t i = 0; i < one.penalties.size(); ++i) {
        if (one.penalties[i].player != other.penalties[i].player ||
            one.penalties[i].over != other.penalties[i].over) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Both teams, the clock and the running flag are required. The other fields may be absent, but a
// timeout or penalties of the wrong type still refuses the whole board, while a snitch or
// last_event that is no string just becomes empty.
std::optional<TScoreboard> board_of_json(const TJson& json) {
    TScoreboard board;
    if (!side_of(json.find("team1"), board.left) || !side_of(json.find("team2"), board.right)) {
        return std::nullopt;
    }
    const std::optional<std::string> clock = text_of(json.find("clock"), 16);
    const TJson* running = json.find("running");
    if (!clock || running == nullptr || !running->boolean()) {
        return std::nullopt;
    }
    board.clock = *clock;
    board.running = *running->boolean();
    // Read when there; a desk of an earlier version has no such field.
    if (const TJson* timeout = json.find("timeout"); timeout != nullptr) {
        if (!timeout->boolean()) {
            return std::nullopt;
        }
        board.timeout = *timeout->boolean();
    }
    board.snitch = text_of(json.find("snitch"), 300).value_or("");
    board.last_event = text_of(json.find("last_event"), 300).value_or("");
    if (const TJson* penalties = json.find("penalties"); penalties != nullptr) {
        if (penalties->items() == nullptr) {
            return std::nullopt;
        }
        for (const TJson& penalty : *penalties->items()) {
            const std::optional<std::string> player = text_of(penalty.find("player"), 200);
            const std::optional<std::string> left = text_of(penalty.find("left"), 16);
            const TJson* over = penalty.find("over");
            if (!player || !left || over == nullptr || !over->boolean()) {
                return std::nullopt;
            }
            // Penalties past the limit are checked but not kept: of 70 good ones the first 64
            // stay, and a malformed 70th still refuses the board.
            if (board.penalties.size() < most_penalties) {
                board.penalties.push_back({*player, *left, *over->boolean()});
            }
        }
    }
    return board;
}

TDeskFollower::TDeskFollower(std::string name, THttpAddress address, TProtocolSink& sink, TFollowTimes times)
    : name_(std::move(name)), address_(std::move(address)), sink_(sink), times_(times) {}

// Reading clears the note, so there can be one reader: a second caller would miss what the first
// has taken. Between two calls note_change() keeps the greatest kind, so a 1 after a 2 does not
// hide it.
int TDeskFollower::take_change() {
    const int change = change_;
    change_ = 0;
    return change;
}

// Adds to both vectors in step, so that equal indexes belong together if they came in equally
// long. The pointers are borrowed: the next step() may destroy an exchange, so they must be used
// before it. A finished exchange is left out, as it waits for step() and not for its descriptor.
void TDeskFollower::watch(std::vector<pollfd>& fds, std::vector<THttpExchange*>& owners) {
    for (THttpExchange* exchange : {stream_.get(), list_.get(), fetch_.get()}) {
        if (exchange != nullptr && !exchange->finished()) {
            fds.push_back({exchange->fd(), exchange->events(), 0});
            owners.push_back(exchange);
        }
    }
}

// Called again by each step() while the lookup runs, since next_attempt_ stays in the past until
// stream_lost() moves it; it returns early until the lookup is done.
void TDeskFollower::start_stream(TClock::time_point now) {
    if (!resolved_) {
        if (!lookup_) {
            lookup_ = std::make_unique<THostLookup>(address_.host, address_.port);
        }
        if (!lookup_->done()) {
            return;
        }
        resolved_ = lookup_->address();
        // Copied out before the lookup that holds it is destroyed on the next line.
        const std::string problem = lookup_->problem();
        lookup_.reset();
        if (!resolved_) {
            stream_lost(problem, now);
            return;
        }
    }
    THttpAnswerReader::TLimits limits;
    limits.stream = true;
    stream_ = std::make_unique<THttpExchange>(*resolved_, address_, "/events", limits);
    // A new reader for each stream, so that half an event left from a broken connection is not
    // joined to the first bytes of the next.
    events_ = std::make_unique<TEventStreamReader>(largest_board);
    stream_checked_ = false;
    stream_since_ = now;
    heard_ = now;
    if (stream_->failed()) {
        stream_lost(stream_->problem(), now);
    }
}

// The reason is taken by value because callers pass the text of stream_ itself, which is destroyed
// first. The exchanges and the queue go together: fetching_ and fetched_bytes_ mean nothing
// without fetch_, and the list will offer the protocols again once the desk is back.
void TDeskFollower::stream_lost(std::string why, TClock::time_point now) {
    stream_.reset();
    events_.reset();
    list_.reset();
    fetch_.reset();
    fetching_.reset();
    fetched_bytes_.reset();
    to_fetch_.clear();
    // Failing again for the same reason while already offline is no change, so repeated attempts
    // do not have the page redrawn.
    if (online_ || problem_ != why) {
        note_change(2);
    }
    online_ = false;
    problem_ = std::move(why);
    // A name is looked up again at the next attempt: a desk may come back at another address.
    if (!numeric_address(address_.host, address_.port)) {
        resolved_.reset();
    }
    // Each attempt waits twice as long as the one before, up to a few seconds, a little more or less
    // for each desk, so that desks that went away together do not all come back in one moment.
    pause_ = pause_.count() == 0 ? times_.first_pause : std::min(pause_ * 2, times_.longest_pause);
    static thread_local std::minstd_rand random(std::random_device{}());
    const auto spread =
        std::uniform_int_distribution<int64_t>(-pause_.count() / 5, pause_.count() / 5)(random);
    next_attempt_ = now + pause_ + std::chrono::milliseconds(spread);
}

// Runs inside the event reader's callback, so it returns the reason for giving up and leaves it to
// step() to call stream_lost(), which would destroy that reader.
std::optional<std::string> TDeskFollower::take_event(const std::string& name, const std::string& data,
                                                     TClock::time_point now) {
    if (name != "message") {
        return std::nullopt;  // parts a later desk may send beside its board: not the board
    }
    const TJsonRead read = read_json(data, board_limits);
    std::optional<TScoreboard> board = read.value ? board_of_json(*read.value) : std::nullopt;
    if (!board) {
        return "присылает не данные табло" + (read.value ? std::string() : " (" + read.problem + ")");
    }
    // The test for an earlier board must precede the comparison that reads it. Coming back online
    // counts as a full change even when the board is the same as before.
    if (!online_ || !board_ || differs_beyond_clock(*board_, *board)) {
        note_change(2);
    } else if (!(*board_ == *board)) {
        note_change(1);
    }
    if (!online_) {
        next_list_ = now;  // what it saved while away, at once
    }
    online_ = true;
    problem_.clear();
    // Only a valid board resets the pause: a desk that accepts connections but sends something
    // else still gets growing pauses.
    pause_ = std::chrono::milliseconds(0);
    board_ = std::move(board);
    return std::nullopt;
}

void TDeskFollower::list_answered(TClock::time_point now) {
    std::unique_ptr<THttpExchange> list = std::move(list_);
    // Set before any return below, so a failed or unreadable answer is also followed by a next
    // request.
    next_list_ = now + times_.list_every;
    if (list->failed()) {
        return;
    }
    if (list->answer().status() == 404) {
        next_list_ = now + times_.list_missing;  // a desk that offers no protocols: asked again rarely
        return;
    }
    const TJsonRead read =
        list->answer().status() == 200 ? read_json(list->answer().body(), list_limits) : TJsonRead{};
    const TJson* protocols = read.value ? read.value->find("protocols") : nullptr;
    if (protocols == nullptr || protocols->items() == nullptr) {
        return;
    }
    for (const TJson& item : *protocols->items()) {
        const std::optional<std::string> name = text_of(item.find("name"), 255);
        const std::optional<std::string> sha256 = text_of(item.find("sha256"), 64);
        const TJson* size = item.find("size");
        const TJson* companion = item.find("companion");
        const int64_t bytes = size != nullptr ? size->integer().value_or(0) : 0;
        if (!name || !sha256 || !is_sha256(*sha256) || bytes <= 0 || companion == nullptr ||
            !companion->boolean()) {
            continue;  // not an offer: passed over, the rest read
        }
        // The same offers come back with every list, so each is held against the retry times, the
        // queue and the running fetch before the sink is asked; otherwise one protocol would be
        // queued again every two seconds.
        const auto retry = retry_after_.find(*sha256);
        const bool waiting = retry != retry_after_.end() && retry->second > now;
        const bool queued = std::any_of(to_fetch_.begin(), to_fetch_.end(),
                                        [&](const TOffer& offer) { return offer.sha256 == *sha256; }) ||
                            (fetching_ && fetching_->sha256 == *sha256);
        if (!waiting && !queued && sink_.wanted(*sha256)) {
            to_fetch_.push_back({*name, *sha256, *companion->boolean(), static_cast<uint64_t>(bytes)});
        }
    }
}

void TDeskFollower::start_fetch(TClock::time_point now) {
    while (!to_fetch_.empty() && !fetch_) {
        TOffer offer = std::move(to_fetch_.front());
        to_fetch_.pop_front();
        if (offer.size > largest_protocol_fetched) {
            // The greatest time point is later than any now, so list_answered() finds this hash
            // waiting for as long as the follower lives.
            retry_after_[offer.sha256] = TClock::time_point::max();  // never: no match is that long
            continue;
        }
        // Asked a second time because the offer may have stood in the queue for a while, and the
        // sink's answer may have changed since.
        if (!sink_.wanted(offer.sha256)) {
            continue;
        }
        THttpAnswerReader::TLimits limits;
        limits.body = static_cast<std::size_t>(offer.size);  // exactly what the list said, never more
        fetch_ = std::make_unique<THttpExchange>(*resolved_, address_, "/protocols/" + offer.sha256, limits);
        fetch_since_ = now;
        // Moved last: the request path above still needs the hash.
        fetching_ = std::move(offer);
    }
}

// Serves both halves of a fetch, and fetched_bytes_ tells them apart: empty means the answer is
// the protocol, set means it is the companion of the protocol held there.
void TDeskFollower::fetch_answered(TClock::time_point now) {
    std::unique_ptr<THttpExchange> fetch = std::move(fetch_);
    TOffer offer = *fetching_;
    const bool answered = !fetch->failed() && fetch->answer().status() == 200;
    if (!fetched_bytes_) {
        // The size is compared before the hash, so a body cut short is refused without hashing it.
        if (!answered || fetch->answer().body().size() != offer.size ||
            sha256_hex(fetch->answer().body()) != offer.sha256) {
            retry_after_[offer.sha256] = now + times_.retry_protocol;
            fetching_.reset();
            return;
        }
        if (offer.companion) {
            // Its companion next, on a connection of its own; the protocol waits for it here.
            fetched_bytes_ = fetch->answer().body();
            THttpAnswerReader::TLimits limits;
            limits.body = largest_companion;
            fetch_ = std::make_unique<THttpExchange>(*resolved_, address_,
                                                     "/protocols/" + offer.sha256 + ".ftm", limits);
            // The time limit starts afresh, so the companion gets a full fetch time of its own.
            fetch_since_ = now;
            return;
        }
        sink_.collect({name_, offer.name, offer.sha256, fetch->answer().body(), std::nullopt});
        fetching_.reset();
        return;
    }
    if (!answered) {
        // Without the companion the match could not be told from another save of it: later.
        retry_after_[offer.sha256] = now + times_.retry_protocol;
    } else {
        sink_.collect({name_, offer.name, offer.sha256, std::move(*fetched_bytes_), fetch->answer().body()});
    }
    fetched_bytes_.reset();
    fetching_.reset();
}

// The stream comes first because losing it clears list_ and fetch_ and sets online_ to false, and
// the parts below then neither touch them nor start new ones. The returned time starts a minute
// ahead and is drawn in by each deadline still open.
TDeskFollower::TClock::time_point TDeskFollower::step(TClock::time_point now) {
    TClock::time_point next = now + std::chrono::seconds(60);
    // The push channel: opened when it is time, read, watched for silence.
    if (!stream_ && now >= next_attempt_) {
        start_stream(now);
        if (lookup_) {
            next = std::min(next, now + std::chrono::milliseconds(50));  // the name is being looked up
        }
    }
    if (stream_ && stream_->failed()) {
        stream_lost(stream_->problem(), now);
    }
    if (stream_) {
        THttpAnswerReader& answer = stream_->answer();
        if (answer.head_read() && !stream_checked_) {
            stream_checked_ = true;
            const std::optional<std::string_view> type = answer.header("Content-Type");
            if (answer.status() == 503) {
                stream_lost("табло этой площадки сейчас смотрят слишком многие", now);
            } else if (answer.status() != 200 || !type || !type->starts_with("text/event-stream")) {
                stream_lost(
                    "отвечает не как табло Fieldtally (код ответа " + std::to_string(answer.status()) + ")",
                    now);
            }
        }
    }
    if (stream_ && stream_checked_) {
        const std::string body = stream_->answer().read_body();
        if (!body.empty()) {
            // Any byte counts as a sign of life, whether or not it completes an event.
            heard_ = now;
            last_seen_ = std::chrono::system_clock::now();
            // The stream is given up only once the reader is done with the bytes: not from inside it.
            std::optional<std::string> garbage;
            if (!events_->take(body, [&](const std::string& name, const std::string& data) {
                    if (!garbage) {
                        garbage = take_event(name, data, now);
                    }
                })) {
                garbage = "присылает слишком длинное сообщение";
            }
            if (garbage) {
                stream_lost(*garbage, now);
            }
        }
    }
    if (stream_) {
        if (!stream_checked_ && now - stream_since_ >= times_.answer) {
            stream_lost(stream_->heard() ? "отвечает не как табло Fieldtally" : "не отвечает", now);
        } else if (stream_checked_ && now - heard_ >= times_.silence) {
            stream_lost("замолчало", now);
        }
    }
    if (stream_) {
        next = std::min(next, stream_checked_ ? heard_ + times_.silence : stream_since_ + times_.answer);
    } else if (!lookup_) {
        next = std::min(next, next_attempt_);
    }

    // The list of saved protocols, and the protocols it offers, one at a time.
    if (list_ && (list_->finished() || now - list_since_ >= times_.answer)) {
        list_answered(now);
    }
    if (online_ && resolved_ && !list_ && now >= next_list_) {
        THttpAnswerReader::TLimits limits;
        limits.body = largest_list;
        list_ = std::make_unique<THttpExchange>(*resolved_, address_, "/protocols.json", limits);
        list_since_ = now;
    }
    if (fetch_ && (fetch_->finished() || now - fetch_since_ >= times_.fetch)) {
        if (!fetch_->finished()) {
            fetch_.reset();  // too slow: given up, asked again later
            retry_after_[fetching_->sha256] = now + times_.retry_protocol;
            fetching_.reset();
            // A companion that is too slow costs the protocol's bytes as well: both are fetched
            // again after the retry time.
            fetched_bytes_.reset();
        } else {
            fetch_answered(now);
        }
    }
    // Comes after the answer is handled, so the next offer starts in the same step, unless fetch_
    // has just been set again for a companion.
    if (online_ && resolved_ && !fetch_) {
        start_fetch(now);
    }
    if (list_) {
        next = std::min(next, list_since_ + times_.answer);
    } else if (online_) {
        next = std::min(next, next_list_);
    }
    if (fetch_) {
        next = std::min(next, fetch_since_ + times_.fetch);
    }
    return next;
}
