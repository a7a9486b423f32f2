// A tournament's results while its protocols come and go (the tournament program's folder, filled by
// the desks and by hand): each protocol is read and replayed once, when it comes; which of them count
// is decided by one_save_per_match as fieldtally-stats decides it, and the totals are made anew from
// the parts of the matches that count, so that a match saved again replaces its earlier save at once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "match_collection.h"
#include "tournament.h"

class TTournamentResults {
public:
    TTournamentResults() = default;
    TTournamentResults(const TTournamentResults&) = delete;
    TTournamentResults& operator=(const TTournamentResults&) = delete;

    // The league: load its configuration through it before anything is put.
    TTournament& tournament() { return tournament_; }
    const TTournament& tournament() const { return tournament_; }

    // A protocol of the league (read with read_league_protocol) at `file`, whose bytes are `bytes`;
    // in the place of the one there before. Its companion is read beside it now.
    void put(const std::filesystem::path& file, TProtocol protocol, const std::string& bytes,
             const std::string& source = {});
    // The protocol at `file` is gone; whether there was one.
    bool remove(const std::filesystem::path& file);
    bool has(const std::filesystem::path& file) const;
    std::size_t size() const { return gathered_.size(); }

    // Which protocols count, and the totals of those: after puts and removes, before reading them.
    void recount();

    struct TCountedMatch {
        const TGathered* gathered = nullptr;
        const TMatchTotals* totals = nullptr;
    };
    // The matches that count, in the order of their files.
    const std::vector<TCountedMatch>& counted() const { return counted_; }
    // Why each protocol that does not count is left out ("Пропущен «…»: это тот же матч…"), and the
    // protocols that look like one match but are both counted.
    const std::vector<std::string>& left_out() const { return left_out_; }
    const std::vector<std::string>& alike() const { return alike_; }

private:
    TTournament tournament_;
    // In the order of their files, side by side.
    std::vector<TGathered> gathered_;
    std::vector<TMatchTotals> totals_;
    std::vector<TCountedMatch> counted_;
    std::vector<std::string> left_out_;
    std::vector<std::string> alike_;
};
