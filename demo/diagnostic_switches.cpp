// --stats and --overlay, and the statistics lines in the demo's summary.
#include "diagnostic_switches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include "win32sub_control.h"
#endif

namespace demo {

namespace {

bool gStats = false;
bool gOverlay = false;

void setVariable(const char* name) {
#ifdef _WIN32
    SetEnvironmentVariableA(name, "1");
#else
    setenv(name, "1", 1);
#endif
}

}  // namespace

void takeDiagnosticSwitches(int& argc, char** argv) {
    int kept = 1;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--stats") == 0)
            gStats = true;
        else if (std::strcmp(argv[k], "--overlay") == 0)
            gOverlay = true;
        else
            argv[kept++] = argv[k];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (gStats) setVariable("SPRITESURFACE_STATS");
    if (gOverlay) setVariable("SPRITESURFACE_OVERLAY");
#ifndef _WIN32
    Win32SubClearDebugText();
#endif
}

void printDiagnosticLines() {
    if (!gStats) return;
#ifdef _WIN32
    std::printf("statistics: written with OutputDebugStringA (a debug viewer shows them)\n");
#else
    const std::string text = Win32SubDebugText();
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, 20, "SpriteSurface stats:") == 0)
            std::printf("%.*s\n", static_cast<int>(end - at), text.c_str() + at);
        at = end + 1;
    }
#endif
}

}  // namespace demo
