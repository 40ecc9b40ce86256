// The counting resolver: two wrapped routines in front of the host's table.
#include "present_counter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace standin {
namespace {

using Resolver = void* (*)(const char* name);
using Entry = void (*)(Resolver resolver);
using GraphicsGetter = void* (*)(void* control);
using GraphicsDC = void* (*)(void* graphics);

Entry gPluginEntry = nullptr;
Resolver gHostResolver = nullptr;
std::vector<void*> gWindowGraphics;
uint64_t gPresents = 0;
bool gWindowContexts = true;

// TARNGetControlGraphics, remembering the Graphics it gives.
extern "C" void* countingControlGraphics(void* control) {
    auto real = reinterpret_cast<GraphicsGetter>(gHostResolver("TARNGetControlGraphics"));
    void* graphics = real != nullptr ? real(control) : nullptr;
    if (graphics != nullptr &&
        std::find(gWindowGraphics.begin(), gWindowGraphics.end(), graphics) == gWindowGraphics.end())
        gWindowGraphics.push_back(graphics);
    return graphics;
}

// TARNGraphicsDC, counting the requests for a window Graphics, or answering
// them with no context while window contexts are withheld.
extern "C" void* countingGraphicsDC(void* graphics) {
    auto real = reinterpret_cast<GraphicsDC>(gHostResolver("TARNGraphicsDC"));
    if (std::find(gWindowGraphics.begin(), gWindowGraphics.end(), graphics) != gWindowGraphics.end()) {
        if (!gWindowContexts) return nullptr;
        ++gPresents;
    }
    return real != nullptr ? real(graphics) : nullptr;
}

// The resolver the plug-in gets.
extern "C" void* countingResolve(const char* name) {
    if (name != nullptr && std::strcmp(name, "TARNGetControlGraphics") == 0)
        return reinterpret_cast<void*>(&countingControlGraphics);
    if (name != nullptr && std::strcmp(name, "TARNGraphicsDC") == 0)
        return reinterpret_cast<void*>(&countingGraphicsDC);
    return gHostResolver(name);
}

// The entry point the host calls: the plug-in's, with the counting resolver.
void countingEntry(Resolver hostResolver) {
    gHostResolver = hostResolver;
    gWindowGraphics.clear();
    gPluginEntry(&countingResolve);
}

// The plug-in's TARNPluginMain, or null.
Entry findEntry(const std::string& path) {
#ifdef _WIN32
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "TARNPluginMain")));
#else
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Entry>(dlsym(module, "TARNPluginMain"));
#endif
}

}  // namespace

bool loadPluginCountingPresents(Host& host, const std::string& path) {
    gPluginEntry = findEntry(path);
    if (gPluginEntry == nullptr) return false;
    gPresents = 0;
    host.useEntryPoint(&countingEntry);
    return true;
}

uint64_t presentCount() {
    return gPresents;
}

void giveWindowContexts(bool given) {
    gWindowContexts = given;
}

}  // namespace standin
