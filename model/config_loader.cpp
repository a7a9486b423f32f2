/*
 * Turns INI files into the teams, event types and event kinds of a league, and collects what had
 * to be left out. read_configuration drives a whole folder: load_teams runs read_team on each team
 * file, on several threads when there are many, and merges the results into a table indexed by
 * team id. A bad team or player does not stop the load; it becomes a TLoadIssue in the list handed
 * down by reference, which describe_load_issues turns into text. Event files that do not exist go
 * into a separate list of missing paths.
 */
#include "config_loader.h"

#include <algorithm>
#include <thread>

#include "integer.h"
#include "text.h"

namespace {

// Applied through utf8_prefix to a player's fio and nick, so it counts characters and not bytes.
constexpr std::size_t max_name_length = 50;

// The case is folded first, so "OWLS.INI" is taken as well as "owls.ini".
bool has_ini_extension(const std::filesystem::path& path) {
    return fold_case(path.extension().string()) == ".ini";
}

// Text rather than a number, for quoting in an issue; an absent value gives an empty string.
std::string raw_value(const TIniFile& ini, const std::string& section, const char* key) {
    return ini.read_value(section, key).value_or(std::string());
}

}  // namespace

// Returns null only when the team id is out of range. A file without an id gets the default 0,
// which is in range, and loads as team 0.
std::unique_ptr<TTeam> read_team(const TIniFile& ini, const std::string& file_name,
                                 std::vector<TLoadIssue>& skipped) {
    const int32_t team_id = ini.read_integer("General", "id", 0);
    // load_teams uses the id as a table index, so a negative one must be stopped here, before the
    // cast to an unsigned size.
    if (team_id < 0 || team_id > max_team_id) {
        skipped.push_back({file_name, "General", "id=" + raw_value(ini, "General", "id"),
                           "номер команды вне допустимого диапазона 0..255, команда не загружена"});
        return nullptr;
    }
    auto team = std::make_unique<TTeam>();
    team->name = ini.read_string("General", "name", unnamed_team_text);
    team->shortname = ini.read_string("General", "shortname", unnamed_team_text);
    team->id = team_id;
    team->score = 0;
    // Sections are looked up as Player1, Player2 and so on until one is absent: with Player1,
    // Player2 and Player4 only two are read. This number just finds the section; the player's
    // place comes from its id key.
    for (int n = 1;; ++n) {
        const std::string section = "Player" + std::to_string(n);
        const std::optional<uint32_t> block = ini.present_block(section);
        if (!block) {
            break;
        }
        auto text = [&ini, &block](const char* key) {
            return ini.value_in(*block, key).value_or(std::string_view());
        };
        // An id that does not parse counts as number 0, which is valid.
        const int32_t number = parse_integer(text("id")).value_or(0);
        if (number < 0 || number > max_player_number) {
            skipped.push_back({file_name, section, "id=" + raw_value(ini, section, "id"),
                               "номер игрока вне допустимого диапазона 0..99, игрок не загружен"});
            continue;
        }
        const auto index = static_cast<std::size_t>(number);
        // The table only grows, and unused numbers stay null: a first player with number 7 makes
        // eight slots, 0 to 6 empty. Whoever walks the players must test for null.
        if (team->players.size() < index + 1) {
            team->players.resize(index + 1);
        }
        auto player = std::make_unique<TPlayer>();
        player->fio = utf8_prefix(text("fio"), max_name_length);
        player->nick = utf8_prefix(text("nick"), max_name_length);
        player->id = player_id(team_id, number);
        // Only the low eight bits are kept, so 257 becomes 1.
        player->rolecode = static_cast<uint8_t>(parse_integer(text("rolecode")).value_or(0) & 0xFF);
        // A later section with the same number replaces the earlier player.
        team->players[index] = std::move(player);
    }
    return team;
}

// The result is indexed by team id, with null where no file gave that id. A thread count of 0 lets
// the function choose.
std::vector<std::unique_ptr<TTeam>> load_teams(const std::filesystem::path& teams_dir,
                                               std::vector<TLoadIssue>& skipped, std::size_t threads) {
    std::vector<std::unique_ptr<TTeam>> teams;
    std::error_code error;
    std::vector<std::filesystem::directory_entry> entries;
    // The error code forms do not throw for a folder that cannot be read; an error ends the walk
    // with the entries gathered so far.
    for (std::filesystem::directory_iterator it(teams_dir, error), end; !error && it != end;
         it.increment(error)) {
        if (has_ini_extension(it->path())) {
            entries.push_back(*it);
        }
    }
    // Directory order is unspecified. Sorting by name fixes which of two files with the same id
    // counts as the later one.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    // The files are independent: a large league is read on every core, then taken in name order
    // as if read one after another.
    struct TRead {
        std::unique_ptr<TTeam> team;
        // Each file has its own list, so the threads need no lock and the issues can be joined in
        // name order afterwards.
        std::vector<TLoadIssue> skipped;
        std::string file_name;
    };
    // Sized before the threads start and not resized while they run, so each can write to its own
    // elements.
    std::vector<TRead> read(entries.size());
    // Workers take interleaved shares: with a step of 3, the worker starting at 1 reads files 1,
    // 4, 7 and so on, and no two share an index.
    auto read_some = [&entries, &read](std::size_t first, std::size_t step) {
        for (std::size_t i = first; i < entries.size(); i += step) {
            const std::string file_name = entries[i].path().filename().string();
            read[i].file_name = file_name;
            std::error_code kind_error;
            if (entries[i].is_directory(kind_error)) {
                read[i].skipped.push_back({file_name, "", "", "это папка, а не файл команды"});
                continue;
            }
            read[i].team = read_team(TIniFile::open(entries[i].path()), file_name, read[i].skipped);
        }
    };
    if (threads == 0) {
        // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
        threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    }
    if (entries.size() < 16) {
        threads = 1;  // a thread costs more than a few small files
    }
    std::vector<std::thread> helpers;
    for (std::size_t first = 1; first < threads; ++first) {
        helpers.emplace_back(read_some, first, threads);
    }
    // The calling thread takes share 0 itself, which is why the helpers start from 1. All must be
    // joined before the results are read below.
    read_some(0, threads);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    std::vector<std::size_t> read_from;  // the file each loaded team came from, by id
    for (std::size_t i = 0; i < read.size(); ++i) {
        TRead& file = read[i];
        // Issues are copied before the null test, so a refused file still reports why.
        skipped.insert(skipped.end(), file.skipped.begin(), file.skipped.end());
        auto team = std::move(file.team);
        if (!team) {
            continue;
        }
        const auto index = static_cast<std::size_t>(team->id);
        if (teams.size() < index + 1) {
            teams.resize(index + 1);
            read_from.resize(index + 1);
        }
        if (teams[index]) {
            // A later file with the same id replaces the earlier team; the earlier one is said to be
            // left out, so that a team does not vanish from the league without a word.
            skipped.push_back({read[read_from[index]].file_name, "General", "id=" + std::to_string(index),
                               "тот же номер команды у файла " + file.file_name +
                                   ", прочитанного позже; загружена команда из него"});
        }
        teams[index] = std::move(team);
        read_from[index] = i;
    }
    return teams;
}

// The section count sets the table size, but the sections are looked up as event1, event2 and so
// on, so they must be numbered without gaps. A slot whose section is not found is filled with the
// fallbacks.
std::vector<TEvent> read_event_types(const TIniFile& ini) {
    std::vector<TEvent> types(ini.section_names().size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        const std::optional<uint32_t> block = ini.present_block("event" + std::to_string(i + 1));
        auto text = [&ini, &block](const char* key, std::string_view fallback) {
            return std::string(block ? ini.value_in(*block, key).value_or(fallback) : fallback);
        };
        TEvent& type = types[i];
        // Numbers start at 1, one more than the index in the table.
        type.number = static_cast<int32_t>(i + 1);
        type.name = text("name", unknown_event_text);
        const std::string code = text("code", "");
        type.code = code.empty() ? std::string(" ") : utf8_prefix(code, 1);
        type.params = split_command(text("params", "*"));
        type.key = utf8_prefix(text("key", ""), 1);
        type.penalty_ms = parse_penalty_times(text("penalty", ""));
        type.release_on_goal = fold_case(text("release", "")) == "goal";
        type.stops_clock = fold_case(text("clock", "")) == "stop";
    }
    return types;
}

std::vector<TEventKind> read_event_kinds(const TIniFile& ini) {
    std::vector<TEventKind> kinds;
    kinds.reserve(ini.section_names().size());
    for (const std::string& section : ini.section_names()) {
        TEventKind kind;
        kind.section = section;
        // A repeated section name reads the first block again, as every lookup by name does.
        const std::optional<uint32_t> block = ini.present_block(section);
        auto text = [&ini, &block](const std::string& key) {
            return block ? ini.value_in(*block, key) : std::nullopt;
        };
        // The first absent or empty variant ends the list: kind1, kind2, an empty kind3 and kind4
        // give two variants.
        for (int n = 1;; ++n) {
            const auto value = text("kind" + std::to_string(n));
            if (!value || value->empty()) {
                break;
            }
            kind.variants.emplace_back(*value);
        }
        kind.hint = text("hint").value_or(default_hint_text);
        kind.default_text = text("default").value_or(default_choice_text);
        kinds.push_back(std::move(kind));
    }
    return kinds;
}

// One line per issue. Empty parts are left out, as for a folder among the team files, which has
// neither section nor value.
std::string describe_load_issues(const std::vector<TLoadIssue>& skipped) {
    std::string text;
    for (const TLoadIssue& issue : skipped) {
        text += "Файл " + issue.file;
        if (!issue.section.empty()) {
            text += ", секция [" + issue.section + "]";
        }
        if (!issue.value.empty()) {
            text += ", " + issue.value;
        }
        text += ": " + issue.reason + "\n";
    }
    return text;
}

TConfiguration read_configuration(const std::filesystem::path& folder, bool with_teams) {
    TConfiguration configuration;
    if (with_teams) {
        configuration.teams = load_teams(folder / "teams", configuration.skipped);
    }
    auto required = [&configuration](const std::filesystem::path& path) {
        TIniFile ini = TIniFile::open(path);
        // A missing file is noted, yet its TIniFile still goes to the reader, so the caller must
        // look at the missing list to know the load was complete.
        if (!ini.exists()) {
            configuration.missing.push_back(path);
        }
        return ini;
    };
    configuration.event_types = read_event_types(required(folder / "event_types.ini"));
    configuration.event_kinds = read_event_kinds(required(folder / "events.ini"));
    return configuration;
}

// Gives milliseconds: "2:00" becomes 120000 and a plain "90" becomes 90000. Reading stops at the
// first bad token and keeps those before it, so 1:00, 1:75, 2:00 gives only 60000.
std::vector<uint32_t> parse_penalty_times(std::string_view text) {
    std::vector<uint32_t> times;
    for (const std::string& token : split_command(text)) {
        const auto colon = token.find(':');
        const auto minutes =
            colon == std::string::npos ? std::optional<int32_t>(0) : parse_integer(token.substr(0, colon));
        const auto seconds = parse_integer(colon == std::string::npos ? token : token.substr(colon + 1));
        // Seconds after a colon stop at 59, while seconds alone may reach 36000. The largest sum,
        // 600:59, is 36059000 ms and fits in 32 signed bits.
        if (!minutes || !seconds || *minutes < 0 || *seconds < 0 || *minutes > 600 ||
            (colon != std::string::npos && *seconds > 59) || *seconds > 36000) {
            break;
        }
        times.push_back(static_cast<uint32_t>((*minutes * 60 + *seconds) * 1000));
    }
    return times;
}
