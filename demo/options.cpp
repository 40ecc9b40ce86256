// Command-line parsing: every option with one value, checked strictly.
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace demo {
namespace {

// A whole decimal number within [low, high].
bool parseNumber(std::string_view text, int64_t low, int64_t high, int64_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

// A comma-separated list of frame numbers.
bool parseShots(std::string_view text, std::vector<int32_t>& shots) {
    shots.clear();
    while (!text.empty()) {
        size_t comma = text.find(',');
        int64_t frame = 0;
        if (!parseNumber(text.substr(0, comma), 1, 1000000000, frame)) return false;
        shots.push_back(static_cast<int32_t>(frame));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return !shots.empty();
}

}  // namespace

const char* usageText() {
    return "usage: demo [options]\n"
           "  --frames N     play N frames, then stop (default 600; 0 in a window: until Esc or a click)\n"
           "  --out DIR      write the pictures into DIR (default out/demo)\n"
           "  --shots LIST   frames to picture, e.g. 1,150,300 (default 1,150,300,600; the last frame always)\n"
           "  --seed S       seed of the game (default 1)\n"
           "  --depth D      the surface's Depth: 8, 16 or 32 (default 32)\n"
           "  --window       play in a real window when a display exists (arrow keys, Esc, click to stop)\n"
           "  --scripted     in a window, play the scripted input instead of the keyboard's\n"
           "  --hold         in a window, keep showing the last frame until Esc, a click or the window closes\n"
           "  --help         this text\n"
           "Without --window (or without a display) the demo plays its input script headless.\n";
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    options.shots = {1, 150, 300, 600};
    bool shotsGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        int64_t n = 0;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--window") {
            options.window = true;
        } else if (arg == "--hold") {
            options.hold = true;
        } else if (arg == "--scripted") {
            options.scripted = true;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            if (!parseNumber(v, 0, 100000000, n)) {
                error = "--frames takes a whole number from 0";
                return false;
            }
            options.frames = static_cast<int32_t>(n);
            options.framesGiven = true;
        } else if (arg == "--out") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--out takes a folder";
                return false;
            }
            options.outDir = std::string(v);
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            if (!parseNumber(v, 0, UINT32_MAX, n)) {
                error = "--seed takes a whole number from 0 to 4294967295";
                return false;
            }
            options.seed = static_cast<uint32_t>(n);
        } else if (arg == "--depth") {
            if (!value(v)) return false;
            if (!parseNumber(v, 8, 32, n) || (n != 8 && n != 16 && n != 32)) {
                error = "--depth takes 8, 16 or 32";
                return false;
            }
            options.depth = static_cast<int32_t>(n);
        } else if (arg == "--shots") {
            if (!value(v)) return false;
            if (!parseShots(v, options.shots)) {
                error = "--shots takes frame numbers from 1, separated by commas";
                return false;
            }
            shotsGiven = true;
        } else {
            error = "unknown option " + std::string(arg);
            return false;
        }
    }
    if (!shotsGiven && options.framesGiven && options.frames > 0) {
        // The default pictures spread over the frames asked for.
        int32_t n = options.frames;
        options.shots = {1, std::max(1, n / 4), std::max(1, n / 2)};
    }
    std::sort(options.shots.begin(), options.shots.end());
    options.shots.erase(std::unique(options.shots.begin(), options.shots.end()), options.shots.end());
    return true;
}

}  // namespace demo
