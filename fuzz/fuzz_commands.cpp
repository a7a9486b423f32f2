// Arbitrary lines as event commands against a set-up match: the checks never fail but with a
// status, and applying a command then taking it back restores every score and counter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command.h"
#include "match_engine.h"
#include "not_covered.h"
#include "sample_match.h"
#include "text.h"

namespace {

// Every score and counter of a match, read through pointers gathered once: the teams and players
// never change during a run (an input only plays on them), and this is read twice for each line.
class TCounters {
public:
    explicit TCounters(const TMatch& match) {
        for (const auto& team : match.teams_table) {
            if (!team) {
                continue;
            }
            teams_.push_back(team.get());
            for (const auto& player : team->players) {
                if (player) {
                    players_.push_back(player.get());
                }
            }
        }
        before_.resize(teams_.size() + 5 * players_.size());
        after_.resize(before_.size());
    }
    void take_before() { take(before_); }
    // Whether every counter is as it was when take_before() was called.
    NOT_COVERED bool unchanged() {
        take(after_);
        return after_ == before_;
    }

private:
    NOT_COVERED void take(std::vector<int32_t>& out) const {
        int32_t* at = out.data();
        for (const TTeam* team : teams_) {
            *at++ = team->score;
        }
        for (const TPlayer* p : players_) {
            at[0] = p->goals;
            at[1] = p->own_goals;
            at[2] = p->fouls;
            at[3] = p->tech_fouls;
            at[4] = p->rating;
            at += 5;
        }
    }

    std::vector<const TTeam*> teams_;
    std::vector<const TPlayer*> players_;
    std::vector<int32_t> before_, after_;
};

}  // namespace

extern "C" NOT_COVERED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // One match and engine for the whole run, put back as set up for each input.
    static TMatch match = sample_match();
    static TFuzzHost host;
    static TMatchEngine engine(match, host);
    static TCounters counters(match);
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
        counters.take_before();
        host.removed = false;
        const bool applied = engine.apply_event(command, 1);
        FUZZ_CHECK(applied == (check.status == 0));
        if (!applied) {
            FUZZ_CHECK(counters.unchanged());
            continue;
        }
        if (host.removed) {
            FUZZ_CHECK(counters.unchanged());  // the referees said no: nothing counted
            continue;
        }
        if (line_number % 3 == 0) {
            continue;  // now and then the event stays, so the match moves on
        }
        FUZZ_CHECK(engine.undo_event(command));
        FUZZ_CHECK(counters.unchanged());
    }
    return 0;
}
