// Arbitrary bytes as a configuration file: the INI reader and every loader over it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config_loader.h"
#include "ini.h"
#include "not_covered.h"
#include "sample_match.h"
#include "text.h"

// Parses the input once into a single read-only TIniFile, then hands it to direct key lookups, the
// event type and event kind readers and the team reader in turn. Each result is held against the
// limits its reader must keep, and FUZZ_CHECK aborts on the first one broken. Refused teams are no
// failure, since a null team is skipped.
extern "C" NOT_COVERED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TIniFile ini = TIniFile::from_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::string& section : ini.section_names()) {
        FUZZ_CHECK(!section.empty());
        const std::optional<uint32_t> block = ini.present_block(section);
        if (!block) {
            continue;
        }
        for (const char* key : {"id", "name", "shortname", "fio", "nick", "rolecode", "kind1", "hint"}) {
            if (const auto value = ini.value_in(*block, key)) {
                FUZZ_CHECK(utf8_length(*value) <= TIniFile::max_value_length);
            }
        }
    }
    for (const TEvent& type : read_event_types(ini)) {
        // Exactly 1 rather than at most 1: read_event_types puts a space where the code is missing
        // or empty.
        FUZZ_CHECK(utf8_length(type.code) == 1);
        FUZZ_CHECK(utf8_length(type.name) <= TIniFile::max_value_length);
    }
    for (const TEventKind& kind : read_event_kinds(ini)) {
        FUZZ_CHECK(utf8_length(kind.hint) <= TIniFile::max_value_length);
        FUZZ_CHECK(utf8_length(kind.default_text) <= TIniFile::max_value_length);
    }
    std::vector<TLoadIssue> skipped;
    if (const auto team = read_team(ini, "fuzz.ini", skipped)) {
        FUZZ_CHECK(team->id >= 0 && team->id <= max_team_id);
        // Players sit at the index of their number, so numbers 0..99 need at most 100 slots.
        FUZZ_CHECK(team->players.size() <= static_cast<std::size_t>(max_player_number) + 1);
        for (std::size_t number = 0; number < team->players.size(); ++number) {
            if (const auto& player = team->players[number]) {
                // Team 3 with number 7 must give 307.
                FUZZ_CHECK(player->id == team->id * 100 + static_cast<int32_t>(number));
                FUZZ_CHECK(utf8_length(player->fio) <= 50 && utf8_length(player->nick) <= 50);
            }
        }
    }
    return 0;
}
