// Fixture of the scene engine's unit tests: a surface in the stand-in host with
// the library's code linked in, its record at hand, sprites made through
// NewSprite, and direct reads of the buffers' pixels. Pictures are made at
// depth 32 on a surface of Depth 32 (32-bit buffers), so colours stay exact.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/buffers.h"
#include "engine/change_marking.h"
#include "engine/compose_frame.h"
#include "engine/geometry.h"
#include "engine/scene_state.h"
#include "pictures.h"
#include "raster/offscreen_image.h"
#include "sprite/sprite_class.h"
#include "sprite/sprite_data.h"
#include "surface/frame_loop.h"
#include "surface/keyboard.h"
#include "surface/surface_control.h"
#include "surface/surface_data.h"
#include "surface/surface_methods.h"
#include "unit_host_test.h"

namespace scene_test {

// One PaintTile event as the handler saw it.
struct TileEvent {
    int32_t xpos;
    int32_t ypos;
    bool operator==(const TileEvent&) const = default;
};

// The colour (COLORREF) of a pixel of a 24- or 32-bit image.
inline uint32_t pixelOf(const OffscreenImage* image, int32_t x, int32_t y) {
    const uint8_t* p = image->row(y) + x * image->bytesPerPixel();
    return p[2] | (p[1] << 8) | (p[0] << 16);
}

// Fills a rectangle of a 24- or 32-bit image with a colour, clipped.
inline void fillImage(OffscreenImage* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    for (int32_t row = std::max(y, 0); row < std::min(y + h, image->height); ++row)
        for (int32_t col = std::max(x, 0); col < std::min(x + w, image->width); ++col) {
            uint8_t* p = image->row(row) + col * image->bytesPerPixel();
            p[0] = static_cast<uint8_t>(colour >> 16);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour);
        }
}

// A colour no picture of the tests uses: marks ScreenBuffer pixels that no
// erase or draw has touched since.
inline constexpr uint32_t kPoison = 0x5A3C1E;
// The tile background the fixture's PaintTile handler paints.
inline constexpr uint32_t kGround = 0x336699;

class SceneTest : public UnitHostTest {
protected:
    standin::HostObject control = nullptr;
    SurfaceData* surface = nullptr;
    std::vector<TileEvent> tileEvents;

    // A surface of w x h at Depth 32 over a backdrop of kGround.
    void makeScene(int w = 200, int h = 100) {
        control = makeSurface(w, h);
        ASSERT_NE(control, nullptr);
        surface = surfaceData(control);
        host.setInteger(control, "Depth", 32);
        host.setPicture(control, "Backdrop", makePicture(64, 64, kGround));
    }
    // Logs the PaintTile events of the fixture's surface and paints each tile
    // kGround, then runs `also` when given.
    void logTiles(std::function<void(standin::HostObject g, int32_t xpos, int32_t ypos)> also = nullptr) {
        host.onPaintTile(control, [this, also](standin::HostObject, standin::HostObject g, int32_t xpos, int32_t ypos) {
            tileEvents.push_back({xpos, ypos});
            host.graphicsFillRect(g, 0, 0, 64, 64, kGround);
            if (also) also(g, xpos, ypos);
        });
    }
    // A sprite of one colour made with NewSprite; the fixture owns it.
    SpriteData* newSprite(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
        return newSprite(x, y, makePicture(w, h, colour));
    }
    // A sprite showing the picture, made with NewSprite; the fixture owns it.
    SpriteData* newSprite(int32_t x, int32_t y, standin::HostObject picture) {
        standin::HostObject object = own(host.call<standin::HostObject>(control, "NewSprite", picture, x, y));
        EXPECT_NE(object, nullptr);
        return object != nullptr ? spriteData(object) : nullptr;
    }
    // The sprite's position in the surface's list.
    uint32_t positionOf(const SpriteData* sprite) const {
        uint32_t i = 0;
        while (i < surface->Sprites.count && surface->Sprites[i] != sprite) ++i;
        EXPECT_LT(i, surface->Sprites.count) << "the sprite is not on the surface";
        return i;
    }
    void setPriority(SpriteData* sprite, int32_t priority) {
        host.setInteger(sprite->HostObject, "Priority", priority);
    }
    // Builds the buffers and composes once, as Update does.
    void frame() {
        checkSize(surface);
        composeFrame(surface);
    }
    // Fills the whole ScreenBuffer with kPoison.
    void poisonScreen() {
        fillImage(surface->ScreenBuffer, 0, 0, surface->ScreenBuffer->width, surface->ScreenBuffer->height, kPoison);
    }
    uint32_t screenPixel(int32_t x, int32_t y) const { return pixelOf(surface->ScreenBuffer, x, y); }
    // True when every ScreenBuffer pixel of the rectangle has the colour.
    bool screenAll(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) const {
        for (int32_t row = y; row < y + h; ++row)
            for (int32_t col = x; col < x + w; ++col)
                if (screenPixel(col, row) != colour) return false;
        return true;
    }
    // The set cells, as "i,j" names in row-major order.
    std::vector<std::string> setCells() const {
        std::vector<std::string> cells;
        for (int32_t j = 0; j < surface->GridRows; ++j)
            for (int32_t i = 0; i < surface->GridColumns; ++i)
                if (surface->GridCells[j * surface->GridColumns + i])
                    cells.push_back(std::to_string(i) + "," + std::to_string(j));
        return cells;
    }
    void clearCells() {
        for (int32_t k = 0; k < surface->GridColumns * surface->GridRows; ++k) surface->GridCells[k] = 0;
    }

    // Twins: two surfaces given the same scene and changed alike frame by frame,
    // one composing the plain way, so that their pixels can be compared.
    struct Twin {
        standin::HostObject control;
        SurfaceData* surface;
        std::vector<standin::HostObject> sprites;
    };
    // Both twins: w x h at Depth 32 over one checker backdrop; the first takes
    // the plain paths given (PlainPath bits).
    void makeTwins(Twin (&twins)[2], int32_t w, int32_t h, uint8_t firstPlain) {
        const standin::HostObject backdrop = own(pictures::checker(48, 40, 8, 0x806040, 0x204080));
        for (Twin& twin : twins) {
            twin.control = makeSurface(w, h);
            twin.surface = surfaceData(twin.control);
            host.setInteger(twin.control, "Depth", 32);
            host.setPicture(twin.control, "Backdrop", backdrop);
        }
        setPlainPaths(twins[0].surface, firstPlain);
    }
    // The twins' pictures: masked with holes, a frame, a checker with white, a bar.
    std::vector<standin::HostObject> twinPictures() {
        return {
            own(pictures::withHoles(32, 32, 0x0000C0, {pictures::Area{5, 5, 10, 20}, pictures::Area{20, 0, 10, 4}})),
            own(pictures::frame(40, 26, 3, 0x00C000)),
            own(pictures::checker(17, 33, 4, 0x404040, pictures::kWhite)),
            own(pictures::solid(9, 70, 0x00C0C0)),
        };
    }
    // One change of one sprite: kind 0 moves it by (a, b), kind 1 puts it at
    // screen position (a, b), kind 2 shows picture a (none from 4 on).
    struct SpriteChange {
        size_t sprite;
        int kind;
        int32_t a, b;
    };
    void applyChange(const Twin& twin, const SpriteChange& c, const std::vector<standin::HostObject>& pictureSet) {
        const bool shown = c.kind == 2 && c.a < 4;
        changeSprite(twin.sprites[c.sprite], c.kind, c.a, c.b, shown ? pictureSet[static_cast<size_t>(c.a)] : nullptr);
    }
    // Where the twins' ScreenBuffers, then their windows, first differ over
    // w x h; "" when they agree.
    // Rows that are equal byte for byte are passed over whole.
    std::string firstTwinDifference(const Twin (&twins)[2], int32_t w, int32_t h) const {
        const standin::Window* windows[2] = {windowOf(twins[0].control), windowOf(twins[1].control)};
        const OffscreenImage* screens[2] = {twins[0].surface->ScreenBuffer, twins[1].surface->ScreenBuffer};
        const auto screenBytes = static_cast<size_t>(w) * static_cast<size_t>(screens[0]->bytesPerPixel());
        for (int32_t y = 0; y < h; ++y) {
            const bool screenRow = std::memcmp(screens[0]->row(y), screens[1]->row(y), screenBytes) == 0;
            const bool windowRow = std::memcmp(windows[0]->pixels() + static_cast<size_t>(y) * windows[0]->stride(),
                                               windows[1]->pixels() + static_cast<size_t>(y) * windows[1]->stride(),
                                               static_cast<size_t>(w) * 4) == 0;
            if (screenRow && windowRow) continue;
            for (int32_t x = 0; x < w; ++x) {
                const std::string at = std::to_string(x) + "," + std::to_string(y);
                if (pixelOf(screens[1], x, y) != pixelOf(screens[0], x, y)) return "ScreenBuffer at " + at;
                if (windows[1]->pixel(x, y) != windows[0]->pixel(x, y)) return "window at " + at;
            }
        }
        return "";
    }
    // One frame of a twin scene: a scroll, a tile repaint (column -1 for none),
    // the sprites' changes; the same for both twins.
    struct TwinFrame {
        int32_t scrollX = 0, scrollY = 0;
        int32_t repaintColumn = -1, repaintRow = 0;
        std::vector<SpriteChange> changes;
    };
    // A seeded twin scene: `sprites` sprites of the twins' pictures at random
    // places (with random priorities below `priorities`, or NewSprite's when 0),
    // then `frames` frames from `next(frame, pick)`, each applied to both twins,
    // composed (the ScreenBuffers first filled with kPoison when `poison`) and
    // compared; the first twin takes the plain paths given.
    struct TwinRun {
        int32_t width, height;
        uint8_t plain;
        uint32_t seed;
        int sprites, frames;
        int32_t priorities = 0;
        bool poison = false;
    };
    using Pick = std::function<int32_t(int32_t n)>;
    void runTwins(const TwinRun& run, const std::function<TwinFrame(int frame, const Pick& pick)>& next) {
        const std::vector<standin::HostObject> pictureSet = twinPictures();
        Twin sides[2];
        makeTwins(sides, run.width, run.height, run.plain);
        std::mt19937 random(run.seed);
        const Pick pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        for (int k = 0; k < run.sprites; ++k) {
            const standin::HostObject picture = pictureSet[static_cast<size_t>(pick(4))];
            const int32_t x = pick(run.width + 80) - 40, y = pick(run.height + 80) - 40;
            const int32_t priority = run.priorities > 0 ? pick(run.priorities) : 0;
            for (Twin& side : sides) {
                side.sprites.push_back(own(host.call<standin::HostObject>(side.control, "NewSprite", picture, x, y)));
                if (run.priorities > 0) host.setInteger(side.sprites.back(), "Priority", priority);
            }
        }
        for (int frame = 0; frame < run.frames; ++frame) {
            const TwinFrame step = next(frame, pick);
            for (Twin& side : sides) {
                if (step.scrollX != 0 || step.scrollY != 0)
                    host.call(side.control, "Scroll", step.scrollX, step.scrollY);
                if (step.repaintColumn >= 0) host.call(side.control, "PaintTile", step.repaintColumn, step.repaintRow);
                for (const SpriteChange& c : step.changes) applyChange(side, c, pictureSet);
                checkSize(side.surface);
                OffscreenImage* screen = side.surface->ScreenBuffer;
                if (run.poison) fillImage(screen, 0, 0, screen->width, screen->height, kPoison);
                composeFrame(side.surface);
            }
            ASSERT_EQ(firstTwinDifference(sides, run.width, run.height), "") << "frame " << frame;
        }
        closeTwinSprites(sides);
    }
    // Closes every sprite of both twins.
    void closeTwinSprites(const Twin (&twins)[2]) {
        for (const Twin& twin : twins)
            for (standin::HostObject sprite : twin.sprites) host.call(sprite, "Close");
    }
};

}  // namespace scene_test
