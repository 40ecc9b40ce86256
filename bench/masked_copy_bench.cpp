// maskedCopy of a masked sprite image onto a 640 x 480 buffer at many positions
// fully inside, against memcpy of the same rows and SDL2's colour-key blits; and
// the same image copied in parts (as a sprite clipped to damage rectangles is)
// against its whole copy.
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_host.h"
#include "raster/raster_services.h"
#include "ratio_table.h"
#if BENCH_HAVE_SDL2
#include "sdl_reference.h"
#endif

namespace bench {
namespace {

constexpr int32_t kBufferWidth = 640;
constexpr int32_t kBufferHeight = 480;
constexpr int kPositions = 256;

struct Position {
    int32_t x, y;
};

// One source depth onto one destination: the library's images and SDL's twins.
struct CopyScene {
    RasterServices raster;
    std::unique_ptr<OffscreenImage> source;
    std::unique_ptr<OffscreenImage> destination;
    std::vector<Position> positions;
#if BENCH_HAVE_SDL2
    SDL_Surface* keyed = nullptr;
    SDL_Surface* rle = nullptr;
    SDL_Surface* target = nullptr;
#endif
};

struct CopyCase {
    const char* name;
    int32_t sourceDepth;
    bool pictureDestination;  // a 32-bit store made from a picture instead of a blank one
};

const CopyCase kCases[] = {
    {"d8", 8, false},
    {"d16", 16, false},
    {"d32", 32, false},  // what Depth 32 does: 32-bit pictures onto 32-bit buffers
    {"d32to32", 32, true},
};

// A way of cutting an image into parts: the column and row edges of a grid,
// from 0 to the image's side. Its parts together are the whole image, so that
// their copies against one whole copy compare the time per pixel.
struct PartGrid {
    const char* name;
    int32_t size;
    std::vector<int32_t> columns, rows;
};

const PartGrid kGrids[] = {
    {"8-column strips", 32, {0, 8, 16, 24, 32}, {0, 32}},
    {"3x3 parts 9 to 12 wide", 32, {0, 9, 21, 32}, {0, 11, 21, 32}},
    {"16x16 parts", 64, {0, 16, 32, 48, 64}, {0, 16, 32, 48, 64}},
    {"3x3 parts 20 to 24 wide", 64, {0, 20, 44, 64}, {0, 21, 43, 64}},
};

// Copies every part of the grid from the image to (x, y) onwards: the pixels of
// one whole copy.
void copyParts(CopyScene& s, const PartGrid& grid, int32_t x, int32_t y) {
    for (size_t j = 0; j + 1 < grid.rows.size(); ++j) {
        const int32_t top = grid.rows[j], height = grid.rows[j + 1] - top;
        for (size_t i = 0; i + 1 < grid.columns.size(); ++i) {
            const int32_t left = grid.columns[i], width = grid.columns[i + 1] - left;
            s.raster.maskedCopy(s.source.get(), left, top, width, height, s.destination.get(), x + left, y + top);
        }
    }
}

// True when the parts of the grid give the whole copy's pixels, both drawn at
// (40, 30) over the same pattern; the destination is left as it was.
bool partsMatchTheWhole(CopyScene& s, const PartGrid& grid) {
    OffscreenImage& d = *s.destination;
    const size_t bytes = static_cast<size_t>(grid.size) * d.bytesPerPixel();
    const auto at = [&](int32_t r) { return d.row(30 + r) + static_cast<size_t>(40) * d.bytesPerPixel(); };
    std::vector<uint8_t> kept(bytes * grid.size), whole(kept.size());
    for (int32_t r = 0; r < grid.size; ++r) std::memcpy(kept.data() + r * bytes, at(r), bytes);
    const auto pattern = [&] {
        for (int32_t r = 0; r < grid.size; ++r)
            for (size_t b = 0; b < bytes; ++b) at(r)[b] = static_cast<uint8_t>(0x5A + 7 * r + b);
    };
    pattern();
    s.raster.maskedCopy(s.source.get(), 0, 0, grid.size, grid.size, &d, 40, 30);
    for (int32_t r = 0; r < grid.size; ++r) std::memcpy(whole.data() + r * bytes, at(r), bytes);
    pattern();
    copyParts(s, grid, 40, 30);
    bool same = true;
    for (int32_t r = 0; r < grid.size; ++r) {
        same = same && std::memcmp(at(r), whole.data() + r * bytes, bytes) == 0;
        std::memcpy(at(r), kept.data() + r * bytes, bytes);
    }
    return same;
}

// The benchmark name of one variant of a case.
std::string caseName(const CopyCase& c, int32_t size, const char* variant) {
    return "masked/" + std::to_string(size) + "/" + c.name + "/" + variant;
}

// The case's images and SDL surfaces, made on first use and checked against each other.
CopyScene& sceneFor(const CopyCase& c, int32_t size) {
    static std::vector<std::unique_ptr<CopyScene>> scenes;
    static std::vector<std::string> keys;
    const std::string key = caseName(c, size, "");
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k] == key) return *scenes[k];

    standin::Host& host = useStandinHost();
    auto scene = std::make_unique<CopyScene>();
    standin::HostObject picture = spritePicture(size, 11);
    scene->source.reset(scene->raster.imageFromPicture(picture, static_cast<int16_t>(c.sourceDepth), true));
    host.unlock(picture);
    if (c.pictureDestination) {
        standin::HostObject ground = backdropPicture(kBufferWidth, kBufferHeight);
        scene->destination.reset(scene->raster.imageFromPicture(ground, 32, false));
        host.unlock(ground);
    } else {
        scene->destination.reset(
            scene->raster.blankImage(kBufferWidth, kBufferHeight, static_cast<int16_t>(c.sourceDepth)));
    }
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> x(0, kBufferWidth - size), y(0, kBufferHeight - size);
    for (int k = 0; k < kPositions; ++k) scene->positions.push_back({x(random), y(random)});

#if BENCH_HAVE_SDL2
    scene->keyed = sdlCopyOf(*scene->source);
    scene->rle = sdlCopyOf(*scene->source);
    SDL_SetSurfaceRLE(scene->rle, 1);
    // SDL blits into the library's own destination store, so that both write the
    // same memory and the rows compare the routines, not two buffers' placement.
    scene->target = sdlViewOf(*scene->destination);
    // The references must do the same work: one copy of each into a cleared
    // buffer must give the library's pixels.
    OffscreenImage& d = *scene->destination;
    SDL_Surface* blitted = sdlBlank(d.width, d.height, d.depth);
    const auto clear = [&d] {
        for (int32_t r = 0; r < d.height; ++r) std::memset(d.row(r), 0, static_cast<size_t>(d.stride));
    };
    for (SDL_Surface* s : {scene->keyed, scene->rle}) {
        clear();
        SDL_Rect from{0, 0, size, size}, to{40, 30, size, size};
        SDL_BlitSurface(s, &from, scene->target, &to);
        for (int32_t r = 0; r < d.height; ++r)
            std::memcpy(static_cast<uint8_t*>(blitted->pixels) + static_cast<intptr_t>(r) * blitted->pitch, d.row(r),
                        static_cast<size_t>(d.width) * d.bytesPerPixel());
        clear();
        scene->raster.maskedCopy(scene->source.get(), 0, 0, size, size, &d, 40, 30);
        if (!samePixels(blitted, d, 0, 0, d.width, d.height))
            addNote("warning: SDL " + std::string(s == scene->rle ? "RLE" : "key") +
                    " blit differs from maskedCopy in " + key);
    }
    SDL_FreeSurface(blitted);
#endif
    for (const PartGrid& grid : kGrids) {
        if (grid.size == size && !partsMatchTheWhole(*scene, grid))
            addNote("warning: the parts of " + std::string(grid.name) + " differ from the whole copy in " + key);
    }
    keys.push_back(key);
    scenes.push_back(std::move(scene));
    return *scenes.back();
}

// The library's copy and its references for one depth pair and size.
void registerCase(const CopyCase& c, int32_t size) {
    add(caseName(c, size, "library"), [c, size](benchmark::State& state) {
        useStandinHost();
        CopyScene& s = sceneFor(c, size);
        size_t k = 0;
        for (auto _ : state) {
            const Position& p = s.positions[k++ % kPositions];
            s.raster.maskedCopy(s.source.get(), 0, 0, size, size, s.destination.get(), p.x, p.y);
            benchmark::ClobberMemory();
        }
    });
    add(caseName(c, size, "memcpy"), [c, size](benchmark::State& state) {
        CopyScene& s = sceneFor(c, size);
        const size_t bytes = static_cast<size_t>(size) * s.destination->bytesPerPixel();
        size_t k = 0;
        for (auto _ : state) {
            const Position& p = s.positions[k++ % kPositions];
            for (int32_t r = 0; r < size; ++r)
                std::memcpy(s.destination->row(p.y + r) + static_cast<size_t>(p.x) * s.destination->bytesPerPixel(),
                            s.source->row(r), bytes);
            benchmark::ClobberMemory();
        }
    });
#if BENCH_HAVE_SDL2
    for (const bool rle : {false, true}) {
        add(caseName(c, size, rle ? "sdl_rle" : "sdl_key"), [c, size, rle](benchmark::State& state) {
            CopyScene& s = sceneFor(c, size);
            SDL_Surface* from = rle ? s.rle : s.keyed;
            size_t k = 0;
            for (auto _ : state) {
                const Position& p = s.positions[k++ % kPositions];
                SDL_Rect source{0, 0, size, size}, to{p.x, p.y, size, size};
                SDL_BlitSurface(from, &source, s.target, &to);
                benchmark::ClobberMemory();
            }
        });
    }
#endif
}

// The copy of one image in the grid's parts, at the positions of its whole copy.
void registerParts(const CopyCase& c, const PartGrid& grid, size_t index) {
    const std::string name = caseName(c, grid.size, "parts") + std::to_string(index);
    add(name, [c, &grid](benchmark::State& state) {
        useStandinHost();
        CopyScene& s = sceneFor(c, grid.size);
        size_t k = 0;
        for (auto _ : state) {
            const Position& p = s.positions[k++ % kPositions];
            copyParts(s, grid, p.x, p.y);
            benchmark::ClobberMemory();
        }
    });
}

}  // namespace

void registerMaskedCopyBenchmarks() {
    addSection("masked copy of a sprite (about 32 % white) onto 640 x 480, positions fully inside");
    for (const int32_t size : {64, 32}) {
        for (const CopyCase& c : kCases) {
            registerCase(c, size);
            const std::string what = "maskedCopy " + std::to_string(size) + "x" + std::to_string(size) + " " + c.name;
            addRatio(what + " / memcpy rows", caseName(c, size, "library"), caseName(c, size, "memcpy"),
                     size == 64 ? 1.1 : 1.3);
#if BENCH_HAVE_SDL2
            addRatio(what + " / SDL2 RLE blit", caseName(c, size, "library"), caseName(c, size, "sdl_rle"), 0.9);
            addRatio(what + " / SDL2 key blit", caseName(c, size, "library"), caseName(c, size, "sdl_key"));
#endif
        }
    }
    addSection("the same images copied in parts that make up the whole (a sprite clipped to damage rectangles)");
    for (size_t g = 0; g < std::size(kGrids); ++g) {
        const PartGrid& grid = kGrids[g];
        for (const CopyCase& c : kCases) {
            registerParts(c, grid, g);
            const std::string size = std::to_string(grid.size);
            addRatio("maskedCopy " + size + "x" + size + " " + c.name + " in " + grid.name + " / whole copy",
                     caseName(c, grid.size, "parts") + std::to_string(g), caseName(c, grid.size, "library"));
        }
    }
}

}  // namespace bench
