// Command-line parsing: every option with one value (after it, or after "="),
// checked strictly.
#include "options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "usage.h"

namespace demo {
namespace {

// A whole decimal number within [low, high].
bool parseNumber(std::string_view text, int64_t low, int64_t high, int64_t& value) {
    // from_chars stops at the first character that is not part of the number, so the ptr == end
    // test is what refuses "12x". Empty text or a number too big for int64_t comes back as an
    // error code. Callers use the value only after true.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

// A comma-separated list of frame numbers.
bool parseShots(std::string_view text, std::vector<int32_t>& shots) {
    // A second --shots replaces the first list instead of adding to it.
    shots.clear();
    while (!text.empty()) {
        size_t comma = text.find(',');
        int64_t frame = 0;
        // Without a comma, substr takes the whole rest. A leading or doubled comma gives an empty
        // piece, which parseNumber refuses. The upper bound keeps the cast to int32_t below
        // lossless.
        if (!parseNumber(text.substr(0, comma), 1, kMaxFrames, frame)) return false;
        shots.push_back(static_cast<int32_t>(frame));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Empty text, as in "--shots=", skips the loop and is refused here.
    return !shots.empty();
}

}  // namespace

const char* usageText() {
    return kUsageText;
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view inlineValue;
        bool hasInlineValue = false;
        // "--seed=7" becomes the name "--seed" and the value "7". The split is at the first "=",
        // so a folder given to --out may itself contain one. The value is cut out before arg is
        // shortened, which would lose it.
        if (size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
            inlineValue = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            hasInlineValue = true;
        }
        // Gives an option its value: the part after "=", or else the next argument, taken as it
        // stands. Advancing i keeps the main loop from reading that argument again as an option.
        auto value = [&](std::string_view& out) {
            if (hasInlineValue) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // A diagnostic switch: on alone or with =1, off with =0.
        auto diagnostic = [&](Switch& out) {
            // The next argument is left alone, so "--stats 0" sets the switch on and then fails on
            // "0" as an unknown option.
            if (hasInlineValue && inlineValue != "1" && inlineValue != "0") {
                error = std::string(arg) + " takes no value, or 1 (on) or 0 (off)";
                return false;
            }
            out = hasInlineValue && inlineValue == "0" ? Switch::Off : Switch::On;
            return true;
        };
        auto flag = [&](bool& out) {
            if (hasInlineValue) {
                error = std::string(arg) + " takes no value";
                return false;
            }
            out = true;
            return true;
        };
        std::string_view v;
        // Wide enough for every option's range, the full uint32_t seed included, so each range is
        // checked before the value is narrowed.
        int64_t n = 0;
        if (arg == "--help" || arg == "-h") {
            if (!flag(options.help)) return false;
        } else if (arg == "--version") {
            if (!flag(options.version)) return false;
        } else if (arg == "--window") {
            if (!flag(options.window)) return false;
        } else if (arg == "--hold") {
            if (!flag(options.hold)) return false;
        } else if (arg == "--scripted") {
            if (!flag(options.scripted)) return false;
        } else if (arg == "--grid") {
            if (!flag(options.grid)) return false;
        } else if (arg == "--stats") {
            if (!diagnostic(options.stats)) return false;
        } else if (arg == "--overlay") {
            if (!diagnostic(options.overlay)) return false;
        } else if (arg == "--check") {
            if (!diagnostic(options.check)) return false;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            // 0 passes here whatever came before, because --window may still follow; the pair is
            // checked after the loop.
            if (!parseNumber(v, 0, kMaxFrames, n)) {
                error = "--frames takes a whole number from 1 to " + std::to_string(kMaxFrames) +
                        " (0 with --window: until Esc or a click)";
                return false;
            }
            options.frames = static_cast<int32_t>(n);
            // Lets the caller tell an explicit --frames 600 from the default of 600, which a
            // window replaces with no limit.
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
            // The range alone would let 24 through; the second test leaves just the three depths.
            if (!parseNumber(v, 8, 32, n) || (n != 8 && n != 16 && n != 32)) {
                error = "--depth takes 8, 16 or 32";
                return false;
            }
            options.depth = static_cast<int32_t>(n);
        } else if (arg == "--shots") {
            if (!value(v)) return false;
            if (!parseShots(v, options.shots)) {
                error = "--shots takes frame numbers from 1 to " + std::to_string(kMaxFrames) + ", separated by commas";
                return false;
            }
        } else {
            error = "unknown option " + std::string(arg);
            return false;
        }
    }
    // Rules between options wait until all arguments are read, so that "--frames 0 --window" and
    // "--window --frames 0" are treated alike.
    if (options.framesGiven && options.frames == 0 && !options.window) {
        error = "--frames 0 (play until Esc or a click) needs --window";
        return false;
    }
    if (options.hold && !options.window) {
        error = "--hold needs --window: it keeps the window open after the last frame";
        return false;
    }
    if (options.scripted && !options.window) {
        error = "--scripted needs --window: a headless run always plays the script";
        return false;
    }
    // unique drops only equal neighbours, so the sort must come first: 30,10,30 becomes 10,30.
    // chooseShots also relies on the order when it takes back() as the latest frame.
    std::sort(options.shots.begin(), options.shots.end());
    options.shots.erase(std::unique(options.shots.begin(), options.shots.end()), options.shots.end());
    return true;
}

bool chooseShots(const Options& options, int32_t frames, std::vector<int32_t>& shots, std::string& error) {
    if (options.shots.empty()) {
        // A game without a limit has no quarter or half, so the default length stands in: 600
        // gives frames 1, 150 and 300.
        int32_t n = frames > 0 ? frames : kDefaultFrames;
        // max keeps very short games from asking for frame 0: with 3 frames, 3 / 4 is 0 and
        // becomes 1, and 3 / 2 is 1, so the list shrinks to a single 1. The values already ascend,
        // so unique needs no sort.
        shots = {1, std::max(1, n / 4), std::max(1, n / 2)};
        shots.erase(std::unique(shots.begin(), shots.end()), shots.end());
        return true;
    }
    // With no limit any frame number is accepted. On failure the caller's list is left untouched.
    if (frames > 0 && options.shots.back() > frames) {
        error =
            "--shots " + std::to_string(options.shots.back()) + " is after the last frame, " + std::to_string(frames);
        return false;
    }
    shots = options.shots;
    return true;
}

}  // namespace demo
