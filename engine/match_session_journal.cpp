// The session's match journal: written as the match changes, with the desk's lock held over its
// folder, and a match rebuilt from one. The journal's records are TMatchJournal's.
#include <algorithm>

#include "desk_lock.h"
#include "match_clock.h"
#include "match_session.h"

// ---- the match journal ----

void TMatchSession::journal_state(std::optional<std::string> problem) {
    if (problem == journal_failure_) {
        return;
    }
    if (problem && !journal_failure_) {
        change_.journal_problem = *problem;  // said once, when it stops; the mark stays meanwhile
    }
    journal_failure_ = std::move(problem);
    change_.journal = true;
}

void TMatchSession::commit_journal() {
    if (journal_->is_open() && journal_->has_pending()) {
        // The lock file deleted under the desk: made again before anything more is written, so
        // that a desk started meanwhile finds it held; if that desk took it first, this one writes
        // no more into the journal the other may now be keeping.
        if (auto problem = desk_lock_problem()) {
            journal_->close();
            journal_state(std::move(problem));
            return;
        }
    }
    if (journal_->is_open()) {
        const std::filesystem::path path = journal_->path();
        const auto error = journal_->commit();
        if (!error) {
            journal_state(std::nullopt);
            return;
        }
        journal_state(path.string() + ": " + *error);
    }
    if (journal_wanted_) {
        // Written anew, the whole match first: the disk may have room again, the folder may be
        // back, the file may have been deleted under us.
        start_journal();
    }
}

std::optional<std::string> TMatchSession::desk_lock_problem() {
    if (desk_lock_ == nullptr || desk_lock_->holds(journal_folder())) {
        return std::nullopt;
    }
    // The folder was made anew (deleted or replaced under the desk): its lock is taken again
    // before a journal is written there, so that a desk started meanwhile never shares it.
    std::string reason;
    switch (desk_lock_->take(journal_folder(), &reason)) {
        case TDeskLock::TResult::taken:
            return std::nullopt;
        case TDeskLock::TResult::held_elsewhere:
            return journal_folder().string() + ": в этой папке ведёт матч другая копия Fieldtally";
        case TDeskLock::TResult::failed:
            break;
    }
    return journal_folder().string() + ": папку журналов не удалось закрепить за этой программой (" + reason +
           ")";
}

void TMatchSession::start_journal() {
    journal_wanted_ = true;
    if (auto problem = desk_lock_problem()) {
        journal_state(std::move(problem));
        return;
    }
    if (auto problem = journal_->start(journal_folder())) {
        journal_state(std::move(problem));
    } else if (journal_->is_open()) {
        journal_state(std::nullopt);
        if (!opened_protocol_.empty()) {
            journal_->saved(opened_protocol_);  // the match's file, for a restore to propose again
        }
    }
}

void TMatchSession::end_journal(const std::string& reason) {
    const TOperation operation(*this);
    journal_wanted_ = false;
    journal_->end(reason);
}

std::optional<TMatchSession::TUnfinished> TMatchSession::find_unfinished_journal() const {
    return unfinished_journal(journal_folder(), match_);
}

int TMatchSession::prune_journals() {
    return ::prune_journals(journal_folder(), match_, wall_());
}

std::optional<TMatchSession::TUnfinished> TMatchSession::prune_and_find_unfinished_journal() {
    return ::prune_and_find_unfinished(journal_folder(), match_, wall_());
}

std::vector<TMatchJournal::TKept> TMatchSession::kept_journals() const {
    return ::kept_journals(journal_folder(), match_);
}

TMatchSession::TRestored TMatchSession::restore_journal(const std::filesystem::path& path, bool replacing) {
    const TOperation operation(*this);
    if (replacing) {
        if (auto why = cannot_restore(path, match_)) {
            TRestored refused;
            refused.left_out.push_back(*why);
            return refused;
        }
        journal_wanted_ = false;
        if (journal_->is_open()) {
            journal_->end("restore");
        }
        clear_match();
    }
    match_.particulars = TMatchParticulars{};  // the journal's own, if it has any
    TRestored result = journal_->restore(path, replacing);
    if (!result.match_date.empty()) {
        match_date_ = result.match_date;
    }
    if (!result.restored) {
        return result;
    }
    forget_history_ = false;  // what came before is in the journal, not in this run's history
    opened_protocol_ = result.protocol_file;
    journal_wanted_ = true;
    journal_state(result.journal_problem);
    // The clock stands at its last value; the secretary starts it again, or takes it as it would
    // stand now.
    match_.clock_start_tick = tick_();
    clock_text_ = format_match_time(match_.clock_accumulated);
    if (result.clock_was_running && result.recorded_at) {
        const int64_t since = wall_() - *result.recorded_at;
        constexpr int64_t hour = 3600 * 1000;
        if (since >= 0 && since < hour) {
            result.clock_now = static_cast<uint32_t>(result.clock_recorded + since);
            restored_clock_ = result;
        }
    }
    if (result.clock_was_running && !restored_clock_) {
        journal_->clock_changed(false);  // it stands from here: a later restore must not say it ran
    }
    change_.teams = true;
    change_.counters = true;
    change_.clock = true;
    change_.settings = true;
    change_.log = true;
    return result;
}

void TMatchSession::continue_restored_clock() {
    if (!restored_clock_ || !restored_clock_->recorded_at) {
        return;
    }
    const TOperation operation(*this);
    // As it would stand at this moment: the time the question was open counts too.
    const int64_t since = std::max<int64_t>(0, wall_() - *restored_clock_->recorded_at);
    match_.clock_accumulated = static_cast<uint32_t>(restored_clock_->clock_recorded + since);
    restored_clock_.reset();
    match_.clock_start_tick = tick_();
    match_.clock_running = true;
    clock_text_ = format_match_time(match_.clock_accumulated);
    journal_->clock_changed(true);
    change_.clock = true;
}

void TMatchSession::keep_restored_clock() {
    if (!restored_clock_) {
        return;
    }
    const TOperation operation(*this);
    restored_clock_.reset();
    journal_->clock_changed(false);
}

void TMatchSession::decline_journal(const std::filesystem::path& path) {
    ::decline_journal(path);
}
