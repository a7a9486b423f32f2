/*
 * Keeps a folder of small text files and one JSON file in step with the session's scoreboard,
 * rewriting a file only when its content differs from what was last written.
 */
#include "live_files.h"

#include "atomic_file.h"

TLiveFiles::TLiveFiles(TMatchSession& session, std::filesystem::path folder)
    : session_(session), folder_(std::move(folder)) {
    // Undone in the destructor, so the session must outlive this object.
    session_.add_listener(this);
    update();
}

TLiveFiles::~TLiveFiles() {
    session_.remove_listener(this);
}

// Compares with the value remembered in written_, not with the disk: a file changed from outside
// stays so until its value changes.
void TLiveFiles::put(const std::string& name, const std::string& value) {
    const auto known = written_.find(name);
    if (known != written_.end() && known->second == value) {
        return;
    }
    if (const auto error = replace_file(folder_ / name, value)) {
        problem_ = (folder_ / name).string() + ": " + *error;
        written_.erase(name);  // tried again at the next change
        return;
    }
    written_[name] = value;
}

void TLiveFiles::update() {
    const TScoreboard board = scoreboard_of(session_);
    put("team1_name.txt", board.left.name);
    put("team1_short.txt", board.left.shortname);
    put("team1_score.txt", std::to_string(board.left.score));
    put("team2_name.txt", board.right.name);
    put("team2_short.txt", board.right.shortname);
    put("team2_score.txt", std::to_string(board.right.score));
    put("clock.txt", board.clock);
    put("snitch.txt", board.snitch);
    put("last_event.txt", board.last_event);
    put("penalties.txt", penalties_text(board.penalties));
    put("scoreboard.json", scoreboard_json(board));
}
