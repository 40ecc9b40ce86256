// The demo's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

constexpr int32_t kDefaultFrames = 600;
constexpr int32_t kMaxFrames = 1000000;

// A diagnostic switch of the plug-in: left as the environment has it, or set.
enum class Switch { Unset, Off, On };

struct Options {
    int32_t frames = kDefaultFrames;  // frames to play; 0: until Esc or a click (a window only)
    bool framesGiven = false;         // --frames was on the command line
    std::string outDir = "out/demo";
    bool window = false;    // show a real window when a display exists
    bool hold = false;      // keep the window open after the last frame
    bool scripted = false;  // play the input script in a window too
    bool grid = false;      // tile borders and labels
    uint32_t seed = 1;
    int32_t depth = 32;              // the surface's Depth
    std::vector<int32_t> shots;      // frames to picture, ascending; empty: the default
    Switch stats = Switch::Unset;    // SPRITESURFACE_STATS for this run
    Switch overlay = Switch::Unset;  // SPRITESURFACE_OVERLAY
    Switch check = Switch::Unset;    // SPRITESURFACE_CHECK
    bool help = false;
    bool version = false;
};

// Parses the arguments; on a bad one returns false with a message in `error`.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// The frames pictured in a game of `frames` frames (0: no limit): the ones asked
// for, or by default 1, a quarter and half of the game; the last frame is added
// by the game itself. False, with a message, when one lies beyond the last frame.
bool chooseShots(const Options& options, int32_t frames, std::vector<int32_t>& shots, std::string& error);

// The text of --help.
const char* usageText();

}  // namespace demo
