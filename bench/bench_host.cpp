// The stand-in host with the library linked in, and surfaces on its windows.
#include "bench_host.h"

#include "host/host_routines.h"

// Sets up the one shared host, registering the library's entry point once, and builds pictures and
// surfaces in it. Each helper goes through useStandinHost, so none needs an earlier setup call.
extern "C" void TARNPluginMain(void* (*resolver)(const char* name)) noexcept;

namespace bench {

standin::Host& useStandinHost(bool present) {
    static bool registered = false;
    standin::Host& host = standin::Host::instance();
    // Later calls skip the reset, because benchmarks keep their scenes' controls across runs.
    if (!registered) {
        host.reset();
        host.useEntryPoint(&TARNPluginMain);
        registered = true;
    }
    // Applied on every call, so the helpers below, which use the default, end an earlier present =
    // false: build the scene first, then withhold the context.
    host.withhold("TARNGraphicsDC", !present);
    host::setResolver(&standin::Host::resolve);
    return host;
}

standin::HostObject spritePicture(int32_t size, uint32_t seed, int32_t depth) {
    return makeSpritePicture(useStandinHost(), size, seed, depth);
}

standin::HostObject backdropPicture(int32_t width, int32_t height) {
    return makeBackdropPicture(useStandinHost(), width, height);
}

standin::HostObject newSurface(int32_t width, int32_t height, int32_t depth) {
    standin::Host& host = useStandinHost();
    standin::Window* window = host.newWindow(width, height);
    standin::HostObject control = host.newControl(window, "SpriteSurface", 0, 0, width, height);
    host.openControl(control);
    host.setInteger(control, "Depth", depth);
    return control;
}

}  // namespace bench
