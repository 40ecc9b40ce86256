// A small host for the raster tests: pictures are pixel stores of a given depth
// drawn with one BitBlt, Graphics are memory contexts on a picture or on a
// window store, and one control has fixed bounds. Every routine the raster
// layer calls is counted. Objects live until the program ends, because the tile
// picture is kept by the library across tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/host_types.h"
#include "raster/raster_services.h"
#include "reference/gdi_sequence.h"

namespace rastertest {

struct Picture {
    reference::GdiStore store;
    Picture(int32_t width, int32_t height, int32_t depth) : store(width, height, depth) {}
};

struct Graphics {
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    Picture* picture = nullptr;  // null for the window's Graphics
};

// The process's test host; install() makes the library's host routines reach it.
struct TestHost {
    static TestHost& get();
    void install();

    // A picture of the size and depth, its store zero-filled.
    HostObject newPicture(int32_t width, int32_t height, int32_t depth);
    Picture* picture(HostObject object);
    Graphics* graphics(HostObject object);

    std::map<std::string, int> calls;  // per routine name, since the last install()
    std::map<HostObject, int> refs;    // references added minus dropped
    HostObject lastNewPicture = nullptr;
    int failNewPicture = 0;        // the next n newPicture calls answer nil
    int failGraphics = 0;          // the next n pluginPictureGraphicsGetter calls answer nil
    bool windowDCMissing = false;  // TARNGraphicsDC of the window answers nil

    // The control: bounds top 20, left 10, bottom 120, right 210, and a 300 x 200
    // 32-bit window store its Graphics draws on.
    HostObject control = reinterpret_cast<HostObject>(uintptr_t{0xC0});
    HostObject windowGraphics = nullptr;
    std::unique_ptr<reference::GdiStore> window;

    std::map<HostObject, std::unique_ptr<Picture>> pictures;
    std::map<HostObject, std::unique_ptr<Graphics>> graphicsObjects;
};

// Fixture: the host installed and counters cleared.
class RasterTest : public ::testing::Test {
protected:
    void SetUp() override;
    TestHost& host() { return TestHost::get(); }
    RasterServices services;
};

// Stored value of a pixel (bytes little-endian; 1 to 4 bytes).
uint32_t stored(const uint8_t* row, int32_t x, int32_t bytesPerPixel);
void store(uint8_t* row, int32_t x, int32_t bytesPerPixel, uint32_t value);
uint32_t storedAt(const OffscreenImage& image, int32_t x, int32_t y);
void storeAt(OffscreenImage& image, int32_t x, int32_t y, uint32_t value);

// A blank image whose store has the depth (8, 16, 24 or 32), filled by `value(x, y)`.
template <typename Fill>
std::unique_ptr<OffscreenImage> filledImage(int32_t width, int32_t height, int32_t depth, Fill value) {
    std::unique_ptr<OffscreenImage> image(
        new OffscreenImage(static_cast<int16_t>(width), static_cast<int16_t>(height), static_cast<int16_t>(depth)));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) storeAt(*image, x, y, value(x, y));
    return image;
}

// A picture of the depth filled by `value(x, y)` (stored values).
template <typename Fill>
HostObject filledPicture(int32_t width, int32_t height, int32_t depth, Fill value) {
    HostObject object = TestHost::get().newPicture(width, height, depth);
    reference::GdiStore& s = TestHost::get().picture(object)->store;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) store(s.row(y), x, depth / 8, value(x, y));
    return object;
}

// The first pixel (x, y) where two stores of one size and depth differ, as text;
// empty when they agree. Row padding is not compared.
std::string firstDifference(const uint8_t* a, int32_t strideA, const uint8_t* b, int32_t strideB, int32_t width,
                            int32_t height, int32_t depth);
std::string firstDifference(const OffscreenImage& image, const reference::GdiStore& twin);
std::string firstDifference(const OffscreenImage& a, const OffscreenImage& b);

}  // namespace rastertest
