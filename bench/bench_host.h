// The stand-in host as the Linux benchmarks use it: the library's own code linked
// in, surfaces on windows, and the scenes' pictures made in it.
#pragma once

#include <cstdint>

#include "scene_model.h"
#include "standin_host.h"
#include "surface/surface_data.h"

namespace bench {

// The stand-in host, with the library registered in it on first use; also makes
// it the library's resolver again (a benchmark with a host of its own may have
// replaced it). Without `present` the host gives no device context for the
// window, so that presentation copies nothing to it.
standin::Host& useStandinHost(bool present = true);

// A sprite picture (see makeSpritePicture) and a backdrop picture, made in the stand-in host.
standin::HostObject spritePicture(int32_t size, uint32_t seed, int32_t depth = 32);
standin::HostObject backdropPicture(int32_t width, int32_t height);

// A SpriteSurface of width x height at (0, 0) on its own window, opened, at the Depth.
standin::HostObject newSurface(int32_t width, int32_t height, int32_t depth);

}  // namespace bench
