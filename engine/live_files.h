// Live data for streaming software: while a folder is named, the values of the scoreboard are kept
// in it, one small UTF-8 text file per value and one JSON file with all of them, each replaced
// whole whenever its value changes, so that a text source or a script always reads a whole value.
//
//   team1_name.txt  team1_short.txt  team1_score.txt   side 1 (left)
//   team2_name.txt  team2_short.txt  team2_score.txt   side 2 (right)
//   clock.txt        the match clock, mm:ss:t (at most ten writes a second while it runs)
//   snitch.txt       who caught the snitch, empty until then
//   last_event.txt   the description of the last event that counts
//   scoreboard.json  all of them (scoreboard_json)
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "match_session.h"
#include "scoreboard.h"

class TLiveFiles : public TSessionListener {
public:
    // Starts listening to `session` and writes every file once.
    TLiveFiles(TMatchSession& session, std::filesystem::path folder);
    ~TLiveFiles() override;
    TLiveFiles(const TLiveFiles&) = delete;
    TLiveFiles& operator=(const TLiveFiles&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // The reason the last write failed, if one did (the folder gone, say); writing goes on trying.
    const std::optional<std::string>& problem() const { return problem_; }

    // Writes what changed since the last look.
    void update();

    // Once an operation is over (never in the middle of one), and at every reading of the clock.
    void session_changed(const TSessionChange&) override { update(); }
    void clock_shown(const std::string&) override { update(); }

private:
    void put(const std::string& name, const std::string& value);

    TMatchSession& session_;
    std::filesystem::path folder_;
    std::map<std::string, std::string> written_;  // file name -> what it holds
    std::optional<std::string> problem_;
};
