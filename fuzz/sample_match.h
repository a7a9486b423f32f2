// A match set up on the bundled sample league, as the fuzz targets' playing field: the first two
// teams play, each player at the first role of his set, the first seven of each team on the field.
// For the engine alone, sample_match() builds one from the files (read once) and prepare_sample()
// puts it back as it was set up, in place and without reading or allocating, so that a target spends
// its time on its input rather than on building the league again. For a whole desk, sample_session()
// is one session of the league for the run, set up as a secretary does (set_up_sample()).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config_loader.h"
#include "ini.h"
#include "lineups.h"
#include "match_host.h"
#include "match_session.h"
#include "model.h"

// The sample match as set up: nothing counted, nothing pending, the clock at zero.
inline void prepare_sample(TMatch& match) {
    reset_counters(match);
    seat_teams(match, 1, 2);
    match.param_queue.clear();
    match.starting_lineup.reset();
    match.last_choice.clear();
    match.clock_accumulated = match.clock_start_tick = 0;
    match.clock_running = false;
    for (int id : {1, 2}) {
        int on_field = 0;
        for (auto& player : match.teams_table[static_cast<std::size_t>(id)]->players) {
            if (!player) {
                continue;
            }
            for (int role = 0; role < role_count; ++role) {
                if (player->rolecode & (1 << role)) {
                    player->position = static_cast<uint8_t>(role);
                    break;
                }
            }
            player->on_field = on_field++ < 7 ? 1 : 0;
        }
    }
}

inline const std::filesystem::path& sample_config() {
    static const std::filesystem::path config = std::filesystem::path(FIELDTALLY_SOURCE_DIR) / "config";
    return config;
}

inline TMatch sample_match() {
    const std::filesystem::path& config = sample_config();
    static const TIniFile types = TIniFile::open(config / "event_types.ini");
    static const TIniFile kinds = TIniFile::open(config / "events.ini");
    // Read the files once; every input gets fresh teams built from them.
    static const std::vector<TIniFile> team_files = [&config] {
        std::vector<TIniFile> files;
        for (const char* name : {"dragons.ini", "owls.ini", "griffins.ini", "harpies.ini", "wyverns.ini"}) {
            files.push_back(TIniFile::open(config / "teams" / name));
        }
        return files;
    }();
    TMatch match;
    std::vector<TLoadIssue> skipped;
    match.teams_table.resize(max_team_id + 1);
    for (const TIniFile& file : team_files) {
        if (auto team = read_team(file, "sample", skipped)) {
            const auto id = static_cast<std::size_t>(team->id);
            match.teams_table[id] = std::move(team);
        }
    }
    match.event_types = read_event_types(types);
    match.event_kinds = read_event_kinds(kinds);
    prepare_sample(match);
    return match;
}

// A folder of this process's own for what a target writes, in memory where the system has one: the
// journal is written and flushed as the program does, without waiting on a disk for every input.
// A run that was killed, or that stopped at a fault, never removed its folder: those of processes
// that no longer exist are removed here, so that such folders do not fill memory over many runs.
inline std::filesystem::path fuzz_folder(const std::string& name) {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    const std::string prefix = "fieldtally-" + name + "-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        const std::string folder = entry.path().filename().string();
        if (folder.rfind(prefix, 0) != 0 || folder.size() == prefix.size() ||
            folder.find_first_not_of("0123456789", prefix.size()) != std::string::npos ||
            folder.size() - prefix.size() > 9) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(folder.substr(prefix.size())));
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
    return base / (prefix + std::to_string(::getpid()));
}

// The teams of a league, copied.
inline std::vector<std::unique_ptr<TTeam>> clone_teams(const std::vector<std::unique_ptr<TTeam>>& teams) {
    std::vector<std::unique_ptr<TTeam>> copy;
    for (const auto& team : teams) {
        copy.push_back(
            team ? std::make_unique<TTeam>(TTeam{team->name, team->shortname, team->id, {}, team->score})
                 : nullptr);
        if (team) {
            for (const auto& player : team->players) {
                copy.back()->players.push_back(player ? std::make_unique<TPlayer>(*player) : nullptr);
            }
        }
    }
    return copy;
}

// The session with nothing in it, its settings as the menu starts with them.
inline void clear_session(TMatchSession& session) {
    session.start_over();
    for (const TSettingInfo& setting : setting_table) {
        session.set_setting(setting.which, setting.default_on);
    }
}

// The session started over on the sample match, set up as the secretary sets one up.
inline void set_up_sample(TMatchSession& session) {
    clear_session(session);
    session.set_up_match({1, 2}, first_seven(session.match(), {1, 2}));
}

// One session of the sample league for the whole run (its clock never moves), writing its journals
// into `folder`. A target puts it back before its input ends, not only when the next one begins:
// what the input added is then freed within it, and libFuzzer, counting as many frees as
// allocations, does not run the input a second time looking for a leak (that alone was a fifth of a
// long run).
inline TMatchSession& sample_session(const std::filesystem::path& folder) {
    static TMatchSession session([] { return 0u; });
    static const bool loaded = [&] {
        session.use_configuration(sample_config(), read_configuration(sample_config()));
        session.set_folders(folder, folder);
        return true;
    }();
    (void)loaded;
    return session;
}

// Answers the engine from the fuzzer's bits and remembers what it was asked to do.
class TFuzzHost : public TMatchHost {
public:
    unsigned answers = 0;
    bool removed = false;
    void show_rejection(const std::string&) override {}
    void warn_removal(const std::string&) override {}
    bool referees_confirm_snitch() override {
        const bool yes = answers & 1u;
        answers = (answers >> 1) | (answers << 31);
        return yes;
    }
    void toggle_clock() override {}
    bool clock_running() const override { return false; }
    void event_stops_clock(bool, int) override {}
    std::optional<std::string> run_timeout(int) override { return std::nullopt; }
    bool offer_save_after_snitch() override { return true; }
    void save_protocol() override {}
    void remove_log_row(int) override { removed = true; }
    void refresh_team_grids() override {}
    void refresh_score_labels() override {}
};

// A broken invariant stops the fuzzer with the input that broke it.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) {   \
            std::abort();     \
        }                     \
    } while (false)
