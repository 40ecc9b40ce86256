// The diagnostic switches of a demo run, and the plug-in's debugger output in its
// summary.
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

void setVariable(const char* name, Switch value) {
    if (value == Switch::Unset) return;
    const char* text = value == Switch::On ? "1" : "0";
#ifdef _WIN32
    SetEnvironmentVariableA(name, text);
#else
    setenv(name, text, 1);
#endif
}

// Whether some variable of this process's environment starts with SPRITESURFACE_.
bool diagnosticVariableSet() {
    static constexpr char kPrefix[] = "SPRITESURFACE_";
    char* block = GetEnvironmentStringsA();
    bool found = false;
    for (const char* entry = block; entry != nullptr && *entry != '\0'; entry += std::strlen(entry) + 1)
        found = found || std::strncmp(entry, kPrefix, sizeof kPrefix - 1) == 0;
    if (block != nullptr) FreeEnvironmentStringsA(block);
    return found;
}

}  // namespace

void setDiagnosticSwitches(const Options& options) {
    setVariable("SPRITESURFACE_STATS", options.stats);
    setVariable("SPRITESURFACE_OVERLAY", options.overlay);
    setVariable("SPRITESURFACE_CHECK", options.check);
#ifndef _WIN32
    Win32SubClearDebugText();
#endif
}

void printDiagnosticLines() {
    if (!diagnosticVariableSet()) return;
#ifdef _WIN32
    std::printf("diagnostics: written with OutputDebugStringA (a debug viewer shows them)\n");
#else
    // Each line as written; a text written without a newline ends its line too.
    const std::string text = Win32SubDebugText();
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::printf("%.*s\n", static_cast<int>(end - at), text.c_str() + at);
        at = end + 1;
    }
#endif
}

}  // namespace demo
