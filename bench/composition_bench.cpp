// composeFrame on an 800 x 600 surface at Depth 32 over a tiled backdrop with 32 x 32
// sprites moving 1 to 3 pixels a frame, against SDL2's software full redraw of
// the same scene (backdrop tiles, then every sprite with an RLE colour key).
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_common.h"
#include "bench_host.h"
#include "engine/buffers.h"
#include "engine/change_marking.h"
#include "engine/compose_frame.h"
#include "engine/geometry.h"
#include "engine/scene_index.h"
#include "engine/scene_state.h"
#include "raster/offscreen_image.h"
#include "ratio_table.h"
#include "sprite/sprite_class.h"
#include "sprite/sprite_data.h"
#include "surface/surface_control.h"
#if BENCH_HAVE_SDL2
#include "sdl_reference.h"
#endif

namespace bench {
namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kSize = 32;
constexpr int32_t kPictures = 4;
constexpr int32_t kTile = 64;

struct ComposeCase {
    const char* name;
    uint32_t count;
    uint32_t moving;
    uint32_t big = 0;       // 256 x 256 sprites standing among the others at middle priority
    bool distinct = false;  // every sprite a Priority of its own (in the model's order), none equal
};

const ComposeCase kCases[] = {
    {"100", 100, 100},
    {"1000", 1000, 1000},
    {"2000", 2000, 2000},
    {"1000_10_moving", 1000, 10},
    {"1000_300_moving", 1000, 300},
    {"40_4_moving", 40, 4},
    {"1000_8_big", 1000, 1000, 8},
    {"1000_10_moving_distinct", 1000, 10, 0, true},
};

// The benchmark name of one variant of a case.
std::string caseName(const ComposeCase& c, const char* variant) {
    return std::string("compose/") + c.name + "/" + variant;
}

// The library's surface and its sprites, following the model frame by frame.
struct LibraryScene {
    standin::HostObject control = nullptr;
    SurfaceData* surface = nullptr;
    std::vector<SceneSprite> model;
    std::vector<SpriteData*> sprites;  // in model order
};

// Moves the model one frame and writes the positions into the sprites, as a host program does.
void moveSprites(LibraryScene& s) {
    stepSprites(s.model, kWidth, kHeight, kSize);
    for (size_t k = 0; k < s.model.size(); ++k) {
        s.sprites[k]->X = s.model[k].x;
        s.sprites[k]->Y = s.model[k].y;
    }
}

// Notes how many sprites a frame of the scene draws, at least: before each of a
// few frames every sprite's centre pixel in the ScreenBuffer is overwritten with
// a colour no picture has, and a sprite whose centre shows its picture again
// after the frame was drawn in it.
void noteRedraws(LibraryScene& s, const ComposeCase& c) {
    constexpr int kFrames = 20;
    const uint8_t poison[3] = {0x1E, 0x3C, 0x5A};
    OffscreenImage* screen = s.surface->ScreenBuffer;
    if (screen == nullptr || screen->bytesPerPixel() < 3) return;
    const int32_t bytes = screen->bytesPerPixel();
    long drawn = 0;
    for (int f = 0; f < kFrames; ++f) {
        moveSprites(s);
        std::vector<uint8_t*> centres;
        for (const SpriteData* sprite : s.sprites) {
            const int32_t x = sprite->DrawnX - s.surface->ScrollX + kSize / 2;
            const int32_t y = sprite->DrawnY - s.surface->ScrollY + kSize / 2;
            centres.push_back(screen->row(y) + x * bytes);
        }
        for (uint8_t* p : centres) std::memcpy(p, poison, 3);
        composeFrame(s.surface);
        for (const SpriteData* sprite : s.sprites) {
            const int32_t x = sprite->X - s.surface->ScrollX + kSize / 2;
            const int32_t y = sprite->Y - s.surface->ScrollY + kSize / 2;
            if (std::memcmp(screen->row(y) + x * bytes, poison, 3) != 0) ++drawn;
        }
    }
    char note[160];
    std::snprintf(note, sizeof note, "compose %s: %u of %u sprites move; a frame draws at least %.0f sprites", c.name,
                  c.moving, c.count, static_cast<double>(drawn) / kFrames);
    addNote(note);
}

// The case's surface with its sprites made through NewSprite, composed once; made on first use.
LibraryScene& libraryScene(const ComposeCase& c) {
    static std::vector<std::unique_ptr<LibraryScene>> scenes(std::size(kCases));
    const size_t index = static_cast<size_t>(&c - kCases);
    if (scenes[index]) return *scenes[index];
    standin::Host& host = useStandinHost();
    auto scene = std::make_unique<LibraryScene>();
    scene->control = newSurface(kWidth, kHeight, 32);
    scene->surface = surfaceData(scene->control);
    standin::HostObject backdrop = backdropPicture(kTile, kTile);
    host.setPicture(scene->control, "Backdrop", backdrop);
    host.unlock(backdrop);
    std::vector<standin::HostObject> pictures;
    for (int32_t k = 0; k < kPictures; ++k) pictures.push_back(spritePicture(kSize, 100 + k));
    scene->model = sceneSprites(c.count, c.moving, kWidth, kHeight, kSize, kPictures, 77);
    for (const SceneSprite& m : scene->model) {
        standin::HostObject sprite =
            host.call<standin::HostObject>(scene->control, "NewSprite", pictures[m.picture], m.x, m.y);
        host.setInteger(sprite, "Priority", c.distinct ? static_cast<int32_t>(scene->sprites.size()) : m.priority);
        scene->sprites.push_back(spriteData(sprite));  // the one reference stays with the scene
    }
    for (uint32_t k = 0; k < c.big; ++k) {
        pictures.push_back(spritePicture(256, 300 + k));
        const auto x = static_cast<int32_t>(k % 4) * 180, y = static_cast<int32_t>(k / 4 % 2) * 300;
        standin::HostObject sprite = host.call<standin::HostObject>(scene->control, "NewSprite", pictures.back(), x, y);
        host.setInteger(sprite, "Priority", scene->model[c.count / 2].priority);  // the reference stays
    }
    for (standin::HostObject p : pictures) host.unlock(p);
    checkSize(scene->surface);
    composeFrame(scene->surface);
    noteRedraws(*scene, c);
    scenes[index] = std::move(scene);
    return *scenes[index];
}

#if BENCH_HAVE_SDL2
// SDL's twin of a scene: the same images as surfaces, redrawn in full each frame.
struct SdlScene {
    SDL_Surface* screen = nullptr;
    SDL_Surface* backdrop = nullptr;
    std::vector<SDL_Surface*> pictures;
    std::vector<SceneSprite> model;
};

// The case's SDL twin, from the library's own images; made on first use.
SdlScene& sdlScene(const ComposeCase& c, int32_t screenDepth) {
    static std::vector<std::unique_ptr<SdlScene>> scenes(2 * std::size(kCases));
    const size_t index = 2 * static_cast<size_t>(&c - kCases) + (screenDepth == 24 ? 1 : 0);
    if (scenes[index]) return *scenes[index];
    LibraryScene& library = libraryScene(c);
    auto scene = std::make_unique<SdlScene>();
    scene->screen = sdlBlank(kWidth, kHeight, screenDepth);
    scene->backdrop = sdlCopyOf(*library.surface->BackdropImage);
    // The cached images in the order of the pictures the model names.
    scene->pictures.assign(kPictures, nullptr);
    for (size_t k = 0; k < library.model.size(); ++k) {
        SDL_Surface*& p = scene->pictures[library.model[k].picture];
        if (p != nullptr) continue;
        p = sdlCopyOf(*library.sprites[k]->CachedImage);
        SDL_SetSurfaceRLE(p, 1);
    }
    for (SDL_Surface*& p : scene->pictures)
        if (p == nullptr) p = scene->pictures[library.model[0].picture];
    scene->model = sceneSprites(c.count, c.moving, kWidth, kHeight, kSize, kPictures, 77);
    scenes[index] = std::move(scene);
    return *scenes[index];
}

// One full software redraw: the backdrop tiled over the screen, then every sprite.
void fullRedraw(SdlScene& s) {
    for (int32_t y = 0; y < kHeight; y += kTile)
        for (int32_t x = 0; x < kWidth; x += kTile) {
            SDL_Rect to{x, y, kTile, kTile};
            SDL_BlitSurface(s.backdrop, nullptr, s.screen, &to);
        }
    for (const SceneSprite& m : s.model) {
        SDL_Rect to{m.x, m.y, kSize, kSize};
        SDL_BlitSurface(s.pictures[m.picture], nullptr, s.screen, &to);
    }
}
#endif

// The library's frame, with and without the window copy, and SDL's full redraws.
void registerCase(const ComposeCase& c) {
    for (const bool present : {false, true}) {
        add(caseName(c, present ? "library" : "library_no_window"), [&c, present](benchmark::State& state) {
            LibraryScene& s = libraryScene(c);
            useStandinHost(present);
            for (auto _ : state) {
                moveSprites(s);
                composeFrame(s.surface);
            }
            useStandinHost();
        });
    }
    // The twins, without the window copy: the walks through the whole list and
    // one erase per sprite; every sprite a frame draws drawn whole, none within
    // the damage alone.
    for (const auto& [variant, plain] :
         {std::pair{"plain_walks", uint8_t{kPlainWalks}}, std::pair{"whole_draws", uint8_t{kPlainDraws}}}) {
        add(caseName(c, variant), [&c, plain](benchmark::State& state) {
            LibraryScene& s = libraryScene(c);
            useStandinHost(false);
            setPlainPaths(s.surface, plain);
            for (auto _ : state) {
                moveSprites(s);
                composeFrame(s.surface);
            }
            setPlainPaths(s.surface, 0);
            rebuildBuffers(s.surface);
            useStandinHost();
        });
    }
    if (c.big > 0) return;  // SDL's twin has no big sprites
#if BENCH_HAVE_SDL2
    for (const int32_t depth : {32, 24}) {
        add(caseName(c, depth == 32 ? "sdl_full_redraw" : "sdl_full_redraw_24"), [&c, depth](benchmark::State& state) {
            SdlScene& s = sdlScene(c, depth);
            for (auto _ : state) {
                stepSprites(s.model, kWidth, kHeight, kSize);
                fullRedraw(s);
                benchmark::ClobberMemory();
            }
        });
    }
#endif
}

}  // namespace

void registerCompositionBenchmarks() {
    addSection("frame composition, 800 x 600 at Depth 32 (32-bit buffers), tiled backdrop, 32 x 32 sprites");
    addNote(
        "compose: library_no_window composes into the ScreenBuffer and presents to a window without a device context;"
        " library also copies the changed cells to the window. SDL redraws into XRGB8888 (and, _24, into B-G-R "
        "bytes).");
    for (const ComposeCase& c : kCases) {
        registerCase(c);
        addRatio(std::string("composeFrame ") + c.name + " / plain walks and erases", caseName(c, "library_no_window"),
                 caseName(c, "plain_walks"));
        addRatio(std::string("composeFrame ") + c.name + " / whole draws", caseName(c, "library_no_window"),
                 caseName(c, "whole_draws"));
        if (c.big > 0) continue;
#if BENCH_HAVE_SDL2
        const bool fewMoving = c.moving * 10 <= c.count;  // a tenth or less of the sprites move
        std::optional<double> limit;
        if (fewMoving)
            limit = 0.05;
        else if (c.moving == c.count && c.count >= 1000)
            limit = 1.5;
        const std::string what = std::string("composeFrame ") + c.name;
        addRatio(what + " / SDL2 full redraw", caseName(c, "library_no_window"), caseName(c, "sdl_full_redraw"), limit);
        addRatio(what + " / SDL2 full redraw into 24-bit", caseName(c, "library_no_window"),
                 caseName(c, "sdl_full_redraw_24"));
        addRatio(what + " with window copy / SDL2 full redraw", caseName(c, "library"), caseName(c, "sdl_full_redraw"));
#else
        addRatio(std::string("composeFrame ") + c.name + " with window copy / without", caseName(c, "library"),
                 caseName(c, "library_no_window"));
#endif
    }
}

}  // namespace bench
