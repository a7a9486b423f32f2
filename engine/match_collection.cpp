#include "match_collection.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <optional>

#include "companion.h"
#include "moments.h"
#include "sha256.h"

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "«" + path.string() + "»";
}

std::string file_time_text(const std::filesystem::path& file) {
    const std::optional<int64_t> written = file_written_at(file);
    return written ? written_moment(*written, false) : std::string();
}

// Whether `later` is the match of `earlier` saved again after more was entered (or the same saved
// twice): the same teams and line-up, and every row of `earlier` at the beginning of `later` with the
// same time, description and command (a comment may have been written in since).
bool continues(const TProtocol& earlier, const TProtocol& later) {
    const std::size_t rows = rows_without_trailing(earlier);
    if (earlier.team1 != later.team1 || earlier.team2 != later.team2 || earlier.lineup != later.lineup ||
        rows > rows_without_trailing(later)) {
        return false;
    }
    return std::equal(earlier.rows.begin(), earlier.rows.begin() + static_cast<std::ptrdiff_t>(rows),
                      later.rows.begin(), [](const auto& one, const auto& other) {
                          return one[0] == other[0] && one[1] == other[1] && one[2] == other[2];
                      });
}

bool looks_alike(const TProtocol& one, const TProtocol& other) {
    return one.team1 == other.team1 && one.team2 == other.team2 && one.lineup == other.lineup;
}

}  // namespace

std::size_t rows_without_trailing(const TProtocol& protocol) {
    const auto& rows = protocol.rows;
    const bool trailing = !rows.empty() && std::all_of(rows.back().begin(), rows.back().end(),
                                                       [](const std::string& cell) { return cell.empty(); });
    return rows.size() - (trailing ? 1 : 0);
}

TGathered gathered(const std::filesystem::path& file, TProtocol protocol, const std::string& bytes) {
    TGathered result;
    result.file = file;
    result.protocol = std::move(protocol);
    result.sha256 = sha256_hex(bytes);
    if (const std::optional<TCompanion> companion = companion_of(file, bytes)) {
        result.identity = companion->identity;
        result.companion = true;
        result.saved = companion->saved;
        result.protocol.uncounted = companion->uncounted;
    } else {
        result.identity = identity_of_bytes(bytes);
        result.saved = file_time_text(file);
    }
    return result;
}

TCounted one_save_per_match(const std::vector<TGathered>& protocols) {
    const std::size_t count = protocols.size();
    std::vector<std::optional<std::size_t>> kept_for(count);  // the save a protocol gives way to
    std::vector<std::string> why(count);
    // Whether `a` is a later (or fuller) save than `b`: the later moment, then the more rows, then
    // the first filed.
    auto later = [&](std::size_t a, std::size_t b) {
        const TGathered& one = protocols[a];
        const TGathered& other = protocols[b];
        if (one.saved != other.saved) {
            return one.saved > other.saved;
        }
        const std::size_t rows = rows_without_trailing(one.protocol);
        const std::size_t other_rows = rows_without_trailing(other.protocol);
        return rows != other_rows ? rows > other_rows : a < b;
    };
    auto give_way = [&](std::size_t loser, std::size_t winner) {
        kept_for[loser] = winner;
        why[loser] =
            protocols[loser].sha256 == protocols[winner].sha256
                ? "это тот же протокол, что и " + quoted(protocols[winner].file)
                : "это тот же матч, что и в " + quoted(protocols[winner].file) + ", сохранённый раньше";
    };
    // One identity, one match: the latest save counts.
    // A match is its identity as its desk delivered it: the same identity from two desks is two
    // matches (one desk cannot replace another's by copying its files); a file of no known desk (put
    // in by hand) is the match of a desk that delivered its identity, if one did.
    std::map<std::string, std::string> desk_of_identity;
    for (const TGathered& protocol : protocols) {
        if (!protocol.source.empty()) {
            desk_of_identity.emplace(protocol.identity, protocol.source);
        }
    }
    auto match_of = [&](const TGathered& protocol) {
        const auto known = desk_of_identity.find(protocol.identity);
        const std::string& source =
            protocol.source.empty() && known != desk_of_identity.end() ? known->second : protocol.source;
        return std::pair(source, protocol.identity);
    };
    std::map<std::pair<std::string, std::string>, std::size_t> latest;
    for (std::size_t i = 0; i < count; ++i) {
        auto [at, fresh] = latest.emplace(match_of(protocols[i]), i);
        if (!fresh && later(i, at->second)) {
            at->second = i;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t winner = latest.at(match_of(protocols[i]));
        if (winner != i) {
            give_way(i, winner);
        }
    }
    // Without companion files, a protocol whose rows another's begin with is that match saved
    // earlier; a protocol with a companion is known by its identity alone, so that a file without
    // one, from wherever it comes, never takes its place.
    std::vector<bool> after_identity(count);
    for (std::size_t i = 0; i < count; ++i) {
        after_identity[i] = !kept_for[i].has_value();
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!after_identity[i]) {
            continue;
        }
        // The fullest protocol that continues this one; of equally full copies the first filed stays.
        std::optional<std::size_t> fullest;
        for (std::size_t j = 0; j < count; ++j) {
            if (i == j || !after_identity[j] || protocols[i].companion || protocols[j].companion ||
                (!protocols[i].source.empty() && !protocols[j].source.empty() &&
                 protocols[i].source != protocols[j].source) ||
                !continues(protocols[i].protocol, protocols[j].protocol)) {
                continue;
            }
            const std::size_t length = rows_without_trailing(protocols[j].protocol);
            if (length == rows_without_trailing(protocols[i].protocol) && j > i) {
                continue;
            }
            if (!fullest || length > rows_without_trailing(protocols[*fullest].protocol)) {
                fullest = j;
            }
        }
        if (fullest) {
            give_way(i, *fullest);
        }
    }
    TCounted result;
    std::vector<std::size_t> counted;
    for (std::size_t i = 0; i < count; ++i) {
        if (kept_for[i]) {
            result.left_out.push_back("Пропущен " + quoted(protocols[i].file) + ": " + why[i]);
        } else {
            result.left_out.emplace_back();
            counted.push_back(i);
        }
    }
    // Alike and both counted: perhaps one match corrected between its saves, perhaps two matches of
    // the same teams and line-ups. Without an identity to say which, both count, and this is said.
    for (std::size_t a = 0; a < counted.size(); ++a) {
        for (std::size_t b = a + 1; b < counted.size(); ++b) {
            const TGathered& one = protocols[counted[a]];
            const TGathered& other = protocols[counted[b]];
            if ((!one.companion || !other.companion) && looks_alike(one.protocol, other.protocol)) {
                result.alike.push_back("Протоколы " + quoted(one.file) + " и " + quoted(other.file) +
                                       " похожи на один матч (те же команды и стартовые составы), но их "
                                       "записи расходятся: учтены оба. Если это один матч, оставьте только "
                                       "последнее его сохранение.");
            }
        }
    }
    return result;
}
