/*
 * Keeps each protocol with its replayed totals in two vectors, sorted by file and matched by
 * index. put and remove change both together and empty counted_, whose pointers lead into them;
 * recount then picks the matches that count and fills it again. left_out_ and alike_ keep the last
 * recount's answer until the next.
 */
#include "tournament_results.h"

#include <algorithm>

namespace {

// Gives the place where the file is or would be inserted, so callers still compare the file
// itself.
template <typename T>
auto at_file(T& gathered, const std::filesystem::path& file) {
    return std::lower_bound(
        gathered.begin(), gathered.end(), file,
        [](const TGathered& each, const std::filesystem::path& wanted) { return each.file < wanted; });
}

}  // namespace

void TTournamentResults::put(const std::filesystem::path& file, TProtocol protocol, const std::string& bytes,
                             const std::string& source) {
    TGathered read = gathered(file, std::move(protocol), bytes);  // with its companion's say
    read.source = source;
    TMatchTotals totals = tournament_.count(read.protocol);
    const auto at = at_file(gathered_, file);
    // Taken before the insert, which may invalidate the iterator.
    const auto index = at - gathered_.begin();
    if (at != gathered_.end() && at->file == file) {
        *at = std::move(read);
        totals_[static_cast<std::size_t>(index)] = std::move(totals);
    } else {
        gathered_.insert(at, std::move(read));
        totals_.insert(totals_.begin() + index, std::move(totals));
    }
    counted_.clear();  // its pointers may be stale now
}

bool TTournamentResults::remove(const std::filesystem::path& file) {
    const auto at = at_file(gathered_, file);
    if (at == gathered_.end() || at->file != file) {
        return false;
    }
    // Erased first, while `at` is still valid for working out the index.
    totals_.erase(totals_.begin() + (at - gathered_.begin()));
    gathered_.erase(at);
    counted_.clear();
    return true;
}

bool TTournamentResults::has(const std::filesystem::path& file) const {
    const auto at = at_file(gathered_, file);
    return at != gathered_.end() && at->file == file;
}

void TTournamentResults::recount() {
    const TCounted counted = one_save_per_match(gathered_);
    counted_.clear();
    left_out_.clear();
    tournament_.clear_totals();
    for (std::size_t i = 0; i < gathered_.size(); ++i) {
        // The answers of one_save_per_match run parallel to gathered_; a text here is the reason
        // for leaving that protocol out.
        if (counted.left_out[i]) {
            left_out_.push_back(*counted.left_out[i]);
            continue;
        }
        tournament_.add(totals_[i]);
        counted_.push_back({&gathered_[i], &totals_[i]});
    }
    alike_ = counted.alike;
}
