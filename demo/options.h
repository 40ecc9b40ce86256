// The demo's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct Options {
    int32_t frames = 600;          // frames to play; 0: until Esc or a click
    bool framesGiven = false;      // --frames was on the command line
    std::string outDir = "out/demo";
    bool window = false;           // show a real window when a display exists
    bool hold = false;             // keep the window open after the last frame
    bool scripted = false;         // play the input script in a window too
    uint32_t seed = 1;
    int32_t depth = 32;            // the surface's Depth
    std::vector<int32_t> shots;    // frames whose pictures are written
    bool help = false;
};

// Parses the arguments; on a bad one returns false with a message in `error`.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// The text of --help.
const char* usageText();

}  // namespace demo
