// Diagnostics: the switches, the per-surface records and the three reports.
// Lines are built in fixed buffers, and a record's storage only grows, so a
// diagnosed steady state allocates nothing.
#include "engine/diagnostics.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "engine/geometry.h"
#include "engine/picture_cache.h"
#include "host/host_routines.h"
#include "raster/offscreen_image.h"
#include "raster/pixel_format.h"
#include "raster/raster_services.h"
#include "raster/window_target.h"
#include "sprite/sprite_data.h"

namespace diagnostics {

bool gActive = false;
bool gStats = false;

namespace {

Switches gSwitches;
Sink gSink = nullptr;
void* gSinkContext = nullptr;
PlannedHook gPlannedHook = nullptr;
int64_t gFrequency = 1;

constexpr int kStatsFrames = 60;

// Statistics since the last line.
struct Stats {
    int32_t frames = 0;
    int64_t ticks[kPhaseCount] = {};
    uint64_t windowCopies = 0, cellsCopied = 0, erased = 0, drawn = 0;
    uint64_t boxTested = 0, pixelTested = 0, events = 0;
};

// One sprite's part in a composition, as the marking left it: whether it is
// erased (and where it was drawn) and whether it is drawn.
struct PlainStep {
    const SpriteData* sprite;
    int32_t drawnX, drawnY, drawnWidth, drawnHeight;
    bool erase, draw;
};

// A cell's rectangle in the control, as the presenter copied it.
struct CellRect {
    int32_t x, y, w, h;
};

// One surface's diagnostics.
struct Record {
    SurfaceData* surface = nullptr;
    Stats stats;
    // The overlay: the cells this presentation copied and those outlined in the
    // window now (both row by row, as the presenter copies them), its colour in
    // the ScreenBuffer's format, an image of it, and the picture cache it was
    // chosen against.
    std::vector<CellRect> copied, outlined;
    OffscreenImage* overlay = nullptr;
    uint32_t overlayPixel = 0;
    uintptr_t picturesSeen = 0;
    bool overlayChosen = false;
    std::vector<uint8_t> row;
    // The check: the ScreenBuffer before this composition's erases, composed the
    // plain way from the same marking; each sprite's decisions; what the window
    // shows, read back; whether each comparison has reported.
    OffscreenImage* plain = nullptr;
    OffscreenImage* shown = nullptr;
    std::vector<PlainStep> steps;
    bool planned = false;
    bool reportedScreen = false;
    bool reportedWindow = false;
};

std::vector<Record*> gRecords;
Record* gLast = nullptr;  // the record found last

// Writes one line.
void emit(const char* line) {
    OutputDebugStringA(line);
    if (gSink != nullptr) gSink(line, gSinkContext);
}

// Appends printf-style text to a fixed buffer, truncating.
void append(char* buffer, size_t size, const char* format, ...) {
    const size_t used = std::strlen(buffer);
    if (used + 1 >= size) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + used, size - used, format, args);
    va_end(args);
}

// "x,y wxh" of the surface's control.
void appendBounds(char* buffer, size_t size, const SurfaceData* surface) {
    HostRect bounds{};
    host::GetControlBounds(surface->Control, &bounds);
    append(buffer, size, "surface %d,%d %dx%d", bounds.left, bounds.top, int32_t{bounds.right} - bounds.left,
           int32_t{bounds.bottom} - bounds.top);
}

// The surface's record; made when `make` (and the surface is open), else null.
Record* recordOf(SurfaceData* surface, bool make) {
    if (gLast != nullptr && gLast->surface == surface) return gLast;
    for (Record* r : gRecords)
        if (r->surface == surface) return gLast = r;
    if (!make || surface->Closed) return nullptr;
    auto* record = new (std::nothrow) Record;
    if (record == nullptr) return nullptr;
    record->surface = surface;
    try {
        gRecords.push_back(record);
    } catch (...) {
        delete record;
        return nullptr;
    }
    return gLast = record;
}

void forget(Record* record) {
    if (gLast == record) gLast = nullptr;
    delete record->overlay;
    delete record->plain;
    delete record->shown;
    gRecords.erase(std::find(gRecords.begin(), gRecords.end(), record));
    delete record;
}

// "1" turns a switch on; "0" or empty leaves it off; false for anything else.
bool parseSwitch(const char* value, bool* on) {
    if (std::strcmp(value, "1") == 0)
        *on = true;
    else if (std::strcmp(value, "0") == 0 || *value == '\0')
        *on = false;
    else
        return false;
    return true;
}

void writeStats(Record& r) {
    const Stats& t = r.stats;
    char line[512] = "SpriteSurface stats: ";
    appendBounds(line, sizeof line, r.surface);
    const double perFrame = 1e6 / static_cast<double>(gFrequency) / t.frames;  // microseconds per tick and frame
    const auto n = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    append(line, sizeof line,
           ": %d frames; per frame step %.1f us, collisions %.1f us, composition %.1f us; "
           "%llu window copies, %llu cells copied; %llu sprites erased, %llu drawn; "
           "%llu pairs box-tested, %llu pixel-tested, %llu Collision events\n",
           t.frames, t.ticks[kStepPhase] * perFrame, t.ticks[kCollisionPhase] * perFrame,
           t.ticks[kCompositionPhase] * perFrame, n(t.windowCopies), n(t.cellsCopied), n(t.erased), n(t.drawn),
           n(t.boxTested), n(t.pixelTested), n(t.events));
    emit(line);
    r.stats = Stats{};
}

// The overlay: a colour that no sprite's picture shows, taken from a few
// candidates, compared in the ScreenBuffer's format.
constexpr COLORREF kOverlayCandidates[] = {RGB(255, 0, 255), RGB(0, 255, 0), RGB(0, 255, 255), RGB(255, 255, 0),
                                           RGB(255, 0, 0),   RGB(0, 0, 255), RGB(255, 102, 0), RGB(102, 0, 255)};

// The colour in the format's pixel, as its bytes read little-endian.
uint32_t pixelOf(COLORREF colour, const PixelFormat* format) {
    const uint8_t bgrx[4] = {GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
    uint8_t out[4] = {};
    pixelFormatFor(32)->copyTo[format->slot](bgrx, out, 1);
    uint32_t value = 0;
    std::memcpy(&value, out, static_cast<size_t>(format->bytesPerPixel));
    return value;
}

// Which candidates some cached picture shows, as bits. Transparent pixels hold 0
// in the store, which no candidate is.
uint32_t candidatesUsed(Record& r, const PixelFormat* format) {
    uint32_t used = 0;
    uint32_t values[std::size(kOverlayCandidates)];
    for (size_t c = 0; c < std::size(kOverlayCandidates); ++c) values[c] = pixelOf(kOverlayCandidates[c], format);
    const PointerArray& pictures = r.surface->Pictures;
    const auto bytes = static_cast<size_t>(format->bytesPerPixel);
    for (uint32_t k = 0; k < pictures.count; ++k) {
        const OffscreenImage* image = static_cast<const PictureCacheEntry*>(pictures[k])->image;
        if (image == nullptr || image->bits == nullptr) continue;
        const size_t need = static_cast<size_t>(image->width) * bytes;
        if (r.row.size() < need) r.row.resize(need);
        for (int32_t y = 0; y < image->height; ++y) {
            image->format->copyTo[format->slot](image->row(y), r.row.data(), image->width);
            for (int32_t x = 0; x < image->width; ++x) {
                uint32_t value = 0;
                std::memcpy(&value, r.row.data() + static_cast<size_t>(x) * bytes, bytes);
                for (size_t c = 0; c < std::size(kOverlayCandidates); ++c)
                    if (value == values[c]) used |= 1u << c;
            }
        }
    }
    return used;
}

// A value that changes when the picture cache gains or loses an image.
uintptr_t picturesSignature(const SurfaceData* surface) {
    uintptr_t signature = surface->Pictures.count;
    for (uint32_t k = 0; k < surface->Pictures.count; ++k)
        signature = signature * 31 +
                    reinterpret_cast<uintptr_t>(static_cast<const PictureCacheEntry*>(surface->Pictures[k])->image);
    return signature;
}

// The overlay image in the ScreenBuffer's format and a colour no sprite uses;
// null when it cannot be had.
OffscreenImage* overlayImage(Record& r, const OffscreenImage* screen) {
    const uintptr_t signature = picturesSignature(r.surface);
    if (r.overlay != nullptr && r.overlay->depth == screen->depth && r.overlayChosen && signature == r.picturesSeen)
        return r.overlay;
    if (r.overlay == nullptr || r.overlay->depth != screen->depth) {
        delete r.overlay;
        r.overlay = r.surface->Raster->blankImage(kCellSize, kCellSize, static_cast<int16_t>(screen->depth));
        if (r.overlay == nullptr || r.overlay->bits == nullptr || r.overlay->depth != screen->depth) return nullptr;
    }
    const uint32_t used = candidatesUsed(r, screen->format);
    size_t pick = std::size(kOverlayCandidates) - 1;
    for (size_t c = 0; c < std::size(kOverlayCandidates); ++c)
        if ((used & (1u << c)) == 0) {
            pick = c;
            break;
        }
    r.overlayPixel = pixelOf(kOverlayCandidates[pick], screen->format);
    const auto bytes = static_cast<size_t>(screen->format->bytesPerPixel);
    for (int32_t y = 0; y < r.overlay->height; ++y)
        for (int32_t x = 0; x < r.overlay->width; ++x)
            std::memcpy(r.overlay->row(y) + static_cast<size_t>(x) * bytes, &r.overlayPixel, bytes);
    r.picturesSeen = signature;
    r.overlayChosen = true;
    return r.overlay;
}

// Outlines one copied rectangle of the window, one pixel wide.
void outline(RasterServices* raster, const OffscreenImage* overlay, const WindowTarget& target, const CellRect& c) {
    raster->copyToWindowAgain(overlay, 0, 0, c.w, 1, &target, c.x, c.y);
    raster->copyToWindowAgain(overlay, 0, 0, c.w, 1, &target, c.x, c.y + c.h - 1);
    raster->copyToWindowAgain(overlay, 0, 0, 1, c.h, &target, c.x, c.y);
    raster->copyToWindowAgain(overlay, 0, 0, 1, c.h, &target, c.x + c.w - 1, c.y);
}

// Row-by-row order of cell rectangles.
bool before(const CellRect& a, const CellRect& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

// The overlay shows the outline of exactly the cells a presentation copied: a
// cell outlined before and not copied now gets its pixels back from the
// ScreenBuffer, which leaves the window as the presentation made it.
void restoreOutlines(Record& r, const WindowTarget& target) {
    SurfaceData* surface = r.surface;
    const OffscreenImage* screen = surface->ScreenBuffer;
    RasterServices* raster = surface->Raster;
    if (screen == nullptr || raster == nullptr) return;
    const int32_t width = std::min(target.width, screen->width);
    const int32_t height = std::min(target.height, screen->height);
    auto copied = r.copied.begin();
    for (const CellRect& c : r.outlined) {
        while (copied != r.copied.end() && before(*copied, c)) ++copied;
        if (copied != r.copied.end() && copied->x == c.x && copied->y == c.y) continue;
        const int32_t w = std::min(c.w, width - c.x), h = std::min(c.h, height - c.y);
        if (w > 0 && h > 0) raster->copyToWindowAgain(screen, c.x, c.y, w, h, &target, c.x, c.y);
    }
    r.outlined.clear();
}

// Outlines the cells this presentation copied; they are the ones outlined now.
void drawOutlines(Record& r, const WindowTarget& target) {
    SurfaceData* surface = r.surface;
    const OffscreenImage* screen = surface->ScreenBuffer;
    RasterServices* raster = surface->Raster;
    if (screen == nullptr || raster == nullptr) return;
    const OffscreenImage* overlay = screen->bits != nullptr ? overlayImage(r, screen) : nullptr;
    if (overlay == nullptr) return;
    for (const CellRect& c : r.copied) outline(raster, overlay, target, c);
    r.outlined.swap(r.copied);
}

// The reported pixel's value, its bytes read little-endian; at 32 bits the
// byte that no colour uses is left out.
uint32_t pixelAt(const OffscreenImage* image, int32_t x, int32_t y) {
    uint32_t value = 0;
    const auto bytes = static_cast<size_t>(image->bytesPerPixel());
    std::memcpy(&value, image->row(y) + static_cast<size_t>(x) * bytes, std::min<size_t>(bytes, 3));
    return value;
}

// The first pixel at which the images differ over width x height from (0, 0),
// at 32 bits in the colour bytes alone; false when they agree.
bool firstDifference(const OffscreenImage* a, const OffscreenImage* b, int32_t width, int32_t height, int32_t& x,
                     int32_t& y) {
    const auto bytes = static_cast<size_t>(a->bytesPerPixel());
    const size_t rowBytes = static_cast<size_t>(width) * bytes;
    for (y = 0; y < height; ++y) {
        if (std::memcmp(a->row(y), b->row(y), rowBytes) == 0) continue;
        for (x = 0; x < width; ++x)
            if (pixelAt(a, x, y) != pixelAt(b, x, y)) return true;
    }
    return false;
}

// A scratch image of the ScreenBuffer's size and depth, kept in `slot`; null
// when it cannot be had.
OffscreenImage* scratchLike(SurfaceData* surface, OffscreenImage*& slot, const OffscreenImage* screen) {
    if (slot != nullptr && slot->width == screen->width && slot->height == screen->height &&
        slot->depth == screen->depth)
        return slot;
    delete slot;
    slot = surface->Raster->blankImage(static_cast<int16_t>(screen->width), static_cast<int16_t>(screen->height),
                                       static_cast<int16_t>(screen->depth));
    if (slot == nullptr || slot->bits == nullptr || slot->depth != screen->depth) {
        delete slot;
        slot = nullptr;
    }
    return slot;
}

// Writes one check report: what differs, where, and the sprites whose current
// rectangle holds the pixel.
void report(Record& r, const char* what, const OffscreenImage* a, const char* otherName, const OffscreenImage* b,
            int32_t x, int32_t y) {
    SurfaceData* surface = r.surface;
    char line[768] = "SpriteSurface check: ";
    appendBounds(line, sizeof line, surface);
    const int digits = std::min(a->bytesPerPixel(), 3) * 2;
    append(line, sizeof line, ": %s in cell %d,%d at pixel %d,%d (%0*X, %s %0*X); sprites there:", what, x / kCellSize,
           y / kCellSize, x, y, digits, pixelAt(a, x, y), otherName, digits, pixelAt(b, x, y));
    const PointerArray& list = surface->Sprites;
    int listed = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        const auto* s = spriteAt(list, i);
        const int64_t sx = screenX(surface, s->X), sy = screenY(surface, s->Y);
        if (x < sx || y < sy || x >= sx + spriteWidth(s) || y >= sy + spriteHeight(s)) continue;
        if (listed++ == 8) {
            append(line, sizeof line, " ...");
            break;
        }
        append(line, sizeof line, "%s #%u priority %d at %d,%d", listed > 1 ? "," : "", i, s->Priority, s->X, s->Y);
    }
    if (listed == 0) append(line, sizeof line, " none");
    append(line, sizeof line, "\n");
    emit(line);
}

// Before the erase pass: the ScreenBuffer as it is and each sprite's decisions,
// for the plain composition of the same frame.
void planCheck(Record& r) {
    SurfaceData* surface = r.surface;
    const OffscreenImage* screen = surface->ScreenBuffer;
    r.planned = false;
    if (r.reportedScreen || screen->bits == nullptr) return;
    OffscreenImage* plain = scratchLike(surface, r.plain, screen);
    const PointerArray& list = surface->Sprites;
    if (plain == nullptr) return;
    try {
        if (r.steps.capacity() < list.count) r.steps.reserve(list.count);
    } catch (...) {
        return;
    }
    r.steps.clear();
    for (uint32_t i = 0; i < list.count; ++i) {
        const auto* s = spriteAt(list, i);
        r.steps.push_back({s, s->DrawnX, s->DrawnY, s->DrawnWidth, s->DrawnHeight, s->ErasePending != 0,
                           s->DrawPending && s->Visible && s->CachedImage != nullptr});
    }
    surface->Raster->maskedCopy(screen, 0, 0, screen->width, screen->height, plain, 0, 0);
    r.planned = true;
}

// After the draw pass: erases each sprite to be erased, then draws each sprite
// to be drawn, whole, in list order, into the copy, and reports the first pixel
// where the ScreenBuffer differs from it (once per surface).
void checkScreen(Record& r) {
    SurfaceData* surface = r.surface;
    const OffscreenImage* screen = surface->ScreenBuffer;
    if (!r.planned || r.reportedScreen) return;
    r.planned = false;
    RasterServices* raster = surface->Raster;
    OffscreenImage* plain = r.plain;
    for (const PlainStep& step : r.steps) {
        if (!step.erase) continue;
        const int64_t sx = screenX(surface, step.drawnX), sy = screenY(surface, step.drawnY);
        if (!spanReaches(sx, step.drawnWidth, screen->width) || !spanReaches(sy, step.drawnHeight, screen->height))
            continue;
        const auto x = static_cast<int32_t>(sx), y = static_cast<int32_t>(sy);
        raster->maskedCopy(surface->TileBuffer, x + surface->TileOriginX, y + surface->TileOriginY, step.drawnWidth,
                           step.drawnHeight, plain, x, y);
    }
    for (const PlainStep& step : r.steps) {
        const SpriteData* s = step.sprite;
        if (!step.draw) continue;
        const int64_t sx = screenX(surface, s->X), sy = screenY(surface, s->Y);
        if (!fits32(sx) || !fits32(sy)) continue;
        raster->maskedCopy(s->CachedImage, 0, 0, spriteWidth(s), spriteHeight(s), plain, static_cast<int32_t>(sx),
                           static_cast<int32_t>(sy));
    }
    int32_t x = 0, y = 0;
    if (!firstDifference(screen, plain, screen->width, screen->height, x, y)) return;
    report(r, "the ScreenBuffer differs from the plain composition", screen, "plain", plain, x, y);
    r.reportedScreen = true;
}

// After the presentation: reads back what the window shows where the control
// and the ScreenBuffer meet, and reports the first pixel where it differs from
// the ScreenBuffer (once per surface).
void checkWindow(Record& r, const WindowTarget& target) {
    SurfaceData* surface = r.surface;
    const OffscreenImage* screen = surface->ScreenBuffer;
    if (r.reportedWindow || screen->bits == nullptr) return;
    const int32_t width = std::min(target.width, screen->width);
    const int32_t height = std::min(target.height, screen->height);
    OffscreenImage* shown = width > 0 && height > 0 ? scratchLike(surface, r.shown, screen) : nullptr;
    if (shown == nullptr) return;
    surface->Raster->copyFromWindow(&target, 0, 0, width, height, shown, 0, 0);
    int32_t x = 0, y = 0;
    if (!firstDifference(shown, screen, width, height, x, y)) return;
    report(r, "the window differs from the ScreenBuffer", shown, "ScreenBuffer", screen, x, y);
    r.reportedWindow = true;
}

// Reads the switches from one variable; false when it is not understood.
bool readVariable(const char* name, const char* value, Switches& switches) {
    if (std::strcmp(name, "SPRITESURFACE_STATS") == 0) return parseSwitch(value, &switches.stats);
    if (std::strcmp(name, "SPRITESURFACE_OVERLAY") == 0) return parseSwitch(value, &switches.overlay);
    if (std::strcmp(name, "SPRITESURFACE_CHECK") == 0) return parseSwitch(value, &switches.check);
    if (std::strcmp(name, "SPRITESURFACE_IDLE") == 0) return parseSwitch(value, &switches.idle);
    if (std::strcmp(name, "SPRITESURFACE_LATCH_KEYS") == 0) return parseSwitch(value, &switches.latchKeys);
    return false;
}

}  // namespace

void setSwitches(Switches switches) {
    gSwitches = switches;
    gStats = switches.stats;
    gActive = switches.stats || switches.overlay || switches.check;
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) gFrequency = frequency.QuadPart;
}

Switches switches() {
    return gSwitches;
}

void setSink(Sink sink, void* context) {
    gSink = sink;
    gSinkContext = context;
}

void setPlannedHook(PlannedHook hook) {
    gPlannedHook = hook;
}

// Names are matched exactly (the environment's case); a variable given twice
// counts once, as its first value.
void readEnvironmentBlock(const char* block) {
    static constexpr char kPrefix[] = "SPRITESURFACE_";
    Switches switches;
    char rejected[512] = "";
    for (const char* entry = block; entry != nullptr && *entry != '\0'; entry += std::strlen(entry) + 1) {
        if (std::strncmp(entry, kPrefix, sizeof kPrefix - 1) != 0) continue;
        const char* equals = std::strchr(entry, '=');
        char name[64] = "";
        if (equals != nullptr && static_cast<size_t>(equals - entry) < sizeof name)
            std::memcpy(name, entry, static_cast<size_t>(equals - entry));
        if (equals != nullptr && readVariable(name, equals + 1, switches)) continue;
        append(rejected, sizeof rejected, "%s%s", rejected[0] != '\0' ? ", " : "", entry);
    }
    setSwitches(switches);
    if (rejected[0] == '\0') return;
    char line[768] = "SpriteSurface diagnostics: not understood: ";
    append(line, sizeof line,
           "%s; understood: SPRITESURFACE_STATS, SPRITESURFACE_OVERLAY, SPRITESURFACE_CHECK, "
           "SPRITESURFACE_IDLE and SPRITESURFACE_LATCH_KEYS, each 1 (on) or 0 (off)\n",
           rejected);
    emit(line);
}

void readEnvironment() {
    char* block = GetEnvironmentStringsA();
    readEnvironmentBlock(block);
    if (block != nullptr) FreeEnvironmentStringsA(block);
}

void recordFrame(SurfaceData* surface, const int64_t ticks[kPhaseCount]) {
    Record* r = recordOf(surface, true);
    if (r == nullptr) return;
    for (int p = 0; p < kPhaseCount; ++p) r->stats.ticks[p] += ticks[p];
    if (++r->stats.frames == kStatsFrames) writeStats(*r);
}

void beforeErase(SurfaceData* surface) {
    const PointerArray& list = surface->Sprites;
    if (gSwitches.check) {
        if (Record* r = recordOf(surface, true)) planCheck(*r);
    }
    if (gPlannedHook != nullptr) gPlannedHook(surface);
    if (!gStats) return;
    Record* r = recordOf(surface, true);
    if (r == nullptr) return;
    for (uint32_t i = 0; i < list.count; ++i) {
        const auto* s = spriteAt(list, i);
        r->stats.erased += s->ErasePending;
        r->stats.drawn += s->DrawPending;
    }
}

void cellCopied(SurfaceData* surface, int32_t x, int32_t y, int32_t width, int32_t height) {
    Record* r = recordOf(surface, true);
    if (r == nullptr) return;
    if (gStats) ++r->stats.cellsCopied;
    if (!gSwitches.overlay) return;
    try {
        r->copied.push_back({x, y, width, height});
    } catch (...) {
        // Without the storage this cell goes unoutlined.
    }
}

void presented(SurfaceData* surface, const WindowTarget& target, uint32_t copies) {
    Record* r = recordOf(surface, true);
    if (r == nullptr) return;
    if (gStats) r->stats.windowCopies += copies;
    if (gSwitches.check) checkScreen(*r);
    if (gSwitches.overlay) restoreOutlines(*r, target);
    if (gSwitches.check) checkWindow(*r, target);
    if (gSwitches.overlay) drawOutlines(*r, target);
    r->copied.clear();
}

void noteCollisions(SurfaceData* surface, uint64_t boxTested, uint64_t pixelTested, uint64_t events) {
    if (!gStats) return;
    Record* r = recordOf(surface, true);
    if (r == nullptr) return;
    r->stats.boxTested += boxTested;
    r->stats.pixelTested += pixelTested;
    r->stats.events += events;
}

void releaseSurface(SurfaceData* surface) {
    if (Record* r = recordOf(surface, false)) forget(r);
}

}  // namespace diagnostics
