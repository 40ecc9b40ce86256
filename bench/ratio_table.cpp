// The ratio table: medians of interleaved repetitions, divided pairwise.
#include "ratio_table.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>

namespace bench {
namespace {

// Headings and rows share one list so that printing meets them in the order they were added. A
// non-empty `section` is what marks a heading, so a section title must not be empty.
struct Entry {
    std::string section;  // set on a section heading; the row is unused then
    RatioRow row;
};

// What the table is made of, in the order added.
struct Table {
    std::vector<Entry> entries;
    std::vector<std::string> notes;
    std::vector<std::string> errors;
    // Keyed by benchmark name. A row finds its times only when its `candidate` and `reference`
    // match these keys exactly.
    std::map<std::string, std::vector<double>> times;
};

// Built on the first call, so rows may be added before main runs. There is one table per process,
// and access to it is not locked.
Table& table() {
    static Table all;
    return all;
}

}  // namespace

void addRatio(const std::string& label, const std::string& candidate, const std::string& reference,
              std::optional<double> limit) {
    table().entries.push_back({"", RatioRow{label, candidate, reference, limit}});
}

void addNote(const std::string& note) {
    table().notes.push_back(note);
}

void addSection(const std::string& title) {
    table().entries.push_back({title, {}});
}

void addTime(const std::string& benchmark, double time) {
    table().times[benchmark].push_back(time);
}

void addError(const std::string& error) {
    table().errors.push_back(error);
}

// Takes a copy, so sorting leaves the stored times in their order. Sorted 1, 2, 3, 4 gives (2 + 3)
// / 2 = 2.5; sorted 1, 2, 3 gives index 1, which is 2. An empty vector would be indexed out of
// range, so callers check first.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool printRatioTable(bool filtered) {
    const Table& t = table();
    bool complete = t.errors.empty();
    std::FILE* out = stdout;
    std::fprintf(out, "\nnproc %u\n", std::thread::hardware_concurrency());
    std::vector<std::string> sorted = t.notes;  // scenes are made in the run's random order
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& note : sorted) std::fprintf(out, "%s\n", note.c_str());
    for (const std::string& error : t.errors) std::fprintf(out, "error: %s\n", error.c_str());
    std::fprintf(out, "\nratio = candidate time / reference time (medians of this run's interleaved repetitions)\n");
    std::fprintf(out, "%-64s %9s %9s %8s  %s\n", "comparison", "ratio", "speed-up", "target", "met");
    // A section's heading is printed with its first row, so that a filtered run shows no empty sections.
    std::string heading;
    const auto printHeading = [&] {
        if (!heading.empty()) std::fprintf(out, "-- %s\n", heading.c_str());
        heading.clear();
    };
    for (const Entry& entry : t.entries) {
        if (!entry.section.empty()) {
            // Only remembered here. If all rows of the previous section were filtered out, its
            // unprinted heading is overwritten.
            heading = entry.section;
            continue;
        }
        const RatioRow& row = entry.row;
        const auto c = t.times.find(row.candidate);
        const auto r = t.times.find(row.reference);
        if (c == t.times.end() || r == t.times.end() || c->second.empty() || r->second.empty()) {
            // Skips before the heading is printed and leaves `complete` alone, so a filtered run
            // can still succeed.
            if (filtered) continue;
            printHeading();
            std::fprintf(out, "%-64s %9s\n", row.label.c_str(), "not run");
            complete = false;
            continue;
        }
        // With medians of 2 and 8 the ratio is 0.25 and the speed-up 4.00x.
        const double ratio = median(c->second) / median(r->second);
        char target[16] = "";
        const char* met = "";
        if (row.limit) {
            std::snprintf(target, sizeof target, "<= %.3g", *row.limit);
            // Compares the unrounded ratio, so 0.5004 against a limit of 0.5 prints as 0.500 with
            // NO. A missed target does not change the return value.
            met = ratio <= *row.limit ? "yes" : "NO";
        }
        printHeading();
        // The `x` takes one column, so 8 digits plus `x` line up with the 9-wide heading.
        std::fprintf(out, "%-64s %9.3f %8.2fx %8s  %s\n", row.label.c_str(), ratio, 1.0 / ratio, target, met);
    }
    std::fflush(out);
    return complete;
}

}  // namespace bench
