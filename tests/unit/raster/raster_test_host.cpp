// The raster tests' host routines.
#include "raster_test_host.h"

#include <cstring>

#include "host/host_routines.h"
#include "raster/offscreen_image.h"

namespace rastertest {
namespace {

// The first call to a routine creates its entry, so `calls.empty()` in a test proves that no host
// routine ran at all.
void count(const char* routine) {
    ++TestHost::get().calls[routine];
}

// A null object is counted as a call but gets no entry in `refs`.
void routineLock(HostObject object) {
    count("TARNLockObject");
    if (object != nullptr) ++TestHost::get().refs[object];
}

// Dropped objects stay in their maps, so a test can still read `refs` for a handle after its last
// reference has gone.
void routineUnlock(HostObject object) {
    count("TARNUnlockObject");
    TestHost& h = TestHost::get();
    --h.refs[object];
    // A Graphics is finished with when it is dropped: its context goes.
    auto found = h.graphicsObjects.find(object);
    // The context goes only when the count lands exactly on 0. A further drop takes it to -1 and
    // skips this block, which lets a test see the extra drop in `refs`.
    if (found != h.graphicsObjects.end() && h.refs[object] == 0 && found->second->dc != nullptr) {
        // The original bitmap goes back first because GDI allows a bitmap in only one memory
        // context at a time; the picture's bitmap is then free for its next Graphics.
        SelectObject(found->second->dc, found->second->previous);
        DeleteDC(found->second->dc);
        found->second->dc = nullptr;
    }
}

void routineGetControlBounds(HostObject control, HostRect* rect) {
    count("GetControlBounds");
    // The order is top, left, bottom, right, so the control is 210 - 10 = 200 wide and 120 - 20 =
    // 100 high. For another control the rectangle is left as the caller had it.
    if (control == TestHost::get().control) *rect = HostRect{20, 10, 120, 210};
}

HostObject routineGetControlGraphics(HostObject control) {
    count("TARNGetControlGraphics");
    return control == TestHost::get().control ? TestHost::get().windowGraphics : nullptr;
}

// Also answers null for a Graphics whose last reference was dropped, since `routineUnlock` clears
// its `dc`.
HDC routineGraphicsDC(HostObject object) {
    count("TARNGraphicsDC");
    TestHost& h = TestHost::get();
    if (object == h.windowGraphics && h.windowDCMissing) return nullptr;
    Graphics* g = h.graphics(object);
    return g != nullptr ? g->dc : nullptr;
}

// A refused call is still counted, but leaves `lastNewPicture` at the last picture really made.
// With `failNewPicture` at 1, the first call answers null and the second succeeds.
HostObject routineNewPicture(int32_t width, int32_t height, int32_t depth) {
    count("newPicture");
    TestHost& h = TestHost::get();
    if (h.failNewPicture > 0) {
        --h.failNewPicture;
        return nullptr;
    }
    HostObject object = h.newPicture(width, height, depth);
    h.lastNewPicture = object;
    return object;
}

// Each success makes a new Graphics holding one reference, which the caller must drop. An unknown
// picture returns before `failGraphics` is looked at, so it does not use up a planned failure.
HostObject routinePictureGraphics(HostObject object) {
    count("pluginPictureGraphicsGetter");
    TestHost& h = TestHost::get();
    Picture* p = h.picture(object);
    if (p == nullptr) return nullptr;
    if (h.failGraphics > 0) {
        --h.failGraphics;
        return nullptr;
    }
    auto g = std::make_unique<Graphics>();
    g->picture = p;
    g->dc = CreateCompatibleDC(nullptr);
    g->previous = SelectObject(g->dc, p->store.bitmap);
    // The handle is the object's own address and must be read before the move below empties `g`.
    HostObject handle = g.get();
    h.graphicsObjects[handle] = std::move(g);
    h.refs[handle] = 1;
    return handle;
}

void routineLockDescription(HostObject object, PictureDescription* description) {
    count("lockPictureDescription");
    Picture* p = TestHost::get().picture(object);
    if (p == nullptr) return;
    description->width = p->store.width;
    description->height = p->store.height;
}

void routineUnlockDescription(HostObject) {
    count("unlockPictureDescription");
}

// Only the rectangle's left and top matter: the picture is drawn at its full size, never stretched
// to right and bottom.
void routineDrawPicture(HDC dc, HostObject object, const HostRect* rect, int32_t) {
    count("drawPicturePrimitive");
    Picture* p = TestHost::get().picture(object);
    if (p == nullptr || dc == nullptr) return;
    reference::gdiDrawBitmap(p->store.bitmap, p->store.width, p->store.height, dc, rect->left, rect->top);
}

// Keys are strings, so names match by their text, not by pointer. A name not listed answers null.
void* resolve(const char* name) {
    static const std::map<std::string, void*> routines = {
        {"TARNLockObject", reinterpret_cast<void*>(&routineLock)},
        {"TARNUnlockObject", reinterpret_cast<void*>(&routineUnlock)},
        {"GetControlBounds", reinterpret_cast<void*>(&routineGetControlBounds)},
        {"TARNGetControlGraphics", reinterpret_cast<void*>(&routineGetControlGraphics)},
        {"TARNGraphicsDC", reinterpret_cast<void*>(&routineGraphicsDC)},
        {"newPicture", reinterpret_cast<void*>(&routineNewPicture)},
        {"pluginPictureGraphicsGetter", reinterpret_cast<void*>(&routinePictureGraphics)},
        {"lockPictureDescription", reinterpret_cast<void*>(&routineLockDescription)},
        {"unlockPictureDescription", reinterpret_cast<void*>(&routineUnlockDescription)},
        {"drawPicturePrimitive", reinterpret_cast<void*>(&routineDrawPicture)},
    };
    auto found = routines.find(name);
    return found != routines.end() ? found->second : nullptr;
}

}  // namespace

// Never deleted, so no static destructor can take the pictures away while something still uses
// them at exit.
TestHost& TestHost::get() {
    static TestHost* host = new TestHost;
    return *host;
}

// Resets counters and planned failures but keeps `refs`, `pictures` and `graphicsObjects`, because
// a tile picture made in one test may still be held in the next.
void TestHost::install() {
    host::setResolver(&resolve);
    calls.clear();
    failNewPicture = 0;
    failGraphics = 0;
    windowDCMissing = false;
    lastNewPicture = nullptr;
    if (!window) {
        window = std::make_unique<reference::GdiStore>(300, 200, 32);
        auto g = std::make_unique<Graphics>();
        g->dc = CreateCompatibleDC(nullptr);
        g->previous = SelectObject(g->dc, window->bitmap);
        windowGraphics = g.get();
        graphicsObjects[windowGraphics] = std::move(g);
    }
    // The window outlives each test, so its pixels, row padding included, are cleared every time.
    std::memset(window->bits, 0, static_cast<size_t>(window->stride) * window->height);
}

// Called directly, as `filledPicture` does, this neither counts a call nor changes
// `lastNewPicture`. Entries are never erased, so an address is not reused and a new handle differs
// from every older one.
HostObject TestHost::newPicture(int32_t width, int32_t height, int32_t depth) {
    auto p = std::make_unique<Picture>(width, height, depth);
    HostObject handle = p.get();
    pictures[handle] = std::move(p);
    refs[handle] = 1;
    return handle;
}

Picture* TestHost::picture(HostObject object) {
    auto found = pictures.find(object);
    return found != pictures.end() ? found->second.get() : nullptr;
}

Graphics* TestHost::graphics(HostObject object) {
    auto found = graphicsObjects.find(object);
    return found != graphicsObjects.end() ? found->second.get() : nullptr;
}

// The fixture's `services` member is constructed before this runs, so its constructor cannot count
// on the resolver set here.
void RasterTest::SetUp() {
    TestHost::get().install();
}

uint32_t stored(const uint8_t* row, int32_t x, int32_t bytesPerPixel) {
    const uint8_t* p = row + static_cast<intptr_t>(x) * bytesPerPixel;
    uint32_t v = 0;
    // The cast comes before the shift because a byte would otherwise promote to signed int, and
    // 0x80 shifted by 24 would reach the sign bit. Bytes 34 12 give 0x1234.
    for (int32_t i = 0; i < bytesPerPixel; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// Bytes of the value above the pixel's size are dropped: 0xABCDEF stored in 2 bytes writes EF CD
// and reads back as 0xCDEF.
void store(uint8_t* row, int32_t x, int32_t bytesPerPixel, uint32_t value) {
    uint8_t* p = row + static_cast<intptr_t>(x) * bytesPerPixel;
    for (int32_t i = 0; i < bytesPerPixel; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t storedAt(const OffscreenImage& image, int32_t x, int32_t y) {
    return stored(image.row(y), x, image.bytesPerPixel());
}

void storeAt(OffscreenImage& image, int32_t x, int32_t y, uint32_t value) {
    store(image.row(y), x, image.bytesPerPixel(), value);
}

// Rows are searched top to bottom and pixels left to right, so the topmost difference is reported.
// At 32 bits the fourth byte counts too.
std::string firstDifference(const uint8_t* a, int32_t strideA, const uint8_t* b, int32_t strideB, int32_t width,
                            int32_t height, int32_t depth) {
    const int32_t bytes = depth / 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* ra = a + static_cast<intptr_t>(y) * strideA;
        const uint8_t* rb = b + static_cast<intptr_t>(y) * strideB;
        if (std::memcmp(ra, rb, static_cast<size_t>(width) * bytes) == 0) continue;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t va = stored(ra, x, bytes), vb = stored(rb, x, bytes);
            if (va != vb) {
                char text[96];
                // The longest text is 62 characters, with two 11-character numbers and two 8-digit
                // values, so it fits.
                std::snprintf(text, sizeof text, "pixel (%d, %d): 0x%X versus 0x%X", x, y, va, vb);
                return text;
            }
        }
    }
    return {};
}

// Size and depth come from the image alone; the twin must be at least as large and of the same
// depth.
std::string firstDifference(const OffscreenImage& image, const reference::GdiStore& twin) {
    return firstDifference(image.bits, image.stride, twin.bits, twin.stride, image.width, image.height, image.depth);
}

// `b` is read with the size and depth of `a`, so the caller must make sure they match.
std::string firstDifference(const OffscreenImage& a, const OffscreenImage& b) {
    return firstDifference(a.bits, a.stride, b.bits, b.stride, a.width, a.height, a.depth);
}

}  // namespace rastertest
