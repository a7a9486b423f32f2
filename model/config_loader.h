// Filling the model from the configuration files: the team files of the folder "teams",
// event_types.ini and events.ini.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ini.h"
#include "model.h"

// Something a team file held that the tables cannot take, so it was left out.
struct TLoadIssue {
    std::string file;     // file name inside the teams folder
    std::string section;  // the section that held it; empty for the file as a whole
    std::string value;    // the offending value as written
    std::string reason;   // why it was left out, in the secretary's words
};

inline constexpr const char* unnamed_team_text = "<название не указано>";
inline constexpr const char* unknown_event_text = "<неизвестное событие>";
inline constexpr const char* default_hint_text = "Выберите вариант";
inline constexpr const char* default_choice_text = "Другой вариант";

// Reads every "*.ini" file of `teams_dir` in name order, so that duplicate ids resolve the same
// way on every machine. A missing folder gives an empty table. Team ids outside 0..255 and
// player numbers outside 0..99 never size or index a table: they are left out and reported in
// `skipped`, as are entries that are folders and a team replaced by a later file with its id.
// A large folder is read on up to `threads` threads (0: every core, at most four).
std::vector<std::unique_ptr<TTeam>> load_teams(const std::filesystem::path& teams_dir,
                                               std::vector<TLoadIssue>& skipped, std::size_t threads = 0);

// One team from its file's contents (id t from [General], players from [Player1], [Player2], ...
// up to the first absent one). Returns nullptr when the team id is out of range.
std::unique_ptr<TTeam> read_team(const TIniFile& ini, const std::string& file_name,
                                 std::vector<TLoadIssue>& skipped);

// The event types of event_types.ini: as many as the file has sections, the i-th read from
// section "event" + i whatever the sections are named.
std::vector<TEvent> read_event_types(const TIniFile& ini);

// The times of a "penalty" key: minutes:seconds ("1:00", "2:30") or seconds ("90"), separated by
// spaces. Anything else ends the list there: what came before it stands.
std::vector<uint32_t> parse_penalty_times(std::string_view text);

// The auxiliary choice lists of events.ini, one per section in file order.
std::vector<TEventKind> read_event_kinds(const TIniFile& ini);

// Everything a configuration folder holds: its teams, event types and choice lists, what was left
// out of the team files, and the required files that are not there (event_types.ini, then
// events.ini). Reading it changes nothing else, so it may run beside the window being built.
struct TConfiguration {
    std::vector<std::unique_ptr<TTeam>> teams;
    std::vector<TEvent> event_types;
    std::vector<TEventKind> event_kinds;
    std::vector<TLoadIssue> skipped;
    std::vector<std::filesystem::path> missing;
};
// Without `with_teams` the team files are left for load_teams (the window reads them on a thread
// of their own and takes them when first needed).
TConfiguration read_configuration(const std::filesystem::path& folder, bool with_teams = true);

// One line per issue, for the message shown after start-up.
std::string describe_load_issues(const std::vector<TLoadIssue>& skipped);
