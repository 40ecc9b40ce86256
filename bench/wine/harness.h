// The Windows benchmark's timing harness: each case runs whole frames and times
// the part of a frame it measures with QueryPerformanceCounter. Repetitions of
// every case run interleaved, in a new random order each round, and each
// repetition's seconds per frame go to the ratio table, which divides medians.
#pragma once

#include <functional>
#include <string>

namespace bench {

// Seconds on the performance counter.
double now();

// One frame of a case: does the frame's untimed work itself and returns the
// seconds of the part it measures.
using Frame = std::function<double()>;

// Adds a case (cases run in the order of each round's shuffle).
void addCase(const std::string& name, Frame frame);

struct RunSettings {
    int repetitions = 15;
    double minSeconds = 0.04;  // a repetition runs frames until this much time has passed
    int minFrames = 3;         // and at least this many frames
    int warmupFrames = 3;      // untimed frames of each case before the first round
    double runSeconds = 1.0;   // each Run of the frame loop's cases (run_loop.h)
    std::string filter;        // only cases whose names contain one of its comma-separated parts; empty: all
    bool verbose = false;      // print each case's ms per frame
};

// Runs the cases and hands their times to the ratio table; false when no case matched.
bool runCases(const RunSettings& settings);
// True when the filter is empty or one of its comma-separated parts is in the name.
bool matches(const std::string& name, const std::string& filter);

}  // namespace bench
