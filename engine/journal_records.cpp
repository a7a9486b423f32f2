/*
 * Turns a journal record, a list of strings, into a typed body and back. For reading,
 * read_journal_entry checks the clock field, finds the kind by its name and passes the remaining
 * fields to read_body, whose readers return either a body or the message saying what is wrong. For
 * writing, journal_fields visits the body with TFieldsOf, which returns the kind and the body's
 * fields without the stamp and clock that reading expects at positions 1 and 2. Each reader and
 * its TFieldsOf overload must agree on the order of the fields; only the readers know the layouts
 * of earlier versions.
 */
#include "journal_records.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "integer.h"
#include "text.h"

namespace {

// Serves both directions, so a name changed here makes existing journals unreadable in that kind.
// TJournalKind::unknown is left out on purpose of the lookup: it has no name, and every name not
// listed reads as it. The size must match the rows, as a spare slot would hold a null name that
// journal_kind then compares with.
constexpr std::array<std::pair<TJournalKind, const char*>, 22> kind_names{{
    {TJournalKind::begin, "begin"},         {TJournalKind::settings, "settings"},
    {TJournalKind::team, "team"},           {TJournalKind::player, "player"},
    {TJournalKind::lineup, "lineup"},       {TJournalKind::row, "row"},
    {TJournalKind::ready, "ready"},         {TJournalKind::insert, "insert"},
    {TJournalKind::remove, "remove"},       {TJournalKind::cell, "cell"},
    {TJournalKind::apply, "apply"},         {TJournalKind::undo, "undo"},
    {TJournalKind::answer, "answer"},       {TJournalKind::clock, "clock"},
    {TJournalKind::setting, "setting"},     {TJournalKind::saved, "saved"},
    {TJournalKind::restored, "restored"},   {TJournalKind::end, "end"},
    {TJournalKind::commit, "commit"},       {TJournalKind::typing, "typing"},
    {TJournalKind::officials, "officials"}, {TJournalKind::entered, "entered"},
}};

// Shared by read_clock and the TClockRecord overload below, so that what one writes the other
// recognises.
constexpr std::array<std::pair<TClockRecord::TWhat, const char*>, 3> clock_names{{
    {TClockRecord::TWhat::start, "start"},
    {TClockRecord::TWhat::stop, "stop"},
    {TClockRecord::TWhat::reset, "reset"},
}};

std::string flag(bool on) {
    return on ? "1" : "0";
}

std::string number(int64_t value) {
    return std::to_string(value);
}

// The fields after a record's stamp, read as its kind reads them.
class TFields {
public:
    // Only references are kept: the record and the dialect must outlive this object, as they do
    // within read_journal_entry.
    TFields(const TJournalRecord& record, const TJournalDialect& dialect)
        : record_(record), dialect_(dialect) {}

    // Positions 0 to 2 hold the kind, the stamp and the clock, so a record of 6 strings has 3
    // fields. With fewer than 3 strings the unsigned subtraction would wrap; read_journal_entry
    // refuses such a record before it builds a TFields.
    std::size_t count() const { return record_.size() - 3; }
    // As many fields as this version writes for the kind (more from a newer version).
    bool fit(std::size_t wanted) const { return count() == wanted || (dialect_.newer && count() > wanted); }
    // Not checked against the end: a caller tests fit() or count() first.
    const std::string& text(std::size_t i) const { return record_[3 + i]; }
    // The field as a number within [low, high]; nothing when it is none.
    std::optional<int64_t> number(std::size_t i, int64_t low, int64_t high) const {
        // A missing field gives nothing, just like one that is no number, so readers may call this
        // before they test fit().
        const std::optional<int64_t> value = i < count() ? parse_decimal(text(i)) : std::nullopt;
        return value && *value >= low && *value <= high ? value : std::nullopt;
    }
    // The field as a number, or INT64_MIN when it is none: for a row or a column that the log
    // checks, with the message the log gives for one out of its range.
    int64_t place(std::size_t i) const {
        return (i < count() ? parse_decimal(text(i)) : std::nullopt).value_or(INT64_MIN);
    }
    int version() const { return dialect_.version; }
    bool newer() const { return dialect_.newer; }

private:
    const TJournalRecord& record_;
    const TJournalDialect& dialect_;
};

// Values held within these bounds can be cast to int32_t without loss.
constexpr int64_t int32_low = std::numeric_limits<int32_t>::min();
constexpr int64_t int32_high = std::numeric_limits<int32_t>::max();

using TBodyRead = std::variant<TJournalBody, std::string>;

TBodyRead read_begin(const TFields& fields) {
    // Since the third version the match's identity follows the short names.
    const std::size_t wanted = fields.version() >= 3 ? 5 : 4;
    const auto first = fields.number(0, 1, 255);
    const auto second = fields.number(1, 1, 255);
    // fit() has to pass before the text() calls below, which do not check their index. Sides run
    // from 1 to 255 and must differ. The message is the one cannot_restore gives for teams that
    // are not loaded.
    if (!fields.fit(wanted) || !first || !second || *first == *second) {
        return std::string("команды матча нет среди загруженных");
    }
    // A version 2 record has 4 fields here and leaves the identity empty; a version 3 record has 5
    // and fills it from the last.
    return TBeginRecord{static_cast<int32_t>(*first), static_cast<int32_t>(*second), fields.text(2),
                        fields.text(3), wanted == 5 ? fields.text(4) : std::string()};
}

TBodyRead read_settings(const TFields& fields) {
    TSettingsRecord read;
    if (fields.version() < 3) {
        // The settings in the order of the menu, 0 or 1 each.
        if (!fields.fit(3)) {
            return std::string("неверные настройки");
        }
        for (std::size_t i = 0; i < 3; ++i) {
            const auto on = fields.number(i, 0, 1);
            if (!on) {
                return std::string("неверные настройки");
            }
            // The old records name no settings, so the position alone tells which is meant: "1",
            // "0", "1" turns the first and third of setting_table on and the second off. The first
            // three entries of that table must therefore keep their places.
            read.settings.set(setting_table[i].which, *on == 1);
        }
        return read;
    }
    // name=value pairs: a setting this version does not know is passed over, one it knows and
    // that is missing keeps its default.
    for (std::size_t i = 0; i < fields.count(); ++i) {
        const std::string& pair = fields.text(i);
        const std::size_t equals = pair.find('=');
        const std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        // The value is checked before the name is looked up, so even a setting that is not known
        // here must be 0 or 1, or the whole record is refused.
        if (equals == std::string::npos || (value != "0" && value != "1")) {
            return std::string("неверные настройки");
        }
        if (const TSettingInfo* setting = setting_named(std::string_view(pair).substr(0, equals))) {
            read.settings.set(setting->which, value == "1");
        }
    }
    return read;
}

TBodyRead read_team(const TFields& fields) {
    const auto id = fields.number(0, 0, 255);
    // Negative scores are accepted, and an id may be 0 here, unlike the sides of a begin record.
    const auto score = fields.number(1, int32_low, int32_high);
    if (!fields.fit(2) || !id || !score) {
        return std::string("неверная запись о команде");
    }
    return TTeamRecord{static_cast<int32_t>(*id), static_cast<int32_t>(*score)};
}

TBodyRead read_player(const TFields& fields) {
    const auto id = fields.number(0, 0, int32_high);
    // Eight fields: id, position, on_field and five counters. The checks below read only fields 0
    // to 7, so extra ones from a newer version are passed over.
    if (!fields.fit(8) || !id) {
        return std::string("неверная запись об игроке");
    }
    std::array<int32_t, 5> counters{};
    for (std::size_t i = 0; i < counters.size(); ++i) {
        // i runs from 0 to 4 and reads fields 3 to 7, in the order the TPlayerRecord overload
        // writes them: fouls, tech_fouls, goals, own_goals, rating.
        const auto value = fields.number(3 + i, int32_low, int32_high);
        if (!value) {
            return std::string("неверные счётчики игрока");
        }
        counters[i] = static_cast<int32_t>(*value);
    }
    const auto position = fields.number(1, 0, 3);
    const auto on_field = fields.number(2, 0, 1);
    if (!position || !on_field) {
        return std::string("неверная позиция игрока");
    }
    // The braces fill the members by position, so reordering TPlayerRecord would put values in the
    // wrong members without an error where the types allow it.
    return TPlayerRecord{static_cast<int32_t>(*id),
                         static_cast<uint8_t>(*position),
                         static_cast<uint8_t>(*on_field),
                         counters[0],
                         counters[1],
                         counters[2],
                         counters[3],
                         counters[4]};
}

// Takes any number of ids, none included; a single bad one refuses the whole line-up.
TBodyRead read_lineup(const TFields& fields) {
    TLineupRecord read;
    for (std::size_t i = 0; i < fields.count(); ++i) {
        const auto id = fields.number(i, 0, int32_high);
        if (!id) {
            return std::string("неверный стартовый состав");
        }
        read.ids.push_back(static_cast<int32_t>(*id));
        // The text is kept beside the number because the TLineupRecord overload writes `written`
        // and not `ids`. A line-up built in code has to fill both.
        read.written.push_back(fields.text(i));
    }
    return read;
}

TBodyRead read_row(const TFields& fields) {
    // fit() comes first: once `counts` holds a value, fields 0 to 5 are known to exist and text()
    // may be used freely.
    const auto counts = fields.fit(6) ? fields.number(4, 0, 1) : std::nullopt;
    if (!counts) {
        return std::string("неверная строка журнала событий");
    }
    return TRowRecord{
        {fields.text(0), fields.text(1), fields.text(2), fields.text(3)}, *counts == 1, fields.text(5)};
}

// The kinds apply and undo share one layout, a row from -1 up and a command; `undo` carries over
// which of the two it was.
TBodyRead read_effect(const TFields& fields, bool undo) {
    const auto row = fields.fit(2) ? fields.number(0, -1, int32_high) : std::nullopt;
    if (!row) {
        return std::string("неверная запись о команде");
    }
    return TEffectRecord{static_cast<int32_t>(*row), fields.text(1), undo};
}

TBodyRead read_clock(const TFields& fields) {
    // A wrong number of fields and a word not in clock_names both fall through to the one message
    // at the end.
    if (fields.fit(1)) {
        for (const auto& [what, name] : clock_names) {
            if (fields.text(0) == name) {
                return TClockRecord{what};
            }
        }
    }
    return std::string("неверная запись о часах матча");
}

TBodyRead read_setting(const TFields& fields) {
    const auto on = fields.fit(2) ? fields.number(1, 0, 1) : std::nullopt;
    if (!on) {
        return std::string("неверная настройка");
    }
    const TSettingInfo* setting = setting_named(fields.text(0));
    // A name not known here is an error in a journal of this version or an earlier one. From a
    // newer version it is accepted with `which` left empty, so the rest of that journal can still
    // be read.
    if (setting == nullptr && !fields.newer()) {
        return with_value("неизвестная настройка «%s»", fields.text(0));
    }
    return TSettingRecord{setting != nullptr ? std::optional<TSetting>(setting->which) : std::nullopt,
                          *on == 1};
}

// Never refuses a record: usable_records goes by the kind alone, so a commit without readable
// numbers is still a commit. The score and the count of events are taken together or not at all.
TBodyRead read_commit(const TFields& fields) {
    TCommitRecord read;
    const auto first = fields.number(0, int32_low, int32_high);
    const auto second = fields.number(1, int32_low, int32_high);
    const auto events = fields.number(2, 0, int32_high);
    if (fields.count() >= 3 && first && second && events) {
        read.score = std::array<int32_t, 2>{static_cast<int32_t>(*first), static_cast<int32_t>(*second)};
        read.events = static_cast<int>(*events);
    }
    return read;
}

// Picks the reader by kind; the small kinds are read in place. `name` serves only for a kind that
// is not known.
TBodyRead read_body(TJournalKind kind, const std::string& name, const TFields& fields) {
    switch (kind) {
        case TJournalKind::begin:
            return read_begin(fields);
        case TJournalKind::settings:
            return read_settings(fields);
        case TJournalKind::team:
            return read_team(fields);
        case TJournalKind::player:
            return read_player(fields);
        case TJournalKind::lineup:
            return read_lineup(fields);
        case TJournalKind::row:
            return read_row(fields);
        case TJournalKind::ready:
            // The kind says it all, so any fields are ignored.
            return TReadyRecord{};
        case TJournalKind::insert:
            if (!fields.fit(1)) {
                return std::string("строка добавлена вне журнала событий");
            }
            // A row that is no number still makes a body here, holding INT64_MIN; only a wrong
            // number of fields is refused at this point. The same goes for remove, cell and
            // entered.
            return TInsertRecord{fields.place(0)};
        case TJournalKind::remove:
            if (!fields.fit(1)) {
                return std::string("удалена строка, которой нет");
            }
            return TRemoveRecord{fields.place(0)};
        case TJournalKind::cell:
            if (!fields.fit(3)) {
                return std::string("ячейка вне журнала событий");
            }
            return TCellRecord{fields.place(0), fields.place(1), fields.text(2)};
        case TJournalKind::apply:
        case TJournalKind::undo:
            return read_effect(fields, kind == TJournalKind::undo);
        case TJournalKind::answer:
            // Missing fields read as empty text, so an answer is never refused. The kinds saved,
            // restored and end are treated the same way, which also covers the fields their
            // writers leave out when empty.
            return TAnswerRecord{fields.count() > 0 ? fields.text(0) : std::string(),
                                 fields.count() > 1 ? fields.text(1) : std::string()};
        case TJournalKind::clock:
            return read_clock(fields);
        case TJournalKind::setting:
            return read_setting(fields);
        case TJournalKind::saved:
            return TSavedRecord{fields.count() >= 1 ? fields.text(0) : std::string()};
        case TJournalKind::restored:
            return TRestoredRecord{fields.count() >= 1 ? fields.text(0) : std::string()};
        case TJournalKind::end:
            return TEndRecord{fields.count() >= 1 ? fields.text(0) : std::string(),
                              fields.count() >= 2 ? fields.text(1) : std::string()};
        case TJournalKind::commit:
            return read_commit(fields);
        case TJournalKind::typing: {
            // Only ever a note: one that names no cell is passed over, never a fault.
            TTypingRecord read;
            if (fields.fit(3)) {
                read.cell = std::array<int64_t, 2>{fields.place(0), fields.place(1)};
                read.text = fields.text(2);
            }
            return read;
        }
        case TJournalKind::officials: {
            std::vector<std::string> pairs;
            for (std::size_t i = 0; i < fields.count(); ++i) {
                pairs.push_back(fields.text(i));
            }
            // The pairs are judged as a whole: when no particulars come back, the record is
            // refused.
            if (auto particulars = read_particulars_pairs(pairs)) {
                return TOfficialsRecord{std::move(*particulars)};
            }
            return std::string("неверные сведения о матче");
        }
        case TJournalKind::entered:
            if (!fields.fit(2)) {
                return std::string("неверная запись о строке журнала событий");
            }
            // An empty field stands for no command, matching the TEnteredRecord overload, which
            // writes "" when there is none. An empty command and a missing one are therefore the
            // same after a round trip.
            return TEnteredRecord{fields.place(0), fields.text(1).empty()
                                                       ? std::nullopt
                                                       : std::optional<std::string>(fields.text(1))};
        case TJournalKind::unknown:
            if (!fields.newer()) {
                return with_value("неизвестная запись «%s»", name);
            }
            // Only the name is kept; the fields of an unknown record are dropped.
            return TUnknownRecord{name};
    }
    // Each case above returns, so this is reached only by a value of the enum that has no case.
    return std::string("неполная запись");
}

// The visitor for journal_fields, with an overload for each type of body; a type added to
// TJournalBody without one stops std::visit from compiling. The overloads write the current
// layout, whatever version a body was read from.
struct TFieldsOf {
    TJournalRecord operator()(const TBeginRecord& r) const {
        return {journal_kind_name(TJournalKind::begin),
                number(r.side1),
                number(r.side2),
                r.short1,
                r.short2,
                r.identity};
    }
    TJournalRecord operator()(const TSettingsRecord& r) const {
        TJournalRecord fields{journal_kind_name(TJournalKind::settings)};
        // Writes each setting of the table by name, for example name=1, so the reader does not
        // depend on their order and a later table may be arranged differently.
        for (const TSettingInfo& setting : setting_table) {
            fields.push_back(std::string(setting.name) + "=" + flag(r.settings.get(setting.which)));
        }
        return fields;
    }
    TJournalRecord operator()(const TTeamRecord& r) const {
        return {journal_kind_name(TJournalKind::team), number(r.id), number(r.score)};
    }
    TJournalRecord operator()(const TPlayerRecord& r) const {
        return {journal_kind_name(TJournalKind::player),
                number(r.id),
                number(r.position),
                number(r.on_field),
                number(r.fouls),
                number(r.tech_fouls),
                number(r.goals),
                number(r.own_goals),
                number(r.rating)};
    }
    TJournalRecord operator()(const TLineupRecord& r) const {
        TJournalRecord fields{journal_kind_name(TJournalKind::lineup)};
        fields.insert(fields.end(), r.written.begin(), r.written.end());
        return fields;
    }
    TJournalRecord operator()(const TRowRecord& r) const {
        return {journal_kind_name(TJournalKind::row),
                r.cells[0],
                r.cells[1],
                r.cells[2],
                r.cells[3],
                flag(r.counts),
                r.command};
    }
    TJournalRecord operator()(const TReadyRecord&) const { return {journal_kind_name(TJournalKind::ready)}; }
    TJournalRecord operator()(const TInsertRecord& r) const {
        return {journal_kind_name(TJournalKind::insert), number(r.row)};
    }
    TJournalRecord operator()(const TRemoveRecord& r) const {
        return {journal_kind_name(TJournalKind::remove), number(r.row)};
    }
    TJournalRecord operator()(const TCellRecord& r) const {
        return {journal_kind_name(TJournalKind::cell), number(r.row), number(r.column), r.text};
    }
    TJournalRecord operator()(const TEffectRecord& r) const {
        // One type of body serves two kinds, so the flag has to choose the name; read_body sets it
        // from the kind on the way back.
        return {journal_kind_name(r.undo ? TJournalKind::undo : TJournalKind::apply), number(r.row),
                r.command};
    }
    TJournalRecord operator()(const TAnswerRecord& r) const {
        return {journal_kind_name(TJournalKind::answer), r.question, r.answer};
    }
    TJournalRecord operator()(const TClockRecord& r) const {
        for (const auto& [what, name] : clock_names) {
            if (what == r.what) {
                return {journal_kind_name(TJournalKind::clock), name};
            }
        }
        // Reached only by a value missing from clock_names. The record then has no field after its
        // kind, and read_clock refuses it.
        return {journal_kind_name(TJournalKind::clock)};
    }
    TJournalRecord operator()(const TSettingRecord& r) const {
        return {journal_kind_name(TJournalKind::setting), r.which ? setting_info(*r.which).name : "",
                flag(r.on)};
    }
    TJournalRecord operator()(const TSavedRecord& r) const {
        return {journal_kind_name(TJournalKind::saved), r.path};
    }
    TJournalRecord operator()(const TRestoredRecord& r) const {
        TJournalRecord fields{journal_kind_name(TJournalKind::restored)};
        // Left out when empty; reading gives an empty source for the missing field.
        if (!r.source.empty()) {
            fields.push_back(r.source);
        }
        return fields;
    }
    TJournalRecord operator()(const TEndRecord& r) const {
        TJournalRecord fields{journal_kind_name(TJournalKind::end), r.reason};
        // The successor comes last and is left out when empty, so an ordinary end has one field,
        // the reason, and one whose match goes on elsewhere has two.
        if (!r.successor.empty()) {
            fields.push_back(r.successor);
        }
        return fields;
    }
    TJournalRecord operator()(const TTypingRecord& r) const {
        const std::array<int64_t, 2> cell = r.cell.value_or(std::array<int64_t, 2>{0, 0});
        return {journal_kind_name(TJournalKind::typing), number(cell[0]), number(cell[1]), r.text};
    }
    TJournalRecord operator()(const TCommitRecord& r) const {
        const std::array<int32_t, 2> score = r.score.value_or(std::array<int32_t, 2>{0, 0});
        // read_commit takes the count only from 0 up and would drop the score along with a
        // negative one, so -1 is written as 0.
        return {journal_kind_name(TJournalKind::commit), number(score[0]), number(score[1]),
                number(std::max(r.events, 0))};
    }
    TJournalRecord operator()(const TOfficialsRecord& r) const {
        TJournalRecord fields{journal_kind_name(TJournalKind::officials)};
        for (std::string& pair : particulars_pairs(r.particulars)) {
            fields.push_back(std::move(pair));
        }
        return fields;
    }
    TJournalRecord operator()(const TEnteredRecord& r) const {
        return {journal_kind_name(TJournalKind::entered), number(r.row), r.command.value_or("")};
    }
    // A bare kind, since the fields were not kept when the record was read.
    TJournalRecord operator()(const TUnknownRecord& r) const { return {r.kind}; }
};

}  // namespace

// Gives "" for a kind without a row in kind_names, TJournalKind::unknown among them.
const char* journal_kind_name(TJournalKind kind) {
    for (const auto& [k, name] : kind_names) {
        if (k == kind) {
            return name;
        }
    }
    return "";
}

// Compares exactly, capitals included: "begin" is found, "Begin" is unknown. Whether an unknown
// kind is an error is left to read_body, which knows the version.
TJournalKind journal_kind(std::string_view name) {
    for (const auto& [kind, text] : kind_names) {
        if (name == text) {
            return kind;
        }
    }
    return TJournalKind::unknown;
}

TJournalRecord journal_fields(const TJournalBody& body) {
    return std::visit(TFieldsOf{}, body);
}

TJournalRead read_journal_entry(const TJournalRecord& record, const TJournalDialect& dialect) {
    // The size is tested before record[2] is touched, and the same test covers record[0] and
    // record[1] further down as well as the subtraction in TFields::count().
    const auto clock = record.size() >= 3 ? parse_decimal(record[2]) : std::nullopt;
    // The clock has to fit uint32_t, 0 to 4294967295, so that the cast below loses nothing. The
    // stamp is passed on as it stands, without a check.
    if (!clock || *clock < 0 || *clock > UINT32_MAX) {
        return TJournalRead{std::nullopt, "неполная запись"};
    }
    const TFields fields(record, dialect);
    TBodyRead body = read_body(journal_kind(record[0]), record[0], fields);
    // The variant holds either a message or a body. A message goes out with no entry, so callers
    // test `entry` first; past this point std::get cannot fail.
    if (std::string* problem = std::get_if<std::string>(&body)) {
        return TJournalRead{std::nullopt, std::move(*problem)};
    }
    return TJournalRead{
        TJournalEntry{record[1], static_cast<uint32_t>(*clock), std::move(std::get<TJournalBody>(body))}, {}};
}
