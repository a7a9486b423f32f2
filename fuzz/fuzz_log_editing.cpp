// Arbitrary sequences of what a secretary can do to a match session, played through a model of the
// window (session_driver.h): clicks on event types, players, team titles and choices, moves to
// another cell, the cell editor, typing, Enter, Up, Down, Esc and Delete, answers to the questions,
// Ctrl+Z and Ctrl+Y. After every step the record must be true: the log keeps its header and its trailing row,
// every row shows what it counts, and the counters equal a replay of what the rows count (record_check.h). An
// undo redone gives the match back as it was before the undo.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <algorithm>

#include "match_session.h"
#include "not_covered.h"
#include "record_check.h"
#include "sample_match.h"
#include "session_driver.h"
#include "session_state.h"

extern "C" NOT_COVERED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A match set up begins its journal here; the target ends and removes it at once: what the
    // journal makes of the steps is the journal target's to try, and a journal written at every step
    // would cost this one nine inputs in ten.
    static const std::filesystem::path folder = fuzz_folder("fuzz-log-editing");
    TMatchSession& session = sample_session(folder);
    auto set_up = [&session] {
        set_up_sample(session);
        const std::filesystem::path journal = session.journal_path();
        session.end_journal("fuzz");
        std::error_code ignored;
        std::filesystem::remove(journal, ignored);
    };
    static const bool ready = (set_up(), true);
    (void)ready;
    static TRecordCheck record(session.match());
    TSessionDriver window(session);
    const TEventLog& log = session.log();

    // FIELDTALLY_FUZZ_TRACE=1 prints every step, for reading a crashing input.
    static const bool trace = std::getenv("FIELDTALLY_FUZZ_TRACE") != nullptr;
    for (std::size_t i = 0; i + 1 < size && log.row_count() < 400; i += 2) {
        const uint8_t op = data[i] % 13;
        const uint8_t arg = data[i + 1];
        if (trace) {
            std::fprintf(stderr, "step %zu: op %d arg %d at %d/%d editor %s '%s' pending '%s'->'%s' row %d\n",
                         i / 2, op, arg, window.row, window.column, window.editor_open ? "open" : "closed",
                         window.editor_text.c_str(), session.edit_state().edit_old_code.c_str(),
                         session.edit_state().edit_new_code.c_str(), session.edit_state().edit_row);
        }
        if (op == 12 && (arg & 1) == 0 && !window.editor_open) {
            // Ctrl+Z, and once it has taken something back, Ctrl+Y and Ctrl+Z again: the redo must
            // give back what the undo took (who is on the field aside: a substitution taken back
            // sets the flags), and the undo then goes on as pressed. (A typed edit is committed
            // first, as an undo does: that is no part of the undo.)
            session.settle_pending_edit();
            const std::string before = session_state(session, false);
            if (session.undo()) {
                if (!session.redo() || session_state(session, false) != before) {
                    std::fprintf(stderr,
                                 "after step %zu: a redo did not give back what the undo took\n%s\n%s", i / 2,
                                 before.c_str(), session_state(session, false).c_str());
                    std::abort();
                }
                session.undo();
            }
        } else {
            window.step(op, arg);
        }
        const std::string found = record.check(session.match(), log, session.edit_state());
        if (!found.empty()) {
            std::fprintf(stderr, "after step %zu (op %d):\n%s", i / 2, op, found.c_str());
            std::abort();
        }
        // The penalty box, kept row by row as the log changes, is what a recount of the log gives.
        if (session.penalties() != penalties_of(session.match(), log)) {
            std::fprintf(stderr, "after step %zu (op %d): the penalty box differs from a recount\n", i / 2,
                         op);
            std::abort();
        }
    }
    set_up();
    record.reset(session.match());
    return 0;
}
