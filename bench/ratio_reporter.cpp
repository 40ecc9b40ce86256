// The reporter that feeds Google Benchmark's repetitions into the ratio table.
#include "ratio_reporter.h"

namespace bench {

// The machine's description, unless quiet.
bool RatioReporter::ReportContext(const Context& context) {
    return quiet_ ? true : ConsoleReporter::ReportContext(context);
}

// Keeps each repetition's time; errors are listed with the table.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> aggregates;
    for (const Run& run : runs) {
        if (run.error_occurred) {
            addError(run.benchmark_name() + ": " + run.error_message);
            continue;
        }
        if (run.run_type == Run::RT_Iteration)
            addTime(run.benchmark_name(), run.GetAdjustedCPUTime());
        else if (run.aggregate_name == "median")
            aggregates.push_back(run);
    }
    // The console shows one line per benchmark: its median, or its only run.
    if (quiet_) return;
    if (!aggregates.empty())
        ConsoleReporter::ReportRuns(aggregates);
    else if (runs.size() == 1 && !runs.front().error_occurred)
        ConsoleReporter::ReportRuns(runs);
}

// Prints the table after the last benchmark.
void RatioReporter::Finalize() {
    complete_ = printRatioTable(filtered_);
    if (!quiet_) ConsoleReporter::Finalize();
}

}  // namespace bench
