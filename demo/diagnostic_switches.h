// The demo's diagnostics: --stats, --overlay and --check set the plug-in's
// switches for this run, and the lines the plug-in writes to the debugger output
// join the summary.
#pragma once

#include "options.h"

namespace demo {

// Sets SPRITESURFACE_STATS, SPRITESURFACE_OVERLAY and SPRITESURFACE_CHECK in this
// process's environment as the options ask (a switch not given is left as the
// environment has it), and forgets the debugger output so far; before the
// plug-in loads, which reads them.
void setDiagnosticSwitches(const Options& options);
// When some SPRITESURFACE_ variable is set: prints every line the plug-in wrote
// with OutputDebugStringA, as the stand-in captured it; on Windows, where a debug
// viewer shows them, a note instead.
void printDiagnosticLines();

}  // namespace demo
