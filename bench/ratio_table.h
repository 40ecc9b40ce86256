// The one table the benchmark program prints: each row divides a candidate's
// median time by its reference's median time from the same run. Repetitions of
// all benchmarks run interleaved in random order, so the slow drift of these
// machines falls on candidate and reference alike.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// One row: candidate time / reference time, met when at most `limit`.
struct RatioRow {
    std::string label;
    std::string candidate;  // benchmark names
    std::string reference;
    std::optional<double> limit;  // none: shown for information
};

// Adds a row to the table (rows print in the order added).
void addRatio(const std::string& label, const std::string& candidate, const std::string& reference,
              std::optional<double> limit = std::nullopt);
// Adds a line printed above the table (facts about the scenes measured).
void addNote(const std::string& note);
// Starts a new titled section of rows.
void addSection(const std::string& title);

// Collects every repetition's CPU time per benchmark; prints the ratio table at the end.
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
    std::map<std::string, std::vector<double>> times_;
    std::vector<std::string> errors_;
};

}  // namespace bench
