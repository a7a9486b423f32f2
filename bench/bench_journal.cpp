// What the match journal costs. An event entered through the window (a click on the type, a click
// on the player, the window repainted) with the journal written and flushed, against the same
// event with no journal; and rebuilding a match of 10,000 log rows from its journal.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Main.h"
#include "lineups.h"
#include "ratio_reporter.h"

namespace fs = std::filesystem;

namespace {

// A copy of the sample league in a folder of the benchmark's own, where journals go.
fs::path league_copy(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / ("fieldtally-bench-" + name);
    fs::remove_all(folder);
    fs::copy(fs::path(FIELDTALLY_BINARY_DIR) / "bin", folder, fs::copy_options::recursive);
    fs::remove_all(folder / "logs");
    return folder;
}

// Teams 1 and 2 set up as the match dialogs would (positions as the first role, seven on the field).
void set_up(TMatchSession& session) {
    TMatchQuestions* const desk = session.questions();
    session.set_questions(nullptr);  // the positions as the session picks them unasked
    session.set_up_match({1, 2}, first_seven(session.match(), {1, 2}));  // the journal starts here
    session.set_questions(desk);
}

void event_through_window(benchmark::State& state) {
    const bool journal = state.range(0) == 1;
    const fs::path folder = league_copy(journal ? "on" : "off");
    TMainForm form(folder);
    set_up(form.session());
    if (!journal) {
        form.session().end_journal("benchmark");
    }
    form.show();
    QApplication::processEvents();
    auto* types = form.findChild<QListWidget*>(QStringLiteral("lbEvents"));
    auto* grid = form.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    const QPoint goal = types->visualItemRect(types->item(0)).center();
    const QPoint scorer = grid->visualItemRect(grid->item(0, 0)).center();  // a chaser on the field
    for (auto _ : state) {
        QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, goal);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, scorer);
        QApplication::processEvents();  // the window shows it
        state.PauseTiming();
        form.session().log().remove_log_row(form.session().log().row_count() -
                                            2);  // the log keeps its length
        QApplication::processEvents();
        state.ResumeTiming();
    }
    fs::remove_all(folder);
}

void restore_10000_rows(benchmark::State& state) {
    const fs::path folder = league_copy("restore");
    fs::path journal;
    {
        TMatchSession session;
        session.load_configuration(folder);
        set_up(session);
        for (int row = 0; row < 10000; ++row) {
            session.choose_event_type(0);  // a goal of a chaser on the field
            session.pick_player(1, "1");
        }
        journal = session.journal_path();
    }
    std::string bytes;
    {
        std::ifstream file(journal, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes;  // as the crash left it
        auto session = std::make_unique<TMatchSession>();
        session->load_configuration(folder);
        state.ResumeTiming();
        const auto restored = session->restore_journal(journal);
        state.PauseTiming();
        if (!restored.restored || session->log().row_count() != 10002) {
            state.SkipWithError("the match did not come back whole");
        }
        session.reset();
        state.ResumeTiming();
    }
    fs::remove_all(folder);
}

BENCHMARK(event_through_window)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(restore_10000_rows)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter(
        {{"an event shown with the journal / without", "event_through_window/1/min_time:1.000",
          "event_through_window/0/min_time:1.000", "<= 2"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
