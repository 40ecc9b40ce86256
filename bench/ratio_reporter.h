// Google Benchmark's side of the ratio table: a console reporter that hands
// every repetition's CPU time to the table and prints it at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "ratio_table.h"

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // quiet: the table only. filtered: rows whose benchmarks did not run are left out.
    RatioReporter(bool quiet, bool filtered) : quiet_(quiet), filtered_(filtered) {}
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    // False when a row's benchmark did not run or reported an error.
    bool complete() const { return complete_; }

private:
    bool quiet_;
    bool filtered_;
    bool complete_ = true;
};

}  // namespace bench
