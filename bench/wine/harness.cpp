// The timing harness: warm-up, shuffled rounds of repetitions, medians.
#include "harness.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "ratio_table.h"

namespace bench {
namespace {

struct Case {
    std::string name;
    Frame frame;
    std::vector<double> perFrame;  // seconds per frame, one value per repetition
    long frames = 0;
};

std::vector<Case>& cases() {
    static std::vector<Case> all;
    return all;
}

// One repetition: frames until both minimums are reached; returns seconds per frame.
double repetition(Case& c, const RunSettings& settings) {
    // The minimum time counts the untimed work too, while the result divides only the timed part.
    // With minimums of 0.04 s and 3 frames, frames of 30 ms with 5 ms timed stop after the third
    // and return 0.005. minFrames must be at least 1 to rule out a division by zero when
    // minSeconds is 0.
    const double start = now();
    double timed = 0;
    int frames = 0;
    while (frames < settings.minFrames || now() - start < settings.minSeconds) {
        timed += c.frame();
        ++frames;
    }
    c.frames += frames;
    return timed / frames;
}

// Each case's median, fastest and slowest repetition in ms per frame.
void printTimes(const std::vector<Case*>& run) {
    std::printf("\n%-44s %12s %10s %10s %8s\n", "case", "ms/frame", "fastest", "slowest", "frames");
    for (const Case* c : run) {
        // Both iterators are dereferenced below, so each case needs at least one repetition.
        const auto [low, high] = std::minmax_element(c->perFrame.begin(), c->perFrame.end());
        std::printf("%-44s %12.4f %10.4f %10.4f %8ld\n", c->name.c_str(), 1e3 * median(c->perFrame), 1e3 * *low,
                    1e3 * *high, c->frames);
    }
}

}  // namespace

double now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency;
}

void addCase(const std::string& name, Frame frame) {
    cases().push_back({name, std::move(frame), {}, 0});
}

bool matches(const std::string& name, const std::string& filter) {
    if (filter.empty()) return true;
    // For "scroll_2,bitblt" the parts start at 0 and 9, and the next start, 16, is past the length
    // of 15. Empty parts are skipped since they would be found in every name.
    for (size_t start = 0; start <= filter.size();) {
        const size_t comma = std::min(filter.find(',', start), filter.size());
        const std::string part = filter.substr(start, comma - start);
        if (!part.empty() && name.find(part) != std::string::npos) return true;
        start = comma + 1;
    }
    return false;
}

bool runCases(const RunSettings& settings) {
    std::vector<Case*> run;
    // These pointers lead into the vector that addCase() grows, so no frame may add a case.
    for (Case& c : cases())
        if (matches(c.name, settings.filter)) run.push_back(&c);
    if (run.empty()) return false;
    for (Case* c : run)
        for (int k = 0; k < settings.warmupFrames; ++k) c->frame();
    // Only this copy is shuffled; run keeps the order of registration for the results. The fixed
    // seed repeats the same shuffles in every run of the same cases.
    std::vector<Case*> order = run;
    std::mt19937 random(20261224);
    for (int r = 0; r < settings.repetitions; ++r) {
        std::shuffle(order.begin(), order.end(), random);
        for (Case* c : order) c->perFrame.push_back(repetition(*c, settings));
    }
    for (const Case* c : run)
        for (double t : c->perFrame) addTime(c->name, t);
    if (settings.verbose) printTimes(run);
    return true;
}

}  // namespace bench
