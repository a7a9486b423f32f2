// The tournament's folder and what it holds, kept on a thread of its own so that reading a thousand
// protocols or writing the workbook never holds back the desks or the page: the protocols the desks
// send are checked against the league and stored in the folder (each written whole, never over
// another), those dropped in by hand are read as they come (the folder is watched), and after each
// change the results are counted anew and handed to the page, then the workbook is written beside
// them on a thread of its own. Started again, it reads everything back from the folder.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desk_follower.h"
#include "tournament_results.h"

// The workbook kept up to date in the tournament's folder, and served as /stats.xlsx.
inline constexpr const char* tournament_workbook_name = "Статистика.xlsx";

class TTournamentCollector : public TProtocolSink {
public:
    // `publish` gets the results' part of the page's data (tournament_results_json) after each
    // change; `publish_book` the workbook's bytes once written (nothing while no match counts).
    // Both are called from the collector's threads. `log` hears what a person running the program
    // wants to know, a line at a time, from any of them.
    using TPublish = std::function<void(const std::string& results_json)>;
    using TPublishBook = std::function<void(std::shared_ptr<const std::string> workbook)>;
    using TLog = std::function<void(const std::string& line)>;
    TTournamentCollector(std::filesystem::path folder, std::vector<std::string> desks, TPublish publish,
                         TPublishBook publish_book, TLog log);
    ~TTournamentCollector() override;
    TTournamentCollector(const TTournamentCollector&) = delete;
    TTournamentCollector& operator=(const TTournamentCollector&) = delete;

    // Reads the league and everything in the folder, publishes the results, and starts watching;
    // false and the reason when the league cannot be read or the folder not watched.
    bool start(const std::filesystem::path& config, std::string& error);

    bool wanted(const std::string& sha256) override;
    void collect(TFetchedProtocol protocol) override;

private:
    struct TFileState {
        uint64_t size = 0;
        int64_t written = 0;
        uint64_t companion_size = 0;
        int64_t companion_written = 0;
        bool operator==(const TFileState&) const = default;
    };
    struct TKnownFile {
        TFileState state;
        std::string sha256;
    };
    struct TRefused {
        std::string desk;  // empty for a file put into the folder by hand
        std::string file;
        std::string reason;
        std::string sha256;
        std::filesystem::path path;  // for one in the folder
        TFileState state;            // of that file, when it was read
    };

    void serve();
    void write_books();
    // Every protocol of the folder as it is now; whether anything changed.
    bool rescan();
    // A protocol a desk sent; whether anything changed.
    bool store(const TFetchedProtocol& fetched);
    // The folder's file read (again); whether anything changed.
    bool read_file(const std::filesystem::path& path, const TFileState& state);
    void forget_file(const std::filesystem::path& path);
    void publish_results();
    void say(const std::string& line) { log_(line); }
    std::string desk_of(const std::filesystem::path& file) const;
    static std::optional<TFileState> state_of(const std::filesystem::path& path);

    const std::filesystem::path folder_;
    const std::vector<std::string> desks_;
    TPublish publish_;
    TPublishBook publish_book_;
    TLog log_;

    // Touched by the collector's thread only (and start(), before it runs).
    TTournamentResults results_;
    std::map<std::filesystem::path, TKnownFile> files_;
    std::vector<TRefused> refused_;
    std::set<std::string> told_;  // lines said once to the log

    std::mutex mutex_;                      // what the followers and the threads share
    std::map<std::string, int> collected_;  // hashes of the folder's protocols, and how many files hold each
    std::set<std::string> refused_hashes_;
    std::set<std::string> pending_;
    std::deque<TFetchedProtocol> arrived_;
    bool stop_ = false;

    int wake_fd_ = -1;
    int watch_fd_ = -1;
    std::thread thread_;

    std::mutex book_mutex_;
    std::condition_variable book_wanted_;
    std::optional<std::vector<TSheet>> next_book_;
    bool book_stop_ = false;
    std::thread book_thread_;
};
