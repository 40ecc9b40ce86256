// The Windows benchmark: the DLL loaded into the stand-in host on real GDI, each
// scene beside its references measured in the same run, the frame loop's CPU time
// with and without the idle switch, and one table of ratios.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"
#include "present_counter.h"
#include "ratio_table.h"
#include "run_loop.h"
#include "scenes.h"

namespace {

const char kUsage[] =
    "usage: spritesurface_bench_wine [--smoke] [--verbose] [--repetitions N] [--filter A,B]\n"
    "  --smoke          each case a few frames, one repetition: shows that it runs\n"
    "  --verbose        also each case's ms per frame (absolute times drift; compare ratios)\n"
    "  --repetitions N  rounds of interleaved repetitions (default 15; the frame loop's\n"
    "                   cases, a child process of a second's Run each, take at most 3)\n"
    "  --filter A,B     only cases whose names contain A or B (e.g. scroll_2,bitblt),\n"
    "                   and the rows they make\n";

}  // namespace

// Parses the options, makes the scenes, runs the cases and prints the table.
int main(int argc, char** argv) {
    if (int code = 0; bench::runLoopChild(argc, argv, &code)) return code;
    bench::RunSettings settings;
    for (int k = 1; k < argc; ++k) {
        const bool hasValue = k + 1 < argc;
        if (std::strcmp(argv[k], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(argv[k], "--smoke") == 0) {
            settings.repetitions = 1;
            settings.minSeconds = 0;
            settings.minFrames = 2;
            settings.warmupFrames = 1;
            settings.runSeconds = 0.2;
        } else if (std::strcmp(argv[k], "--verbose") == 0) {
            settings.verbose = true;
        } else if (std::strcmp(argv[k], "--repetitions") == 0 && hasValue && std::atoi(argv[k + 1]) > 0) {
            settings.repetitions = std::atoi(argv[++k]);
        } else if (std::strcmp(argv[k], "--filter") == 0 && hasValue) {
            settings.filter = argv[++k];
        } else {
            std::fprintf(stderr, "unknown option %s\n%s", argv[k], kUsage);
            return 2;
        }
    }

    standin::Host& host = standin::Host::instance();
    if (!standin::loadPluginCountingPresents(host)) {
        std::fprintf(stderr, "cannot load %s\n", standin::Host::defaultPluginPath().c_str());
        return 1;
    }
    bench::addRunLoopRows();
    bench::registerScenes(host);
    const bool scenesRan = bench::runCases(settings);
    if (scenesRan) bench::addSceneNotes();
    if (!bench::measureRunLoop(settings) && !scenesRan) {
        std::fprintf(stderr, "no case matches --filter %s\n", settings.filter.c_str());
        return 2;
    }
    for (const std::string& problem : host.lifetimeReport().problems) bench::addError("host: " + problem);
    return bench::printRatioTable(!settings.filter.empty()) ? 0 : 1;
}
