// A steady-state frame (sprites moving, none created or closed) makes no heap
// allocation. Every global operator new of the program (replaced, with a hook
// that counts) is counted while the
// frames run. On Linux the stand-in platform is a shared library standing for
// the system's GDI, whose handles are not the library's memory: an allocation
// with a stand-in frame on its stack is counted apart (on Windows GDI does not
// allocate through operator new at all). The scene runs on a minimal host of
// this file's own, which allocates nothing, with the library's code linked in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "allocation/allocation_hook.h"
#include "engine/buffers.h"
#include "engine/change_marking.h"
#include "engine/collision_tracker.h"
#include "engine/compose_frame.h"
#include "engine/diagnostics.h"
#include "engine/geometry.h"
#include "engine/scene_state.h"
#include "engine/scroll.h"
#include "host/host_routines.h"
#include "host/records.h"
#include "platform_api.h"
#include "raster/offscreen_image.h"
#include "raster/raster_services.h"
#include "reference/plain_collision.h"
#include "surface/frame_loop.h"

#if defined(__linux__)
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#endif

namespace {

constexpr int kMaxFrames = 24;

// What the counting operator new saw while counting was on.
struct AllocationLog {
    bool counting = false;
    long library = 0;   // allocations the library's own code made
    long platform = 0;  // allocations made inside the stand-in platform
    void* firstStack[kMaxFrames] = {};
    int firstDepth = 0;
};
AllocationLog gLog;

#if defined(__linux__)
// The executable segments of the stand-in platform's shared library.
struct CodeRange {
    uintptr_t begin, end;
};
CodeRange gPlatformCode[8];
int gPlatformRanges = 0;

// Records the executable segments of the loaded object that holds `address`.
int findObject(dl_phdr_info* info, size_t, void* address) {
    const uintptr_t wanted = reinterpret_cast<uintptr_t>(address);
    bool holds = false;
    for (int k = 0; k < info->dlpi_phnum; ++k) {
        const auto& h = info->dlpi_phdr[k];
        const uintptr_t begin = info->dlpi_addr + h.p_vaddr;
        if (h.p_type == PT_LOAD && wanted >= begin && wanted < begin + h.p_memsz) holds = true;
    }
    if (!holds) return 0;
    for (int k = 0; k < info->dlpi_phnum && gPlatformRanges < 8; ++k) {
        const auto& h = info->dlpi_phdr[k];
        if (h.p_type != PT_LOAD || (h.p_flags & PF_X) == 0) continue;
        const uintptr_t begin = info->dlpi_addr + h.p_vaddr;
        gPlatformCode[gPlatformRanges++] = {begin, begin + h.p_memsz};
    }
    return 1;
}

// Finds the stand-in's code once, and loads the unwinder before counting starts.
void preparePlatformRanges() {
    if (gPlatformRanges == 0) dl_iterate_phdr(&findObject, reinterpret_cast<void*>(&CreateCompatibleDC));
    void* frames[4];
    backtrace(frames, 4);
}

bool inPlatform(void* const* frames, int depth) {
    for (int f = 0; f < depth; ++f)
        for (int r = 0; r < gPlatformRanges; ++r)
            if (reinterpret_cast<uintptr_t>(frames[f]) >= gPlatformCode[r].begin &&
                reinterpret_cast<uintptr_t>(frames[f]) < gPlatformCode[r].end)
                return true;
    return false;
}
#endif

// Counts one allocation, sorting it by where it came from.
void noteAllocation() {
    if (!gLog.counting) return;
    gLog.counting = false;  // the unwinder must not count itself
    void* frames[kMaxFrames];
    int depth = 0;
#if defined(__linux__)
    depth = backtrace(frames, kMaxFrames);
    if (inPlatform(frames, depth)) {
        ++gLog.platform;
        gLog.counting = true;
        return;
    }
#endif
    if (gLog.library++ == 0) {
        for (int f = 0; f < depth; ++f) gLog.firstStack[f] = frames[f];
        gLog.firstDepth = depth;
    }
    gLog.counting = true;
}

// The hook of the replaced operator new: counts, never fails.
bool countHook(const void*) {
    noteAllocation();
    return false;
}

}  // namespace

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr uint32_t kPaintTileTag = 101, kNextFrameTag = 102, kCollisionTag = 103;

// The scene the host routines of this file serve: one surface on one window.
struct Scene {
    SurfaceData surface{};
    HDC windowDC = nullptr;
    HGDIOBJ windowPrevious = nullptr;
    HBITMAP windowBitmap = nullptr;
    std::vector<std::unique_ptr<OffscreenImage>> images;
    std::vector<SpriteData> sprites;
    std::vector<int32_t> velocity;     // dx, dy per sprite
    int32_t scrollX = 0, scrollY = 0;  // per frame, through scrollBuffers
    long collisions = 0;
};
Scene* gScene = nullptr;
int gGraphics = 0;  // the window's Graphics is this object's address

void lockObject(HostObject) {}
void unlockObject(HostObject) {}
HostBoolean inRuntime() {
    return 1;
}

void controlBounds(HostObject, HostRect* rect) {
    *rect = HostRect{0, 0, static_cast<int16_t>(kHeight), static_cast<int16_t>(kWidth)};
}
HostObject controlGraphics(HostObject) {
    return &gGraphics;
}
HDC graphicsDC(HostObject graphics) {
    return graphics == &gGraphics ? gScene->windowDC : nullptr;
}

// The program's NextFrame: every sprite moves, bouncing within a field a little
// larger than the screen, and the view scrolls when the case asks for it.
void onNextFrame(HostObject) {
    Scene& s = *gScene;
    for (size_t k = 0; k < s.sprites.size(); ++k) {
        SpriteData& sprite = s.sprites[k];
        int32_t& vx = s.velocity[2 * k];
        int32_t& vy = s.velocity[2 * k + 1];
        if (sprite.X + vx < s.surface.ScrollX - 40 || sprite.X + vx > s.surface.ScrollX + kWidth + 8) vx = -vx;
        if (sprite.Y + vy < s.surface.ScrollY - 40 || sprite.Y + vy > s.surface.ScrollY + kHeight + 8) vy = -vy;
        sprite.X += vx;
        sprite.Y += vy;
    }
    if (s.scrollX != 0 || s.scrollY != 0) scrollBuffers(&s.surface, s.scrollX, s.scrollY);
}
void onCollision(HostObject, HostObject, HostObject) {
    ++gScene->collisions;
}

void* eventInstance(HostObject, uint32_t tag) {
    if (tag == kNextFrameTag) return reinterpret_cast<void*>(&onNextFrame);
    if (tag == kCollisionTag) return reinterpret_cast<void*>(&onCollision);
    return nullptr;  // no PaintTile handler: tiles keep the backdrop
}

void* resolve(const char* name) {
    struct Entry {
        const char* name;
        void* address;
    };
    const Entry entries[] = {
        {"TARNLockObject", reinterpret_cast<void*>(&lockObject)},
        {"TARNUnlockObject", reinterpret_cast<void*>(&unlockObject)},
        {"TARNinRuntime", reinterpret_cast<void*>(&inRuntime)},
        {"GetEventInstance", reinterpret_cast<void*>(&eventInstance)},
        {"GetControlBounds", reinterpret_cast<void*>(&controlBounds)},
        {"TARNGetControlGraphics", reinterpret_cast<void*>(&controlGraphics)},
        {"TARNGraphicsDC", reinterpret_cast<void*>(&graphicsDC)},
    };
    for (const Entry& e : entries)
        if (std::string_view(e.name) == name) return e.address;
    return nullptr;
}

struct FrameCase {
    const char* name;
    int32_t scrollX, scrollY;
    bool diagnosed = false;  // every diagnostic switch on
};

// The diagnostics' lines: statistics, and any self-check report.
struct DiagnosticLines {
    long stats = 0;
    std::string check;
};
void noteLine(const char* line, void* context) {
    auto* lines = static_cast<DiagnosticLines*>(context);
    if (std::string_view(line).starts_with("SpriteSurface stats"))
        ++lines->stats;
    else if (lines->check.empty())
        lines->check = line;  // kept before counting starts
}

void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.name;
}

class SteadyStateAllocationTest : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override {
        gScene = &scene;
        setAllocationHook(&countHook);
        // Distinct event tags, as a host writes them at registration.
        gSurfaceEvents[static_cast<int>(SurfaceEvent::PaintTile)].eventTag = kPaintTileTag;
        gSurfaceEvents[static_cast<int>(SurfaceEvent::NextFrame)].eventTag = kNextFrameTag;
        gSurfaceEvents[static_cast<int>(SurfaceEvent::Collision)].eventTag = kCollisionTag;
        host::setResolver(&resolve);

        uint8_t* bits = nullptr;
        scene.windowBitmap = makeDibSection(kWidth, kHeight, 32, &bits);
        scene.windowDC = CreateCompatibleDC(nullptr);
        ASSERT_NE(scene.windowBitmap, nullptr);
        ASSERT_NE(scene.windowDC, nullptr);
        scene.windowPrevious = SelectObject(scene.windowDC, scene.windowBitmap);

        SurfaceData& surface = scene.surface;
        surface.Control = &scene;
        surface.Depth = 32;
        surface.TileOriginX = surface.TileOriginY = 64;
        surface.Sprites = PointerArray{64, nullptr, 0, 0};
        surface.Pictures = PointerArray{16, nullptr, 0, 0};
        surface.Raster = new RasterServices;
        surface.Collisions = CollisionTracker::create(&surface);
        ASSERT_NE(surface.Collisions, nullptr);

        scene.images.push_back(reference::makeDiscImage(32));
        scene.images.push_back(reference::makeDiscImage(20));
        constexpr int kSprites = 200;
        scene.sprites.assign(kSprites, SpriteData{});
        scene.velocity.resize(2 * kSprites);
        std::mt19937 random(7);
        for (int k = 0; k < kSprites; ++k) {
            SpriteData& s = scene.sprites[k];
            s.X = static_cast<int32_t>(random() % (kWidth + 32)) - 32;
            s.Y = static_cast<int32_t>(random() % (kHeight + 32)) - 32;
            s.Priority = k / 20;  // ascending, as the list keeps them
            s.Group = static_cast<int32_t>(random() % 4) + 1;
            s.HostObject = &s;
            s.CachedImage = scene.images[k % 2].get();
            s.Surface = &surface;
            s.NeedsRedraw = 1;
            s.Visible = 1;
            scene.velocity[2 * k] = static_cast<int32_t>(random() % 3) + 1;
            scene.velocity[2 * k + 1] = -(static_cast<int32_t>(random() % 3) + 1);
            ASSERT_TRUE(surface.Sprites.append(&s));
            surface.Collisions->addSprite(&s);
        }
        scene.scrollX = GetParam().scrollX;
        scene.scrollY = GetParam().scrollY;
        rebuildBuffers(&surface);
        ASSERT_NE(surface.ScreenBuffer, nullptr);
        if (GetParam().diagnosed) {
            diagnostics::setSink(&noteLine, &diagnosticLines);
            diagnostics::setSwitches({.stats = true, .overlay = true, .check = true});
        }
#if defined(__linux__)
        preparePlatformRanges();
#endif
    }

    void TearDown() override {
        gLog.counting = false;
        setAllocationHook(nullptr);
        SurfaceData& surface = scene.surface;
        diagnostics::setSwitches({});
        diagnostics::setSink(nullptr, nullptr);
        diagnostics::releaseSurface(&surface);
        releaseSceneState(&surface);
        CollisionTracker::release(surface.Collisions);
        delete surface.ScreenBuffer;
        delete surface.TileBuffer;
        delete surface.BackdropImage;
        std::free(surface.GridCells);
        delete surface.Raster;
        surface.Sprites.release();
        surface.Pictures.release();
        if (scene.windowDC != nullptr) {
            SelectObject(scene.windowDC, scene.windowPrevious);
            DeleteDC(scene.windowDC);
        }
        if (scene.windowBitmap != nullptr) DeleteObject(scene.windowBitmap);
        host::setResolver(nullptr);
        gScene = nullptr;
    }

    // Runs frames as Run does between its pacing checks.
    void frames(int count) {
        for (int k = 0; k < count; ++k) performFrame(&scene.surface);
    }

    // The first counted library allocation's return addresses, each as object+offset
    // (for addr2line), for the failure message.
    static std::string firstStack() {
        std::string text;
        char line[512];
        for (int f = 0; f < gLog.firstDepth; ++f) {
#if defined(__linux__)
            Dl_info info{};
            if (dladdr(gLog.firstStack[f], &info) != 0 && info.dli_fname != nullptr) {
                const uintptr_t offset =
                    reinterpret_cast<uintptr_t>(gLog.firstStack[f]) - reinterpret_cast<uintptr_t>(info.dli_fbase);
                std::snprintf(line, sizeof line, "\n  %s+0x%lx", info.dli_fname, static_cast<unsigned long>(offset));
                text += line;
                continue;
            }
#endif
            std::snprintf(line, sizeof line, "\n  %p", gLog.firstStack[f]);
            text += line;
        }
        return text.empty() ? " (no stack on this platform)" : text;
    }

    Scene scene;
    DiagnosticLines diagnosticLines;
};

TEST_P(SteadyStateAllocationTest, FramesAllocateNothing) {
    frames(60);  // warm-up: scratch storage reaches its working size
    // The counter sees an allocation made outside the platform.
    gLog = AllocationLog{};
    gLog.counting = true;
    ::operator delete(::operator new(16));
    gLog.counting = false;
    ASSERT_EQ(gLog.library, 1);

    const long collisionsBefore = scene.collisions;
    gLog = AllocationLog{};
    gLog.counting = true;
    frames(300);
    gLog.counting = false;

    // The scene is a working one: sprites meet, and the frames reach the window.
    EXPECT_GT(scene.collisions, collisionsBefore);
    EXPECT_EQ(gLog.library, 0) << gLog.library << " allocations in 300 frames (" << gLog.platform
                               << " more inside the platform stand-in); the first one's return addresses:"
                               << firstStack();
    if (GetParam().diagnosed) {
        EXPECT_EQ(diagnosticLines.stats, 360 / 60);
        EXPECT_EQ(diagnosticLines.check, "");  // the self-check finds this seeded scene right
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, SteadyStateAllocationTest,
                         ::testing::Values(FrameCase{"Moving", 0, 0}, FrameCase{"MovingAndScrolling", 5, -3},
                                           FrameCase{"MovingDiagnosed", 0, 0, true},
                                           FrameCase{"MovingAndScrollingDiagnosed", 5, -3, true}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

}  // namespace
