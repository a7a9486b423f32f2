/*
 * Makes the values of a printed game sheet by playing a protocol again on a private copy of its
 * two teams. sheet_of_protocol() reads and checks the file, then sheet_contents() has the match
 * rebuilt, which fills a log and the teams' scores while a callback notes the score of each
 * counted command. A second pass over the finished log turns its rows into events and pairs the
 * counted ones with those scores by order. The companion supplies what it knows beyond the
 * protocol; without it, defaults or all possible roles are shown.
 */
#include "sheet_contents.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>

#include "command.h"
#include "event_log.h"
#include "match_engine.h"
#include "match_host.h"
#include "penalties.h"
#include "protocol_rebuild.h"
#include "sha256.h"

namespace {

// Pieces joined into one note, so the spaces at their ends matter: a releasable penalty of 60000
// ms reads "удаление 1:00 или до гола соперника".
const char* const penalty_text = "удаление ";
const char* const released_text = " или до гола соперника";
const char* const corrected_text = "исправлено вручную, было: ";
const char* const not_counted_text = "не засчитано";

// The two teams of the protocol copied out of the league with nothing counted yet, and the event
// types: the match is rebuilt on them, never on the league itself.
TMatch match_of(const TMatch& league, const TProtocol& protocol) {
    TMatch match;
    match.event_types = league.event_types;
    match.event_kinds = league.event_kinds;
    // The table is indexed by team id, so it needs the larger id plus one: teams 3 and 8 give nine
    // places, of which two are filled.
    match.teams_table.resize(static_cast<std::size_t>(std::max(protocol.team1, protocol.team2)) + 1);
    for (const int32_t id : {protocol.team1, protocol.team2}) {
        const TTeam* team = find_team(league, id);
        if (team == nullptr) {
            continue;
        }
        // The score starts at 0 because the replay adds the goals again; a score carried over from
        // the league would be counted on top.
        auto copy = std::make_unique<TTeam>(TTeam{team->name, team->shortname, team->id, {}, 0});
        for (const auto& player : team->players) {
            // Players are owned by pointer, so each is copied into a new object. Empty places are
            // kept, and every player stays at the same index as in the league.
            copy->players.push_back(player ? std::make_unique<TPlayer>(*player) : nullptr);
        }
        match.teams_table[static_cast<std::size_t>(id)] = std::move(copy);
    }
    return match;
}

// "1:00", "2:30": a penalty's length in match time.
std::string minutes_text(uint32_t ms) {
    // Parts of a second are dropped: 90500 ms gives 90 seconds, then 1 and 30, "1:30". Seconds
    // below ten get a leading zero.
    const uint32_t seconds = ms / 1000;
    const uint32_t rest = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string day_text(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &local);
    return text;
}

TSheetTeam team_of(const TMatch& match, int32_t id, const std::vector<std::string>& lineup,
                   const std::set<int32_t>& position_unknown) {
    TSheetTeam sheet;
    const TTeam* team = find_team(match, id);
    if (team == nullptr) {
        return sheet;
    }
    sheet.name = team->name;
    sheet.shortname = team->shortname;
    sheet.score = team->score;
    for (const auto& player : team->players) {
        if (!player) {
            continue;
        }
        TSheetPlayer line;
        line.number = std::to_string(number_of_player(player->id));
        line.name = player->fio;
        // The nickname is added only when it says something the full name does not.
        if (!player->nick.empty() && player->nick != player->fio) {
            line.name += " («" + player->nick + "»)";
        }
        if (position_unknown.count(player->id) != 0) {
            // Nothing says which of his roles he played: the referees see them all.
            for (const std::string& role : role_choices(player->rolecode)) {
                line.position += (line.position.empty() ? "" : " / ") + role;
            }
        } else {
            // A position beyond the table is shown as the last role instead of reading past the
            // end.
            line.position = role_names[std::min<std::size_t>(player->position, role_count - 1)];
        }
        // The line-up holds player ids as text, so the id is turned into text to compare, not the
        // shirt number shown above.
        line.started = std::find(lineup.begin(), lineup.end(), std::to_string(player->id)) != lineup.end();
        sheet.players.push_back(std::move(line));
    }
    return sheet;
}

}  // namespace

TSheetContents sheet_contents(const TMatch& league, const TProtocol& protocol, const std::string& bytes,
                              const std::optional<TCompanion>& companion, const std::string& file_name,
                              const std::string& day) {
    TMatch match = match_of(league, protocol);
    TEventLog log;
    TReplayHost host;
    TMatchEngine engine(match, host);
    std::set<int32_t> position_unknown;
    // The score after each row that counts, in the order the rows count.
    std::vector<std::array<int32_t, 2>> scores;
    auto score_now = [&match, &protocol] {
        const TTeam* first = find_team(match, protocol.team1);
        const TTeam* second = find_team(match, protocol.team2);
        return std::array<int32_t, 2>{first != nullptr ? first->score : 0,
                                      second != nullptr ? second->score : 0};
    };
    // A copy, because the protocol is the caller's and the companion's uncounted rows must be in
    // place before the replay decides what counts.
    TProtocol saved = protocol;
    if (companion) {
        saved.uncounted = companion->uncounted;
    }
    rebuild_from_protocol(
        match, log, engine, saved,
        [&](const TPlayer& player, const TTeam&, const std::vector<std::string>& roles) {
            // Asked when the replay needs a player's position. The companion's answer is taken if
            // it has one; otherwise the first role lets the replay go on, and the id is remembered
            // so that team_of() prints all his roles rather than this guess.
            if (companion) {
                if (const auto known = companion->positions.find(player.id);
                    known != companion->positions.end()) {
                    return TValue{0, role_names[static_cast<std::size_t>(known->second)]};
                }
            }
            position_unknown.insert(player.id);
            return TValue{0, roles.front()};
        },
        [&](const TCommand&, const TEffect&) { scores.push_back(score_now()); });
    if (companion) {
        // Done after the rebuild, when the log has its rows. An entry at or past the trailing row
        // belongs to no event and is ignored.
        for (const auto& [row, command] : companion->entered) {
            if (row < log.trailing_row()) {
                log.set_entered(row, command);
            }
        }
    }

    TSheetContents sheet;
    sheet.particulars = companion && companion->particulars ? *companion->particulars : TMatchParticulars{};
    sheet.date = companion && !companion->day.empty() ? companion->day : day;
    const std::vector<std::string> lineup = protocol.lineup;
    // team_of() reads the final scores and position_unknown, both filled by the replay, so it must
    // come after it.
    sheet.teams = {team_of(match, protocol.team1, lineup, position_unknown),
                   team_of(match, protocol.team2, lineup, position_unknown)};
    // A draw leaves the winner empty.
    if (sheet.teams[0].score != sheet.teams[1].score) {
        sheet.winner = sheet.teams[sheet.teams[0].score > sheet.teams[1].score ? 0 : 1].name;
    }
    // The score last reached, against which each counted row is compared; it starts at 0:0, so
    // events before the first goal show no score.
    std::array<int32_t, 2> score{0, 0};
    std::size_t counted = 0;
    for (int row = 1; row < log.row_count(); ++row) {
        const std::string& code = log.cell(row, log_code_column);
        bool empty = true;
        for (int column = 0; column < log_columns; ++column) {
            // One filled column is enough to keep the row, so a row with nothing but a comment
            // still reaches the sheet.
            empty = empty && log.cell(row, column).empty();
        }
        if (empty) {
            continue;  // no event: the row kept empty for the next one
        }
        TSheetEvent event;
        event.time = log.cell(row, log_time_column);
        const std::string& description = log.cell(row, log_description_column);
        event.event = description.empty() ? describe_command(match, code) : description;
        std::vector<std::string> notes;
        if (log.counted(row)) {
            // Scores of 10:0, 10:0 and 10:10 after three counted rows print "10:0", nothing and
            // "10:10". The bound covers a log with more counted rows than noted scores.
            if (counted < scores.size() && scores[counted] != score) {
                score = scores[counted];
                event.score = std::to_string(score[0]) + ":" + std::to_string(score[1]);
            }
            // Advanced for every counted row, whether the score changed or not; otherwise the
            // later rows would be paired with the scores of earlier ones.
            ++counted;
            if (const std::optional<TPenalty> penalty = penalty_of_row(match, log, row)) {
                // The length is the full penalty as given, from its start to its full end, not the
                // time actually served.
                notes.push_back(penalty_text + minutes_text(penalty->full_end_ms - penalty->start_ms) +
                                (penalty->releasable ? released_text : ""));
            }
        } else if (!code.empty()) {
            notes.push_back(not_counted_text);
        }
        if (log.corrected(row)) {
            event.corrected = true;
            // Describes the command first entered, while the event's own text describes the row as
            // it now stands. The dereference relies on a corrected row having an entered command.
            notes.push_back(corrected_text + describe_command(match, *log.entered(row)));
        }
        if (const std::string& comment = log.cell(row, log_comment_column); !comment.empty()) {
            notes.push_back(comment);
        }
        for (const std::string& note : notes) {
            // With a penalty and a comment the note reads "удаление 1:00; comment"; the order is
            // that in which the notes were added.
            event.note += (event.note.empty() ? "" : "; ") + note;
        }
        sheet.events.push_back(std::move(event));
    }
    sheet.protocol_name = file_name;
    // The hash printed on the sheet is of the bytes passed in, not of a second reading of the
    // file.
    sheet.protocol_sha256 = sha256_hex(bytes);
    return sheet;
}

TSheetRead sheet_of_protocol(const std::filesystem::path& path, const TMatch& league) {
    TSheetRead result;
    const TProtocolFile file = read_protocol_file(path);
    if (!file.bytes) {
        // A failure is told through problem, with sheet left empty; callers must look at sheet
        // before using it.
        result.problem = file.why;
        return result;
    }
    TProtocolRead read = read_league_protocol(*file.bytes, league);
    if (!read.protocol) {
        result.problem = std::move(read.problem);
        return result;
    }
    // The day the protocol was last saved: the match's, as far as the file can tell.
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    // If the time cannot be read the day is empty, and the sheet is still made.
    const std::string day =
        error ? std::string()
              : day_text(std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written)));
    // The same bytes serve the parsing, the search for the companion and the hash, so all three
    // speak of one state of the file even if it is replaced meanwhile.
    result.sheet = sheet_contents(league, *read.protocol, *file.bytes, companion_of(path, *file.bytes),
                                  path.filename().string(), day);
    return result;
}
