// Fixture of the scene engine's unit tests: a surface in the stand-in host with
// the library's code linked in, its record at hand, sprites made through
// NewSprite, and direct reads of the buffers' pixels. Pictures are made at
// depth 32 on a surface of Depth 32 (32-bit buffers), so colours stay exact.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/buffers.h"
#include "engine/change_marking.h"
#include "engine/compose_frame.h"
#include "engine/geometry.h"
#include "raster/offscreen_image.h"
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
};

}  // namespace scene_test
