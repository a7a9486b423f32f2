// Arbitrary lines as event commands against a set-up match: the checks never fail but with a
// status, and applying a command then taking it back restores every score and counter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command.h"
#include "match_engine.h"
#include "sample_match.h"
#include "text.h"

namespace {

// Every score and counter, into `out` (kept between calls: no allocation once it is big enough).
void counters(const TMatch& match, std::vector<int32_t>& out) {
    out.clear();
    for (const auto& team : match.teams_table) {
        if (!team) {
            continue;
        }
        out.push_back(team->score);
        for (const auto& p : team->players) {
            if (p) {
                out.insert(out.end(), {p->goals, p->own_goals, p->fouls, p->tech_fouls, p->rating});
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // One match and engine for the whole run, put back as set up for each input.
    static TMatch match = sample_match();
    static TFuzzHost host;
    static TMatchEngine engine(match, host);
    prepare_sample(match);
    host.answers = data[0] * 0x01010101u;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t start = 0;
    int line_number = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string command = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        const TValue check = validate_command(match, command);
        FUZZ_CHECK(check.status >= 0 && check.status <= 8);
        FUZZ_CHECK((check.status == 0) == check.text.empty());
        const std::string description = describe_command(match, command);
        FUZZ_CHECK(check.status != 0 || !description.empty());
        static std::vector<int32_t> before;
        static std::vector<int32_t> after;
        counters(match, before);
        host.removed = false;
        const bool applied = engine.apply_event(command, 1);
        FUZZ_CHECK(applied == (check.status == 0));
        if (!applied) {
            FUZZ_CHECK((counters(match, after), after == before));
            continue;
        }
        if (host.removed) {
            FUZZ_CHECK((counters(match, after), after == before));  // the referees said no: nothing counted
            continue;
        }
        if (line_number % 3 == 0) {
            continue;  // now and then the event stays, so the match moves on
        }
        FUZZ_CHECK(engine.undo_event(command));
        FUZZ_CHECK((counters(match, after), after == before));
    }
    return 0;
}
