// Arbitrary sequences of what the window tells the event entry and the log editing: clicks,
// cells loaded into the editor, typing, selection moves and keys. The log keeps its header and
// its trailing row, and nothing reads or writes outside it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "event_entry.h"
#include "event_log.h"
#include "log_editor.h"
#include "match_engine.h"
#include "sample_match.h"

namespace {

class TFuzzWindow : public TEntryHost, public TLogEditHost {
public:
    int row = 1;
    int column = 2;
    bool yes = true;
    void show_prompt(const std::string&) override {}
    void show_choices(const std::vector<std::string>&, const std::string&) override {}
    void clear_choices() override {}
    std::string match_clock_text() override { return "00:00:0"; }
    void process_pending_messages() override {}
    bool confirm_deletes() override { return yes; }
    bool ask_delete() override { return yes; }
    void show_notice(const std::string&) override {}
    int current_row() override { return row; }
    int current_column() override { return column; }
};

// The engine's host over the fuzzed log, removing rows for real.
class TLogFuzzHost : public TFuzzHost {
public:
    explicit TLogFuzzHost(TEventLog& log) : log_(log) {}
    void remove_log_row(int row) override {
        TFuzzHost::remove_log_row(row);
        log_.remove_log_row(row);
    }

private:
    TEventLog& log_;
};

const char* const pieces[] = {"g", "f", "r", "c", "a", "t", "s",  "y",
                              " ", "1", "2", "0", "$", "-", "12", "x"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMatch match = sample_match();
    TEventLog log;
    log.set_header({"Время", "Описание события", "Код", "Комментарий"});
    TLogEditState state;
    TLogFuzzHost host(log);
    TFuzzWindow window;
    TMatchEngine engine(match, host);
    TEventEntry entry(match, log, state, engine, window);
    TLogEditor editor(log, state, engine, host, window);
    const TEventLog::TRow header = {log.cell(0, 0), log.cell(0, 1), log.cell(0, 2), log.cell(0, 3)};

    for (std::size_t i = 0; i + 1 < size && log.row_count() < 400; i += 2) {
        const uint8_t op = data[i] % 11;
        const uint8_t arg = data[i + 1];
        host.answers = arg;
        switch (op) {
            case 0:
                entry.lbEventsClick(arg % 12 - 1);
                break;
            case 1:
                entry.StringGridClick(1 + (arg & 1), std::to_string(arg >> 1));
                break;
            case 2:
                entry.lbTitleClick(arg % 3);
                break;
            case 3:
                entry.lbAuxParamsClick(arg % 8 - 1);
                break;
            case 4:
                window.row = arg % (log.row_count() + 1);
                window.column = (arg >> 5) % 4;
                break;
            case 5:
                editor.lbAllEventsGetEditText(window.column, window.row, log.cell(window.row, window.column),
                                              arg & 1);
                break;
            case 6: {
                if (window.row < 1) {
                    break;  // a person cannot type into the header
                }
                const std::string typed = log.cell(window.row, window.column) + pieces[arg % 16];
                log.set_cell(window.row, window.column, typed);
                editor.lbAllEventsSetEditText(window.column, window.row, typed);
                break;
            }
            case 7:
                editor.lbAllEventsSelectCell(window.column, window.row);
                break;
            case 8:
                editor.lbAllEventsKeyDown(static_cast<TLogKey>(arg % 6));
                break;
            case 9:
                editor.take_changes();
                break;
            case 10:
                window.yes = arg & 1;
                break;
        }
        FUZZ_CHECK(log.row_count() >= 2);
        for (int column = 0; column < log_columns; ++column) {
            FUZZ_CHECK(log.cell(0, column) == header[static_cast<std::size_t>(column)]);
        }
    }
    return 0;
}
