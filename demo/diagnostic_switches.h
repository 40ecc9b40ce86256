// The demo's diagnostics: --stats and --overlay set the plug-in's switches for
// this run, and the statistics lines join the summary.
#pragma once

namespace demo {

// Takes --stats and --overlay out of the arguments, setting SPRITESURFACE_STATS
// and SPRITESURFACE_OVERLAY in this process's environment before the plug-in loads.
void takeDiagnosticSwitches(int& argc, char** argv);
// Prints the lines the plug-in wrote with OutputDebugStringA, as the stand-in
// captured them; on Windows, where a debug viewer shows them, a note instead.
void printDiagnosticLines();

}  // namespace demo
