// paintTile: the tile is lent to the handler through one process-wide tile
// picture, made again only when the depth it is lent at changes, and drawn back
// afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "raster/offscreen_image.h"
#include "raster_test_host.h"

#ifndef _WIN32
#include "win32sub_control.h"
#endif

namespace rastertest {
namespace {

using PaintTileTest = RasterTest;

// What the handler saw, and what it paints: the tile picture's pixel (0, 0) on
// entry is recorded, then its top row is set to `paint`.
struct HandlerLog {
    int calls = 0;
    HostObject control = nullptr;
    HostObject graphics = nullptr;
    int32_t xpos = 0, ypos = 0;
    uint32_t seenAtOrigin = 0;
    int32_t lentDepth = 0;
    uint32_t paint = 0;
};
HandlerLog gLog;

void recordingHandler(HostObject control, HostObject graphics, int32_t xpos, int32_t ypos) {
    ++gLog.calls;
    gLog.control = control;
    gLog.graphics = graphics;
    gLog.xpos = xpos;
    gLog.ypos = ypos;
    Graphics* g = TestHost::get().graphics(graphics);
    if (g == nullptr) return;
    GdiFlush();
    reference::GdiStore& s = g->picture->store;
    gLog.seenAtOrigin = stored(s.row(0), 0, s.depth / 8);
    gLog.lentDepth = s.depth;
    for (int32_t x = 0; x < 64; ++x) store(s.row(0), x, s.depth / 8, gLog.paint);
}

void* handler() {
    return reinterpret_cast<void*>(&recordingHandler);
}

// Leaves the process's tile picture at a depth none of these tests uses first.
void settleTileAt(RasterServices& services, int16_t depth) {
    std::unique_ptr<OffscreenImage> image(services.blankImage(64, 64, depth));
    image->paintTile(handler(), nullptr, 0, 0, 0, 0);
}

// A 32-bit image lends its tiles through a 24-bit picture, and gets back exactly
// what the handler painted.
TEST_F(PaintTileTest, LendsTheTileAndDrawsTheResultBack) {
    const HostObject control = host().control;
    for (int32_t depth : {8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        const auto original = [&](int32_t x, int32_t y) {
            return depth == 8 ? static_cast<uint32_t>((x + y) % 200) : static_cast<uint32_t>(x * 256 + y);
        };
        auto image = filledImage(192, 128, depth, original);
        gLog = HandlerLog{};
        gLog.paint = depth == 8 ? 43u : 0x1234u;
        host().calls.clear();
        image->paintTile(handler(), control, 2, -3, 64, 32);

        EXPECT_EQ(gLog.calls, 1);
        EXPECT_EQ(gLog.control, control);
        EXPECT_EQ(gLog.xpos, 2);
        EXPECT_EQ(gLog.ypos, -3);
        EXPECT_NE(gLog.graphics, nullptr);
        EXPECT_EQ(gLog.seenAtOrigin, original(64, 32));
        EXPECT_EQ(gLog.lentDepth, depth == 32 ? 24 : depth);
        // The handler's top row lands on row 32 from column 64; every other pixel
        // is the image's own, copied out and back or never touched.
        for (int32_t y = 0; y < 128; ++y) {
            for (int32_t x = 0; x < 192; ++x) {
                const bool painted = y == 32 && x >= 64 && x < 128;
                ASSERT_EQ(storedAt(*image, x, y), painted ? gLog.paint : original(x, y)) << x << ", " << y;
            }
        }
        EXPECT_EQ(host().refs[gLog.graphics], 0);  // dropped exactly once
    }
}

TEST_F(PaintTileTest, MakesATilePictureOnlyWhenTheDepthChanges) {
    settleTileAt(services, 24);
    const HostObject atTwentyFour = host().lastNewPicture;
    host().calls.clear();
    settleTileAt(services, 32);  // lent at 24 bits: the same picture
    EXPECT_EQ(host().calls["newPicture"], 0);

    std::unique_ptr<OffscreenImage> eight(services.blankImage(64, 64, 8));
    std::unique_ptr<OffscreenImage> sixteen(services.blankImage(128, 64, 16));
    eight->paintTile(handler(), nullptr, 0, 0, 0, 0);
    EXPECT_EQ(host().calls["newPicture"], 1);
    const HostObject atEight = host().lastNewPicture;
    EXPECT_EQ(host().picture(atEight)->store.depth, 8);
    EXPECT_EQ(host().picture(atEight)->store.width, 64);
    if (atTwentyFour != nullptr) {
        EXPECT_EQ(host().refs[atTwentyFour], 0);
    }

    sixteen->paintTile(handler(), nullptr, 0, 0, 0, 0);
    sixteen->paintTile(handler(), nullptr, 1, 0, 64, 0);
    EXPECT_EQ(host().calls["newPicture"], 2);
    EXPECT_EQ(host().refs[atEight], 0);
    EXPECT_EQ(host().refs[host().lastNewPicture], 1);  // the library's one reference
}

// After the host starts afresh the old picture is neither used nor dropped.
TEST_F(PaintTileTest, AForgottenTilePictureIsMadeAgain) {
    settleTileAt(services, 24);
    settleTileAt(services, 16);
    const HostObject old = host().lastNewPicture;
    ASSERT_NE(old, nullptr);
    const int oldRefs = host().refs[old];
    forgetTilePicture();
    host().calls.clear();
    settleTileAt(services, 16);
    EXPECT_EQ(host().calls["newPicture"], 1);
    EXPECT_NE(host().lastNewPicture, old);
    EXPECT_EQ(host().refs[old], oldRefs);
}

TEST_F(PaintTileTest, NoHandlerOrNoStoreDoesNothing) {
    std::unique_ptr<OffscreenImage> image(services.blankImage(64, 64, 8));
    std::unique_ptr<OffscreenImage> storeless(services.blankImage(0, 64, 16));
    gLog = HandlerLog{};
    image->paintTile(nullptr, nullptr, 0, 0, 0, 0);
    storeless->paintTile(handler(), nullptr, 0, 0, 0, 0);
    EXPECT_EQ(gLog.calls, 0);
    EXPECT_TRUE(host().calls.empty());
}

#ifndef _WIN32
TEST_F(PaintTileTest, FailuresAreReportedAndTheHandlerStillRuns) {
    settleTileAt(services, 24);
    std::unique_ptr<OffscreenImage> image(services.blankImage(64, 64, 16));

    Win32SubClearDebugText();
    host().failNewPicture = 1;
    gLog = HandlerLog{};
    image->paintTile(handler(), nullptr, 4, 5, 0, 0);
    EXPECT_STREQ(Win32SubDebugText(), "new sTilePic is nil\ng is nil\n");
    EXPECT_EQ(gLog.calls, 1);
    EXPECT_EQ(gLog.graphics, nullptr);

    // The next call at the same depth asks for a picture again.
    Win32SubClearDebugText();
    host().calls.clear();
    host().failGraphics = 1;
    image->paintTile(handler(), nullptr, 4, 5, 0, 0);
    EXPECT_EQ(host().calls["newPicture"], 1);
    EXPECT_STREQ(Win32SubDebugText(), "g is nil\n");

    // The test host's Graphics takes the first context; the image's is the second.
    Win32SubClearDebugText();
    Win32SubFailNextDCs(2);
    gLog = HandlerLog{};
    image->paintTile(handler(), nullptr, 4, 5, 0, 0);
    EXPECT_STREQ(Win32SubDebugText(), "selfDC is nil\n");
    EXPECT_EQ(gLog.calls, 1);
}
#endif

}  // namespace
}  // namespace rastertest
