// The byte-driven host program. An input is a stream of actions, each an opcode
// byte followed by its operands; reading past the end yields zeros and ends the
// program. Handlers read their own actions from the same stream, so an input
// decides what happens inside a frame, a collision check or a tile repaint.
//
// Each action is mirrored onto the twins as a step (see the oracle below). A
// step runs at once, except when the action is taken inside a PaintTile handler
// of a control: the twin reaches that point only when it raises the same event,
// so the step waits for the twin's event of the same number and runs in its
// handler. Steps name the program's own sprites and pictures and find their
// twins when they run, since a twin made by a waiting step is not there before.
#include "call_sequence.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/buffers.h"
#include "engine/compose_frame.h"
#include "engine/geometry.h"
#include "engine/scene_state.h"
#include "raster/offscreen_image.h"
#include "sprite/sprite_class.h"
#include "sprite/sprite_data.h"
#include "standin_host.h"
#include "surface/surface_control.h"
#include "surface/surface_data.h"
#include "surface_diff.h"

extern "C" void TARNPluginMain(void* (*resolver)(const char* name)) noexcept;

namespace fuzzing {
namespace {

using standin::Host;
using standin::HostObject;
using Step = std::function<void()>;

// Bounds that make every input end and keep each one small.
constexpr int kMaxActions = 600;     // all actions of one input, handlers' included
constexpr int kMaxHandlerDepth = 3;  // handlers inside handlers
constexpr int kMaxControls = 3;
// Above the composition's switches to its union erase (16 erases) and indexed
// walks (256 erase and target pairs).
constexpr int kMaxSprites = 96;
constexpr int kMaxSpritesMade = 512;  // sprites made in all; those beyond kMaxSprites are let go at once
constexpr int kMaxPictures = 8;
constexpr int kMaxPostedCalls = 16;
constexpr uint32_t kTickBudget = 4000;  // manual-clock reads before every loop is stopped

// The harness keeps the control's buffers (ScreenBuffer and TileBuffer, the
// latter up to 192 pixels larger each way) within memory and time: larger
// controls are not made. A 32767-pixel-wide control fits up to 129 high.
constexpr int64_t kMaxBufferPixels = int64_t{3} << 22;
constexpr int64_t kMaxPicturePixels = int64_t{1} << 22;
constexpr int64_t kBurstPixels = int64_t{1} << 20;  // picture pixels of one burst's sprites together
// Windows are as large as the control's far corner, within this side.
constexpr int32_t kMaxWindowSide = 2048;

constexpr std::array<int32_t, 40> kIntegers = {0,
                                               1,
                                               -1,
                                               2,
                                               7,
                                               8,
                                               9,
                                               15,
                                               16,
                                               17,
                                               24,
                                               31,
                                               32,
                                               33,
                                               63,
                                               64,
                                               65,
                                               100,
                                               127,
                                               128,
                                               129,
                                               200,
                                               255,
                                               256,
                                               1000,
                                               32767,
                                               32768,
                                               -32768,
                                               -32769,
                                               65535,
                                               65536,
                                               -64,
                                               -65,
                                               -128,
                                               -200,
                                               INT32_MAX,
                                               INT32_MIN,
                                               INT32_MAX - 63,
                                               INT32_MIN + 64,
                                               40000};
constexpr std::array<int32_t, 20> kControlSizes = {-5,  0,   1,   2,   63,   64,   65,    127,   128,   129,
                                                   200, 256, 300, 640, 1000, 4095, 16384, 32766, 32767, 40000};
constexpr std::array<int32_t, 22> kPictureSizes = {0,  1,   2,   7,   8,   9,   31,  32,   33,   63,    64,
                                                   65, 100, 128, 129, 200, 255, 257, 1000, 4096, 32767, 32768};
constexpr std::array<int32_t, 7> kPictureDepths = {8, 16, 24, 32, 0, 1, 15};
constexpr std::array<uint32_t, 6> kColours = {0xFFFFFF, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFEFFFF};
constexpr std::array<const char*, 6> kSpriteIntegers = {"X", "Y", "Priority", "Group", "ScreenX", "ScreenY"};
constexpr std::array<const char*, 8> kSurfaceIntegers = {"FrameSpeed",  "Depth",      "SurfaceWidth", "SurfaceHeight",
                                                         "SurfaceLeft", "SurfaceTop", "ScrollX",      "ScrollY"};
constexpr std::array<const char*, 4> kFailingRoutines = {"PluginNewInstance", "newPicture",
                                                         "pluginPictureGraphicsGetter", "TARNGraphicsDC"};
// Routines an input may withhold and restore. The reference routines are never
// withheld: without them the balance cannot hold by design. The picture
// description's lock and unlock go together for the same reason.
constexpr std::array<const char*, 13> kWithholdable = {"RegisterPluginVersion",
                                                       "PluginRegisterClass",
                                                       "PluginRegisterControl",
                                                       "TARNinRuntime",
                                                       "GetEventInstance",
                                                       "GetControlBounds",
                                                       "ctlPosSetter",
                                                       "TARNGetControlGraphics",
                                                       "TARNGraphicsDC",
                                                       "PluginNewInstance",
                                                       "newPicture",
                                                       "pluginPictureGraphicsGetter",
                                                       "drawPicturePrimitive"};

// Reads operands from the input; past its end every read is zero.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return offset_ >= size_; }
    uint8_t byte() { return empty() ? 0 : data_[offset_++]; }
    // An index below `count` (0 when count is 0).
    size_t pick(size_t count) { return count == 0 ? 0 : byte() % count; }
    bool flag() { return (byte() & 1) != 0; }
    // Mostly a value from the table of edges, sometimes four raw bytes.
    int32_t integer() {
        uint8_t b = byte();
        if (b < 0xE0) return kIntegers[b % kIntegers.size()];
        uint32_t raw = 0;
        for (int i = 0; i < 4; ++i) raw = raw << 8 | byte();
        return static_cast<int32_t>(raw);
    }
    // A coordinate near the screen, or any integer.
    int32_t coordinate() {
        uint8_t b = byte();
        if (b & 0x80) return integer();
        return (b & 0x7F) * 4 - 64;
    }

    // A control position: the host keeps them within its 16-bit rectangles.
    int32_t position() { return std::clamp(coordinate(), int32_t{INT16_MIN}, int32_t{INT16_MAX}); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

// A scroll shifts the TileBuffer once per tile step and, with a PaintTile
// handler, raises an event for each tile of the strip it paints: the steps of
// one scroll along one axis are kept to this many TileBuffer pixels moved and
// this many events (see boundScroll).
constexpr int64_t kStepPixels = int64_t{1} << 25;
constexpr int64_t kStepEvents = 256;
// Full renders of one input, and the largest buffers a full-render twin is made for.
constexpr int kMaxFullRenders = 200;
// The copies of ScreenBuffers that wait for the twin's frames (see presenting):
// beyond this many bytes only their checksums are kept.
constexpr size_t kMaxWaitingCopyBytes = size_t{64} << 20;
constexpr int64_t kMaxFullRenderPixels = int64_t{1} << 20;

// The buffers a control of this requested size would get stay small enough.
bool affordable(int32_t width, int32_t height) {
    int64_t w = static_cast<int16_t>(width);
    int64_t h = static_cast<int16_t>(height);
    if (w <= 0 || h <= 0) return true;
    return (w + 192) * (h + 192) <= kMaxBufferPixels;
}

// The side of a window that shows a control reaching to `end`.
int32_t windowSide(int32_t end, int32_t least) {
    return std::clamp(end, least, kMaxWindowSide);
}

// Adds with the wrap of 32-bit integers, as a program's arithmetic on positions would.
int32_t wrapAdd(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// How many times a tile origin leaves 0 to 128 when moved by delta: the tile
// steps of a scroll along one axis.
int64_t tileSteps(int32_t origin, int64_t delta) {
    const int64_t moved = origin + delta;
    if (moved < 0) return (-moved + kTileSize - 1) / kTileSize;
    if (moved > 2 * kTileSize) return (moved - 2 * kTileSize + kTileSize - 1) / kTileSize;
    return 0;
}

// CALL_SEQUENCE_TRACE=1 prints each action with its operands, indented by handler depth.
const bool kTrace = std::getenv("CALL_SEQUENCE_TRACE") != nullptr;

// The last actions taken, for the report of a mismatch (and printed as they
// come with the trace on).
class ActionLog {
public:
    void note(int depth, const char* format, va_list arguments) {
        std::array<char, 128>& line = lines_[next_++ % lines_.size()];
        const auto indent = static_cast<size_t>(std::min(2 * depth, 16));
        std::memset(line.data(), ' ', indent);
        std::vsnprintf(line.data() + indent, line.size() - indent, format, arguments);
        if (kTrace) std::fprintf(stderr, "%s\n", line.data());
    }
    // The remembered lines, oldest first.
    void print() const {
        const size_t count = std::min(next_, lines_.size());
        for (size_t i = next_ - count; i < next_; ++i)
            std::fprintf(stderr, "    %s\n", lines_[i % lines_.size()].data());
    }

private:
    std::array<std::array<char, 128>, 48> lines_{};
    size_t next_ = 0;
};

class Program;

// The library reaches the host through this resolver, which passes every
// routine through and watches one: TARNGetControlGraphics, which a composition
// calls to present the ScreenBuffer once it has drawn everything.
Program* gProgram = nullptr;
void* (*gHostResolver)(const char* name) = nullptr;
HostObject (*gControlGraphics)(HostObject control) = nullptr;

HostObject watchedControlGraphics(HostObject control);

void* watchingResolve(const char* name) {
    void* routine = gHostResolver(name);
    if (routine == nullptr || std::strcmp(name, "TARNGetControlGraphics") != 0) return routine;
    gControlGraphics = reinterpret_cast<HostObject (*)(HostObject)>(routine);
    return reinterpret_cast<void*>(&watchedControlGraphics);
}

void watchingEntry(void* (*resolver)(const char* name)) {
    gHostResolver = resolver;
    TARNPluginMain(&watchingResolve);
}

// The oracle. Beside each control the driver keeps a literal twin: a control of
// the same bounds on a window of its own with every plain path forced (whole
// draws, walks through the whole list, the tile strip a step at a time), fed
// the same calls with the same values, with its own copies of the pictures, its
// own sprites and the same tile painting. The twin never runs a loop and has no
// NextFrame or Collision handler: the control's handlers take the input's
// actions, and each is mirrored onto the twin. The twin composes where the
// control does: a frame of Update or Run is mirrored when the control presents
// it (after all its draws), by composeFrame on the twin; the size check and
// loop start of Update and Run are mirrored once the control's own are over (at
// its first handler, tick, frame or return). Scroll, PaintTile and redraws are
// the twin's own calls, made after the control's.
//
// The two are compared after every top-level action and after each frame: the
// ScreenBuffer byte for byte, the view and tile origin, and the PaintTile
// events each raised (control, column, row, in order); after top-level actions
// also the TileBuffer and the window. Every scene is compared: equal
// priorities, priority changes, direct writes of the view and positions,
// bounds, scrolls of every size. A frame composed inside a PaintTile handler is
// composed by the twin only when it raises the same event: the control's
// ScreenBuffer is copied when it presents that frame, and the twin's must equal
// the copy then. Where the twin cannot afford to step a long scroll a tile at a
// time, it takes the library's one repaint as the library does.
// Nothing is compared once a host routine fails or is withheld or the design
// environment is entered, since the two sides would meet different failures.
//
// Where the rules promise that the screen equals a fresh render, a second twin
// gets the same sprites and renders them in full at the control's view at each
// composition (up to kMaxFullRenders an input, for controls whose buffers are
// small): it rebuilds everything and composes once, and its ScreenBuffer must
// equal the control's. That promise holds until the first of: two sprites of a
// surface with equal priority; a priority changed; the view written directly,
// or the bounds or the tile handler changed, once buffers exist; a PaintTile
// handler taking actions; a picture painted once shown; a sprite put on a
// surface without such a twin. No full render is made after it.
class Program {
public:
    Program(const uint8_t* data, size_t size) : in_(data, size) { controls_.reserve(kMaxControls); }

    // Starts the host afresh with the library's entry point and the manual clock.
    void start() {
        gProgram = this;
        host_.reset();
        Win32SubResetThreadInput();
        Win32SubClearDebugText();
        Win32SubUseManualClock(TRUE);
        Win32SubSetTickCount(0);
        Win32SubSetTickHook(&Program::onTick, this);
        // The first byte may withhold one routine, and the picture description's
        // pair, from the start, so that the entry point and first uses meet them missing.
        const uint8_t mask = in_.byte();
        if ((mask & 0x80) != 0) host_.withhold(kWithholdable[(mask & 0x3F) % kWithholdable.size()]);
        if ((mask & 0x40) != 0) {
            host_.withhold("lockPictureDescription");
            host_.withhold("unlockPictureDescription");
        }
        if ((mask & 0xC0) != 0) stopOracle();
        host_.useEntryPoint(&watchingEntry);
    }

    // Takes actions until the input or the budget ends, comparing after each.
    void run() {
        while (!in_.empty() && actions_ < kMaxActions) {
            act(0);
            compareAll();
        }
    }

    // Closes every open control, drops the program's references and reports.
    Outcome finish() {
        Win32SubSetTickHook(nullptr, nullptr);
        Win32SubFailNextDCs(0);
        Win32SubFailNextDIBs(0);
        host_.setMouseButton(false);
        stopOracle();
        for (size_t i = controls_.size(); i-- > 0;) {
            if (!controls_[i].closed) host_.closeControl(controls_[i].object);
            for (Side side : {kPlain, kFresh}) closeTwin(i, side);
        }
        while (!sprites_.empty()) forgetSprite(sprites_.size() - 1);
        for (auto& [sprite, twins] : spriteTwins_)
            for (Side side : {kPlain, kFresh})
                if (twins.held[side]) dropSprite(twins.object[side]);
        for (auto picture = pictures_.rbegin(); picture != pictures_.rend(); ++picture) host_.unlock(*picture);
        for (auto& [picture, twin] : pictureTwins_)
            if (twin.held) host_.unlock(twin.object);
        pictures_.clear();
        Outcome outcome;
        outcome.comparisons = comparisons_;
        outcome.fullRenders = fullRenders_;
        standin::LifetimeReport report = host_.lifetimeReport();
        outcome.clean = report.clean();
        if (!outcome.clean) outcome.report = report.text();
        host_.reset();
        Win32SubUseManualClock(FALSE);
        gProgram = nullptr;
        return outcome;
    }

    // The library asks for a control's window Graphics: its ScreenBuffer is
    // complete. For a frame of Update or Run the twin composes its frame now.
    void presenting(HostObject object) {
        if (!oracle_ || frames_.empty()) return;
        const Frame& top = frames_.back();
        if (top.tiles || controls_[top.control].object != object) return;
        const size_t i = top.control;
        const bool frame = top.call == Call::Update || top.call == Call::Run;
        if (frame) regain();
        if (frame && deferring() && controls_[i].screenChanged) {
            // The twin composes this frame when it reaches the same PaintTile
            // event: the control's ScreenBuffer as it is now goes with the step,
            // or its checksum once the copies waiting take too much memory.
            controls_[i].screenChanged = false;
            const SurfaceData* d = surfaceData(object);
            const OffscreenImage* buffer = d->ScreenBuffer;
            const size_t bytes =
                buffer == nullptr ? 0 : size_t{1} * buffer->width * buffer->height * buffer->bytesPerPixel();
            const bool withPixels = waitingCopyBytes_ + bytes <= kMaxWaitingCopyBytes;
            if (withPixels) waitingCopyBytes_ += bytes;
            auto screen = std::make_shared<const ImageCopy>(copyOf(buffer, withPixels));
            const int32_t viewX = d->ScrollX, viewY = d->ScrollY;
            mirror([this, i, screen, viewX, viewY, bytes, withPixels] {
                if (withPixels) waitingCopyBytes_ -= bytes;
                HostObject t = twin(i, kPlain);
                if (t == nullptr) return;
                composeFrame(surfaceData(t));
                ++comparisons_;
                if (std::optional<Difference> diff = imageDifference(*screen, surfaceData(t)->ScreenBuffer))
                    mismatch(i, "a frame composed in a PaintTile handler", "ScreenBuffer", *diff, viewX, viewY);
            });
            return;
        }
        if (frame)
            mirror([this, i] {
                if (HostObject t = twin(i, kPlain)) composeFrame(surfaceData(t));
            });
        if (deferring()) return;
        Control& c = controls_[i];
        if (frame && c.screenChanged) {
            ++comparisons_;
            compareControl(i, false, "a frame");
            c.screenChanged = false;
        }
        if ((frame || top.call == Call::Scroll) && c.renderDue) {
            c.renderDue = false;
            fullRender(i);
        }
    }

private:
    enum Side : size_t { kPlain, kFresh, kSides };
    // The library calls whose compositions the oracle follows.
    enum class Call { Update, Run, Scroll, Redraw };

    struct Control {
        HostObject object = nullptr;
        bool closed = false;
        int frames = 0;
        int stopAfter = INT_MAX;
        // An Update, Run, Scroll, PaintTile or redraw began on it: its buffers may
        // exist, and follow a change of its bounds only at the next checkSize.
        bool built = false;
        bool paintsTiles = false;  // it has a PaintTile handler
        std::array<HostObject, kSides> twins{};
        std::array<bool, kSides> twinClosed{};
        int64_t events = 0;          // PaintTile events the control raised
        int64_t twinEvents = 0;      // and its plain twin
        bool twinScrolling = false;  // the plain twin's Scroll runs
        bool twinMayStep = false;    // and it can afford to step its strip
        // The steps of actions taken in the control's PaintTile handler, by
        // event number, until the twin raises that event.
        std::unordered_map<int64_t, std::vector<Step>> waiting{};
        // Since the last comparison the ScreenBuffer may differ (a frame with
        // no action before it changes nothing), and the TileBuffer and window.
        bool screenChanged = false;
        bool allChanged = false;
        bool renderDue = false;  // something changed since the last full render
    };
    struct SpriteTwins {
        std::array<HostObject, kSides> object{};
        std::array<bool, kSides> held{};  // the driver holds a reference on it
    };
    struct PictureTwin {
        HostObject object = nullptr;  // both twins' copy
        bool held = false;
    };
    // A library call or handler the driver is inside; the innermost is last.
    struct Frame {
        bool tiles = false;  // a PaintTile handler of the control, else a call on it
        size_t control = 0;
        Call call = Call::Update;
        int64_t event = 0;  // tiles: the control's event number
        Step start{};       // Update, Run: the twin's start, until mirrored
    };
    struct Event {
        size_t control;
        int32_t column, row;
        bool operator==(const Event&) const = default;
    };
    // Arguments of the handlers now running, usable by the actions they take.
    struct HandlerArguments {
        HostObject s1 = nullptr, s2 = nullptr, graphics = nullptr;
    };

    // The manual clock moves on at every read; once the budget is spent every
    // loop is stopped at each read, so that every Run ends.
    static void onTick(void* context) {
        auto* program = static_cast<Program*>(context);
        Win32SubAdvanceTickCount(program->tickStep_);
        program->regain();
        if (++program->ticks_ <= kTickBudget) return;
        for (size_t i = 0; i < program->controls_.size(); ++i) program->stop(i, "Stop", false);
    }

    // Notes an action in the log, indented by its handler depth.
    [[gnu::format(printf, 2, 3)]] void note(const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        log_.note(depth_, format, arguments);
        va_end(arguments);
    }

    // One action, chosen by the next byte.
    void act(int depth) {
        if (actions_++ >= kMaxActions) return;
        const Op op = static_cast<Op>(in_.byte() % static_cast<uint8_t>(Op::Count));
        const int outer = depth_;
        depth_ = depth;
        // What a PaintTile handler does leaves tiles that a fresh render would not paint.
        if (deferring()) endFullRenders();
        switch (op) {
            case Op::NewControl: newControl(); break;
            case Op::CloseControl:
                if (Control* c = control()) closeControl(indexOf(*c));
                break;
            case Op::SetRuntime: setRuntime(in_.flag()); break;
            case Op::NewPicture: newPicture(); break;
            case Op::PaintPicture: paintPicture(); break;
            case Op::ForgetPicture: forgetPicture(); break;
            case Op::NewSpriteInstance: newSpriteInstance(); break;
            case Op::NewSpriteMethod:
                if (Control* c = control()) {
                    HostObject p = pictureOrNil();
                    int32_t x = in_.coordinate(), y = in_.coordinate();
                    newSprite(indexOf(*c), p, x, y);
                }
                break;
            case Op::Attach:
                if (Control* c = control()) attach(indexOf(*c), spriteOrNil());
                break;
            case Op::CloseSprite:
                if (HostObject s = sprite()) closeSprite(s);
                break;
            case Op::ForgetSprite:
                if (!sprites_.empty()) {
                    const size_t i = in_.pick(sprites_.size());
                    note("forget s%zu", i);
                    touch(sprites_[i]);
                    forgetSprite(i);
                }
                break;
            case Op::SetSpriteInteger:
                if (HostObject s = sprite()) {
                    const char* name = kSpriteIntegers[in_.pick(kSpriteIntegers.size())];
                    setSpriteInteger(s, name, name[0] == 'X' || name[0] == 'Y' ? in_.coordinate() : in_.integer());
                }
                break;
            case Op::SetSpriteImage:
                if (HostObject s = sprite()) setSpriteImage(s, pictureOrNil());
                break;
            case Op::SetSurfaceInteger: setSurfaceInteger(); break;
            case Op::SetSurfaceBoolean:
                if (Control* c = control()) {
                    const char* name = in_.flag() ? "ClickToStop" : "ClickToClose";
                    setSurfaceBoolean(indexOf(*c), name, in_.flag());
                }
                break;
            case Op::SetBackdrop:
                if (Control* c = control()) setBackdrop(indexOf(*c), pictureOrNil());
                break;
            case Op::Scroll:
                if (Control* c = control()) {
                    int32_t dx = in_.coordinate(), dy = in_.coordinate();
                    scroll(indexOf(*c), dx, dy);
                }
                break;
            case Op::PaintTileMethod:
                if (Control* c = control()) {
                    int32_t x = in_.coordinate(), y = in_.coordinate();
                    paintTile(indexOf(*c), x, y);
                }
                break;
            case Op::KeyTest:
                if (Control* c = control()) {
                    const int32_t key = in_.integer();
                    note("c%zu.KeyTest(%d)", indexOf(*c), key);
                    int32_t answer = host_.call<int32_t>(c->object, "KeyTest", key);
                    if (answer != 0 && answer != 1) host_.noteProblem("KeyTest answered " + std::to_string(answer));
                }
                break;
            case Op::Update:
                if (Control* c = control()) update(indexOf(*c));
                break;
            case Op::Run:
                if (Control* c = control()) {
                    c->stopAfter = c->frames + 1 + in_.byte() % 8;
                    tickStep_ = in_.byte() % 40;
                    runLoop(indexOf(*c));
                }
                break;
            case Op::Stop:
                if (Control* c = control()) stop(indexOf(*c), in_.flag() ? "Stop" : "Close");
                break;
            case Op::Redraw:
                if (Control* c = control()) redraw(indexOf(*c));
                break;
            case Op::SetHandler: setHandler(); break;
            case Op::MoveControl: moveControl(); break;
            case Op::ReadProperties: readProperties(); break;
            case Op::FailNext: {
                const char* routine = kFailingRoutines[in_.pick(kFailingRoutines.size())];
                const int count = in_.byte() % 4;
                note("fail %s %d times", routine, count);
                stopOracle();
                host_.failNext(routine, count);
                break;
            }
            case Op::FailGdi:
                note("fail GDI");
                stopOracle();
                if (in_.flag())
                    Win32SubFailNextDCs(in_.byte() % 4);
                else
                    Win32SubFailNextDIBs(in_.byte() % 4);
                break;
            case Op::Withhold: withhold(in_.byte()); break;
            case Op::Input: input(); break;
            case Op::PostCall:
                if (posted_ < kMaxPostedCalls) {
                    ++posted_;
                    note("post a call");
                    host_.postCall([this, depth] {
                        regain();
                        handlerActions(depth);
                    });
                }
                break;
            case Op::PumpMessages:
                note("pump messages");
                host_.pumpMessages();
                break;
            case Op::DrawIntoGraphics:
                if (!arguments_.empty() && arguments_.back().graphics != nullptr) drawIntoTile();
                break;
            case Op::Burst: burst(); break;
            case Op::MoveAll: moveAll(); break;
            case Op::Count: break;
        }
        depth_ = outer;
    }

    // A handler's own actions: a count from the input, nothing beyond the depth bound.
    void handlerActions(int depth) {
        if (depth >= kMaxHandlerDepth || in_.empty()) return;
        int count = in_.byte() % 4;
        for (int i = 0; i < count && actions_ < kMaxActions; ++i) act(depth + 1);
    }

    // --- Mirroring -------------------------------------------------------------

    // Runs the twins' side of an action now, or keeps it for the twin's event
    // when the action is taken inside a control's PaintTile handler.
    void mirror(Step step) {
        if (!oracle_) return;
        for (auto f = frames_.rbegin(); f != frames_.rend(); ++f)
            if (f->tiles) {
                controls_[f->control].waiting[f->event].push_back(std::move(step));
                return;
            }
        step();
    }

    // True inside a control's PaintTile handler: the twins' side waits.
    bool deferring() const {
        return std::any_of(frames_.begin(), frames_.end(), [](const Frame& f) { return f.tiles; });
    }

    // The driver runs again inside the innermost call: an Update or Run of a
    // control is past its size check, so the twin makes its own.
    void regain() {
        if (frames_.empty() || frames_.back().tiles || !frames_.back().start) return;
        Step start = std::move(frames_.back().start);
        frames_.back().start = nullptr;
        mirror(std::move(start));
    }

    // A twin of control i, nil when there is none (the full-render twin once its promise ended).
    HostObject twin(size_t i, Side side) const {
        if (side == kFresh && !fullRenderPromise_) return nullptr;
        return controls_[i].twins[side];
    }

    // Calls f(side, twin) for each twin of control i.
    template <class F>
    void forEachTwin(size_t i, F&& f) {
        for (Side side : {kPlain, kFresh})
            if (HostObject t = twin(i, side)) f(side, t);
    }

    // Calls f(side) for each kind of twin there is.
    template <class F>
    void forEachSide(F&& f) {
        f(kPlain);
        if (fullRenderPromise_) f(kFresh);
    }

    // The twin of one of the program's sprites; nil for none, or one no longer alive.
    HostObject twinSprite(HostObject s, Side side) const {
        if (s == nullptr) return nullptr;
        const auto found = spriteTwins_.find(s);
        if (found == spriteTwins_.end()) return nullptr;
        HostObject t = found->second.object[side];
        return t != nullptr && host_.isAlive(t) ? t : nullptr;
    }

    // Keeps the twin of a sprite with the driver's reference on it (nil: none).
    void holdTwin(HostObject s, Side side, HostObject t) {
        SpriteTwins& twins = spriteTwins_[s];
        twins.object[side] = t;
        twins.held[side] = t != nullptr;
    }

    // The twins' copy of one of the program's pictures; nil for nil.
    HostObject twinPicture(HostObject p) const {
        if (p == nullptr) return nullptr;
        const auto found = pictureTwins_.find(p);
        return found == pictureTwins_.end() ? nullptr : found->second.object;
    }

    void closeTwin(size_t i, Side side) {
        Control& c = controls_[i];
        if (c.twins[side] == nullptr || c.twinClosed[side]) return;
        c.twinClosed[side] = true;
        host_.closeControl(c.twins[side]);
    }

    // From here on nothing is compared; the twins stay until the end.
    void stopOracle() {
        oracle_ = false;
        endFullRenders();
        controlLog_.clear();
        twinLog_.clear();
    }

    // The rules no longer promise that the screen equals a fresh render: the
    // full-render twins are closed.
    void endFullRenders() {
        if (!fullRenderPromise_) return;
        fullRenderPromise_ = false;
        for (size_t i = 0; i < controls_.size(); ++i) closeTwin(i, kFresh);
    }

    // The control whose surface a sprite is on, if it is on one of the program's.
    std::optional<size_t> controlOf(HostObject s) const {
        if (s == nullptr || !host_.isAlive(s)) return std::nullopt;
        const SurfaceData* surface = spriteData(s)->Surface;
        if (surface == nullptr) return std::nullopt;
        for (size_t i = 0; i < controls_.size(); ++i)
            if (surfaceData(controls_[i].object) == surface) return i;
        return std::nullopt;
    }

    // Something changed on control i: the next comparison looks at it.
    void changed(size_t i, bool everything) {
        controls_[i].screenChanged = controls_[i].renderDue = true;
        if (everything) controls_[i].allChanged = true;
    }
    // A sprite changes: its surface's ScreenBuffer may.
    void touch(HostObject s) {
        if (const std::optional<size_t> i = controlOf(s)) changed(*i, false);
    }

    // --- Controls --------------------------------------------------------------

    // A window with a control of any size and position, its handlers, opened;
    // and its twins, each on a window of its own.
    void newControl() {
        if (controls_.size() >= static_cast<size_t>(kMaxControls)) return;
        int32_t w = kControlSizes[in_.pick(kControlSizes.size())];
        int32_t h = kControlSizes[in_.pick(kControlSizes.size())];
        int32_t left = in_.position(), top = in_.position();
        if (!affordable(w, h)) return;
        const int32_t windowWidth = windowSide(left + w, 320), windowHeight = windowSide(top + h, 240);
        standin::Window* window = host_.newWindow(windowWidth, windowHeight);
        if (window == nullptr) return;
        HostObject object = host_.newControl(window, "SpriteSurface", left, top, w, h);
        if (object == nullptr) return;
        const size_t index = controls_.size();
        controls_.push_back(Control{object});
        const uint8_t handlers = in_.byte();
        note("c%zu = NewControl (%d, %d) %d x %d, handlers %02X", index, left, top, w, h, handlers);
        for (int event = 0; event < 3; ++event)
            if ((handlers >> event & 1) != 0) installHandler(index, event, handlers, false);
        host_.openControl(object);
        changed(index, true);
        const int64_t pixels = int64_t{tilesAround(static_cast<int16_t>(w))} * tilesAround(static_cast<int16_t>(h)) *
                               kTileSize * kTileSize;
        mirror([this, index, w, h, left, top, windowWidth, windowHeight, handlers, pixels] {
            forEachSide([&](Side side) {
                if (side == kFresh && pixels > kMaxFullRenderPixels) return;
                standin::Window* twinWindow = host_.newWindow(windowWidth, windowHeight);
                HostObject t =
                    twinWindow == nullptr ? nullptr : host_.newControl(twinWindow, "SpriteSurface", left, top, w, h);
                if (t == nullptr) {
                    if (side == kPlain) stopOracle();
                    return;
                }
                controls_[index].twins[side] = t;
                if ((handlers & 4) != 0) installTwinTiles(index, side, handlers);
                host_.openControl(t);
                if (side == kPlain) setPlainPaths(surfaceData(t), kPlainAll);
            });
        });
    }

    // Closes a control and its twins; their sprites are closed with them.
    void closeControl(size_t i) {
        note("c%zu closed", i);
        Control& c = controls_[i];
        if (!c.closed) {
            c.closed = true;
            host_.closeControl(c.object);
        }
        changed(i, true);
        mirror([this, i] {
            for (Side side : {kPlain, kFresh}) closeTwin(i, side);
        });
    }

    // Any Integer property of a surface; sizes only as far as the buffers stay affordable.
    void setSurfaceInteger() {
        Control* c = control();
        if (c == nullptr) return;
        const size_t i = indexOf(*c);
        const char* name = kSurfaceIntegers[in_.pick(kSurfaceIntegers.size())];
        const std::string property = name;
        int32_t value = 0;
        if (property == "SurfaceWidth" || property == "SurfaceHeight") {
            value = kControlSizes[in_.pick(kControlSizes.size())];
            int32_t w = host_.getInteger(c->object, "SurfaceWidth");
            int32_t h = host_.getInteger(c->object, "SurfaceHeight");
            (property == "SurfaceWidth" ? w : h) = value;
            if (!affordable(w, h)) return;
        } else {
            value = in_.integer();
        }
        const bool view = property == "ScrollX" || property == "ScrollY";
        if (view) value = in_.coordinate();
        if (property == "SurfaceLeft" || property == "SurfaceTop") value = in_.position();
        note("c%zu.%s = %d", i, name, value);
        // Bounds: the window keeps what it showed before. The view: the buffers
        // do not follow it, and the full render takes the view as it is.
        if (c->built && property != "Depth" && property != "FrameSpeed") endFullRenders();
        changed(i, true);
        host_.setInteger(c->object, name, value);
        mirror([this, i, name, value, view] {
            forEachTwin(i, [&](Side side, HostObject t) {
                if (side == kPlain || !view) host_.setInteger(t, name, value);
            });
        });
    }

    void setSurfaceBoolean(size_t i, const char* name, bool value) {
        note("c%zu.%s = %d", i, name, value);
        host_.setBoolean(controls_[i].object, name, value);
        mirror([this, i, name, value] {
            if (HostObject t = twin(i, kPlain)) host_.setBoolean(t, name, value);
        });
    }

    void setBackdrop(size_t i, HostObject p) {
        note("c%zu.Backdrop = %s", i, pictureName(p).c_str());
        changed(i, true);
        host_.setPicture(controls_[i].object, "Backdrop", p);
        shown_.insert(p);
        mirror([this, i, p] {
            forEachTwin(i, [&](Side, HostObject t) { host_.setPicture(t, "Backdrop", twinPicture(p)); });
        });
    }

    // Moves or resizes a control as its host does.
    void moveControl() {
        Control* c = control();
        if (c == nullptr) return;
        const size_t i = indexOf(*c);
        int32_t left = in_.position(), top = in_.position();
        int32_t w = kControlSizes[in_.pick(kControlSizes.size())];
        int32_t h = kControlSizes[in_.pick(kControlSizes.size())];
        if (!affordable(w, h)) return;
        note("c%zu bounds (%d, %d) %d x %d", i, left, top, w, h);
        if (c->built) endFullRenders();  // the window keeps what it showed before
        changed(i, true);
        host_.setControlBounds(c->object, left, top, w, h);
        mirror([this, i, left, top, w, h] {
            forEachTwin(i, [&](Side, HostObject t) { host_.setControlBounds(t, left, top, w, h); });
        });
    }

    // Update: one frame. The twin's size check follows the control's; its frame
    // is composed when the control presents its own.
    void update(size_t i) {
        note("c%zu.Update", i);
        Control& c = controls_[i];
        c.built = true;
        changed(i, true);
        auto entered = std::make_shared<bool>(false);
        frames_.push_back(Frame{false, i, Call::Update, 0, [this, i, entered] {
                                    HostObject t = twin(i, kPlain);
                                    if (t == nullptr || surfaceData(t)->Closed) return;
                                    *entered = true;
                                    if (surfaceData(t)->Raster != nullptr) checkSize(surfaceData(t));
                                }});
        host_.call(c.object, "Update");
        regain();
        frames_.pop_back();
        mirror([this, i, entered] {
            if (HostObject t = twin(i, kPlain); t != nullptr && *entered) releaseDeferredBuffers(surfaceData(t));
        });
    }

    // Run: the frame loop. The twin's loop state follows the control's: it
    // checks its size and starts once the control has, and stops with it.
    void runLoop(size_t i) {
        Control& c = controls_[i];
        note("c%zu.Run (stop after frame %d, ticks of %u)", i, c.stopAfter, tickStep_);
        c.built = true;
        changed(i, true);
        struct Loop {
            bool entered = false, started = false;
        };
        auto loop = std::make_shared<Loop>();
        frames_.push_back(Frame{false, i, Call::Run, 0, [this, i, loop] {
                                    HostObject t = twin(i, kPlain);
                                    if (t == nullptr) return;
                                    SurfaceData* d = surfaceData(t);
                                    if (d->Closed) return;
                                    loop->entered = true;
                                    if (d->Raster != nullptr) checkSize(d);
                                    if (d->Closed || d->Running) return;
                                    d->Running = 1;
                                    loop->started = true;
                                }});
        host_.call(c.object, "Run");
        regain();
        frames_.pop_back();
        mirror([this, i, loop] {
            HostObject t = twin(i, kPlain);
            if (t == nullptr || !loop->entered) return;
            if (loop->started) surfaceData(t)->Running = 0;
            releaseDeferredBuffers(surfaceData(t));
        });
    }

    // Stop (or its other name, Close): ends the loop after its pass.
    void stop(size_t i, const char* method, bool noted = true) {
        if (noted) note("c%zu.%s", i, method);
        host_.call(controls_[i].object, method);
        mirror([this, i, method] {
            if (HostObject t = twin(i, kPlain)) host_.call(t, method);
        });
    }

    // Scroll; the twin scrolls after the control, its strip a tile at a time.
    void scroll(size_t i, int32_t dx, int32_t dy) {
        Control& c = controls_[i];
        const bool stepped = boundScroll(i, dx, dy);
        note("c%zu.Scroll(%d, %d)%s", i, dx, dy, stepped ? "" : ", the twin's strip not stepped");
        c.built = true;
        changed(i, true);
        frames_.push_back(Frame{false, i, Call::Scroll});
        host_.call(c.object, "Scroll", dx, dy);
        frames_.pop_back();
        mirror([this, i, dx, dy, stepped] {
            HostObject t = twin(i, kPlain);
            if (t == nullptr) return;
            // A Scroll inside one of the twin's PaintTile handlers (refused by
            // the library) leaves the scroll under way as it was.
            Control& twinned = controls_[i];
            const bool outer = twinned.twinScrolling, outerMayStep = twinned.twinMayStep;
            twinned.twinScrolling = true;
            twinned.twinMayStep = stepped;
            followScrollPaths(i);
            host_.call(t, "Scroll", dx, dy);
            twinned.twinScrolling = outer;
            twinned.twinMayStep = outerMayStep;
            if (outer)
                followScrollPaths(i);
            else if (!surfaceData(t)->Closed)
                setPlainPaths(surfaceData(t), kPlainAll);
        });
    }

    // The plain paths of a twin while it scrolls, set as the scroll starts and
    // after each of its PaintTile events: the strip is stepped only where the
    // twin can afford to.
    void followScrollPaths(size_t i) {
        SurfaceData* d = surfaceData(twin(i, kPlain));
        if (d->Closed) return;
        setPlainPaths(d, controls_[i].twinMayStep ? kPlainAll : kPlainDraws | kPlainWalks);
    }

    // Keeps a scroll's tile steps within kStepPixels of TileBuffer moved and,
    // with a PaintTile handler, kStepEvents per axis. Where the control steps
    // (with a handler, or within a TileBuffer's width of tiles) a longer delta
    // is folded to a shorter one; where it repaints once instead, the delta
    // stays and the twin steps only if it can afford to (false: its strip
    // takes the library's one repaint too).
    bool boundScroll(size_t i, int32_t& dx, int32_t& dy) {
        const SurfaceData* d = surfaceData(controls_[i].object);
        int64_t width = 0, height = 0;
        if (d->TileBuffer != nullptr) {
            width = d->TileBuffer->width;
            height = d->TileBuffer->height;
        } else {
            width = int64_t{tilesAround(static_cast<int16_t>(host_.getInteger(controls_[i].object, "SurfaceWidth")))} *
                    kTileSize;
            height =
                int64_t{tilesAround(static_cast<int16_t>(host_.getInteger(controls_[i].object, "SurfaceHeight")))} *
                kTileSize;
        }
        width = std::max<int64_t>(width, kTileSize);
        height = std::max<int64_t>(height, kTileSize);
        const int64_t pixelSteps = std::max<int64_t>(2, kStepPixels / (width * height));
        const bool handled = controls_[i].paintsTiles;
        // `strip`: the tiles one step paints, a column or row of the TileBuffer and one more.
        const auto bound = [&](int32_t& delta, int32_t origin, int64_t across, int64_t strip) {
            const int64_t most = handled ? std::min(pixelSteps, std::max<int64_t>(2, kStepEvents / strip)) : pixelSteps;
            int64_t steps = tileSteps(origin, delta);
            if ((handled || steps <= across / kTileSize) && steps > most) {
                const int64_t size = std::llabs(int64_t{delta}) % (most * kTileSize);
                delta = static_cast<int32_t>(delta < 0 ? -size : size);
                steps = tileSteps(origin, delta);
            }
            return steps <= most;
        };
        const bool acrossStepped = bound(dx, d->TileOriginX, width, height / kTileSize + 1);
        const bool downStepped = bound(dy, d->TileOriginY, height, width / kTileSize + 1);
        return acrossStepped && downStepped;
    }

    void paintTile(size_t i, int32_t x, int32_t y) {
        note("c%zu.PaintTile(%d, %d)", i, x, y);
        controls_[i].built = true;
        changed(i, true);
        host_.call(controls_[i].object, "PaintTile", x, y);
        mirror([this, i, x, y] {
            if (HostObject t = twin(i, kPlain)) host_.call(t, "PaintTile", x, y);
        });
    }

    // The host's redraw of a control, and of its twin.
    void redraw(size_t i) {
        note("c%zu redrawn", i);
        controls_[i].built = true;
        changed(i, true);
        frames_.push_back(Frame{false, i, Call::Redraw});
        host_.redrawControl(controls_[i].object);
        frames_.pop_back();
        mirror([this, i] {
            if (HostObject t = twin(i, kPlain)) host_.redrawControl(t);
        });
    }

    // Installs or removes one event handler of a control.
    void setHandler() {
        if (controls_.empty()) return;
        size_t index = in_.pick(controls_.size());
        int event = in_.byte() % 3;
        Control& c = controls_[index];
        // Tiles painted before stay as they were: a full render would paint them anew.
        if (event == 2 && c.built) endFullRenders();
        if (in_.flag()) {
            installHandler(index, event, in_.byte(), true);
            return;
        }
        note("c%zu: no %s handler", index, event == 0 ? "NextFrame" : event == 1 ? "Collision" : "PaintTile");
        if (event == 0)
            host_.onNextFrame(c.object, nullptr);
        else if (event == 1)
            host_.onCollision(c.object, nullptr);
        else {
            c.paintsTiles = false;
            host_.onPaintTile(c.object, nullptr);
            mirror([this, index] { forEachTwin(index, [&](Side, HostObject t) { host_.onPaintTile(t, nullptr); }); });
        }
    }

    // Handlers count frames, stop a Run after its frames, and take actions. A
    // PaintTile handler paints each tile from the tile's place and the style's
    // high bits; with bit 3 of the style it takes actions too. The twins get
    // the same tile painting (mirrored unless `withTwins` is false) and no other handler.
    void installHandler(size_t index, int event, uint8_t style, bool withTwins) {
        HostObject object = controls_[index].object;
        if (event == 0) {
            note("c%zu: NextFrame handler", index);
            host_.onNextFrame(object, [this, index](HostObject) {
                regain();
                Control& c = controls_[index];
                if (++c.frames >= c.stopAfter) stop(index, "Stop");
                inHandler(HandlerArguments{});
            });
        } else if (event == 1) {
            note("c%zu: Collision handler", index);
            host_.onCollision(object, [this](HostObject, HostObject s1, HostObject s2) {
                regain();
                inHandler(HandlerArguments{s1, s2, nullptr});
                letGoOfArgument(s1);
                letGoOfArgument(s2);
            });
        } else {
            const bool acting = (style & 0x08) != 0;
            const uint8_t seed = style >> 4;
            note("c%zu: PaintTile handler, pattern %u%s", index, seed, acting ? ", acting" : "");
            controls_[index].paintsTiles = true;
            host_.onPaintTile(
                object, [this, index, acting, seed](HostObject control, HostObject g, int32_t column, int32_t row) {
                    Control& c = controls_[index];
                    const int64_t event = c.events++;
                    if (oracle_) controlLog_.push_back(Event{index, column, row});
                    paintPattern(control, g, column, row, seed);
                    if (!acting) return;
                    frames_.push_back(Frame{true, index, Call::Update, event});
                    inHandler(HandlerArguments{nullptr, nullptr, g});
                    frames_.pop_back();
                });
            if (withTwins)
                mirror([this, index, style] {
                    for (Side side : {kPlain, kFresh})
                        if (twin(index, side) != nullptr) installTwinTiles(index, side, style);
                });
        }
    }

    // A twin's PaintTile handler: the control's tile painting, its events
    // logged (the plain twin's), and the steps waiting for each event run in it.
    void installTwinTiles(size_t index, Side side, uint8_t style) {
        const uint8_t seed = style >> 4;
        if (side == kFresh) {
            host_.onPaintTile(controls_[index].twins[side],
                              [this, seed](HostObject control, HostObject g, int32_t column, int32_t row) {
                                  paintPattern(control, g, column, row, seed);
                              });
            return;
        }
        host_.onPaintTile(controls_[index].twins[side],
                          [this, index, seed](HostObject control, HostObject g, int32_t column, int32_t row) {
                              Control& c = controls_[index];
                              const int64_t event = c.twinEvents++;
                              if (oracle_) twinLog_.push_back(Event{index, column, row});
                              paintPattern(control, g, column, row, seed);
                              const auto found = c.waiting.find(event);
                              if (found == c.waiting.end()) return;
                              std::vector<Step> steps = std::move(found->second);
                              c.waiting.erase(found);
                              twinGraphics_.push_back(g);
                              for (Step& step : steps)
                                  if (oracle_) step();
                              twinGraphics_.pop_back();
                              if (c.twinScrolling && twin(index, kPlain) != nullptr) followScrollPaths(index);
                          });
    }

    // What the program paints in a tile: decided by the tile's place alone, so
    // that every painting of a tile looks the same. Without a backdrop to lay
    // in, a tile holds what its place in the TileBuffer held before (after a
    // scroll, another tile's pixels), so the whole tile is painted; with one,
    // some tiles keep it.
    void paintPattern(HostObject control, HostObject graphics, int32_t column, int32_t row, uint8_t seed) {
        const uint32_t mix = static_cast<uint32_t>(column) * 7 + static_cast<uint32_t>(row) * 13 + seed;
        if (!hasBackdrop(control))
            host_.graphicsFillRect(graphics, 0, 0, 64, 64, kColours[mix / 3 % kColours.size()]);
        else if (mix % 3 == 0)
            return;
        host_.graphicsFillRect(graphics, static_cast<int32_t>(mix % 48), static_cast<int32_t>(mix / 8 % 48),
                               static_cast<int32_t>(8 + mix % 24), static_cast<int32_t>(8 + mix / 32 % 24),
                               kColours[mix % kColours.size()]);
    }

    // A handler's actions, with its arguments usable meanwhile.
    void inHandler(HandlerArguments arguments) {
        const int depth = static_cast<int>(arguments_.size());
        arguments_.push_back(arguments);
        handlerActions(depth);
        arguments_.pop_back();
    }

    // A Collision handler lets go of a sprite it was given when it returns. As
    // in dropSprite, a sprite that nothing else holds (not the program, not an
    // outer handler, not a surface) is closed first when it has a picture: the
    // class has no destructor, and the picture set after its surface closed it
    // would be held for ever. The twins raise no Collision: a twin on no
    // surface that the driver does not hold is gone already.
    void letGoOfArgument(HostObject s) {
        if (s == nullptr || !host_.isAlive(s) || std::find(sprites_.begin(), sprites_.end(), s) != sprites_.end())
            return;
        for (const HandlerArguments& a : arguments_)
            if (a.s1 == s || a.s2 == s) return;
        const SpriteData* sprite = spriteData(s);
        if (sprite->Surface != nullptr || sprite->Image == nullptr) return;
        const int outer = depth_;
        depth_ = static_cast<int>(arguments_.size()) + 1;  // logged among the handler's actions
        note("%s.Close as the handler lets it go", spriteName(s).c_str());
        depth_ = outer;
        host_.call(s, "Close");
    }

    // Draws into the tile a PaintTile handler was lent; the twin into its own.
    void drawIntoTile() {
        int32_t x = in_.coordinate(), y = in_.coordinate(), w = in_.byte(), h = in_.byte();
        const uint32_t colour = kColours[in_.pick(kColours.size())];
        note("draw into the tile (%d, %d) %d x %d, %06X", x, y, w, h, colour);
        host_.graphicsFillRect(arguments_.back().graphics, x, y, w, h, colour);
        mirror([this, x, y, w, h, colour] {
            if (!twinGraphics_.empty()) host_.graphicsFillRect(twinGraphics_.back(), x, y, w, h, colour);
        });
    }

    // --- The host ----------------------------------------------------------------

    void setRuntime(bool runtime) {
        note("runtime %d", runtime);
        if (!runtime) stopOracle();
        host_.setRuntime(runtime);
    }

    void withhold(uint8_t which) {
        note("withhold %02X", which);
        stopOracle();
        bool withheld = (which & 0x80) != 0;
        if ((which & 0x7F) >= kWithholdable.size()) {
            host_.withhold("lockPictureDescription", withheld);
            host_.withhold("unlockPictureDescription", withheld);
        } else {
            host_.withhold(kWithholdable[which & 0x7F], withheld);
        }
    }

    // A key or mouse button, as the host's input sees it.
    void input() {
        uint8_t kind = in_.byte() % 3;
        int key = in_.byte();
        bool down = in_.flag();
        note("input %u, key %d %s", kind, key, down ? "down" : "up");
        if (kind == 0)
            host_.setKeyState(key, down);
        else if (kind == 1)
            host_.postKey(key, down);
        else
            host_.setMouseButton(down);
    }

    // Reads every property of a surface and of a sprite, through their getters.
    void readProperties() {
        note("read properties");
        if (Control* c = control()) {
            for (const char* name : kSurfaceIntegers) host_.getInteger(c->object, name);
            host_.getBoolean(c->object, "ClickToStop");
            host_.getPicture(c->object, "Backdrop");
        }
        if (HostObject s = sprite()) {
            for (const char* name : kSpriteIntegers) host_.getInteger(s, name);
            host_.getPicture(s, "Image");
        }
    }

    // --- Pictures --------------------------------------------------------------

    // A picture of any size and depth the host makes, filled with one colour,
    // and the twins' copy of it.
    void newPicture() {
        if (pictures_.size() >= static_cast<size_t>(kMaxPictures)) return;
        int32_t w = kPictureSizes[in_.pick(kPictureSizes.size())];
        int32_t h = kPictureSizes[in_.pick(kPictureSizes.size())];
        int32_t depth = kPictureDepths[in_.pick(kPictureDepths.size())];
        if (int64_t{w} * h > kMaxPicturePixels) return;
        HostObject p = host_.newPicture(w, h, depth);
        if (p == nullptr) return;
        const uint32_t colour = kColours[in_.pick(kColours.size())];
        note("p%zu = NewPicture %d x %d at %d, %06X", pictures_.size(), w, h, depth, colour);
        host_.fillPicture(p, colour);
        pictures_.push_back(p);
        if (!oracle_) return;
        HostObject copy = host_.newPicture(w, h, depth);
        if (copy == nullptr) return stopOracle();
        host_.fillPicture(copy, colour);
        pictureTwins_[p] = PictureTwin{copy, true};
    }

    void paintPicture() {
        HostObject p = picture();
        if (p == nullptr) return;
        int32_t x = in_.byte() % 70, y = in_.byte() % 70, w = in_.byte() % 70, h = in_.byte() % 70;
        const uint32_t colour = kColours[in_.pick(kColours.size())];
        note("%s painted (%d, %d) %d x %d, %06X", pictureName(p).c_str(), x, y, w, h, colour);
        if (shown_.count(p) != 0) endFullRenders();  // a surface keeps its first image of a picture
        host_.fillPictureRect(p, x, y, w, h, colour);
        mirror([this, p, x, y, w, h, colour] {
            if (HostObject t = twinPicture(p)) host_.fillPictureRect(t, x, y, w, h, colour);
        });
    }

    void forgetPicture() {
        if (pictures_.empty()) return;
        const size_t i = in_.pick(pictures_.size());
        HostObject p = pictures_[i];
        note("forget %s", pictureName(p).c_str());
        host_.unlock(p);
        pictures_.erase(pictures_.begin() + static_cast<std::ptrdiff_t>(i));
        mirror([this, p] {
            const auto found = pictureTwins_.find(p);
            if (found == pictureTwins_.end() || !found->second.held) return;
            host_.unlock(found->second.object);
            found->second.held = false;
        });
    }

    // --- Sprites ---------------------------------------------------------------

    // A sprite made by NewSprite on a control, and its twins on the twins.
    void newSprite(size_t i, HostObject picture, int32_t x, int32_t y) {
        if (made_ >= kMaxSpritesMade) return;
        ++made_;
        shown_.insert(picture);
        HostObject s = host_.call<HostObject>(controls_[i].object, "NewSprite", picture, x, y);
        note("s%zu = c%zu.NewSprite(%s, %d, %d)%s", sprites_.size(), i, pictureName(picture).c_str(), x, y,
             s == nullptr ? ": nil" : "");
        changed(i, false);
        mirror([this, i, s, picture, x, y] {
            forEachTwin(i, [&](Side side, HostObject t) {
                HostObject made = host_.call<HostObject>(t, "NewSprite", twinPicture(picture), x, y);
                if ((made == nullptr) != (s == nullptr)) {
                    if (side == kPlain) divergence("NewSprite gave a sprite on one side only");
                    endFullRenders();
                }
                if (s != nullptr)
                    holdTwin(s, side, made);
                else if (made != nullptr)
                    dropSprite(made);
            });
        });
        if (s != nullptr) fullRenderStacking(i);
        keepSprite(s);
    }

    // Sprite's constructor: one on no surface.
    void newSpriteInstance() {
        if (made_ >= kMaxSpritesMade) return;
        ++made_;
        HostObject s = host_.newInstance("Sprite");
        note("s%zu = new Sprite", sprites_.size());
        if (s != nullptr)
            mirror([this, s] { forEachSide([&](Side side) { holdTwin(s, side, host_.newInstance("Sprite")); }); });
        keepSprite(s);
    }

    void attach(size_t i, HostObject s) {
        note("c%zu.Attach(%s)", i, spriteName(s).c_str());
        touch(s);
        changed(i, false);
        // The full-render twins keep step only where both the sprite and the surface have one.
        if (s != nullptr && (twin(i, kFresh) == nullptr || twinSprite(s, kFresh) == nullptr)) endFullRenders();
        host_.call(controls_[i].object, "Attach", s);
        mirror([this, i, s] {
            forEachTwin(i, [&](Side side, HostObject t) { host_.call(t, "Attach", twinSprite(s, side)); });
        });
        if (s != nullptr) fullRenderStacking(i);
    }

    void closeSprite(HostObject s) {
        note("%s.Close", spriteName(s).c_str());
        touch(s);
        host_.call(s, "Close");
        mirror([this, s] {
            forEachSide([&](Side side) {
                if (HostObject t = twinSprite(s, side)) host_.call(t, "Close");
            });
        });
    }

    // Sets an Integer property of a sprite; its twins get the same value. The
    // full-render twin's view is the control's only at its renders: it takes the
    // position a screen position gave.
    void setSpriteInteger(HostObject s, const char* name, int32_t value) {
        note("%s.%s = %d", spriteName(s).c_str(), name, value);
        touch(s);
        if (std::strcmp(name, "Priority") == 0 && host_.getInteger(s, name) != value) endFullRenders();
        host_.setInteger(s, name, value);
        touch(s);
        const bool screen = std::strncmp(name, "Screen", 6) == 0;
        mirror([this, s, name, value, screen] {
            forEachSide([&](Side side) {
                HostObject t = twinSprite(s, side);
                if (t == nullptr) return;
                if (side == kPlain || !screen) return host_.setInteger(t, name, value);
                host_.setInteger(t, "X", host_.getInteger(s, "X"));
                host_.setInteger(t, "Y", host_.getInteger(s, "Y"));
            });
        });
    }

    void setSpriteImage(HostObject s, HostObject p) {
        note("%s.Image = %s", spriteName(s).c_str(), pictureName(p).c_str());
        touch(s);
        host_.setPicture(s, "Image", p);
        shown_.insert(p);
        mirror([this, s, p] {
            forEachSide([&](Side side) {
                if (HostObject t = twinSprite(s, side)) host_.setPicture(t, "Image", twinPicture(p));
            });
        });
    }

    // A full render stacks sprites of equal priority by their place in the list,
    // the screen by what was drawn last.
    void fullRenderStacking(size_t i) {
        if (!fullRenderPromise_) return;
        const PointerArray& list = surfaceData(controls_[i].object)->Sprites;
        for (uint32_t k = 1; k < list.count; ++k)
            if (static_cast<SpriteData*>(list[k - 1])->Priority == static_cast<SpriteData*>(list[k])->Priority)
                return endFullRenders();
    }

    // Many sprites at once on one surface, in a grid, all with one picture and group.
    void burst() {
        Control* c = control();
        if (c == nullptr) return;
        HostObject picture = pictureOrNil();
        const int count = 8 + in_.byte() % 57;
        const int columns = 1 + in_.byte() % 16;
        const int32_t x0 = in_.coordinate(), y0 = in_.coordinate();
        const int32_t stepX = static_cast<int8_t>(in_.byte()), stepY = static_cast<int8_t>(in_.byte());
        const int32_t group = in_.byte() % 4 - 1;
        note("burst of %d on c%zu", count, indexOf(*c));
        // Many small sprites, or a few large ones: each may be drawn over the whole control.
        const int64_t pixels =
            picture == nullptr ? 0 : int64_t{host_.pictureWidth(picture)} * host_.pictureHeight(picture);
        const int limit = static_cast<int>(std::clamp<int64_t>(kBurstPixels / std::max<int64_t>(pixels, 1), 1, count));
        for (int i = 0; i < limit; ++i) {
            const size_t before = sprites_.size();
            newSprite(indexOf(*c), picture, wrapAdd(x0, int64_t{i % columns} * stepX),
                      wrapAdd(y0, int64_t{i / columns} * stepY));
            if (group != 0 && sprites_.size() > before) setSpriteInteger(sprites_.back(), "Group", group);
        }
    }

    // Every sprite the program holds moved at once: all by one step, spread apart
    // or drawn together by their place in the program's list.
    void moveAll() {
        const int32_t dx = static_cast<int8_t>(in_.byte()), dy = static_cast<int8_t>(in_.byte());
        const int32_t spread = static_cast<int8_t>(in_.byte()) / 16;
        note("move all by (%d, %d), spread %d", dx, dy, spread);
        for (size_t i = 0; i < sprites_.size(); ++i) {
            HostObject s = sprites_[i];
            const int32_t fx = static_cast<int32_t>(i % 7) - 3, fy = static_cast<int32_t>(i % 5) - 2;
            setSpriteInteger(s, "X", wrapAdd(host_.getInteger(s, "X"), dx + fx * spread));
            setSpriteInteger(s, "Y", wrapAdd(host_.getInteger(s, "Y"), dy + fy * spread));
        }
    }

    // Drops a reference on a sprite. The class has no destructor: only Close
    // drops a sprite's picture, and a sprite on no surface is closed by nobody
    // else, so a program closes such a sprite before letting it go. A surface
    // holds a reference on each sprite on it: one held by the program alone is
    // on none.
    void dropSprite(HostObject s) {
        if (host_.refCount(s) == 1) host_.call(s, "Close");
        host_.unlock(s);
    }

    // Lets go of the program's sprite at index i of its list, and of its twins.
    void forgetSprite(size_t i) {
        HostObject s = sprites_[i];
        dropSprite(s);
        sprites_.erase(sprites_.begin() + static_cast<std::ptrdiff_t>(i));
        mirror([this, s] {
            const auto found = spriteTwins_.find(s);
            if (found == spriteTwins_.end()) return;
            for (Side side : {kPlain, kFresh})
                if (found->second.held[side]) {
                    found->second.held[side] = false;
                    dropSprite(found->second.object[side]);
                }
        });
    }

    // Keeps a sprite the program got, or lets it go when the program holds enough.
    void keepSprite(HostObject s) {
        if (s == nullptr) return;
        sprites_.push_back(s);
        if (sprites_.size() > static_cast<size_t>(kMaxSprites)) forgetSprite(sprites_.size() - 1);
    }

    // Whether a surface has a backdrop picture that tiles can be laid with.
    bool hasBackdrop(HostObject control) {
        HostObject backdrop = host_.getPicture(control, "Backdrop");
        return backdrop != nullptr && host_.pictureWidth(backdrop) > 0 && host_.pictureHeight(backdrop) > 0;
    }

    // --- Comparing -----------------------------------------------------------

    // After a top-level action: every control that may have changed, with its
    // TileBuffer and window where those may have, and the events.
    void compareAll() {
        if (!oracle_) return;
        for (size_t i = 0; i < controls_.size(); ++i) {
            Control& c = controls_[i];
            if (!c.screenChanged && !c.allChanged) continue;
            ++comparisons_;
            compareControl(i, c.allChanged, "the action");
            c.screenChanged = c.allChanged = false;
        }
        compareEvents();
    }

    // Control i against its plain twin: the view and tile origin, the
    // ScreenBuffer and, with `everything`, the TileBuffer and the window.
    void compareControl(size_t i, bool everything, const char* after) {
        HostObject t = twin(i, kPlain);
        if (t == nullptr) return;
        const SurfaceData* a = surfaceData(controls_[i].object);
        const SurfaceData* b = surfaceData(t);
        if (a->ScrollX != b->ScrollX || a->ScrollY != b->ScrollY || a->TileOriginX != b->TileOriginX ||
            a->TileOriginY != b->TileOriginY || a->Closed != b->Closed || a->Running != b->Running) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "control %zu after %s: view (%d, %d), tile origin (%d, %d), closed %d, running %d; the "
                          "plain twin's view (%d, %d), tile origin (%d, %d), closed %d, running %d",
                          i, after, a->ScrollX, a->ScrollY, a->TileOriginX, a->TileOriginY, a->Closed, a->Running,
                          b->ScrollX, b->ScrollY, b->TileOriginX, b->TileOriginY, b->Closed, b->Running);
            divergence(text);
        }
        if (std::optional<Difference> d = imageDifference(a->ScreenBuffer, b->ScreenBuffer))
            mismatch(i, after, "ScreenBuffer", *d, a->ScrollX, a->ScrollY);
        compareEvents();
        if (!everything) return;
        if (std::optional<Difference> d = imageDifference(a->TileBuffer, b->TileBuffer))
            mismatch(i, after, "TileBuffer", *d, int64_t{a->ScrollX} - a->TileOriginX,
                     int64_t{a->ScrollY} - a->TileOriginY);
        if (std::optional<Difference> d = windowDifference(*host_.windowOf(controls_[i].object), *host_.windowOf(t)))
            mismatch(i, after, "window", *d, int64_t{a->ScrollX} - host_.getInteger(controls_[i].object, "SurfaceLeft"),
                     int64_t{a->ScrollY} - host_.getInteger(controls_[i].object, "SurfaceTop"));
    }

    // The PaintTile events of the controls and of their plain twins so far.
    void compareEvents() {
        if (controlLog_ == twinLog_) {
            controlLog_.clear();
            twinLog_.clear();
            return;
        }
        size_t k = 0;
        while (k < controlLog_.size() && k < twinLog_.size() && controlLog_[k] == twinLog_[k]) ++k;
        const auto describe = [](const std::vector<Event>& log, size_t k) {
            if (k >= log.size()) return std::string("none");
            return "control " + std::to_string(log[k].control) + " tile (" + std::to_string(log[k].column) + ", " +
                   std::to_string(log[k].row) + ")";
        };
        std::fprintf(stderr,
                     "PaintTile events differ at the %zu-th since the last comparison: library %s, plain rules %s "
                     "(%zu events against %zu)\n",
                     k + 1, describe(controlLog_, k).c_str(), describe(twinLog_, k).c_str(), controlLog_.size(),
                     twinLog_.size());
        for (size_t n = k; n < std::min<size_t>(k + 12, std::max(controlLog_.size(), twinLog_.size())); ++n)
            std::fprintf(stderr, "  %zu: library %s, plain rules %s\n", n + 1, describe(controlLog_, n).c_str(),
                         describe(twinLog_, n).c_str());
        abortWithLog();
    }

    // The full render: the full-render twin at the control's view rebuilds
    // everything and composes once; the ScreenBuffers must be equal.
    void fullRender(size_t i) {
        HostObject fresh = twin(i, kFresh);
        if (fresh == nullptr || fullRenders_ >= kMaxFullRenders) return;
        Control& c = controls_[i];
        const SurfaceData* a = surfaceData(c.object);
        // Nothing is drawn at depth 0; tiles neither laid nor painted keep what scrolling left in them.
        if (a->Depth <= 0 || a->ScreenBuffer == nullptr) return;
        if (!c.paintsTiles && !hasBackdrop(c.object)) return;
        host_.setInteger(fresh, "ScrollX", a->ScrollX);
        host_.setInteger(fresh, "ScrollY", a->ScrollY);
        // Setting the same Backdrop rebuilds buffers that exist; the first Update builds them.
        host_.setPicture(fresh, "Backdrop", host_.getPicture(fresh, "Backdrop"));
        host_.call(fresh, "Update");
        ++fullRenders_;
        const SurfaceData* b = surfaceData(fresh);
        if (std::optional<Difference> d = imageDifference(a->ScreenBuffer, b->ScreenBuffer)) {
            std::fprintf(stderr, "full render (\"fresh\" below) differs:\n");
            mismatch(i, "a composition", "ScreenBuffer", *d, a->ScrollX, a->ScrollY, kFresh);
        }
    }

    // A difference between the control and a twin: where, both sides' pixel
    // and the sprites on it; then the crash.
    [[noreturn]] void mismatch(size_t i, const char* after, const char* what, const Difference& d, int64_t originX,
                               int64_t originY, Side side = kPlain) {
        std::fprintf(stderr, "%s differs: control %zu after %s (action %d)", what, i, after, actions_);
        if (d.x < 0) {
            std::fprintf(stderr, ": library %s, %s %s\n", d.first.c_str(), side == kPlain ? "plain rules" : "fresh",
                         d.second.c_str());
            abortWithLog();
        }
        const int64_t surfaceX = originX + d.x, surfaceY = originY + d.y;
        std::fprintf(stderr, ", pixel (%d, %d), surface (%lld, %lld): library %s, %s %s\n", d.x, d.y,
                     static_cast<long long>(surfaceX), static_cast<long long>(surfaceY), d.first.c_str(),
                     side == kPlain ? "plain rules" : "fresh", d.second.c_str());
        const PointerArray& list = surfaceData(controls_[i].object)->Sprites;
        const PointerArray* other = nullptr;
        if (HostObject t = twin(i, side)) other = &surfaceData(t)->Sprites;
        for (uint32_t k = 0; k < list.count; ++k) {
            const auto* s = static_cast<const SpriteData*>(list[k]);
            const int32_t w = spriteWidth(s), h = spriteHeight(s);
            const bool on =
                surfaceX >= s->X && surfaceX < int64_t{s->X} + w && surfaceY >= s->Y && surfaceY < int64_t{s->Y} + h;
            const bool drawnOn = surfaceX >= s->DrawnX && surfaceX < int64_t{s->DrawnX} + s->DrawnWidth &&
                                 surfaceY >= s->DrawnY && surfaceY < int64_t{s->DrawnY} + s->DrawnHeight;
            if (!on && !drawnOn) continue;
            std::fprintf(stderr, "  list %u: %s at (%d, %d), %d x %d, priority %d, drawn at (%d, %d)", k,
                         spriteName(s->HostObject).c_str(), s->X, s->Y, w, h, s->Priority, s->DrawnX, s->DrawnY);
            if (other != nullptr && k < other->count) {
                const auto* t = static_cast<const SpriteData*>((*other)[k]);
                std::fprintf(stderr, "; twin: at (%d, %d), priority %d, drawn at (%d, %d)", t->X, t->Y, t->Priority,
                             t->DrawnX, t->DrawnY);
            }
            std::fprintf(stderr, "\n");
        }
        abortWithLog();
    }

    // The twins cannot follow the control any more.
    [[noreturn]] void divergence(const std::string& what) {
        std::fprintf(stderr, "the twin diverged (action %d): %s\n", actions_, what.c_str());
        abortWithLog();
    }

    [[noreturn]] void abortWithLog() {
        std::fprintf(stderr, "  the last actions:\n");
        log_.print();
        std::abort();
    }

    // --- Choosing --------------------------------------------------------------

    // Objects chosen by the next byte; nil when there is none to choose.
    Control* control() {
        if (controls_.empty()) return nullptr;
        return &controls_[in_.pick(controls_.size())];
    }
    size_t indexOf(const Control& c) const { return static_cast<size_t>(&c - controls_.data()); }
    HostObject picture() { return pictures_.empty() ? nullptr : pictures_[in_.pick(pictures_.size())]; }
    HostObject pictureOrNil() {
        size_t i = in_.pick(pictures_.size() + 1);
        return i < pictures_.size() ? pictures_[i] : nullptr;
    }
    // A sprite the program holds, or one a running Collision handler was given.
    HostObject sprite() {
        std::vector<HostObject> choices(sprites_);
        for (const HandlerArguments& a : arguments_) {
            if (a.s1 != nullptr) choices.push_back(a.s1);
            if (a.s2 != nullptr) choices.push_back(a.s2);
        }
        return choices.empty() ? nullptr : choices[in_.pick(choices.size())];
    }
    HostObject spriteOrNil() { return in_.byte() % 8 == 0 ? nullptr : sprite(); }

    // Names for the log: a sprite by its place in the program's list, a picture by its.
    std::string spriteName(HostObject s) const {
        if (s == nullptr) return "nil";
        const auto held = std::find(sprites_.begin(), sprites_.end(), s);
        if (held != sprites_.end()) return "s" + std::to_string(held - sprites_.begin());
        char text[32];
        std::snprintf(text, sizeof text, "sprite %p", s);
        return text;
    }
    std::string pictureName(HostObject p) const {
        if (p == nullptr) return "nil";
        const auto held = std::find(pictures_.begin(), pictures_.end(), p);
        return held == pictures_.end() ? "a forgotten picture" : "p" + std::to_string(held - pictures_.begin());
    }

    Host& host_ = Host::instance();
    Reader in_;
    ActionLog log_;
    int actions_ = 0;
    int depth_ = 0;  // of the action being taken
    int posted_ = 0;
    int made_ = 0;
    bool oracle_ = true;
    bool fullRenderPromise_ = true;  // the rules still promise the screen equals a fresh render
    int comparisons_ = 0;
    int fullRenders_ = 0;
    size_t waitingCopyBytes_ = 0;  // of the ScreenBuffer copies in waiting steps
    uint32_t ticks_ = 0;
    uint32_t tickStep_ = 17;
    std::vector<Control> controls_;
    std::vector<HostObject> sprites_;
    std::vector<HostObject> pictures_;
    std::vector<HandlerArguments> arguments_;
    std::vector<Frame> frames_;
    std::vector<Event> controlLog_, twinLog_;  // PaintTile events since the last comparison
    std::vector<HostObject> twinGraphics_;     // the tiles the plain twins' PaintTile handlers now paint
    std::unordered_map<HostObject, SpriteTwins> spriteTwins_;  // each sprite the program made: its twins
    std::unordered_map<HostObject, PictureTwin> pictureTwins_;
    std::unordered_set<HostObject> shown_;  // pictures given to a sprite or a backdrop
};

HostObject watchedControlGraphics(HostObject control) {
    HostObject graphics = gControlGraphics(control);
    if (gProgram != nullptr) gProgram->presenting(control);
    return graphics;
}

}  // namespace

Outcome runCallSequence(const uint8_t* data, size_t size) {
    Program program(data, size);
    program.start();
    program.run();
    return program.finish();
}

}  // namespace fuzzing
