// The benchmark program: every benchmark beside its reference, repetitions
// interleaved in random order, and one table of ratios at the end. --smoke runs
// everything once with the fewest iterations, to show that it builds and runs;
// --verbose also prints each benchmark's median time as it finishes.
#include <cstring>
#include <string>
#include <vector>

#include "bench_common.h"
#include "ratio_reporter.h"

namespace bench {
namespace {
bool gSmoke = false;
}  // namespace

bool smokeRun() {
    return gSmoke;
}

}  // namespace bench

// Parses --smoke and --verbose, sets the run defaults, registers everything and prints the table.
int main(int argc, char** argv) {
    std::vector<std::string> options;
    bool filtered = false;
    bool verbose = false;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--smoke") == 0) {
            bench::gSmoke = true;
            continue;
        }
        if (std::strcmp(argv[k], "--verbose") == 0) {
            verbose = true;
            continue;
        }
        if (std::strncmp(argv[k], "--benchmark_filter", 18) == 0) filtered = true;
        options.emplace_back(argv[k]);
    }
    std::vector<std::string> defaults;
    if (bench::smokeRun()) {
        defaults = {"--benchmark_min_time=0.000001", "--benchmark_repetitions=1"};
    } else {
        defaults = {"--benchmark_min_time=0.05", "--benchmark_repetitions=12",
                    "--benchmark_enable_random_interleaving=true"};
    }
    // Options given on the command line come last and so win over the defaults.
    std::vector<char*> args{argv[0]};
    for (std::string& d : defaults) args.push_back(d.data());
    for (std::string& o : options) args.push_back(o.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    bench::registerMaskedCopyBenchmarks();
    bench::registerCollisionBenchmarks();
    bench::registerCompositionBenchmarks();
    bench::registerScrollingBenchmarks();

    bench::RatioReporter reporter(!verbose, filtered);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.complete() ? 0 : 1;
}
