// The scenes, their cases and the rows that divide them.
#include "scenes.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gdi_reference.h"
#include "harness.h"
#include "present_counter.h"
#include "ratio_table.h"
#include "scene_model.h"

namespace bench {
namespace {

using standin::HostObject;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kSize = 32;
constexpr int32_t kPictures = 4;
constexpr int32_t kTile = 64;
constexpr int32_t kScrollRange = 640;  // a scrolling view goes back and forth over this many pixels
constexpr uint32_t kSeed = 77;

struct SceneSpec {
    const char* name;   // case names start with it
    const char* title;  // the scene's section of the table
    uint32_t count, moving;
    int32_t depth;
    int32_t scrollBy;       // Scroll(scrollBy, 0) before each Update; 0: no scrolling
    const char* collision;  // with a Collision handler: the scene without one (same sprites); else null
};

const SceneSpec kScenes[] = {
    {"moving_100", "100 sprites, all moving, Depth 32", 100, 100, 32, 0, nullptr},
    {"moving_1000", "1000 sprites, all moving, Depth 32", 1000, 1000, 32, 0, nullptr},
    {"moving_10_of_1000", "1000 sprites, 10 moving, Depth 32", 1000, 10, 32, 0, nullptr},
    {"moving_1_of_100", "100 sprites, 1 moving, Depth 32", 100, 1, 32, 0, nullptr},
    {"scroll_2", "Scroll(2, 0) each frame, 200 still sprites, Depth 32", 200, 0, 32, 2, nullptr},
    {"depth16_moving_1000", "1000 sprites, all moving, Depth 16", 1000, 1000, 16, 0, nullptr},
    {"collisions_sparse", "collisions sparse: moving_100 with a Collision handler, in groups", 100, 100, 32, 0,
     "moving_100"},
    {"collisions_dense", "collisions dense: moving_1000 with a Collision handler, in groups", 1000, 1000, 32, 0,
     "moving_1000"},
};

// The field the sprites move in: wider than the view when it scrolls.
int32_t fieldWidth(const SceneSpec& spec) {
    return spec.scrollBy != 0 ? kWidth + kScrollRange : kWidth;
}

// The next step of a view going back and forth by `by` pixels.
int32_t nextStep(int32_t& viewX, int32_t& direction, int32_t by) {
    if (viewX + by * direction > kScrollRange || viewX + by * direction < 0) direction = -direction;
    viewX += by * direction;
    return by * direction;
}

// The pictures every scene shares, in the host.
struct Pictures {
    std::vector<HostObject> sprites;
    HostObject backdrop = nullptr;
};

// One scene as the DLL draws it: a surface on its own window, its sprites
// following the model, and what its frames did.
struct DllScene {
    const SceneSpec* spec = nullptr;
    HostObject control = nullptr;
    void (*update)(HostObject) = nullptr;
    void (*scroll)(HostObject, int32_t, int32_t) = nullptr;
    std::vector<HostObject> sprites;  // in model order; the scene holds their references
    std::vector<SceneSprite> model;
    int32_t viewX = 0, direction = 1;
    long frames = 0, collisions = 0;
    long copiedFrames = 0;
    uint64_t copies = 0;
};

// A scene's literal GDI twin: the same model, drawn in full each frame.
struct LiteralScene {
    const SceneSpec* spec = nullptr;
    std::unique_ptr<LiteralFrame> frame;
    std::vector<SceneSprite> model;
    int32_t viewX = 0, direction = 1;
};

struct Scenes {
    std::unique_ptr<WindowDib> window;  // the references' window
    std::vector<std::unique_ptr<WindowBlit>> blits;
    std::vector<std::unique_ptr<DllScene>> dll;
    std::vector<std::unique_ptr<LiteralScene>> literal;
};

Scenes& scenes() {
    static Scenes all;
    return all;
}

// The surface of a scene, opened with the Collision handler when it has one,
// and its sprites made through NewSprite.
std::unique_ptr<DllScene> makeDllScene(standin::Host& host, const SceneSpec& spec, const Pictures& pictures) {
    auto scene = std::make_unique<DllScene>();
    scene->spec = &spec;
    standin::Window* window = host.newWindow(kWidth, kHeight);
    scene->control = host.newControl(window, "SpriteSurface", 0, 0, kWidth, kHeight);
    DllScene* self = scene.get();
    if (spec.collision != nullptr)
        host.onCollision(scene->control, [self](HostObject, HostObject, HostObject) { ++self->collisions; });
    host.openControl(scene->control);
    host.setInteger(scene->control, "Depth", spec.depth);
    host.setPicture(scene->control, "Backdrop", pictures.backdrop);
    scene->update = reinterpret_cast<void (*)(HostObject)>(host.methodHandler(scene->control, "Update"));
    scene->scroll =
        reinterpret_cast<void (*)(HostObject, int32_t, int32_t)>(host.methodHandler(scene->control, "Scroll"));
    scene->model = sceneSprites(spec.count, spec.moving, fieldWidth(spec), kHeight, kSize, kPictures, kSeed);
    for (size_t k = 0; k < scene->model.size(); ++k) {
        const SceneSprite& m = scene->model[k];
        HostObject sprite = host.call<HostObject>(scene->control, "NewSprite", pictures.sprites[m.picture], m.x, m.y);
        host.setInteger(sprite, "Priority", m.priority);
        // Two teams, and every fifth sprite a hazard that meets everything.
        if (spec.collision != nullptr)
            host.setInteger(sprite, "Group", k % 5 == 4 ? -1 : 1 + static_cast<int32_t>(k % 2));
        scene->sprites.push_back(sprite);
    }
    scene->update(scene->control);
    return scene;
}

// One frame of the DLL: the sprites moved as a program moves them (untimed),
// then Update (after Scroll in a scrolling scene) timed.
double dllFrame(standin::Host& host, DllScene& s, bool copies) {
    const int32_t dx = s.spec->scrollBy != 0 ? nextStep(s.viewX, s.direction, s.spec->scrollBy) : 0;
    if (s.spec->moving > 0) {
        std::vector<SceneSprite> before = s.model;
        stepSprites(s.model, fieldWidth(*s.spec), kHeight, kSize);
        for (size_t k = 0; k < s.model.size(); ++k) {
            if (s.model[k].x != before[k].x) host.setInteger(s.sprites[k], "X", s.model[k].x);
            if (s.model[k].y != before[k].y) host.setInteger(s.sprites[k], "Y", s.model[k].y);
        }
    }
    standin::giveWindowContexts(copies);
    const uint64_t copiesBefore = standin::presentCount();
    const double start = now();
    if (dx != 0) s.scroll(s.control, dx, 0);
    s.update(s.control);
    const double time = now() - start;
    standin::giveWindowContexts(true);
    ++s.frames;
    if (copies) {
        ++s.copiedFrames;
        s.copies += standin::presentCount() - copiesBefore;
    }
    return time;
}

// One literal frame: the model moved (untimed), then the whole frame drawn and copied to the window.
double literalFrame(LiteralScene& s, HDC window) {
    if (s.spec->scrollBy != 0) nextStep(s.viewX, s.direction, s.spec->scrollBy);
    stepSprites(s.model, fieldWidth(*s.spec), kHeight, kSize);
    const double start = now();
    s.frame->draw(s.model, kSize, s.viewX, window);
    return now() - start;
}

std::string caseName(const std::string& scene, const char* variant) {
    return scene + "/" + variant;
}

// The rows of one scene; targets are in their own section.
void addSceneRows(const SceneSpec& spec) {
    const std::string name = spec.name;
    const std::string update = caseName(name, "update");
    addSection(spec.title);
    if (spec.collision != nullptr) {
        addRatio(name + ": Update with Collision handler / without", update, caseName(spec.collision, "update"));
        addRatio(name + ": Update / literal GDI frame", update, caseName(spec.collision, "literal_gdi"));
    } else {
        addRatio(name + ": Update / literal GDI frame", update, caseName(name, "literal_gdi"));
        addRatio(name + ": literal GDI, contexts kept / fresh", caseName(name, "literal_gdi_kept_dcs"),
                 caseName(name, "literal_gdi"));
    }
    addRatio(name + ": Update / same-format BitBlt", update, "bitblt/from_32");
    const std::string depth = spec.depth == 16 ? "16" : "24";
    addRatio(name + ": Update / BitBlt from " + depth + "-bit", update, "bitblt/from_" + depth);
    addRatio(name + ": Update without the window copy / with it", caseName(name, "update_no_window"), update);
}

}  // namespace

void registerScenes(standin::Host& host) {
    Scenes& all = scenes();
    Pictures pictures;
    for (int32_t k = 0; k < kPictures; ++k) pictures.sprites.push_back(makeSpritePicture(host, kSize, 100 + k));
    pictures.backdrop = makeBackdropPicture(host, kTile, kTile);

    all.window = std::make_unique<WindowDib>(kWidth, kHeight);
    for (const int32_t depth : {32, 24, 16}) {
        all.blits.push_back(std::make_unique<WindowBlit>(host, pictures.backdrop, kWidth, kHeight, depth, *all.window));
        WindowBlit* blit = all.blits.back().get();
        addCase("bitblt/from_" + std::to_string(depth), [blit] {
            const double start = now();
            blit->copy();
            return now() - start;
        });
    }

    for (const SceneSpec& spec : kScenes) {
        all.dll.push_back(makeDllScene(host, spec, pictures));
        DllScene* scene = all.dll.back().get();
        addCase(caseName(spec.name, "update"), [&host, scene] { return dllFrame(host, *scene, true); });
        addCase(caseName(spec.name, "update_no_window"), [&host, scene] { return dllFrame(host, *scene, false); });
        if (spec.collision != nullptr) continue;  // drawn as its twin without the handler
        for (const bool kept : {false, true}) {
            auto literal = std::make_unique<LiteralScene>();
            literal->spec = &spec;
            literal->frame = std::make_unique<LiteralFrame>(host, pictures.sprites, pictures.backdrop, kWidth, kHeight,
                                                            spec.depth, kept);
            literal->model = sceneSprites(spec.count, spec.moving, fieldWidth(spec), kHeight, kSize, kPictures, kSeed);
            LiteralScene* twin = literal.get();
            all.literal.push_back(std::move(literal));
            HDC window = all.window->dc();
            addCase(caseName(spec.name, kept ? "literal_gdi_kept_dcs" : "literal_gdi"),
                    [twin, window] { return literalFrame(*twin, window); });
        }
    }
    for (HostObject p : pictures.sprites) host.unlock(p);
    host.unlock(pictures.backdrop);

    addSection("targets: Depth 32, under Wine");
    addRatio("Scroll(2, 0) frame / same-format BitBlt", "scroll_2/update", "bitblt/from_32", 8.0);
    addRatio("100 moving / literal GDI", "moving_100/update", "moving_100/literal_gdi", 0.025);
    addRatio("1000 moving / literal GDI", "moving_1000/update", "moving_1000/literal_gdi", 0.025);
    addRatio("10 of 1000 moving / literal GDI", "moving_10_of_1000/update", "moving_10_of_1000/literal_gdi", 0.01);
    addSection("references: one 640 x 480 BitBlt into the 32-bit window");
    addRatio("BitBlt from a 24-bit DIB / from a 32-bit DIB", "bitblt/from_24", "bitblt/from_32");
    addRatio("BitBlt from a 16-bit DIB / from a 32-bit DIB", "bitblt/from_16", "bitblt/from_32");
    for (const SceneSpec& spec : kScenes) addSceneRows(spec);
}

void addSceneNotes() {
    addNote(
        "all scenes: 640 x 480 surface on a window that is a 32-bit top-down DIB in a memory context (as the"
        " host gives it), 64 x 64 backdrop tiled, 32 x 32 sprites about 32 % white, 4 pictures, 4 priorities");
    addNote(
        "all update: sprites moved through X and Y untimed, then Update timed alone (Scroll and Update in the"
        " scroll scene); update_no_window withholds the window's context, so the frame is composed but not copied");
    addNote(
        "all literal_gdi: backdrop copy, then per sprite in the view BitBlt SRCAND of its 1-bit mask and SRCPAINT"
        " of its picture with white turned black, on a back buffer at the scene's depth; one BitBlt to the"
        " window. Each copy binds fresh memory contexts; literal_gdi_kept_dcs binds every bitmap once.");
    for (const auto& scene : scenes().dll) {
        const SceneSpec& spec = *scene->spec;
        char note[240];
        int n = std::snprintf(note, sizeof note, "%s: %u sprites, %u moving, Depth %d; %.2f window copies a frame",
                              spec.name, spec.count, spec.moving, spec.depth,
                              scene->copiedFrames > 0 ? static_cast<double>(scene->copies) / scene->copiedFrames : 0.0);
        if (spec.collision != nullptr && n > 0 && n < static_cast<int>(sizeof note))
            std::snprintf(note + n, sizeof note - n, ", %.1f collisions raised a frame",
                          scene->frames > 0 ? static_cast<double>(scene->collisions) / scene->frames : 0.0);
        addNote(note);
    }
}

}  // namespace bench
