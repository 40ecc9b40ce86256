// The stand-in host on its own: reference counts and the lifetime report, the
// routines it serves (picture descriptions, drawing pictures, failures on
// purpose, event lookups), pixel formats, posted calls and PNG files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pictures.h"
#include "standin_host.h"
#include "unit_host_test.h"

namespace {

using standin::Host;
using standin::HostObject;

// The host is one instance shared by the tests, so it is reset on both sides: no object, count or
// reported problem passes from one test to the next.
class StandinHost : public ::testing::Test {
protected:
    Host& host = Host::instance();
    void SetUp() override { host.reset(); }
    void TearDown() override { host.reset(); }

    // A routine of the host's, cast to its signature.
    template <typename Signature>
    Signature* routine(const char* name) {
        // The cast is unchecked, so Signature must match the routine exactly. An unknown or
        // withheld name gives a null pointer here, and calling through it would crash.
        return reinterpret_cast<Signature*>(Host::resolve(name));
    }
    // Looks for a fragment in the reported problems, so the tests do not depend on the full
    // wording.
    bool reported(const std::string& words) {
        for (const auto& problem : host.lifetimeReport().problems)
            if (problem.find(words) != std::string::npos) return true;
        return false;
    }
};

TEST_F(StandinHost, ReferencesCountUpAndDownAndFreeAtZero) {
    HostObject picture = host.newPicture(4, 4, 32);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(host.refCount(picture), 1);
    host.lock(picture);
    host.lock(nullptr);  // nothing
    EXPECT_EQ(host.refCount(picture), 2);
    // The report lists objects, not references: two references to one picture make one entry.
    EXPECT_EQ(host.lifetimeReport().alive.size(), 1u);
    host.unlock(picture);
    host.unlock(picture);
    EXPECT_FALSE(host.isAlive(picture));
    EXPECT_EQ(host.refCount(picture), 0);
    // These count calls and still answer after the object is freed. The reference a picture is
    // created with is not a lock, so one lock goes with two unlocks.
    EXPECT_EQ(host.lockCount(picture), 1);
    EXPECT_EQ(host.unlockCount(picture), 2);
    EXPECT_TRUE(host.lifetimeReport().clean()) << host.lifetimeReport().text();
}

TEST_F(StandinHost, OnlyThePluginsNewestTilePictureIsResident) {
    auto newPicture = routine<void*(int32_t, int32_t, int32_t)>("newPicture");
    HostObject first = newPicture(64, 64, 8);
    // The newest 64 x 64 picture made through the routine is left out of the report, although
    // nobody has unlocked it.
    EXPECT_TRUE(host.lifetimeReport().clean()) << host.lifetimeReport().text();
    HostObject second = newPicture(64, 64, 16);
    HostObject other = newPicture(64, 32, 16);
    HostObject programs = host.newPicture(64, 64, 8);
    std::vector<std::string> alive = host.lifetimeReport().alive;
    // The three are first, which second has replaced as the newest tile, other, which is 64 x 32
    // and so not a tile, and programs, which was made by the host directly and not through the
    // routine.
    ASSERT_EQ(alive.size(), 3u);
    // The space after the number keeps "#1 " from matching "#10" and the like.
    EXPECT_NE(alive[0].find("#1 "), std::string::npos) << alive[0];
    for (HostObject picture : {first, second, other, programs}) host.unlock(picture);
    EXPECT_TRUE(host.lifetimeReport().clean()) << host.lifetimeReport().text();
}

TEST_F(StandinHost, UseAfterFreeIsReportedNotPerformed) {
    HostObject picture = host.newPicture(4, 4, 8);
    host.unlock(picture);
    // The first unlock freed the picture; this one is the first of the three problems counted
    // below, followed by the late lock and the unlock through the routine.
    host.unlock(picture);
    EXPECT_TRUE(reported("unlock after free"));
    host.lock(picture);
    EXPECT_TRUE(reported("lock after free"));
    EXPECT_EQ(host.refCount(picture), 0);
    routine<void(void*)>("TARNUnlockObject")(picture);
    EXPECT_EQ(host.lifetimeReport().problems.size(), 3u);
    // A freed picture has no pixels to read. The answer has its top byte set, which no RGB colour
    // has, so it cannot be mistaken for a real pixel.
    EXPECT_EQ(host.picturePixel(picture, 0, 0), 0xFFFFFFFFu);

    // An address the host never handed out gets its own report, distinct from an object that was
    // freed.
    int local = 0;
    host.unlock(&local);
    EXPECT_TRUE(reported("unknown object"));
}

TEST_F(StandinHost, GraphicsHoldsItsPictureAndDrawsIntoIt) {
    HostObject picture = host.newPicture(10, 6, 24);
    HostObject graphics = routine<void*(void*)>("pluginPictureGraphicsGetter")(picture);
    ASSERT_NE(graphics, nullptr);
    host.unlock(picture);  // the Graphics keeps the picture alive
    EXPECT_TRUE(host.isAlive(picture));
    // The picture is 10 x 6, so of the 10 x 10 rectangle at (8, 4) only x 8 to 9 and y 4 to 5
    // remain. Pixel (9, 5) is filled and (7, 5) keeps the white of a new picture.
    host.graphicsFillRect(graphics, 8, 4, 10, 10, pictures::kRed);  // clipped at the edges
    EXPECT_EQ(host.picturePixel(picture, 9, 5), pictures::kRed);
    EXPECT_EQ(host.picturePixel(picture, 7, 5), pictures::kWhite);
    EXPECT_EQ(host.graphicsPixel(graphics, 8, 4), pictures::kRed);
    EXPECT_NE(routine<HDC(void*)>("TARNGraphicsDC")(graphics), nullptr);
    // The picture is alive too, but only through its Graphics, so the report names the Graphics
    // alone.
    ASSERT_EQ(host.lifetimeReport().alive.size(), 1u);
    EXPECT_NE(host.lifetimeReport().alive[0].find("graphics"), std::string::npos);
    host.unlock(graphics);
    EXPECT_FALSE(host.isAlive(picture));
    EXPECT_TRUE(host.lifetimeReport().clean()) << host.lifetimeReport().text();
}

TEST_F(StandinHost, PictureDescriptionLocksMustBalance) {
    HostObject picture = host.newPicture(33, 17, 16);
    uint8_t block[64];
    // A filler other than 0 makes each byte the host leaves alone visible; the last byte is
    // checked below. A caller must therefore provide the full 64 bytes.
    std::memset(block, 0xAB, sizeof block);
    routine<void(void*, void*)>("lockPictureDescription")(picture, block);
    int32_t width, height;
    // Width is at byte 8 and height at byte 12 of the block; they are copied out because the block
    // is a plain byte array.
    std::memcpy(&width, block + 8, 4);
    std::memcpy(&height, block + 12, 4);
    EXPECT_EQ(width, 33);
    EXPECT_EQ(height, 17);
    EXPECT_EQ(block[63], 0) << "the whole block is the host's";
    EXPECT_FALSE(host.lifetimeReport().problems.empty()) << "still locked";
    routine<void(void*)>("unlockPictureDescription")(picture);
    // An open description lock counts as a problem only while it is open. An unlock with no
    // matching lock is reported as well.
    EXPECT_TRUE(host.lifetimeReport().problems.empty());
    routine<void(void*)>("unlockPictureDescription")(picture);
    EXPECT_TRUE(reported("without a lock"));
    host.unlock(picture);
}

TEST_F(StandinHost, DrawPicturePrimitiveCopiesThePictureAtItsOwnSize) {
    standin::Window* window = host.newWindow(20, 10);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pixel(0, 0), RGB(128, 128, 128));
    HostObject picture = pictures::checker(4, 4, 2, pictures::kBlue, pictures::kGreen, 8);
    HostObject graphics = routine<void*(void*)>("pluginPictureGraphicsGetter")(picture);
    HDC source = routine<HDC(void*)>("TARNGraphicsDC")(graphics);
    ASSERT_NE(source, nullptr);
    // The Graphics was needed only to show that the picture has a context; the primitive below is
    // given the picture itself.
    host.unlock(graphics);

    HostObject target = host.newPicture(20, 10, 32);
    HostObject targetGraphics = routine<void*(void*)>("pluginPictureGraphicsGetter")(target);
    HDC dc = routine<HDC(void*)>("TARNGraphicsDC")(targetGraphics);
    // Top comes before left, so {3, 5, 4, 6} starts at x 5, y 3. Its size is 1 x 1, yet all 4 x 4
    // pixels of the picture are drawn.
    struct Rect {
        int16_t top, left, bottom, right;
    } rect{3, 5, 4, 6};  // only the origin matters
    routine<void(HDC, void*, const void*, int32_t)>("drawPicturePrimitive")(dc, picture, &rect, 0);
    // The copy covers x 5 to 8 and y 3 to 6. Target (7, 3) is source (2, 0), in the second square,
    // so green; (8, 6) is source (3, 3), diagonally across, so blue again. x 9 and x 4 lie just
    // outside.
    EXPECT_EQ(host.picturePixel(target, 5, 3), pictures::kBlue);
    EXPECT_EQ(host.picturePixel(target, 7, 3), pictures::kGreen);
    EXPECT_EQ(host.picturePixel(target, 8, 6), pictures::kBlue);
    EXPECT_EQ(host.picturePixel(target, 9, 3), pictures::kWhite);
    EXPECT_EQ(host.picturePixel(target, 4, 3), pictures::kWhite);
    host.unlock(targetGraphics);
    host.unlock(target);
    host.unlock(picture);
    EXPECT_TRUE(host.lifetimeReport().clean()) << host.lifetimeReport().text();
}

TEST_F(StandinHost, PixelsConvertToEachFormat) {
    struct Case {
        int32_t depth;
        uint32_t colour, stored;
    };
    // 16-bit pictures keep the top five bits of each channel: 100, 150, 200 become 12, 18, 25 and
    // read back as 99, 148, 206. 8-bit pictures take a near palette colour: 50, 100, 160 go to the
    // multiples of 51 at 51, 102, 153, while grey 40 goes to a grey of 37, closer than 51.
    const Case cases[] = {
        {32, RGB(1, 2, 3), RGB(1, 2, 3)},      {24, RGB(250, 7, 128), RGB(250, 7, 128)},
        {16, RGB(255, 255, 255), 0xFFFFFF},    {16, RGB(100, 150, 200), RGB(99, 148, 206)},
        {8, RGB(255, 255, 255), 0xFFFFFF},     {8, RGB(50, 100, 160), RGB(51, 102, 153)},
        {8, RGB(40, 40, 40), RGB(37, 37, 37)}, {8, RGB(0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        HostObject picture = pictures::solid(3, 3, c.colour, c.depth);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(host.picturePixel(picture, 2, 2), c.stored)
            << "depth " << c.depth << " colour " << std::hex << c.colour;
        host.unlock(picture);
    }
    // A depth outside the four formats or an empty size gives no object at all, so there is
    // nothing to unlock.
    EXPECT_EQ(host.newPicture(3, 3, 12), nullptr);
    EXPECT_EQ(host.newPicture(0, 3, 8), nullptr);
}

TEST_F(StandinHost, FailNextMakesARoutineAnswerNilThatManyTimes) {
    auto newPicture = routine<void*(int32_t, int32_t, int32_t)>("newPicture");
    // The count is used up by calls: two answer nil, and the third makes a picture again without
    // any reset.
    host.failNext("newPicture", 2);
    EXPECT_EQ(newPicture(64, 64, 8), nullptr);
    EXPECT_EQ(newPicture(64, 64, 8), nullptr);
    HostObject picture = newPicture(64, 64, 8);
    EXPECT_NE(picture, nullptr);
    host.unlock(picture);
}

TEST_F(StandinHost, PostedCallsRunInOrderWhenMessagesArePumped) {
    std::vector<int> order;
    host.postCall([&] { order.push_back(1); });
    // This call posts another while the pump is running, and the same pump still runs it, after
    // those already waiting.
    host.postCall([&] {
        order.push_back(2);
        host.postCall([&] { order.push_back(3); });
    });
    EXPECT_TRUE(order.empty());
    host.pumpMessages();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(StandinHost, InputReachesTheThreadsKeyboardAndQueue) {
    BYTE keys[256] = {};
    host.setKeyState(VK_LEFT, true);
    GetKeyboardState(keys);
    // The high bit of a key's byte means the key is down; the low bit is a toggle state and is
    // masked out.
    EXPECT_NE(keys[VK_LEFT] & 0x80, 0);
    host.setKeyState(VK_LEFT, false);
    GetKeyboardState(keys);
    EXPECT_EQ(keys[VK_LEFT] & 0x80, 0);

    host.postKey(VK_SPACE, true);
    MSG message{};
    // PM_REMOVE takes the key-down out of the queue, so the pump below has only the key-up to deal
    // with.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(message.wParam, static_cast<WPARAM>(VK_SPACE));
    host.postKey(VK_SPACE, false);
    host.pumpMessages();
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "the pump takes everything";

#ifdef _WIN32
    // The skip ends the test here on Windows, after the keyboard and queue checks above have run.
    GTEST_SKIP() << "the physical mouse button cannot be set on Windows";
#else
    // GetAsyncKeyState reports the button's state directly, not the thread's keyboard table used
    // above; its down bit is 0x8000.
    host.setMouseButton(true);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    host.reset();
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0) << "reset lets the button go";
#endif
}

TEST_F(StandinHost, WithheldRoutinesAnswerNullAndLookupsAreCounted) {
    EXPECT_NE(Host::resolve("TARNLockObject"), nullptr);
    host.withhold("TARNLockObject");
    EXPECT_EQ(Host::resolve("TARNLockObject"), nullptr);
    EXPECT_EQ(Host::resolve("NoSuchRoutine"), nullptr);
    // One lookup before the routine was withheld and one after: a lookup that answers null counts
    // too.
    EXPECT_EQ(host.lookups("TARNLockObject"), 2);
    // Withholding one name must leave the others alone, so each remaining routine is looked up by
    // the host's own list.
    for (const std::string& name : Host::routineNames()) {
        if (name != "TARNLockObject") {
            EXPECT_NE(Host::resolve(name.c_str()), nullptr) << name;
        }
    }
}

// A picture with every channel varying: blue x, green y, red x ^ y.
std::vector<uint8_t> gradient(int32_t width, int32_t height, int32_t stride) {
    // The stride may exceed width * 4. The padding at the end of each row and the fourth byte of
    // each pixel stay 0.
    std::vector<uint8_t> bgrx(static_cast<size_t>(stride) * height, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &bgrx[static_cast<size_t>(y) * stride + 4 * x];
            // Only the low byte is kept, so in the picture 257 wide, x = 256 starts again at 0.
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x ^ y);
        }
    return bgrx;
}

TEST(PngFile, ReadsBackThePixelsWritten) {
    struct Case {
        int32_t width, height, padding;
    };
    // The sizes run from a single pixel to rows wider than 256, with and without padding; 3 x 2
    // with 8 bytes of padding has a stride of 3 * 4 + 8 = 20.
    for (Case c : {Case{1, 1, 0}, Case{3, 2, 8}, Case{200, 120, 4}, Case{257, 3, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const int32_t stride = c.width * 4 + c.padding;
        std::vector<uint8_t> bgrx = gradient(c.width, c.height, stride);
        std::string path = ::testing::TempDir() + "standin_png_" + std::to_string(c.width) + ".png";
        std::string error;
        ASSERT_TRUE(standin::writePng(path, bgrx.data(), c.width, c.height, stride, &error)) << error;
        std::vector<uint8_t> read;
        int32_t width = 0, height = 0;
        ASSERT_TRUE(standin::readPng(path, read, width, height, &error)) << error;
        // Removed before the checks, since a failed ASSERT leaves the test at once and the file
        // would stay behind.
        std::remove(path.c_str());
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                const uint8_t* want = &bgrx[static_cast<size_t>(y) * stride + 4 * x];
                // The rows read back have no padding: in the 3 x 2 case pixel (0, 1) is at byte 20
                // of the source but at byte 12 here.
                const uint8_t* got = &read[(static_cast<size_t>(y) * c.width + x) * 4];
                // Three bytes are compared, blue, green and red; the unused fourth is left out.
                ASSERT_EQ(std::memcmp(want, got, 3), 0) << "pixel " << x << "," << y;
            }
    }
}

TEST(PngFile, AGameSizedFrameIsCompressed) {
    // Stored rows of a 640 x 480 frame would take 922,000 bytes.
    const int32_t width = 640, height = 480, stride = width * 4;
    std::vector<uint8_t> bgrx(static_cast<size_t>(stride) * height, 0x99);
    // Draws a bar on the flat background: byte 400 is pixel 100 and 320 bytes are 80 pixels, over
    // 40 rows. Large even areas like these should shrink to far less than the raw rows.
    for (int32_t y = 100; y < 140; ++y) std::memset(&bgrx[static_cast<size_t>(y) * stride + 400], 0x33, 320);
    std::string path = ::testing::TempDir() + "standin_png_frame.png";
    ASSERT_TRUE(standin::writePng(path, bgrx.data(), width, height, stride));
    // Opened at its end, so the position is the file's size. A file that could not be opened gives
    // -1, which the check for more than 0 catches.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    auto size = static_cast<long long>(in.tellg());
    // Closed before the removal, because Windows does not delete a file that is still open this
    // way.
    in.close();
    std::remove(path.c_str());
    EXPECT_GT(size, 0);
    EXPECT_LT(size, 10000);
}

TEST(PngFile, FailuresGiveTheReason) {
    std::vector<uint8_t> bgrx = gradient(4, 4, 16);
    std::string path = ::testing::TempDir() + "no_such_folder/picture.png";
    std::string error;
    EXPECT_FALSE(standin::writePng(path, bgrx.data(), 4, 4, 16, &error));
    EXPECT_NE(error, "");
    std::ifstream absent(path);
    EXPECT_FALSE(absent.good());

    std::vector<uint8_t> read;
    int32_t width = 0, height = 0;
    // Cleared so that the reason checked below must come from the read and not from the failed
    // write.
    error.clear();
    EXPECT_FALSE(standin::readPng(path, read, width, height, &error));
    EXPECT_NE(error, "");

    // A file that is not a PNG.
    std::string text = ::testing::TempDir() + "standin_not_png.png";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // readPng opens it.
    std::ofstream(text) << "not a picture";
    error.clear();
    EXPECT_FALSE(standin::readPng(text, read, width, height, &error));
    EXPECT_NE(error, "");
    std::remove(text.c_str());
}

// The host's side of events, with the library's registration: a control's
// handler is found only by the tag the host wrote for that event.
class StandinHostEvents : public UnitHostTest {};

TEST_F(StandinHostEvents, EventInstanceOnlyWithAHandlerAndAKnownTag) {
    const standin::ControlInfo* info = host.registeredControl("SpriteSurface");
    ASSERT_NE(info, nullptr);
    standin::Window* window = host.newWindow(50, 50);
    HostObject control = host.newControl(window, "SpriteSurface", 0, 0, 50, 50);
    auto getEvent = reinterpret_cast<void* (*)(void*, uint32_t)>(Host::resolve("GetEventInstance"));
    uint32_t nextFrameTag = info->events[1].eventTag;
    // The tag is known but no handler is set yet, so there is no instance to call.
    EXPECT_EQ(getEvent(control, nextFrameTag), nullptr);
    int calls = 0;
    // A call with the wrong control would add 100, so a total of 1 proves both a single call and
    // the right control.
    host.onNextFrame(control, [&](HostObject c) { calls += c == control ? 1 : 100; });
    auto handler = reinterpret_cast<void (*)(void*)>(getEvent(control, nextFrameTag));
    ASSERT_NE(handler, nullptr);
    // A handler for one event does not answer for another: this tag is just as well known, but
    // nothing is set for it.
    EXPECT_EQ(getEvent(control, info->events[0].eventTag), nullptr);
    handler(control);
    EXPECT_EQ(calls, 1);
    // The pointer fetched earlier outlives the handler. Code that holds it may still call it, and
    // the count stays at 1.
    host.onNextFrame(control, nullptr);
    handler(control);  // removed meanwhile: the trampoline finds nothing
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(getEvent(control, 0), nullptr);
    EXPECT_FALSE(host.lifetimeReport().problems.empty()) << "a zero tag is reported";
    host.closeControl(control);
    host.reset();  // forget the reported problem before the fixture checks
    // The entry point is given again after the reset, so that the fixture gets back a host that
    // has the library's entry point.
    host.useEntryPoint(&TARNPluginMain);
}

}  // namespace
