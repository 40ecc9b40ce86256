// Scroll on a 640 x 480 surface with 200 sprites, by 1, 8 and 64 pixels a frame,
// against a full rebuildBuffers of the same state; and presentation of every cell
// against one memcpy of the window's bytes.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_host.h"
#include "engine/buffers.h"
#include "engine/change_marking.h"
#include "engine/compose_frame.h"
#include "engine/geometry.h"
#include "engine/scene_state.h"
#include "ratio_table.h"
#include "sprite/sprite_data.h"
#include "surface/surface_control.h"

namespace bench {
namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kSize = 32;
constexpr int32_t kRange = 640;  // the view goes back and forth over this many pixels
constexpr uint32_t kSprites = 200;

// A surface whose view moves back and forth; sprites stand still in the surface.
struct ScrollScene {
    // The handle for calls made through the host; `surface` is the engine's data behind the same
    // control, which the benchmarks also use directly.
    standin::HostObject control = nullptr;
    SurfaceData* surface = nullptr;
    // 1 or -1. It lives in the scene, so a later repetition carries on from where the view was
    // left.
    int32_t direction = 1;
};

// Surfaces by name, made on first use and kept.
ScrollScene& scrollScene(const std::string& name) {
    // Scenes are held by pointer, so references already handed out stay valid when the vector
    // grows.
    static std::vector<std::pair<std::string, std::unique_ptr<ScrollScene>>> scenes;
    for (auto& [key, scene] : scenes)
        if (key == name) return *scene;
    standin::Host& host = useStandinHost();
    auto scene = std::make_unique<ScrollScene>();
    scene->control = newSurface(kWidth, kHeight, 32);
    scene->surface = surfaceData(scene->control);
    standin::HostObject backdrop = backdropPicture(64, 64);
    host.setPicture(scene->control, "Backdrop", backdrop);
    host.unlock(backdrop);
    std::vector<standin::HostObject> pictures;
    for (int32_t k = 0; k < 4; ++k) pictures.push_back(spritePicture(kSize, 200 + k));
    // No sprite moves, and the field is 640 + 640 = 1280 wide, which covers all the view can show
    // as it scrolls from 0 to 640. The fixed seed gives every scene the same sprites, and
    // `m.picture` stays within the 4 pictures made above.
    for (const SceneSprite& m : sceneSprites(kSprites, 0, kWidth + kRange, kHeight, kSize, 4, 99)) {
        standin::HostObject sprite =
            host.call<standin::HostObject>(scene->control, "NewSprite", pictures[m.picture], m.x, m.y);
        host.setInteger(sprite, "Priority", m.priority);
    }
    // Released only now, because several sprites are made from the same picture.
    for (standin::HostObject p : pictures) host.unlock(p);
    checkSize(scene->surface);
    // Composes the first frame here, before the caller's timed loop, so that set-up is not
    // measured.
    composeFrame(scene->surface);
    scenes.emplace_back(name, std::move(scene));
    // `scene` has been moved from, so the reference must come from the vector.
    return *scenes.back().second;
}

// The next step of the view's back-and-forth, by `by` pixels.
int32_t nextStep(ScrollScene& s, int32_t by) {
    const int32_t x = s.surface->ScrollX;
    // Turns round when the next step would leave 0 to kRange. With `by` = 64 the view reaches 640
    // after ten steps; the next would give 704, so the result is -64. The position is read from
    // the surface, so the caller must apply each step before asking for another. The steps 1, 8
    // and 64 all divide 640, so the view reaches both ends exactly.
    if (x + by * s.direction > kRange || x + by * s.direction < 0) s.direction = -s.direction;
    return by * s.direction;
}

// The window's bytes, copied whole: the memory limit of a presentation.
struct WindowBytes {
    // 640 x 480 x 4 = 1,228,800 bytes. Filling both buffers touches their memory before the timed
    // copies begin.
    std::vector<uint8_t> from = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 4, 1);
    std::vector<uint8_t> to = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 4, 2);
};

}  // namespace

void registerScrollingBenchmarks() {
    addSection("scrolling 640 x 480 at Depth 32, tiled backdrop, 200 sprites standing in the surface");
    for (const int32_t by : {1, 8, 64}) {
        const std::string step = std::to_string(by);
        for (const bool present : {true, false}) {
            const std::string tail = present ? "" : "_no_window";
            // The body runs long after this loop has ended, so it captures the loop's values by
            // copy.
            add("scroll/" + step + "/library" + tail, [by, step, present, tail](benchmark::State& state) {
                standin::Host& host = useStandinHost(present);
                // The library and the rebuild benchmarks use differently named scenes, so neither
                // disturbs the other's scroll position or direction.
                ScrollScene& s = scrollScene("scroll" + step + tail);
                for (auto _ : state) host.call<void>(s.control, "Scroll", nextStep(s, by), 0);
                // Goes back to the default host setting, since the benchmarks run interleaved and
                // the next one may expect it.
                useStandinHost();
            });
            add("scroll/" + step + "/rebuild" + tail, [by, step, present, tail](benchmark::State& state) {
                useStandinHost(present);
                ScrollScene& s = scrollScene("rebuild" + step + tail);
                for (auto _ : state) {
                    // Moves the view directly, without the control's Scroll. The position must
                    // change before the buffers are rebuilt, and the frame is composed from the
                    // rebuilt buffers.
                    s.surface->ScrollX += nextStep(s, by);
                    rebuildBuffers(s.surface);
                    composeFrame(s.surface);
                }
                useStandinHost();
            });
        }
        // These names must match the registered ones letter for letter; a mistyped name shows as
        // "not run", or vanishes from a filtered run.
        addRatio("Scroll(" + step + ", 0) with its frame / rebuild and frame", "scroll/" + step + "/library",
                 "scroll/" + step + "/rebuild");
        addRatio("Scroll(" + step + ", 0) / rebuild, both without window copy", "scroll/" + step + "/library_no_window",
                 "scroll/" + step + "/rebuild_no_window");
    }

    // A jump of 6400 pixels, there and back, on a surface without a PaintTile
    // handler: the TileBuffer laid once, against the steps a tile at a time.
    for (const auto& [variant, plain] :
         {std::pair{"one_lay", uint8_t{0}}, std::pair{"tile_steps", uint8_t{kPlainStrip}}}) {
        add(std::string("scroll_far/") + variant, [variant, plain](benchmark::State& state) {
            standin::Host& host = useStandinHost();
            ScrollScene& s = scrollScene(std::string("far_") + variant);
            // Set on every run and put back to 0 after the loop, so the choice does not outlast
            // the measurement.
            setPlainPaths(s.surface, plain);
            for (auto _ : state) {
                // Ten window widths at once, without the range check of nextStep. The sprites end
                // at x = 1280, so the far end shows only backdrop. After an odd number of
                // iterations the view stays out there, and the stored direction brings it back in
                // the next run.
                host.call<void>(s.control, "Scroll", 6400 * s.direction, 0);
                s.direction = -s.direction;
            }
            setPlainPaths(s.surface, 0);
        });
    }
    addRatio("Scroll far / one tile at a time, without a PaintTile handler", "scroll_far/one_lay",
             "scroll_far/tile_steps");

    add("present/all_cells", [](benchmark::State& state) {
        useStandinHost();
        ScrollScene& s = scrollScene("present");
        for (auto _ : state) {
            // Marks the whole window again before each frame, so that every iteration has all
            // cells to present.
            markCells(s.surface, 0, 0, kWidth, kHeight);
            composeFrame(s.surface);
        }
    });
    add("present/all_but_one_cell", [](benchmark::State& state) {
        useStandinHost();
        ScrollScene& s = scrollScene("present");
        const size_t cells = static_cast<size_t>(s.surface->GridColumns) * s.surface->GridRows;
        for (auto _ : state) {
            // Writes the marks directly, one byte per cell, then clears the first, so the frame
            // can't be treated as wholly changed.
            std::memset(s.surface->GridCells, 1, cells);
            s.surface->GridCells[0] = 0;
            composeFrame(s.surface);
        }
    });
    add("present/nothing_changed", [](benchmark::State& state) {
        useStandinHost();
        ScrollScene& s = scrollScene("present");
        // Nothing is marked between frames, which leaves the cost of a frame that finds no work.
        for (auto _ : state) composeFrame(s.surface);
    });
    add("present/memcpy_window", [](benchmark::State& state) {
        // Static, so the buffers are allocated and filled once, outside the timed loop, and kept
        // for later repetitions.
        static WindowBytes bytes;
        for (auto _ : state) {
            std::memcpy(bytes.to.data(), bytes.from.data(), bytes.to.size());
            // Makes the compiler assume that memory is read, so that it keeps copies whose result
            // nothing uses.
            benchmark::ClobberMemory();
        }
    });
    // The next three rows share one reference, so filtering out the memcpy benchmark drops them
    // all. Like the other rows here they have no limit and print without a target.
    addRatio("frame presenting every cell (one copy) / memcpy of window", "present/all_cells", "present/memcpy_window");
    addRatio("frame presenting 19 of 20 cells / memcpy of window", "present/all_but_one_cell", "present/memcpy_window");
    addRatio("frame with nothing changed / memcpy of window", "present/nothing_changed", "present/memcpy_window");
}

}  // namespace bench
