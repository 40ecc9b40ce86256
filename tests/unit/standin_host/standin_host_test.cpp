// The stand-in host on its own: reference counts and the lifetime report, the
// routines it serves (picture descriptions, drawing pictures, failures on
// purpose, event lookups), pixel formats, posted calls and the PNG writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pictures.h"
#include "standin_host.h"
#include "unit_host_test.h"

namespace {

using standin::Host;
using standin::HostObject;

class StandinHost : public ::testing::Test {
protected:
    Host& host = Host::instance();
    void SetUp() override { host.reset(); }
    void TearDown() override { host.reset(); }

    // A routine of the host's, cast to its signature.
    template <typename Signature>
    Signature* routine(const char* name) {
        return reinterpret_cast<Signature*>(Host::resolve(name));
    }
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
    EXPECT_EQ(host.lifetimeReport().alive.size(), 1u);
    host.unlock(picture);
    host.unlock(picture);
    EXPECT_FALSE(host.isAlive(picture));
    EXPECT_EQ(host.refCount(picture), 0);
    EXPECT_EQ(host.lockCount(picture), 1);
    EXPECT_EQ(host.unlockCount(picture), 2);
    EXPECT_TRUE(host.lifetimeReport().clean()) << host.lifetimeReport().text();
}

TEST_F(StandinHost, OnlyThePluginsNewestTilePictureIsResident) {
    auto newPicture = routine<void*(int32_t, int32_t, int32_t)>("newPicture");
    HostObject first = newPicture(64, 64, 8);
    EXPECT_TRUE(host.lifetimeReport().clean()) << host.lifetimeReport().text();
    HostObject second = newPicture(64, 64, 16);
    HostObject other = newPicture(64, 32, 16);
    HostObject programs = host.newPicture(64, 64, 8);
    std::vector<std::string> alive = host.lifetimeReport().alive;
    ASSERT_EQ(alive.size(), 3u);
    EXPECT_NE(alive[0].find("#1 "), std::string::npos) << alive[0];
    for (HostObject picture : {first, second, other, programs}) host.unlock(picture);
    EXPECT_TRUE(host.lifetimeReport().clean()) << host.lifetimeReport().text();
}

TEST_F(StandinHost, UseAfterFreeIsReportedNotPerformed) {
    HostObject picture = host.newPicture(4, 4, 8);
    host.unlock(picture);
    host.unlock(picture);
    EXPECT_TRUE(reported("unlock after free"));
    host.lock(picture);
    EXPECT_TRUE(reported("lock after free"));
    EXPECT_EQ(host.refCount(picture), 0);
    routine<void(void*)>("TARNUnlockObject")(picture);
    EXPECT_EQ(host.lifetimeReport().problems.size(), 3u);
    EXPECT_EQ(host.picturePixel(picture, 0, 0), 0xFFFFFFFFu);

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
    host.graphicsFillRect(graphics, 8, 4, 10, 10, pictures::kRed);  // clipped at the edges
    EXPECT_EQ(host.picturePixel(picture, 9, 5), pictures::kRed);
    EXPECT_EQ(host.picturePixel(picture, 7, 5), pictures::kWhite);
    EXPECT_EQ(host.graphicsPixel(graphics, 8, 4), pictures::kRed);
    EXPECT_NE(routine<HDC(void*)>("TARNGraphicsDC")(graphics), nullptr);
    ASSERT_EQ(host.lifetimeReport().alive.size(), 1u);
    EXPECT_NE(host.lifetimeReport().alive[0].find("graphics"), std::string::npos);
    host.unlock(graphics);
    EXPECT_FALSE(host.isAlive(picture));
    EXPECT_TRUE(host.lifetimeReport().clean()) << host.lifetimeReport().text();
}

TEST_F(StandinHost, PictureDescriptionLocksMustBalance) {
    HostObject picture = host.newPicture(33, 17, 16);
    uint8_t block[64];
    std::memset(block, 0xAB, sizeof block);
    routine<void(void*, void*)>("lockPictureDescription")(picture, block);
    int32_t width, height;
    std::memcpy(&width, block + 8, 4);
    std::memcpy(&height, block + 12, 4);
    EXPECT_EQ(width, 33);
    EXPECT_EQ(height, 17);
    EXPECT_EQ(block[63], 0) << "the whole block is the host's";
    EXPECT_FALSE(host.lifetimeReport().problems.empty()) << "still locked";
    routine<void(void*)>("unlockPictureDescription")(picture);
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
    host.unlock(graphics);

    HostObject target = host.newPicture(20, 10, 32);
    HostObject targetGraphics = routine<void*(void*)>("pluginPictureGraphicsGetter")(target);
    HDC dc = routine<HDC(void*)>("TARNGraphicsDC")(targetGraphics);
    struct Rect {
        int16_t top, left, bottom, right;
    } rect{3, 5, 4, 6};  // only the origin matters
    routine<void(HDC, void*, const void*, int32_t)>("drawPicturePrimitive")(dc, picture, &rect, 0);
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
    const Case cases[] = {
        {32, RGB(1, 2, 3), RGB(1, 2, 3)},       {24, RGB(250, 7, 128), RGB(250, 7, 128)},
        {16, RGB(255, 255, 255), 0xFFFFFF},     {16, RGB(100, 150, 200), RGB(99, 148, 206)},
        {8, RGB(255, 255, 255), 0xFFFFFF},      {8, RGB(50, 100, 160), RGB(51, 102, 153)},
        {8, RGB(40, 40, 40), RGB(37, 37, 37)},  {8, RGB(0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        HostObject picture = pictures::solid(3, 3, c.colour, c.depth);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(host.picturePixel(picture, 2, 2), c.stored)
            << "depth " << c.depth << " colour " << std::hex << c.colour;
        host.unlock(picture);
    }
    EXPECT_EQ(host.newPicture(3, 3, 12), nullptr);
    EXPECT_EQ(host.newPicture(0, 3, 8), nullptr);
}

TEST_F(StandinHost, FailNextMakesARoutineAnswerNilThatManyTimes) {
    auto newPicture = routine<void*(int32_t, int32_t, int32_t)>("newPicture");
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
    EXPECT_NE(keys[VK_LEFT] & 0x80, 0);
    host.setKeyState(VK_LEFT, false);
    GetKeyboardState(keys);
    EXPECT_EQ(keys[VK_LEFT] & 0x80, 0);

    host.postKey(VK_SPACE, true);
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(message.wParam, static_cast<WPARAM>(VK_SPACE));
    host.postKey(VK_SPACE, false);
    host.pumpMessages();
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "the pump takes everything";

#ifdef _WIN32
    GTEST_SKIP() << "the physical mouse button cannot be set on Windows";
#else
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
    EXPECT_EQ(host.lookups("TARNLockObject"), 2);
    for (const std::string& name : Host::routineNames()) {
        if (name != "TARNLockObject") {
            EXPECT_NE(Host::resolve(name.c_str()), nullptr) << name;
        }
    }
}

// Reads a big-endian 32-bit value.
uint32_t big32(const std::vector<uint8_t>& bytes, size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
           bytes[at + 3];
}

// The plain bitwise CRC-32 of PNG, independent of the writer's table.
uint32_t plainCrc(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

TEST(PngWriter, StoredBlocksDecodeToThePixels) {
    for (int32_t width : {3, 200}) {  // 200 x 120 needs more than one stored block
        SCOPED_TRACE("width " + std::to_string(width));
        const int32_t height = width == 3 ? 2 : 120;
        const int32_t stride = width * 4 + 8;
        std::vector<uint8_t> bgrx(static_cast<size_t>(stride) * height, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = &bgrx[static_cast<size_t>(y) * stride + 4 * x];
                p[0] = static_cast<uint8_t>(x);      // blue
                p[1] = static_cast<uint8_t>(y);      // green
                p[2] = static_cast<uint8_t>(x ^ y);  // red
            }
        std::string path = ::testing::TempDir() + "standin_png_" + std::to_string(width) + ".png";
        ASSERT_TRUE(standin::writePng(path, bgrx.data(), width, height, stride));
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());

        const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        ASSERT_GE(file.size(), 8u);
        EXPECT_EQ(std::memcmp(file.data(), signature, 8), 0);
        std::vector<std::string> types;
        std::vector<uint8_t> ihdr, idat;
        for (size_t at = 8; at + 12 <= file.size();) {
            uint32_t length = big32(file, at);
            ASSERT_LE(at + 12 + length, file.size());
            std::string type(file.begin() + at + 4, file.begin() + at + 8);
            EXPECT_EQ(big32(file, at + 8 + length), plainCrc(&file[at + 4], length + 4)) << type;
            std::vector<uint8_t> data(file.begin() + at + 8, file.begin() + at + 8 + length);
            if (type == "IHDR") ihdr = data;
            if (type == "IDAT") idat.insert(idat.end(), data.begin(), data.end());
            types.push_back(type);
            at += 12 + length;
        }
        EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        ASSERT_EQ(ihdr.size(), 13u);
        EXPECT_EQ(big32(ihdr, 0), static_cast<uint32_t>(width));
        EXPECT_EQ(big32(ihdr, 4), static_cast<uint32_t>(height));
        EXPECT_EQ(std::vector<uint8_t>(ihdr.begin() + 8, ihdr.end()), (std::vector<uint8_t>{8, 2, 0, 0, 0}));

        // zlib: header, stored blocks (LEN and its complement), Adler-32.
        ASSERT_GE(idat.size(), 6u);
        EXPECT_EQ((idat[0] * 256 + idat[1]) % 31, 0);
        EXPECT_EQ(idat[0] & 0x0F, 8);
        std::vector<uint8_t> raw;
        size_t at = 2;
        bool last = false;
        int blocks = 0;
        while (!last) {
            ASSERT_LE(at + 5, idat.size());
            last = (idat[at] & 1) != 0;
            EXPECT_EQ(idat[at] >> 1, 0) << "stored block";
            uint32_t length = idat[at + 1] | (idat[at + 2] << 8);
            uint32_t complement = idat[at + 3] | (idat[at + 4] << 8);
            EXPECT_EQ(length ^ complement, 0xFFFFu);
            ASSERT_LE(at + 5 + length, idat.size());
            raw.insert(raw.end(), idat.begin() + at + 5, idat.begin() + at + 5 + length);
            at += 5 + length;
            ++blocks;
        }
        EXPECT_EQ(blocks, width == 3 ? 1 : 2);
        uint32_t a = 1, b = 0;
        for (uint8_t byte : raw) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        ASSERT_EQ(at + 4, idat.size());
        EXPECT_EQ(big32(idat, at), (b << 16) | a);

        ASSERT_EQ(raw.size(), static_cast<size_t>(height) * (1 + 3 * width));
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = &raw[static_cast<size_t>(y) * (1 + 3 * width)];
            ASSERT_EQ(row[0], 0) << "filter of row " << y;
            for (int32_t x = 0; x < width; ++x) {
                ASSERT_EQ(row[1 + 3 * x], static_cast<uint8_t>(x ^ y)) << x << "," << y;
                ASSERT_EQ(row[2 + 3 * x], static_cast<uint8_t>(y)) << x << "," << y;
                ASSERT_EQ(row[3 + 3 * x], static_cast<uint8_t>(x)) << x << "," << y;
            }
        }
    }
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
    EXPECT_EQ(getEvent(control, nextFrameTag), nullptr);
    int calls = 0;
    host.onNextFrame(control, [&](HostObject c) { calls += c == control ? 1 : 100; });
    auto handler = reinterpret_cast<void (*)(void*)>(getEvent(control, nextFrameTag));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(getEvent(control, info->events[0].eventTag), nullptr);
    handler(control);
    EXPECT_EQ(calls, 1);
    host.onNextFrame(control, nullptr);
    handler(control);  // removed meanwhile: the trampoline finds nothing
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(getEvent(control, 0), nullptr);
    EXPECT_FALSE(host.lifetimeReport().problems.empty()) << "a zero tag is reported";
    host.closeControl(control);
    host.reset();  // forget the reported problem before the fixture checks
    host.useEntryPoint(&TARNPluginMain);
}

}  // namespace
