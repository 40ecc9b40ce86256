// The ratio table: medians of interleaved repetitions, divided pairwise.
#include "ratio_table.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace bench {
namespace {

struct Entry {
    std::string section;  // set on a section heading; the row is unused then
    RatioRow row;
};

// The rows and section headings, in the order added.
std::vector<Entry>& entries() {
    static std::vector<Entry> all;
    return all;
}
// The lines printed above the table.
std::vector<std::string>& notes() {
    static std::vector<std::string> all;
    return all;
}

// The middle value (the mean of the two middle ones for an even count); never empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

void addRatio(const std::string& label, const std::string& candidate, const std::string& reference,
              std::optional<double> limit) {
    entries().push_back({"", RatioRow{label, candidate, reference, limit}});
}

void addNote(const std::string& note) {
    notes().push_back(note);
}

void addSection(const std::string& title) {
    entries().push_back({title, {}});
}

// The machine's description, unless quiet.
bool RatioReporter::ReportContext(const Context& context) {
    return quiet_ ? true : ConsoleReporter::ReportContext(context);
}

// Keeps each repetition's time; errors are listed with the table.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> aggregates;
    for (const Run& run : runs) {
        if (run.error_occurred) {
            errors_.push_back(run.benchmark_name() + ": " + run.error_message);
            continue;
        }
        if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
        else if (run.aggregate_name == "median") aggregates.push_back(run);
    }
    // The console shows one line per benchmark: its median, or its only run.
    if (quiet_) return;
    if (!aggregates.empty()) ConsoleReporter::ReportRuns(aggregates);
    else if (runs.size() == 1 && !runs.front().error_occurred) ConsoleReporter::ReportRuns(runs);
}

// Prints the notes, then one line per row: ratio, speed-up, target and whether it is met.
void RatioReporter::Finalize() {
    std::FILE* out = stdout;
    std::fprintf(out, "\nnproc %u\n", std::thread::hardware_concurrency());
    std::vector<std::string> sorted = notes();  // scenes are made in the run's random order
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& note : sorted) std::fprintf(out, "%s\n", note.c_str());
    for (const std::string& error : errors_) std::fprintf(out, "error: %s\n", error.c_str());
    std::fprintf(out, "\nratio = candidate time / reference time (medians of this run's interleaved repetitions)\n");
    std::fprintf(out, "%-64s %9s %9s %8s  %s\n", "comparison", "ratio", "speed-up", "target", "met");
    for (const Entry& entry : entries()) {
        if (!entry.section.empty()) {
            std::fprintf(out, "-- %s\n", entry.section.c_str());
            continue;
        }
        const RatioRow& row = entry.row;
        const auto c = times_.find(row.candidate);
        const auto r = times_.find(row.reference);
        if (c == times_.end() || r == times_.end() || c->second.empty() || r->second.empty()) {
            if (filtered_) continue;
            std::fprintf(out, "%-64s %9s\n", row.label.c_str(), "not run");
            complete_ = false;
            continue;
        }
        const double ratio = median(c->second) / median(r->second);
        char target[16] = "";
        const char* met = "";
        if (row.limit) {
            std::snprintf(target, sizeof target, "<= %.3g", *row.limit);
            met = ratio <= *row.limit ? "yes" : "NO";
        }
        std::fprintf(out, "%-64s %9.3f %8.2fx %8s  %s\n", row.label.c_str(), ratio, 1.0 / ratio, target, met);
    }
    std::fflush(out);
    if (!quiet_) ConsoleReporter::Finalize();
}

}  // namespace bench
