// The resolver between the stand-in host and the DLL.
#include "dll_host.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace bench {
namespace {

using Resolver = void* (*)(const char* name);
using Entry = void (*)(Resolver resolver);
using GraphicsGetter = void* (*)(void* control);
using GraphicsDC = HDC (*)(void* graphics);

Entry gPluginEntry = nullptr;
Resolver gHostResolver = nullptr;
std::vector<void*> gWindowGraphics;
bool gCopies = true;
uint64_t gCopyCount = 0;

// TARNGetControlGraphics, remembering the window Graphics it gives.
extern "C" void* benchControlGraphics(void* control) {
    auto real = reinterpret_cast<GraphicsGetter>(gHostResolver("TARNGetControlGraphics"));
    void* graphics = real != nullptr ? real(control) : nullptr;
    if (graphics != nullptr &&
        std::find(gWindowGraphics.begin(), gWindowGraphics.end(), graphics) == gWindowGraphics.end())
        gWindowGraphics.push_back(graphics);
    return graphics;
}

// TARNGraphicsDC: a window's context is counted, or withheld while copies are off.
extern "C" HDC benchGraphicsDC(void* graphics) {
    auto real = reinterpret_cast<GraphicsDC>(gHostResolver("TARNGraphicsDC"));
    if (std::find(gWindowGraphics.begin(), gWindowGraphics.end(), graphics) != gWindowGraphics.end()) {
        if (!gCopies) return nullptr;
        ++gCopyCount;
    }
    return real != nullptr ? real(graphics) : nullptr;
}

// The resolver the DLL gets.
extern "C" void* benchResolve(const char* name) {
    if (name != nullptr && std::strcmp(name, "TARNGetControlGraphics") == 0)
        return reinterpret_cast<void*>(&benchControlGraphics);
    if (name != nullptr && std::strcmp(name, "TARNGraphicsDC") == 0) return reinterpret_cast<void*>(&benchGraphicsDC);
    return gHostResolver(name);
}

// The entry point the host calls: the DLL's, with the resolver above.
void benchEntry(Resolver hostResolver) {
    gHostResolver = hostResolver;
    gWindowGraphics.clear();
    gPluginEntry(&benchResolve);
}

}  // namespace

bool loadPluginWithCopySwitch(standin::Host& host) {
    HMODULE module = LoadLibraryA(standin::Host::defaultPluginPath().c_str());
    if (module == nullptr) return false;
    gPluginEntry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "TARNPluginMain")));
    if (gPluginEntry == nullptr) return false;
    host.useEntryPoint(&benchEntry);
    return true;
}

void setWindowCopies(bool on) {
    gCopies = on;
}

uint64_t windowCopies() {
    return gCopyCount;
}

}  // namespace bench
