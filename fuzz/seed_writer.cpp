// Writes the seed corpus: short call sequences that reach each area of the
// library (frames with collisions, scrolling with tile painting, depth and
// backdrop changes, failing host routines, many sprites moving at once over
// large controls, sprites of equal priority, priority changes, a view written
// directly, long scrolls, tile handlers that act inside a scroll and frames
// that scroll), each as one file in the folder given.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "call_sequence.h"

namespace {

using fuzzing::Op;

// One seed's bytes, built action by action.
struct Seed {
    std::string name;
    std::vector<uint8_t> bytes{0};  // nothing withheld from the start
    Seed& op(Op code, std::initializer_list<uint8_t> operands = {}) {
        bytes.push_back(static_cast<uint8_t>(code));
        bytes.insert(bytes.end(), operands);
        return *this;
    }
    Seed& op(Op code, const std::vector<uint8_t>& operands) {
        bytes.push_back(static_cast<uint8_t>(code));
        return then(operands);
    }
    // Bytes read next, by an action's operands or by handlers.
    Seed& then(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// Operand values, as indices into the driver's tables or coordinate bytes.
constexpr uint8_t kSize200 = 10, kSize128 = 8, kSize64 = 5, kSize1 = 2, kSize0 = 1;
constexpr uint8_t kSize640 = 13, kSize300 = 12, kSize16384 = 16;
constexpr uint8_t kPic8 = 4, kPic9 = 5, kPic64 = 10, kPic32 = 7, kPic1 = 1, kPic0 = 0;
constexpr uint8_t kPic31 = 6, kPic33 = 8, kPic100 = 12, kPic32767 = 20;
constexpr uint8_t kDepth8 = 0, kDepth16 = 1, kDepth24 = 2, kDepth32 = 3;
constexpr uint8_t kWhite = 0, kRed = 2, kBlack = 1;
// A coordinate byte for small non-negative values: value = byte * 4 - 64.
constexpr uint8_t at(int value) {
    return static_cast<uint8_t>((value + 64) / 4);
}
// A coordinate operand of 1000 (from the driver's table of integers), two bytes.
constexpr uint8_t kFar[] = {0x80, 24};
// A coordinate operand of any value: four raw bytes, most significant first.
std::vector<uint8_t> anywhere(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return {0x80,
            0xE0,
            static_cast<uint8_t>(v >> 24),
            static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}
// Operands one after another.
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
// Handler bits of a new control: NextFrame, Collision, PaintTile (painting
// only, or taking actions too with kActing); the high bits pick the tile pattern.
constexpr uint8_t kNextFrame = 0x01, kCollision = 0x02, kTiles = 0x04, kActing = 0x08;
// Indices into the driver's tables: integers, sprite and surface properties, colours.
constexpr uint8_t kOne = 1, kThirtyTwo = 12;
constexpr uint8_t kX = 0, kPriority = 2, kDepth = 1, kScrollX = 6;
constexpr uint8_t kGreen = 3, kBlue = 4;
// A burst's operands: control, the first picture, count (8 + n), columns (1 + n), x, y, steps, group (n - 1).
std::vector<uint8_t> burst(uint8_t count, uint8_t columns, uint8_t x, uint8_t y, uint8_t step, uint8_t group) {
    return {0,    0,    static_cast<uint8_t>(count - 8), static_cast<uint8_t>(columns - 1), x, y,
            step, step, static_cast<uint8_t>(group + 1)};
}

std::vector<Seed> seeds() {
    std::vector<Seed> all;
    // Three sprites in two groups moving over a surface for a few frames.
    Seed frames{"frames_and_collisions"};
    frames.op(Op::NewControl, {kSize200, kSize128, at(0), at(0), 0x03})
        .op(Op::NewPicture, {kPic8, kPic8, kDepth32, kRed})
        .op(Op::NewSpriteMethod, {0, 0, at(10), at(10)})
        .op(Op::NewSpriteMethod, {0, 0, at(14), at(12)})
        .op(Op::NewSpriteMethod, {0, 0, at(100), at(40)})
        .op(Op::SetSpriteInteger, {0, 3, 1})
        .op(Op::SetSpriteInteger, {1, 3, 3})
        .op(Op::Run, {0, 4, 17, 0, 0, 0, 0, 0, 0, 0, 0})
        .op(Op::SetSpriteInteger, {2, 0, at(12)})
        .op(Op::Update, {0, 0, 0})
        .op(Op::CloseSprite, {1})
        .op(Op::Update, {0, 0, 0});
    all.push_back(frames);

    // Tiles painted by the program while the view scrolls, and a repainted tile.
    Seed scroll{"scroll_and_tiles"};
    scroll.op(Op::NewControl, {kSize128, kSize128, at(8), at(8), 0x04})
        .op(Op::NewPicture, {kPic64, kPic64, kDepth16, kBlack})
        .op(Op::SetBackdrop, {0, 0})
        .op(Op::Update, {0})
        .op(Op::Scroll, {0, at(70), at(0)})
        .op(Op::Scroll, {0, at(-60), at(130)})
        .op(Op::PaintTileMethod, {0, at(64), at(64)})
        .op(Op::Redraw, {0});
    all.push_back(scroll);

    // Depth and backdrop switched on a surface with sprites, pictures of every depth.
    Seed depth{"depth_and_pictures"};
    depth.op(Op::NewControl, {kSize64, kSize200, at(0), at(0), 0x00})
        .op(Op::NewPicture, {kPic32, kPic8, kDepth8, kRed})
        .op(Op::NewPicture, {kPic1, kPic1, kDepth24, kBlack})
        .op(Op::NewPicture, {kPic0, kPic8, kDepth32, kRed})
        .op(Op::NewSpriteMethod, {0, 0, at(0), at(0)})
        .op(Op::NewSpriteMethod, {0, 1, at(4), at(4)})
        .op(Op::Update, {0})
        .op(Op::SetSurfaceInteger, {0, 1, 16})  // Depth 16
        .op(Op::SetSurfaceInteger, {0, 1, 36})  // Depth INT32_MIN
        .op(Op::SetSurfaceInteger, {0, 1, 35})  // Depth INT32_MAX
        .op(Op::SetBackdrop, {0, 0})
        .op(Op::SetSpriteImage, {0, 1})
        .op(Op::Update, {0})
        .op(Op::SetSurfaceInteger, {0, 2, 11})  // SurfaceWidth 256
        .op(Op::Update, {0});
    all.push_back(depth);

    // Host routines failing and withheld around a frame, and the design environment.
    Seed faults{"host_faults"};
    faults
        .op(Op::FailNext, {3, 2})  // TARNGraphicsDC
        .op(Op::FailGdi, {1, 3})
        .op(Op::NewControl, {kSize200, kSize200, at(0), at(0), 0x07})
        .op(Op::FailNext, {0, 1})  // PluginNewInstance
        .op(Op::NewPicture, {kPic8, kPic8, kDepth32, kRed})
        .op(Op::NewSpriteMethod, {0, 0, at(0), at(0)})
        .op(Op::FailGdi, {0, 2})
        .op(Op::NewSpriteMethod, {0, 0, at(0), at(0)})
        .op(Op::Update, {0, 0, 0, 0})
        .op(Op::SetRuntime, {0})
        .op(Op::NewControl, {kSize1, kSize0, at(0), at(0), 0x00})
        .op(Op::Update, {1})
        .op(Op::SetRuntime, {1})
        .op(Op::Update, {1})
        .op(Op::CloseControl, {0})
        .op(Op::Update, {0})
        .op(Op::NewSpriteMethod, {0, 0, at(0), at(0)});
    all.push_back(faults);

    // Two bursts the program holds and one it lets go, all moved but the last:
    // erased rectangles adding up to more than two screens for the union erase,
    // and erase and target pairs for the indexed walks, over a tiled backdrop of
    // odd size with painted tiles.
    Seed crowd{"crowd_moves"};
    crowd.op(Op::NewControl, {kSize200, kSize128, at(0), at(0), kNextFrame | kTiles | 0x30})
        .op(Op::NewPicture, {kPic32, kPic32, kDepth32, kRed})
        .op(Op::NewPicture, {kPic33, kPic31, kDepth24, kBlack})
        .op(Op::SetBackdrop, {0, 1})
        .op(Op::Burst, burst(48, 8, at(0), at(0), 12, 0))
        .op(Op::Burst, burst(48, 8, at(100), at(40), 12, 0))
        .op(Op::Burst, burst(40, 10, at(0), at(0), 9, 0))
        .op(Op::Update, {0, 0})
        .op(Op::MoveAll, {5, 3, 0x20})
        .op(Op::Update, {0, 0})
        .op(Op::MoveAll, {0xF0, 0x10, 0xE0})
        .op(Op::Scroll, {0, at(70), at(-30)})
        .op(Op::MoveAll, {1, 1, 0})
        .op(Op::Run, {0, 2, 17, 1, static_cast<uint8_t>(Op::MoveAll), 0x7F, 0x81, 0x10});
    all.push_back(crowd);

    // Two teams far apart, all moved at once frame after frame: the broad
    // phase's lists change wholesale and are rebuilt. The teams never meet, so
    // no Collision handler reads the input.
    Seed teams{"teams_moved_wholesale"};
    teams.op(Op::NewControl, {kSize640, kSize300, at(0), at(0), kCollision})
        .op(Op::NewPicture, {kPic8, kPic8, kDepth32, kRed})
        .op(Op::NewPicture, {kPic64, kPic33, kDepth8, kBlack})
        .op(Op::SetBackdrop, {0, 1})
        .op(Op::Burst, burst(40, 8, at(0), at(0), 10, 1))
        .op(Op::Burst, {0, 0, 40 - 8, 8 - 1, kFar[0], kFar[1], at(0), 10, 10, 3})
        .op(Op::Update, {0})
        .op(Op::MoveAll, {0x7F, 0, 0x10})
        .op(Op::Update, {0})
        .op(Op::MoveAll, {0x7F, 1, 0x30})
        .op(Op::Update, {0})
        .op(Op::SetSurfaceInteger, {0, 1, 16})  // Depth 16
        .op(Op::MoveAll, {0x81, 0, 0})
        .op(Op::Update, {0});
    all.push_back(teams);

    // Two teams in overlapping columns (a poor axis for the sweep), colliding in
    // a loop: the first frame's NextFrame adds a burst and its first Collision
    // moves every sprite, so the broad phase rebuilds its lists during the
    // check and maps its entries afresh at the next one.
    std::vector<uint8_t> addBurst = burst(8, 1, at(20), at(0), 4, 1);
    std::vector<uint8_t> frameOne = {1, static_cast<uint8_t>(Op::Burst)};  // NextFrame: one action
    frameOne.insert(frameOne.end(), addBurst.begin(), addBurst.end());
    frameOne.insert(frameOne.end(), {1, static_cast<uint8_t>(Op::MoveAll), 1, 2, 0x20});  // first Collision
    Seed columns{"colliding_columns"};
    columns.op(Op::NewControl, {kSize640, kSize300, at(0), at(0), kNextFrame | kCollision})
        .op(Op::NewPicture, {kPic8, kPic8, kDepth32, kRed})
        .op(Op::NewPicture, {kPic64, kPic33, kDepth8, kBlack})
        .op(Op::SetBackdrop, {0, 1})
        .op(Op::Burst, burst(40, 1, at(0), at(0), 4, 1))
        .op(Op::Burst, burst(40, 1, at(2), at(0), 4, 2))
        .op(Op::Run, {0, 2, 17})
        .then(frameOne);
    all.push_back(columns);

    // A control half as wide as the host's rectangles allow, a sprite twice as wide, and a
    // crowd scrolled across painted tiles.
    Seed wide{"wide_control"};
    wide.op(Op::NewControl, {kSize16384, kSize64, at(-64), at(0), kNextFrame | kTiles | 0x50})
        .op(Op::NewPicture, {kPic32767, kPic8, kDepth16, kBlack})
        .op(Op::NewPicture, {kPic100, kPic33, kDepth8, kRed})
        .op(Op::SetBackdrop, {0, 1})
        .op(Op::NewSpriteMethod, {0, 0, at(0), at(20)})
        .op(Op::Burst, {0, 1, 32 - 8, 16 - 1, at(0), at(0), 30, 5, 0})
        .op(Op::Update, {0, 0})
        .op(Op::Scroll, {0, at(200), at(0)})
        .op(Op::MoveAll, {0x40, 0xFE, 0x50})
        .op(Op::Update, {0, 0})
        .op(Op::Scroll, {0, at(-64), at(30)})
        .op(Op::PaintTileMethod, {0, at(128), at(0)})
        .op(Op::Update, {0, 0});
    all.push_back(wide);

    // Three sprites, the last two of equal priority; the first one moves and
    // uncovers the middle one, which is drawn again whole and covers the last.
    Seed equal{"equal_priorities_uncovered"};
    equal.op(Op::NewControl, {kSize200, kSize128, at(0), at(0), 0x00})
        .op(Op::SetSurfaceInteger, {0, kDepth, kThirtyTwo})
        .op(Op::NewPicture, {kPic9, kPic9, kDepth32, kRed})
        .op(Op::NewPicture, {kPic33, kPic33, kDepth32, kBlue})
        .op(Op::NewPicture, {kPic31, kPic31, kDepth32, kGreen})
        .op(Op::NewSpriteMethod, {0, 0, at(8), at(8)})
        .op(Op::NewSpriteMethod, {0, 1, at(16), at(8)})
        .op(Op::NewSpriteMethod, {0, 2, at(40), at(8)})
        .op(Op::SetSpriteInteger, {2, kPriority, kOne})
        .op(Op::Update, {0})
        .op(Op::SetSpriteInteger, {0, kX, 0x80, 6})  // X = 9
        .op(Op::Update, {0})
        .op(Op::SetSpriteInteger, {1, kPriority, 0})
        .op(Op::SetSpriteInteger, {2, kX, at(36)})
        .op(Op::Update, {0});
    all.push_back(equal);

    // Stacking after history: a sprite moves onto one of equal priority and
    // covers it; a small one of higher priority standing over the covered one
    // moves away, which uncovers it: it is drawn again and ends on top. Then a
    // priority lowered with no redraw, and the same uncovering once more.
    Seed history{"equal_priorities_after_history"};
    history.op(Op::NewControl, {kSize200, kSize128, at(0), at(0), 0x00})
        .op(Op::SetSurfaceInteger, {0, kDepth, kThirtyTwo})
        .op(Op::NewPicture, {kPic33, kPic33, kDepth32, kRed})
        .op(Op::NewPicture, {kPic33, kPic33, kDepth32, kBlue})
        .op(Op::NewPicture, {kPic9, kPic9, kDepth32, kGreen})
        .op(Op::NewSpriteMethod, {0, 0, at(100), at(8)})
        .op(Op::NewSpriteMethod, {0, 1, at(40), at(8)})
        .op(Op::NewSpriteMethod, {0, 2, at(48), at(16)})
        .op(Op::SetSpriteInteger, {1, kPriority, 0})
        .op(Op::Update, {0})
        .op(Op::SetSpriteInteger, {0, kX, at(56)})
        .op(Op::Update, {0})
        .op(Op::SetSpriteInteger, {2, kX, at(152)})
        .op(Op::Update, {0})
        .op(Op::SetSpriteInteger, {1, kPriority, kThirtyTwo})
        .op(Op::SetSpriteInteger, {2, kX, at(48)})
        .op(Op::Update, {0})
        .op(Op::SetSpriteInteger, {1, kPriority, 0})
        .op(Op::SetSpriteInteger, {2, kX, at(152)})
        .op(Op::Update, {0});
    all.push_back(history);

    // The view written directly between two frames, then a sprite moved off one it uncovers.
    Seed view{"view_written_then_moved"};
    view.op(Op::NewControl, {kSize200, kSize128, at(0), at(0), 0x00})
        .op(Op::NewPicture, {kPic9, kPic9, kDepth16, kRed})
        .op(Op::NewPicture, {kPic33, kPic33, kDepth16, kBlue})
        .op(Op::NewSpriteMethod, {0, 0, at(40), at(40)})
        .op(Op::NewSpriteMethod, {0, 1, at(48), at(28)})
        .op(Op::Update, {0})
        .op(Op::SetSurfaceInteger, {0, kScrollX, 0, at(20)})
        .op(Op::SetSpriteInteger, {0, kX, at(44)})
        .op(Op::Update, {0})
        .op(Op::Scroll, {0, at(4), at(0)});
    all.push_back(view);

    // Scrolls with tiles painted: across tile 0 and back, far, and by more
    // than the TileBuffer holds.
    Seed far{"long_scrolls_with_tiles"};
    far.op(Op::NewControl, {kSize200, kSize128, at(0), at(0), kTiles | 0x20})
        .op(Op::Update, {0})
        .op(Op::Scroll, join({{0}, {at(0)}, anywhere(-193)}))
        .op(Op::Scroll, join({{0}, {at(0)}, anywhere(66)}))
        .op(Op::Scroll, join({{0}, anywhere(-321), {at(0)}}))
        .op(Op::Scroll, join({{0}, anywhere(66), {at(0)}}))
        .op(Op::Scroll, join({{0}, anywhere(6400), anywhere(6400)}))
        .op(Op::Scroll, {0, kFar[0], kFar[1], at(0)})
        .op(Op::Scroll, join({{0}, anywhere(449), {at(0)}}))
        .op(Op::Scroll, join({{0}, {at(0)}, anywhere(-700)}))
        .op(Op::Scroll, join({{0}, anywhere(INT32_MAX), anywhere(INT32_MIN)}));
    all.push_back(far);

    // A tile handler that moves a sprite and composes a frame (whose NextFrame
    // changes a priority) while a scroll lays the buffers and paints its tiles.
    // Then, on another control, a loop whose frames scroll and move sprites.
    Seed acting{"tiles_that_act_and_frames_that_scroll"};
    acting.op(Op::NewControl, {kSize200, kSize128, at(0), at(0), kNextFrame | kTiles | kActing | 0x10})
        .op(Op::NewPicture, {kPic33, kPic33, kDepth24, kBlue})
        .op(Op::NewSpriteMethod, {0, 0, at(20), at(20)})
        .op(Op::NewSpriteMethod, {0, 0, at(36), at(28)})
        .op(Op::Scroll, {0, at(70), at(0)})
        .then({2, static_cast<uint8_t>(Op::SetSpriteInteger), 0, kX, at(60), static_cast<uint8_t>(Op::Update), 0})
        .then({1, static_cast<uint8_t>(Op::SetSpriteInteger), 1, kPriority, 0})
        .then(std::vector<uint8_t>(39, 0))  // the other tiles take no action
        .op(Op::NewControl, {kSize200, kSize128, at(0), at(0), kNextFrame | kTiles | 0x30})
        .op(Op::NewSpriteMethod, {1, 0, at(20), at(20)})
        .op(Op::NewSpriteMethod, {1, 0, at(36), at(28)})
        .op(Op::Run, {1, 3, 17})
        .then({2, static_cast<uint8_t>(Op::Scroll), 1, at(-4), at(8), static_cast<uint8_t>(Op::SetSpriteInteger), 2, kX,
               at(24)})
        .then({2, static_cast<uint8_t>(Op::SetSpriteInteger), 3, kPriority, 0, static_cast<uint8_t>(Op::Scroll), 1,
               at(100)})
        .then(anywhere(-70))
        .then({1, static_cast<uint8_t>(Op::SetSpriteInteger), 2, kX, at(40)});
    all.push_back(acting);
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    for (const Seed& seed : seeds()) {
        std::string path = std::string(argv[1]) + "/" + seed.name;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), out) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(out);
    }
    return 0;
}
