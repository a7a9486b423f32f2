// Console output as usual, then the ratios the figures are judged by (of the medians, when the
// benchmarks are repeated).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    struct TRatio {
        std::string label;
        std::string numerator;    // benchmark name
        std::string denominator;  // benchmark name
        std::string goal;
    };
    explicit TRatioReporter(std::vector<TRatio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            } else if (run.aggregate_name == "median") {
                // Run more than once, a benchmark is judged by its median: one slow round of a
                // shared machine says nothing of the program.
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const TRatio& ratio : ratios_) {
            const auto top = times_.find(ratio.numerator);
            const auto bottom = times_.find(ratio.denominator);
            if (top != times_.end() && bottom != times_.end() && bottom->second > 0) {
                std::printf("RATIO %s: %.3f (goal %s)\n", ratio.label.c_str(), top->second / bottom->second,
                            ratio.goal.c_str());
            }
        }
    }

private:
    std::vector<TRatio> ratios_;
    std::map<std::string, double> times_;
};
