// The frame loop's cost between frames: process CPU time per second of Run with
// SPRITESURFACE_IDLE=1 against without, at 16 ms a frame (FrameSpeed 1) with light
// frames (the target), and with 20 moving sprites at 16 and 266 ms a frame. The
// switch is read when the plug-in loads, so each run is a child process of this
// program that loads the plug-in with the variable set or not and reports its
// figure; the runs of each round go in a new random order.
#pragma once

#include "harness.h"

namespace bench {

// In a child started by measureRunLoop (its arguments say so): performs the run,
// prints its figure and returns true with the exit code; false in any other process.
bool runLoopChild(int argc, char** argv, int* exitCode);
// Adds the loop's section and row to the ratio table.
void addRunLoopRows();
// Runs the children, when the filter takes their cases, and records their
// figures; false when the filter takes neither case.
bool measureRunLoop(const RunSettings& settings);

}  // namespace bench
