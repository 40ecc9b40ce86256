// The one table a benchmark program prints: each row divides a candidate's
// median time by its reference's median time from the same run. Repetitions of
// all benchmarks run interleaved in random order, so the slow drift of these
// machines falls on candidate and reference alike. No timing library is needed
// here: each program feeds in its repetitions' times.
#pragma once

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

// Records one repetition's time of a benchmark (any unit, the same for every benchmark).
void addTime(const std::string& benchmark, double time);
// Records a benchmark that failed; listed with the table.
void addError(const std::string& error);

// The middle value (the mean of the two middle ones for an even count); never empty.
double median(std::vector<double> values);

// Prints nproc, the notes, the errors, then one line per row: ratio, speed-up,
// target and whether it is met. filtered: rows whose benchmarks did not run are
// left out. Returns false when a row's benchmark did not run (unless filtered)
// or an error was recorded.
bool printRatioTable(bool filtered);

}  // namespace bench
