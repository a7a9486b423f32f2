/*
 * Condenses the journals of a folder into short descriptions, and decides from these which one is
 * offered back, which are removed and what a renamed one is called. kept_journals reads each file,
 * has describe_kept sum up its usable records, and sorts the result newest first; remove_due and
 * first_offered then work on that list without opening the files again. What is remembered between
 * runs lies in the folder alone: the records, and the marks that marked() puts into file names and
 * describe_kept looks for there.
 */
#include "journal_folder.h"

#include <algorithm>
#include <variant>

#include "journal_records.h"
#include "moments.h"

namespace {

// Each mark is both written into names and searched for in them, so with a changed text the files
// renamed earlier would count as unmarked, open to being offered or pruned.
const char* const declined_mark = " (не восстановлен)";
const char* const copy_mark = " (до восстановления)";
const char* const continued_mark = " (продолжен)";

TJournalDialect dialect_of(const TJournalContents& contents) {
    // A journal of version 4 read by a program of version 3 counts as newer, which lets its
    // records carry more fields and unknown kinds.
    return TJournalDialect{contents.version, contents.version > journal_version};
}

bool has_kind(const TJournalContents& contents, std::size_t usable, TJournalKind kind) {
    return std::any_of(contents.records.begin(),
                       contents.records.begin() + static_cast<std::ptrdiff_t>(usable),
                       [kind](const TJournalRecord& record) { return kind_of(record) == kind; });
}

// The journal's first record, when it begins a match.
std::optional<TBeginRecord> begin_of(const TJournalContents& contents, std::size_t usable) {
    // `usable` is never more than the number of records, so once it is not 0 front() exists.
    if (usable == 0 || kind_of(contents.records.front()) != TJournalKind::begin) {
        return std::nullopt;
    }
    const TJournalRead read = read_journal_entry(contents.records.front(), dialect_of(contents));
    // A begin record that cannot be read, such as one naming the same team twice, counts as no
    // match at all.
    if (!read.entry) {
        return std::nullopt;
    }
    return std::get<TBeginRecord>(read.entry->body);
}

std::filesystem::path marked(const std::filesystem::path& path, const char* mark) {
    // stem() drops the extension and free_name puts it back after the mark, so the renamed file
    // still passes the extension test in kept_journals.
    return free_name(path.parent_path(), path.stem().string() + mark, journal_extension);
}

}  // namespace

std::size_t usable_records(const TJournalContents& contents) {
    if (contents.version < 2) {
        return contents.records.size();
    }
    std::size_t usable = 0;
    for (std::size_t i = 0; i < contents.records.size(); ++i) {
        if (kind_of(contents.records[i]) == TJournalKind::commit) {
            // The commit itself is counted, hence i + 1: begin, ready, commit, insert gives 3 and
            // leaves the insert out. Without a commit the result stays 0.
            usable = i + 1;
        }
    }
    return usable;
}

std::filesystem::path free_name(const std::filesystem::path& folder, const std::string& stem,
                                const std::string& extension) {
    std::filesystem::path path = folder / (stem + extension);
    std::error_code ignored;
    for (int copy = 2; std::filesystem::exists(path, ignored); ++copy) {
        path = folder / (stem + " (" + std::to_string(copy) + ")" + extension);
    }
    return path;
}

std::filesystem::path copy_name(const std::filesystem::path& path) {
    return marked(path, copy_mark);
}

std::filesystem::path continued_name(const std::filesystem::path& path) {
    return marked(path, continued_mark);
}

std::optional<TKeptJournal> describe_kept(const std::filesystem::path& path, const TJournalContents& contents,
                                          const TMatch& league) {
    using TKept = TKeptJournal;
    const std::size_t usable = usable_records(contents);
    const std::optional<TBeginRecord> begin = begin_of(contents, usable);
    if (!begin) {
        return std::nullopt;  // nothing of a match in it
    }
    const TJournalRecord& last = contents.records[usable - 1];
    TKept found;
    found.path = path;
    found.team1 = begin->short1;
    found.team2 = begin->short2;
    // "2026-12-15 09:45:12" is 19 characters; anything after the seconds is cut, as the list is
    // sorted by this text and remove_due parses it.
    found.last_change = last.size() > 1 ? last[1].substr(0, 19) : std::string();
    found.ready = has_kind(contents, usable, TJournalKind::ready);
    found.ended = has_kind(contents, usable, TJournalKind::end);
    // The last record of these kinds decides: insert then saved gives true, saved then cell gives
    // false. Kinds such as clock or answer change nothing.
    for (std::size_t i = 0; i < usable; ++i) {
        switch (kind_of(contents.records[i])) {
            case TJournalKind::saved:
                found.saved = true;
                break;
            case TJournalKind::insert:
            case TJournalKind::remove:
            case TJournalKind::cell:
            case TJournalKind::apply:
            case TJournalKind::undo:
            case TJournalKind::row:
                found.saved = false;  // changed since
                break;
            default:
                break;
        }
    }
    // Whole records after the last commit count as damage. A reading that stopped at a torn line
    // ("оборвана") does not by itself, as a crash leaves one. The test goes by the wording of the
    // problem, so the two must change together.
    found.damaged = usable < contents.records.size() ||
                    (contents.problem && contents.problem->find("оборвана") == std::string::npos);
    const std::string name = path.filename().string();
    // The mark is searched for anywhere in the name, because free_name may add " (2)" behind it.
    // With several marks set_aside wins, so a declined copy stays declined.
    found.mark = name.find(declined_mark) != std::string::npos    ? TKept::TMark::set_aside
                 : name.find(copy_mark) != std::string::npos      ? TKept::TMark::copy
                 : name.find(continued_mark) != std::string::npos ? TKept::TMark::continued
                                                                  : TKept::TMark::none;
    if (const TTeam* team = find_team(league, begin->side1)) {
        found.team1 = team->name;
    }
    if (const TTeam* team = find_team(league, begin->side2)) {
        found.team2 = team->name;
    }
    // Goes backwards from the last usable record; with usable = 3 it visits 2, 1, 0. It stops at
    // the first commit found even if that cannot be read, so that an older score is not shown as
    // the last.
    for (std::size_t i = usable; i-- > 0;) {
        if (kind_of(contents.records[i]) != TJournalKind::commit) {
            continue;
        }
        if (const TJournalRead read = read_journal_entry(contents.records[i], dialect_of(contents));
            read.entry) {
            const auto& commit = std::get<TCommitRecord>(read.entry->body);
            found.score = commit.score;
            found.events = commit.events;
        }
        break;
    }
    return found;
}

std::vector<TKeptJournal> kept_journals(const std::filesystem::path& folder, const TMatch& league) {
    std::vector<TKeptJournal> journals;
    std::error_code error;
    // With an error code a folder that cannot be opened gives an empty range, and so an empty
    // list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != journal_extension || !entry.is_regular_file(error)) {
            continue;
        }
        const std::optional<std::string> bytes = read_journal_file(path);
        const TJournalContents contents = read_journal(bytes.value_or(std::string()));
        if (std::optional<TKeptJournal> found = describe_kept(path, contents, league)) {
            journals.push_back(std::move(*found));
            continue;
        }
        // Listed all the same, with the reason: a journal nobody is told of is a match lost unseen.
        TKeptJournal unreadable;
        unreadable.path = path;
        unreadable.team1 = path.filename().string();
        unreadable.unreadable = !bytes ? std::string("журнал не удалось прочитать")
                                       : contents.problem.value_or("в журнале нет матча");
        // The file's own time lets an unreadable journal take its place among the others; without
        // one the text stays empty and sorts last.
        if (const std::optional<int64_t> written = file_written_at(path)) {
            unreadable.last_change = written_moment(*written, false);
        }
        journals.push_back(std::move(unreadable));
    }
    // Dates written this way sort as text in order of time. first_offered relies on the newest
    // standing first; the path settles ties.
    std::sort(journals.begin(), journals.end(), [](const TKeptJournal& a, const TKeptJournal& b) {
        return a.last_change != b.last_change ? a.last_change > b.last_change : a.path > b.path;
    });
    return journals;
}

namespace {

// Removes those of `journals` whose time is up: a match that ended cleanly with its protocol saved,
// untouched for `days`. How many went.
int remove_due(const std::vector<TKeptJournal>& journals, int64_t now_ms, int days) {
    // Widened before multiplying: 30 days are 2,592,000,000 ms, more than a 32-bit int holds.
    const int64_t kept_for = int64_t{days} * 24 * 3600 * 1000;
    int removed = 0;
    for (const TKeptJournal& journal : journals) {
        const std::optional<int64_t> last = moment_of(journal.last_change);
        // Whatever is in doubt is kept, a last change that is no valid moment included. An age of
        // exactly `days` is enough for removal.
        if (!journal.ended || !journal.saved || journal.damaged ||
            journal.mark != TKeptJournal::TMark::none || !last || now_ms - *last < kept_for) {
            continue;
        }
        std::error_code ignored;
        removed += std::filesystem::remove(journal.path, ignored) ? 1 : 0;
    }
    return removed;
}

// The first of `journals` (the newest) that is offered back.
std::optional<TKeptJournal> first_offered(std::vector<TKeptJournal>& journals) {
    for (TKeptJournal& journal : journals) {
        if (journal.offered()) {
            // Moved out of the caller's list, whose entry must not be used afterwards.
            return std::move(journal);
        }
    }
    return std::nullopt;
}

}  // namespace

int prune_journals(const std::filesystem::path& folder, const TMatch& league, int64_t now_ms, int days) {
    return remove_due(kept_journals(folder, league), now_ms, days);
}

std::optional<TKeptJournal> unfinished_journal(const std::filesystem::path& folder, const TMatch& league) {
    std::vector<TKeptJournal> journals = kept_journals(folder, league);
    return first_offered(journals);
}

std::optional<TKeptJournal> prune_and_find_unfinished(const std::filesystem::path& folder,
                                                      const TMatch& league, int64_t now_ms, int days) {
    std::vector<TKeptJournal> journals = kept_journals(folder, league);
    remove_due(journals, now_ms, days);  // never one that is offered: those have not ended
    return first_offered(journals);
}

std::optional<std::string> cannot_restore(const std::filesystem::path& path, const TMatch& league) {
    const std::optional<std::string> bytes = read_journal_file(path);
    if (!bytes) {
        return "журнал не удалось прочитать";
    }
    const TJournalContents contents = read_journal(*bytes);
    const std::size_t usable = usable_records(contents);
    // Asked before begin_of, so that a journal without a match reports why its reading stopped,
    // and not missing teams.
    if (usable == 0 || kind_of(contents.records.front()) != TJournalKind::begin) {
        return contents.problem.value_or("в журнале нет матча");
    }
    const std::optional<TBeginRecord> begin = begin_of(contents, usable);
    if (!begin || find_team(league, begin->side1) == nullptr || find_team(league, begin->side2) == nullptr) {
        return "команды матча нет среди загруженных";
    }
    if (!has_kind(contents, usable, TJournalKind::ready)) {
        return "журнал оборвался, пока матч готовился";
    }
    return std::nullopt;
}

void decline_journal(const std::filesystem::path& path) {
    std::error_code ignored;
    // marked() picks an unused name, as a rename could otherwise replace a file set aside earlier.
    std::filesystem::rename(path, marked(path, declined_mark), ignored);
}
