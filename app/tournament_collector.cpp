/*
 * Keeps the tournament's results in step with the protocols of one folder, whether copied in by
 * hand or handed over by desks, and publishes them as JSON and as a workbook. After start() the
 * serving thread alone touches files_, refused_ and results_. Other threads only ask wanted() and
 * queue protocols through collect(), both under mutex_, and an eventfd wakes the serving thread.
 * Folder events do no more than set the time of a rescan, which finds by size and time what to
 * read. A second thread writes the workbooks from sheets passed under book_mutex_, so slow writing
 * does not delay the results.
 */
#include "tournament_collector.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "atomic_file.h"
#include "companion.h"
#include "protocol_rebuild.h"
#include "sha256.h"
#include "system_reason.h"
#include "text.h"
#include "tournament_state.h"
#include "workbook.h"

namespace {

// What is read of a file put into the folder at most: as the statistics read one.
constexpr std::size_t largest_companion = 64 * 1024;
// After a change in the folder, a pause for the rest of it (a copy of many files) before reading.
constexpr std::chrono::milliseconds settle{200};
// The folder read whole again now and then all the same: a change the system did not tell of (a
// network folder) is seen within this.
constexpr std::chrono::seconds read_again{30};

std::string in_quotes(const std::string& text) {
    return "«" + text + "»";
}

// A file's name made of a desk's and a protocol's names as they came: nothing that leaves the
// folder, hides the file or is no text, and never longer than a file system takes.
std::string safe_name(std::string_view text) {
    std::string name;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so Cyrillic names stay readable.
        name += c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F ? '_' : c;
    }
    // Done after the replacement: "../a" has become ".._a" by now and ends as "_a". A name of dots
    // alone ends empty and gets the stock name below.
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) {
        name.erase(name.begin());
    }
    name = utf8_prefix(name, 80);
    return name.empty() ? "протокол" : name;
}

// Good only for comparing two states of a file: the epoch of the file clock is not a calendar date
// one may rely on.
int64_t nanoseconds_of(std::filesystem::file_time_type time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

}  // namespace

TTournamentCollector::TTournamentCollector(std::filesystem::path folder, std::vector<std::string> desks,
                                           TPublish publish, TPublishBook publish_book, TLog log)
    : folder_(std::move(folder)),
      desks_(std::move(desks)),
      publish_(std::move(publish)),
      publish_book_(std::move(publish_book)),
      log_(std::move(log)) {}

// The serving thread ends first because it hands sheets to the book thread, and the descriptors
// are closed last because the serving thread polls them. Protocols still queued and sheets still
// waiting are dropped; a workbook already being written is finished.
TTournamentCollector::~TTournamentCollector() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    if (wake_fd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    {
        const std::lock_guard<std::mutex> lock(book_mutex_);
        book_stop_ = true;
    }
    book_wanted_.notify_all();
    if (book_thread_.joinable()) {
        book_thread_.join();
    }
    // Either may be negative when start() failed or was never called.
    for (const int fd : {wake_fd_, watch_fd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool TTournamentCollector::start(const std::filesystem::path& config, std::string& error) {
    const TTournament::TLoaded loaded = results_.tournament().load_configuration(config);
    if (!loaded.missing.empty()) {
        error = "не найден обязательный файл лиги " + loaded.missing.front().string();
        return false;
    }
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    watch_fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (wake_fd_ < 0 || watch_fd_ < 0) {
        error = system_reason(errno);
        return false;
    }
    // Files that arrive whole (closed after writing, or renamed into the folder) and files that go.
    if (::inotify_add_watch(watch_fd_, folder_.c_str(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR) < 0) {
        error = "папку " + in_quotes(folder_.string()) + " нельзя отслеживать: " + system_reason(errno);
        return false;
    }
    // The watch is already in place, so a file that arrives during this first read still raises an
    // event and is found by the next rescan. No thread is running yet, so the results can be used
    // directly.
    rescan();
    results_.recount();
    publish_results();
    thread_ = std::thread([this] { serve(); });
    // It missed the notification sent by the publishing above, but its wait checks next_book_
    // first and finds the sheets there.
    book_thread_ = std::thread([this] { write_books(); });
    return true;
}

bool TTournamentCollector::wanted(const std::string& sha256) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Told by the hash of the bytes, so the same protocol under another name is not fetched again.
    // pending_ covers the time between collect() and the end of store().
    return !collected_.contains(sha256) && !refused_hashes_.contains(sha256) && !pending_.contains(sha256);
}

void TTournamentCollector::collect(TFetchedProtocol protocol) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The hash is copied before the move on the next line empties the protocol. From here on
        // wanted() answers no for it.
        pending_.insert(protocol.sha256);
        arrived_.push_back(std::move(protocol));
    }
    // An eventfd takes exactly eight bytes. The result can be ignored: a write is turned away only
    // when the counter is full, and then the thread is due to wake anyway.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

// What rescan() compares to see whether a file changed: the size and time of the protocol and of
// its companion. The link itself is examined, so symbolic links give nothing, as folders do.
std::optional<TTournamentCollector::TFileState> TTournamentCollector::state_of(
    const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) {
        return std::nullopt;
    }
    TFileState state;
    state.size = std::filesystem::file_size(path, error);
    state.written = nanoseconds_of(std::filesystem::last_write_time(path, error));
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::path companion = companion_path(path);
    std::error_code companion_error;
    const uint64_t companion_size = std::filesystem::file_size(companion, companion_error);
    // A missing companion is no error. One that appears later changes the state, and the protocol
    // is read again with it.
    if (!companion_error) {
        state.companion_size = companion_size;
        state.companion_written =
            nanoseconds_of(std::filesystem::last_write_time(companion, companion_error));
    }
    return state;
}

// Removes all that is known of a file, counted or refused. `path` must not refer to an entry of
// files_ or refused_, since those entries are erased here while it is still in use.
void TTournamentCollector::forget_file(const std::filesystem::path& path) {
    const auto known = files_.find(path);
    if (known != files_.end()) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Counts files by hash because two files may hold the same bytes: with one of two deleted
        // the hash stays collected, and with both gone wanted() asks for it again.
        if (--collected_[known->second.sha256] <= 0) {
            collected_.erase(known->second.sha256);
        }
        files_.erase(known);
    }
    results_.remove(path);
    std::erase_if(refused_, [&path](const TRefused& refused) { return refused.path == path; });
}

bool TTournamentCollector::read_file(const std::filesystem::path& path, const TFileState& state) {
    // The old version goes first, so that it does not stay counted when the new content is
    // refused.
    forget_file(path);
    const TProtocolFile file = read_protocol_file(path);
    const std::string name = path.filename().string();
    if (!file.bytes) {
        // The state is kept with the refusal, so rescan() does not read and report the same bad
        // file again until it changes.
        refused_.push_back({"", name, file.why, "", path, state});
        say("Не учтён " + in_quotes(path.string()) + ": " + file.why);
        return true;
    }
    const std::string sha256 = sha256_hex(*file.bytes);
    TProtocolRead read = read_league_protocol(*file.bytes, results_.tournament().league());
    if (!read.protocol) {
        refused_.push_back({"", name, read.problem, sha256, path, state});
        say("Не учтён " + in_quotes(path.string()) + ": " + read.problem);
        return true;
    }
    // The file says nothing of its desk, so the desk is told from the beginning of the file's
    // name.
    results_.put(path, std::move(*read.protocol), *file.bytes, desk_of(path));
    files_[path] = {state, sha256};
    const std::lock_guard<std::mutex> lock(mutex_);
    ++collected_[sha256];
    return true;
}

bool TTournamentCollector::rescan() {
    // The whole listing is made before anything is compared, so a folder that fails halfway does
    // not make the remaining files look deleted.
    std::map<std::filesystem::path, TFileState> present;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
        if (fold_case(entry->path().extension().string()) != ".fty") {
            continue;
        }
        if (const std::optional<TFileState> state = state_of(entry->path())) {
            present.emplace(entry->path(), *state);
        }
    }
    if (error) {
        return false;  // the folder cannot be read just now: what was read stays
    }
    bool changed = false;
    // Gathered first and forgotten afterwards, because forget_file() erases from the very
    // containers walked here.
    std::vector<std::filesystem::path> gone;
    for (const auto& [path, known] : files_) {
        if (!present.contains(path)) {
            gone.push_back(path);
        }
    }
    for (const TRefused& refused : refused_) {
        // An empty path marks a refusal that came straight from a desk; it was never in the folder
        // and cannot go missing from it.
        if (!refused.path.empty() && !present.contains(refused.path)) {
            gone.push_back(refused.path);
        }
    }
    for (const std::filesystem::path& path : gone) {
        forget_file(path);
        changed = true;
    }
    for (const auto& [path, state] : present) {
        // Read again only when it changed, its companion included; refused as it was, it stays so.
        const auto known = files_.find(path);
        const bool as_read = known != files_.end()
                                 ? known->second.state == state
                                 : std::any_of(refused_.begin(), refused_.end(),
                                               [&path = path, &state = state](const TRefused& each) {
                                                   return each.path == path && each.state == state;
                                               });
        if (!as_read) {
            // The call stands on the left of || on purpose: the other way round, the first change
            // would stop all later files from being read.
            changed = read_file(path, state) || changed;
        }
    }
    return changed;
}

// Puts one fetched protocol into the folder and the results. True means there is something new to
// publish, which includes a refusal.
bool TTournamentCollector::store(const TFetchedProtocol& fetched) {
    const auto done = [&] {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_.erase(fetched.sha256);
    };
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (collected_.contains(fetched.sha256)) {
            pending_.erase(fetched.sha256);
            return false;  // in the folder already (put there by hand meanwhile)
        }
    }
    // Parsed before anything is written, so a protocol that cannot be read never gets into the
    // folder.
    TProtocolRead read = read_league_protocol(fetched.bytes, results_.tournament().league());
    if (!read.protocol) {
        refused_.push_back({fetched.desk, fetched.name, read.problem, fetched.sha256, {}, {}});
        say("Не учтён протокол " + in_quotes(fetched.name) + " с площадки " + in_quotes(fetched.desk) + ": " +
            read.problem);
        const std::lock_guard<std::mutex> lock(mutex_);
        // Nothing here erases this hash, so wanted() turns the same bytes down for as long as the
        // collector lives.
        refused_hashes_.insert(fetched.sha256);
        pending_.erase(fetched.sha256);
        return true;
    }
    // The companion only when it is this protocol's: otherwise the match is told by its bytes.
    std::optional<std::string> companion;
    if (fetched.companion && fetched.companion->size() <= largest_companion) {
        const std::optional<TCompanion> read_companion_file = read_companion(*fetched.companion);
        if (read_companion_file && read_companion_file->protocol_sha256 == fetched.sha256 &&
            read_companion_file->protocol_size == fetched.bytes.size()) {
            companion = fetched.companion;
        }
    }
    // A name of its own in the folder: the desk's name and the file's; a file already there under it
    // is never written over (it may be another match that the desk saved under the same name).
    std::string stem = std::filesystem::path(fetched.name).stem().string();
    const std::string base = safe_name(fetched.desk) + " — " + safe_name(stem);
    std::filesystem::path target;
    // Tries "desk — match.fty", then "desk — match (2).fty" and so on. The link itself is
    // examined, so a dangling link also takes up its name. A name whose check fails is not used
    // either, and with none free `target` stays empty.
    for (int number = 1; number < 10000 && target.empty(); ++number) {
        const std::filesystem::path name =
            folder_ / (base + (number == 1 ? std::string() : " (" + std::to_string(number) + ")") + ".fty");
        std::error_code error;
        if (std::filesystem::symlink_status(name, error).type() == std::filesystem::file_type::not_found) {
            target = name;
        }
    }
    // The companion first: a protocol is never in the folder without the companion it came with,
    // whenever the program is stopped.
    std::optional<std::string> problem;
    if (target.empty()) {
        problem = "в папке нет свободного имени для него";
    } else if (companion) {
        problem = write_file_atomically(companion_path(target), *companion);
    }
    if (!problem) {
        problem = write_file_atomically(target, fetched.bytes);
    }
    if (problem) {
        say("Протокол " + in_quotes(fetched.name) + " с площадки " + in_quotes(fetched.desk) +
            " не записан в папку турнира: " + *problem);
        // Only pending_ is cleared and the hash is not marked as refused, so wanted() says yes and
        // the protocol can be fetched again.
        done();
        return false;
    }
    // Recorded after our own write, so the rescan caused by that write finds the file unchanged
    // and does not read it a second time.
    const std::optional<TFileState> state = state_of(target);
    results_.put(target, std::move(*read.protocol), fetched.bytes, fetched.desk);
    files_[target] = {state.value_or(TFileState{}), fetched.sha256};
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Both changes are made under one lock, so wanted() never finds the hash neither pending
        // nor collected.
        ++collected_[fetched.sha256];
        pending_.erase(fetched.sha256);
    }
    say("Получен протокол " + in_quotes(fetched.name) + " с площадки " + in_quotes(fetched.desk) + ": " +
        in_quotes(target.filename().string()));
    return true;
}

std::string TTournamentCollector::desk_of(const std::filesystem::path& file) const {
    const std::string name = file.filename().string();
    for (const std::string& desk : desks_) {
        // The dash is part of the comparison, so «Площадка 1» does not claim the files of
        // «Площадка 10». A file with no desk's prefix gives an empty name.
        if (name.starts_with(safe_name(desk) + " — ")) {
            return desk;
        }
    }
    return {};
}

void TTournamentCollector::publish_results() {
    std::vector<TRefusedProtocol> refused;
    for (const TRefused& each : refused_) {
        refused.push_back({each.desk, each.file, each.reason});
    }
    publish_(tournament_results_json(results_, refused,
                                     [this](const std::filesystem::path& file) { return desk_of(file); }));
    for (const std::string& line : results_.alike()) {
        // The whole list comes back with each publishing; told_ lets each line be said once.
        if (told_.insert(line).second) {
            say(line);
        }
    }
    const std::lock_guard<std::mutex> lock(book_mutex_);
    if (results_.counted().empty()) {
        next_book_.reset();
        publish_book_(nullptr);
    } else {
        // Takes the place of sheets the book thread has not picked up yet, so a run of quick
        // changes costs one workbook, the latest. The sheets are made here because results_
        // belongs to this thread.
        next_book_ = tournament_sheets(results_.tournament());
    }
    book_wanted_.notify_all();
}

void TTournamentCollector::serve() {
    using clock = std::chrono::steady_clock;
    clock::time_point read_due = clock::time_point::max();  // the folder changed: read it then
    clock::time_point next_full_read = clock::now() + read_again;
    for (;;) {
        // Events at 0 and 100 ms move the read to 300 ms. A stream of events cannot put it off for
        // ever, because next_full_read stays where it is.
        const clock::time_point wake = std::min(read_due, next_full_read);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - clock::now()).count();
        pollfd watch[2] = {{wake_fd_, POLLIN, 0}, {watch_fd_, POLLIN, 0}};
        ::poll(watch, 2, static_cast<int>(std::clamp<int64_t>(wait, 0, 60000)));
        if ((watch[1].revents & POLLIN) != 0) {
            alignas(inotify_event) char events[16384];
            // The events themselves are not looked at, since the rescan finds out what changed.
            // They must be read to the end all the same, or the next poll would return at once.
            while (::read(watch_fd_, events, sizeof events) > 0) {
            }
            read_due = clock::now() + settle;
        }
        std::deque<TFetchedProtocol> arrived;
        {
            uint64_t count = 0;
            // Resets the counter before the queue is taken. In the other order, a protocol queued
            // in between would lose its wake-up and wait for the next one.
            [[maybe_unused]] const ssize_t read = ::read(wake_fd_, &count, sizeof count);
            const std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) {
                return;
            }
            // Taking the whole queue at once lets the parsing and writing below run without the
            // mutex, so collect() is not held up.
            arrived.swap(arrived_);
        }
        bool changed = false;
        for (const TFetchedProtocol& fetched : arrived) {
            // store() stands on the left so that it runs for each protocol, even after a change
            // was noted.
            changed = store(fetched) || changed;
        }
        const clock::time_point after = clock::now();
        // Comes after the storing, so files just written are already in files_ and are not taken
        // for new ones.
        if (after >= read_due || after >= next_full_read) {
            read_due = clock::time_point::max();
            next_full_read = after + read_again;
            changed = rescan() || changed;
        }
        // One recount and one publishing a round, however many protocols came.
        if (changed) {
            results_.recount();
            publish_results();
        }
    }
}

void TTournamentCollector::write_books() {
    const std::filesystem::path path = folder_ / tournament_workbook_name;
    for (;;) {
        std::vector<TSheet> sheets;
        {
            std::unique_lock<std::mutex> lock(book_mutex_);
            book_wanted_.wait(lock, [this] { return book_stop_ || next_book_.has_value(); });
            // Looked at before the sheets, so stopping does not wait for one more workbook.
            if (book_stop_) {
                return;
            }
            sheets = std::move(*next_book_);
            // Moving the sheets out leaves the optional still holding an empty list; without the
            // reset the next wait would end at once with nothing to write.
            next_book_.reset();
        }
        // The same workbook fieldtally-stats writes of these protocols, kept in the folder and
        // served from memory.
        if (const std::optional<std::string> problem = replace_with_workbook(path, sheets)) {
            // The workbook served so far stays as it was. There is no retry: the next change of
            // the results brings new sheets.
            say("Книга статистики " + in_quotes(path.string()) + " не записана: " + *problem);
            continue;
        }
        // Read back from the disk, so the bytes served are those of the file in the folder.
        TProtocolFile written = read_protocol_file(path);
        if (written.bytes) {
            const std::lock_guard<std::mutex> lock(book_mutex_);
            // With newer sheets waiting this workbook is already out of date, and the next pass
            // publishes its successor.
            if (!next_book_) {
                publish_book_(std::make_shared<const std::string>(std::move(*written.bytes)));
            }
        }
    }
}
