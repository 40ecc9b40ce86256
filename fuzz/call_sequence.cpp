// The byte-driven host program. An input is a stream of actions, each an opcode
// byte followed by its operands; reading past the end yields zeros and ends the
// program. Handlers read their own actions from the same stream, so an input
// decides what happens inside a frame, a collision check or a tile repaint.
#include "call_sequence.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "standin_host.h"

extern "C" void TARNPluginMain(void* (*resolver)(const char* name)) noexcept;

namespace fuzzing {
namespace {

using standin::Host;
using standin::HostObject;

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

// CALL_SEQUENCE_TRACE=1 prints each action's opcode, indented by handler depth.
const bool kTrace = std::getenv("CALL_SEQUENCE_TRACE") != nullptr;

// Adds with the wrap of 32-bit integers, as a program's arithmetic on positions would.
int32_t wrapAdd(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The oracle: beside each control the driver keeps a twin on its own window,
// with the same bounds, Depth, Backdrop and tile painting, whose sprites get
// every change the program makes to the control's sprites. After each
// composition of a control, the twin is set to the control's view, rebuilds
// all its buffers and composes once: a full render of the same sprites in the
// same order. The two windows must then be equal, pixel for pixel.
//
// Where the rules leave the incremental result open, the driver keeps the
// scene inside what they fix, rather than masking pixels:
// - priorities are kept distinct on each surface (sprites of equal priority
//   that overlap stack in the order of their changes), and a sprite whose
//   priority changes is given its picture again, so that it is drawn anew
//   (a re-sort alone keeps the old stacking on screen);
// - a picture a surface already shows is not compared once painted (the
//   surface keeps its first image of it);
// - a control is no longer compared once its view is written directly after
//   its buffers exist, its bounds change, its tile painting changes, or a
//   PaintTile handler takes the input's actions (tiles then hold what the
//   input drew);
// - nothing is compared once a host routine fails or is withheld, or the design
//   environment is entered: the two sides would meet different failures.
// The twins see no NextFrame or Collision handler and never run.
class Program {
public:
    Program(const uint8_t* data, size_t size) : in_(data, size) { controls_.reserve(kMaxControls); }

    // Starts the host afresh with the library's entry point and the manual clock.
    void start() {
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
        if ((mask & 0xC0) != 0) oracle_ = false;
        host_.useEntryPoint(&TARNPluginMain);
    }

    // Takes actions until the input or the budget ends.
    void run() {
        while (!in_.empty() && actions_ < kMaxActions) act(0);
    }

    // Closes every open control, drops the program's references and reports.
    Outcome finish() {
        Win32SubSetTickHook(nullptr, nullptr);
        Win32SubFailNextDCs(0);
        Win32SubFailNextDIBs(0);
        host_.setMouseButton(false);
        for (auto control = controls_.rbegin(); control != controls_.rend(); ++control) {
            if (!control->closed) host_.closeControl(control->object);
            if (control->twin != nullptr && !control->twinClosed) host_.closeControl(control->twin);
        }
        while (!sprites_.empty()) forgetSprite(sprites_.size() - 1);
        for (auto picture = pictures_.rbegin(); picture != pictures_.rend(); ++picture) host_.unlock(*picture);
        pictures_.clear();
        Outcome outcome;
        outcome.comparisons = comparisons_;
        standin::LifetimeReport report = host_.lifetimeReport();
        outcome.clean = report.clean();
        if (!outcome.clean) outcome.report = report.text();
        host_.reset();
        Win32SubUseManualClock(FALSE);
        return outcome;
    }

private:
    struct Control {
        HostObject object = nullptr;
        bool closed = false;
        int frames = 0;
        int stopAfter = INT_MAX;
        int running = 0;  // Run calls under way on it
        // An Update, Run, Scroll, PaintTile or redraw began on it: its buffers may
        // exist, and follow a change of its bounds only at the next checkSize.
        bool built = false;
        HostObject twin = nullptr;  // the oracle's full render of the same scene
        bool twinClosed = false;
        bool compared = true;      // the rules still fix what its window shows
        bool paintsTiles = false;  // it has a PaintTile handler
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
        if (++program->ticks_ <= kTickBudget) return;
        for (Control& control : program->controls_) program->host_.call(control.object, "Stop");
    }

    // One action, chosen by the next byte.
    void act(int depth) {
        if (actions_++ >= kMaxActions) return;
        const Op op = static_cast<Op>(in_.byte() % static_cast<uint8_t>(Op::Count));
        if (kTrace)
            std::fprintf(stderr, "%*saction %d\n", 2 * static_cast<int>(arguments_.size()), "", static_cast<int>(op));
        switch (op) {
            case Op::NewControl: newControl(); break;
            case Op::CloseControl:
                if (Control* c = control()) closeControl(*c);
                break;
            case Op::SetRuntime:
                if (!in_.flag()) {
                    stopOracle();
                    host_.setRuntime(false);
                } else {
                    host_.setRuntime(true);
                }
                break;
            case Op::NewPicture: newPicture(); break;
            case Op::PaintPicture:
                if (HostObject p = picture()) {
                    int32_t x = in_.byte() % 70, y = in_.byte() % 70, w = in_.byte() % 70, h = in_.byte() % 70;
                    if (shown_.count(p) != 0) stopOracle();
                    host_.fillPictureRect(p, x, y, w, h, kColours[in_.pick(kColours.size())]);
                }
                break;
            case Op::ForgetPicture:
                if (!pictures_.empty()) {
                    size_t i = in_.pick(pictures_.size());
                    host_.unlock(pictures_[i]);
                    pictures_.erase(pictures_.begin() + static_cast<std::ptrdiff_t>(i));
                }
                break;
            case Op::NewSpriteInstance:
                if (made_ < kMaxSpritesMade) {
                    ++made_;
                    HostObject s = host_.newInstance("Sprite");
                    if (s != nullptr) surfaceOf_[s] = nullptr;
                    keepSprite(s, oracle_ && s != nullptr ? host_.newInstance("Sprite") : nullptr);
                }
                break;
            case Op::NewSpriteMethod:
                if (Control* c = control()) {
                    HostObject p = pictureOrNil();
                    int32_t x = in_.coordinate(), y = in_.coordinate();
                    newSprite(*c, p, x, y);
                }
                break;
            case Op::Attach:
                if (Control* c = control()) {
                    HostObject s = spriteOrNil();
                    host_.call(c->object, "Attach", s);
                    if (HostObject twin = twinOf(*c)) host_.call(twin, "Attach", twinOf(s));
                    if (s != nullptr && !c->closed) {
                        surfaceOf_[s] = c;
                        distinctPriority(s);
                    }
                }
                break;
            case Op::CloseSprite:
                if (HostObject s = sprite()) {
                    host_.call(s, "Close");
                    if (HostObject twin = twinOf(s)) host_.call(twin, "Close");
                    surfaceOf_[s] = nullptr;
                }
                break;
            case Op::ForgetSprite:
                if (!sprites_.empty()) forgetSprite(in_.pick(sprites_.size()));
                break;
            case Op::SetSpriteInteger:
                if (HostObject s = sprite()) {
                    const char* name = kSpriteIntegers[in_.pick(kSpriteIntegers.size())];
                    setSpriteInteger(s, name, name[0] == 'X' || name[0] == 'Y' ? in_.coordinate() : in_.integer());
                }
                break;
            case Op::SetSpriteImage:
                if (HostObject s = sprite()) {
                    HostObject p = pictureOrNil();
                    host_.setPicture(s, "Image", p);
                    if (HostObject twin = twinOf(s)) host_.setPicture(twin, "Image", p);
                    shown_.insert(p);
                }
                break;
            case Op::SetSurfaceInteger: setSurfaceInteger(); break;
            case Op::SetSurfaceBoolean:
                if (Control* c = control())
                    host_.setBoolean(c->object, in_.flag() ? "ClickToStop" : "ClickToClose", in_.flag());
                break;
            case Op::SetBackdrop:
                if (Control* c = control()) {
                    HostObject p = pictureOrNil();
                    host_.setPicture(c->object, "Backdrop", p);
                    if (HostObject twin = twinOf(*c)) host_.setPicture(twin, "Backdrop", p);
                    shown_.insert(p);
                }
                break;
            case Op::Scroll:
                if (Control* c = control()) {
                    int32_t dx = in_.coordinate(), dy = in_.coordinate();
                    c->built = true;
                    host_.call(c->object, "Scroll", dx, dy);
                    // Scroll(0, 0) does nothing; any other scroll composes unless the loop runs.
                    if ((dx != 0 || dy != 0) && c->running == 0) compare(*c);
                }
                break;
            case Op::PaintTileMethod:
                if (Control* c = control()) {
                    int32_t x = in_.coordinate(), y = in_.coordinate();
                    c->built = true;
                    host_.call(c->object, "PaintTile", x, y);
                }
                break;
            case Op::KeyTest:
                if (Control* c = control()) {
                    int32_t answer = host_.call<int32_t>(c->object, "KeyTest", in_.integer());
                    if (answer != 0 && answer != 1) host_.noteProblem("KeyTest answered " + std::to_string(answer));
                }
                break;
            case Op::Update:
                if (Control* c = control()) {
                    c->built = true;
                    host_.call(c->object, "Update");
                    compare(*c);
                }
                break;
            case Op::Run:
                if (Control* c = control()) {
                    c->stopAfter = c->frames + 1 + in_.byte() % 8;
                    tickStep_ = in_.byte() % 40;
                    c->built = true;
                    ++c->running;
                    host_.call(c->object, "Run");
                    --c->running;
                    // Nothing happened since the last frame's handlers but that frame's composition.
                    if (actions_ == lastHandlerEnd_) compare(*c);
                }
                break;
            case Op::Stop:
                if (Control* c = control()) host_.call(c->object, in_.flag() ? "Stop" : "Close");
                break;
            case Op::Redraw:
                if (Control* c = control()) {
                    c->built = true;
                    host_.redrawControl(c->object);
                }
                break;
            case Op::SetHandler: setHandler(); break;
            case Op::MoveControl:
                if (Control* c = control()) {
                    int32_t left = in_.position(), top = in_.position();
                    int32_t w = kControlSizes[in_.pick(kControlSizes.size())];
                    int32_t h = kControlSizes[in_.pick(kControlSizes.size())];
                    if (affordable(w, h)) {
                        host_.setControlBounds(c->object, left, top, w, h);
                        if (HostObject twin = twinOf(*c)) host_.setControlBounds(twin, left, top, w, h);
                        if (c->built) c->compared = false;  // the window keeps what it showed before
                    }
                }
                break;
            case Op::ReadProperties: readProperties(); break;
            case Op::FailNext:
                stopOracle();
                host_.failNext(kFailingRoutines[in_.pick(kFailingRoutines.size())], in_.byte() % 4);
                break;
            case Op::FailGdi:
                stopOracle();
                if (in_.flag())
                    Win32SubFailNextDCs(in_.byte() % 4);
                else
                    Win32SubFailNextDIBs(in_.byte() % 4);
                break;
            case Op::Withhold: {
                stopOracle();
                uint8_t which = in_.byte();
                bool withheld = (which & 0x80) != 0;
                if ((which & 0x7F) >= kWithholdable.size()) {
                    host_.withhold("lockPictureDescription", withheld);
                    host_.withhold("unlockPictureDescription", withheld);
                } else {
                    host_.withhold(kWithholdable[which & 0x7F], withheld);
                }
                break;
            }
            case Op::Input: {
                uint8_t kind = in_.byte() % 3;
                int key = in_.byte();
                bool down = in_.flag();
                if (kind == 0)
                    host_.setKeyState(key, down);
                else if (kind == 1)
                    host_.postKey(key, down);
                else
                    host_.setMouseButton(down);
                break;
            }
            case Op::PostCall:
                if (posted_ < kMaxPostedCalls) {
                    ++posted_;
                    host_.postCall([this, depth] { handlerActions(depth); });
                }
                break;
            case Op::PumpMessages: host_.pumpMessages(); break;
            case Op::DrawIntoGraphics:
                if (!arguments_.empty() && arguments_.back().graphics != nullptr) {
                    int32_t x = in_.coordinate(), y = in_.coordinate(), w = in_.byte(), h = in_.byte();
                    host_.graphicsFillRect(arguments_.back().graphics, x, y, w, h, kColours[in_.pick(kColours.size())]);
                }
                break;
            case Op::Burst: burst(); break;
            case Op::MoveAll: moveAll(); break;
            case Op::Count: break;
        }
    }

    // A handler's own actions: a count from the input, nothing beyond the depth bound.
    void handlerActions(int depth) {
        if (depth >= kMaxHandlerDepth || in_.empty()) return;
        int count = in_.byte() % 4;
        for (int i = 0; i < count && actions_ < kMaxActions; ++i) act(depth + 1);
    }

    // A window with a control of any size and position, its handlers, opened;
    // and the control's twin on a window of its own.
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
        Control control{object};
        if (oracle_) {
            standin::Window* twinWindow = host_.newWindow(windowWidth, windowHeight);
            control.twin =
                twinWindow == nullptr ? nullptr : host_.newControl(twinWindow, "SpriteSurface", left, top, w, h);
            if (control.twin == nullptr) stopOracle();
        }
        controls_.push_back(control);
        uint8_t handlers = in_.byte();
        for (int event = 0; event < 3; ++event)
            if ((handlers >> event & 1) != 0) installHandler(controls_.size() - 1, event, handlers);
        host_.openControl(object);
        if (control.twin != nullptr) host_.openControl(control.twin);
    }

    // Closes a control and its twin; their sprites are closed with them.
    void closeControl(Control& c) {
        if (!c.closed) {
            c.closed = true;
            host_.closeControl(c.object);
        }
        if (c.twin != nullptr && !c.twinClosed) {
            c.twinClosed = true;
            host_.closeControl(c.twin);
        }
        for (auto& [sprite, surface] : surfaceOf_)
            if (surface == &c) surface = nullptr;
    }

    // A picture of any size and depth the host makes, filled with one colour.
    void newPicture() {
        if (pictures_.size() >= static_cast<size_t>(kMaxPictures)) return;
        int32_t w = kPictureSizes[in_.pick(kPictureSizes.size())];
        int32_t h = kPictureSizes[in_.pick(kPictureSizes.size())];
        int32_t depth = kPictureDepths[in_.pick(kPictureDepths.size())];
        if (int64_t{w} * h > kMaxPicturePixels) return;
        HostObject p = host_.newPicture(w, h, depth);
        if (p == nullptr) return;
        host_.fillPicture(p, kColours[in_.pick(kColours.size())]);
        pictures_.push_back(p);
    }

    // Any Integer property of a surface; sizes only as far as the buffers stay affordable.
    void setSurfaceInteger() {
        Control* c = control();
        if (c == nullptr) return;
        const char* name = kSurfaceIntegers[in_.pick(kSurfaceIntegers.size())];
        const std::string property = name;
        HostObject twin = twinOf(*c);
        if (property == "SurfaceWidth" || property == "SurfaceHeight") {
            int32_t value = kControlSizes[in_.pick(kControlSizes.size())];
            int32_t w = host_.getInteger(c->object, "SurfaceWidth");
            int32_t h = host_.getInteger(c->object, "SurfaceHeight");
            if (property == "SurfaceWidth")
                w = value;
            else
                h = value;
            if (!affordable(w, h)) return;
            host_.setInteger(c->object, name, value);
            if (twin != nullptr) host_.setInteger(twin, name, value);
            if (c->built) c->compared = false;  // the window keeps what it showed before
            return;
        }
        int32_t value = in_.integer();
        if (property == "ScrollX" || property == "ScrollY") {
            // The buffers do not follow a view written directly; the twin takes the view at each comparison.
            const int32_t view = in_.coordinate();
            host_.setInteger(c->object, name, view);
            if (c->built) c->compared = false;
            return;
        }
        if (property == "SurfaceLeft" || property == "SurfaceTop") {
            value = in_.position();
            if (c->built) c->compared = false;
        }
        host_.setInteger(c->object, name, value);
        if (twin != nullptr) host_.setInteger(twin, name, value);
    }

    // Installs or removes one event handler of a control.
    void setHandler() {
        if (controls_.empty()) return;
        size_t index = in_.pick(controls_.size());
        int event = in_.byte() % 3;
        Control& c = controls_[index];
        // Tiles painted before stay as they were: the full render would paint them anew.
        if (event == 2 && c.built) c.compared = false;
        if (in_.flag()) {
            installHandler(index, event, in_.byte());
            return;
        }
        if (event == 0)
            host_.onNextFrame(c.object, nullptr);
        else if (event == 1)
            host_.onCollision(c.object, nullptr);
        else {
            c.paintsTiles = false;
            host_.onPaintTile(c.object, nullptr);
            if (c.twin != nullptr) host_.onPaintTile(c.twin, nullptr);
        }
    }

    // Handlers count frames, stop a Run after its frames, and take actions. A
    // PaintTile handler paints each tile from the tile's place and the style's
    // high bits; with bit 3 of the style it takes actions too. The twin gets the
    // same painting and no other handler.
    void installHandler(size_t index, int event, uint8_t style) {
        HostObject object = controls_[index].object;
        if (event == 0) {
            host_.onNextFrame(object, [this, index](HostObject) {
                Control& c = controls_[index];
                // Inside a Run, frames follow one another: when no action came
                // after the previous frame's handlers, its composition is the
                // last thing that happened.
                if (c.running > 0 && actions_ == lastHandlerEnd_) compare(c);
                if (++c.frames >= c.stopAfter) host_.call(c.object, "Stop");
                inHandler(HandlerArguments{});
                lastHandlerEnd_ = actions_;
            });
        } else if (event == 1) {
            host_.onCollision(object, [this](HostObject, HostObject s1, HostObject s2) {
                inHandler(HandlerArguments{s1, s2, nullptr});
                lastHandlerEnd_ = actions_;
            });
        } else {
            const bool acting = (style & 0x08) != 0;
            const uint8_t seed = style >> 4;
            controls_[index].paintsTiles = true;
            host_.onPaintTile(
                object, [this, index, acting, seed](HostObject control, HostObject g, int32_t column, int32_t row) {
                    paintPattern(control, g, column, row, seed);
                    if (!acting) return;
                    controls_[index].compared = false;
                    inHandler(HandlerArguments{nullptr, nullptr, g});
                });
            if (HostObject twin = controls_[index].twin)
                host_.onPaintTile(twin, [this, seed](HostObject control, HostObject g, int32_t column, int32_t row) {
                    paintPattern(control, g, column, row, seed);
                });
        }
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

    // Reads every property of a surface and of a sprite, through their getters.
    void readProperties() {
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

    // A sprite made by NewSprite on a control, and its twin on the twin.
    void newSprite(Control& c, HostObject picture, int32_t x, int32_t y) {
        if (made_ >= kMaxSpritesMade) return;
        ++made_;
        shown_.insert(picture);
        HostObject s = host_.call<HostObject>(c.object, "NewSprite", picture, x, y);
        HostObject twin = nullptr;
        if (HostObject twinControl = twinOf(c)) {
            twin = host_.call<HostObject>(twinControl, "NewSprite", picture, x, y);
            if ((s == nullptr) != (twin == nullptr)) stopOracle();
        }
        if (s == nullptr) {
            if (twin != nullptr) dropSprite(twin);
            return;
        }
        surfaceOf_[s] = &c;
        distinctPriority(s);
        keepSprite(s, twin);
    }

    // Sets an Integer property of a sprite; the twin takes the position and
    // priority that resulted (ScreenX and ScreenY depend on the view).
    void setSpriteInteger(HostObject s, const char* name, int32_t value) {
        host_.setInteger(s, name, value);
        HostObject twin = twinOf(s);
        if (twin == nullptr) return;
        for (const char* copied : {"X", "Y", "Priority", "Group"})
            host_.setInteger(twin, copied, host_.getInteger(s, copied));
        if (std::string(name) != "Priority") return;
        distinctPriority(s);
        // Drawn anew on both sides, so that the new stacking shows.
        HostObject picture = host_.getPicture(s, "Image");
        if (picture == nullptr) return;
        host_.setPicture(s, "Image", picture);
        host_.setPicture(twin, "Image", picture);
    }

    // Moves a sprite's priority (on both sides) off those of the other sprites on
    // its surface, by counting up from it.
    void distinctPriority(HostObject s) {
        if (!oracle_) return;
        const Control* surface = surfaceOf_[s];
        if (surface == nullptr) return;
        std::unordered_set<int32_t> taken;
        for (const auto& [other, on] : surfaceOf_)
            if (on == surface && other != s) taken.insert(host_.getInteger(other, "Priority"));
        const int32_t old = host_.getInteger(s, "Priority");
        int32_t priority = old;
        while (taken.count(priority) != 0) priority = wrapAdd(priority, 1);
        if (priority == old) return;
        host_.setInteger(s, "Priority", priority);
        if (HostObject twin = twinOf(s)) host_.setInteger(twin, "Priority", priority);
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
        // Many small sprites, or a few large ones: each may be drawn over the whole control.
        const int64_t pixels =
            picture == nullptr ? 0 : int64_t{host_.pictureWidth(picture)} * host_.pictureHeight(picture);
        const int limit = static_cast<int>(std::clamp<int64_t>(kBurstPixels / std::max<int64_t>(pixels, 1), 1, count));
        for (int i = 0; i < limit; ++i) {
            const size_t before = sprites_.size();
            newSprite(*c, picture, wrapAdd(x0, int64_t{i % columns} * stepX),
                      wrapAdd(y0, int64_t{i / columns} * stepY));
            if (group != 0 && sprites_.size() > before) setSpriteInteger(sprites_.back(), "Group", group);
        }
    }

    // Every sprite the program holds moved at once: all by one step, spread apart
    // or drawn together by their place in the program's list.
    void moveAll() {
        const int32_t dx = static_cast<int8_t>(in_.byte()), dy = static_cast<int8_t>(in_.byte());
        const int32_t spread = static_cast<int8_t>(in_.byte()) / 16;
        for (size_t i = 0; i < sprites_.size(); ++i) {
            HostObject s = sprites_[i];
            const int32_t fx = static_cast<int32_t>(i % 7) - 3, fy = static_cast<int32_t>(i % 5) - 2;
            setSpriteInteger(s, "X", wrapAdd(host_.getInteger(s, "X"), dx + fx * spread));
            setSpriteInteger(s, "Y", wrapAdd(host_.getInteger(s, "Y"), dy + fy * spread));
        }
    }

    // Whether a surface has a backdrop picture that tiles can be laid with.
    bool hasBackdrop(HostObject control) {
        HostObject backdrop = host_.getPicture(control, "Backdrop");
        return backdrop != nullptr && host_.pictureWidth(backdrop) > 0 && host_.pictureHeight(backdrop) > 0;
    }

    // From here on nothing is compared; the twins stay until the end.
    void stopOracle() { oracle_ = false; }

    // The oracle's check after a composition of the control: the twin at the
    // same view rebuilds everything and composes once, and the windows must be equal.
    void compare(Control& c) {
        if (!oracle_ || !c.compared || c.closed || c.twin == nullptr) return;
        // Nothing is drawn at depth 0 or on a control without buffers; tiles
        // neither laid nor painted keep what scrolling left in them.
        if (host_.getInteger(c.object, "Depth") <= 0) return;
        if (!c.paintsTiles && !hasBackdrop(c.object)) return;
        const int16_t width = static_cast<int16_t>(host_.getInteger(c.object, "SurfaceWidth"));
        const int16_t height = static_cast<int16_t>(host_.getInteger(c.object, "SurfaceHeight"));
        if (width <= 0 || height <= 0) return;
        host_.setInteger(c.twin, "ScrollX", host_.getInteger(c.object, "ScrollX"));
        host_.setInteger(c.twin, "ScrollY", host_.getInteger(c.object, "ScrollY"));
        // Setting the same Backdrop rebuilds buffers that exist; the first Update builds them.
        host_.setPicture(c.twin, "Backdrop", host_.getPicture(c.twin, "Backdrop"));
        host_.call(c.twin, "Update");
        ++comparisons_;
        const standin::Window* incremental = host_.windowOf(c.object);
        const standin::Window* full = host_.windowOf(c.twin);
        for (int32_t y = 0; y < incremental->height(); ++y) {
            const uint8_t* a = incremental->pixels() + static_cast<size_t>(y) * incremental->stride();
            const uint8_t* b = full->pixels() + static_cast<size_t>(y) * full->stride();
            if (std::memcmp(a, b, static_cast<size_t>(incremental->width()) * 4) == 0) continue;
            for (int32_t x = 0; x < incremental->width(); ++x)
                if (incremental->pixel(x, y) != full->pixel(x, y)) reportMismatch(c, x, y);
        }
    }

    // A window pixel where the incremental frame and the full render differ:
    // the pixel, both colours and the sprites on it; then the crash.
    [[noreturn]] void reportMismatch(const Control& c, int32_t x, int32_t y) {
        const standin::Window* incremental = host_.windowOf(c.object);
        const standin::Window* full = host_.windowOf(c.twin);
        const int32_t screenX = x - host_.getInteger(c.object, "SurfaceLeft");
        const int32_t screenY = y - host_.getInteger(c.object, "SurfaceTop");
        const int64_t surfaceX = int64_t{screenX} + host_.getInteger(c.object, "ScrollX");
        const int64_t surfaceY = int64_t{screenY} + host_.getInteger(c.object, "ScrollY");
        std::fprintf(stderr,
                     "full render differs: control %zu, window pixel (%d, %d), screen (%d, %d), surface (%lld, %lld): "
                     "incremental %06X, full %06X\n",
                     static_cast<size_t>(&c - controls_.data()), x, y, screenX, screenY,
                     static_cast<long long>(surfaceX), static_cast<long long>(surfaceY), incremental->pixel(x, y),
                     full->pixel(x, y));
        for (const auto& [s, on] : surfaceOf_) {
            if (on != &c) continue;
            HostObject picture = host_.getPicture(s, "Image");
            const int64_t sx = host_.getInteger(s, "X"), sy = host_.getInteger(s, "Y");
            const int32_t w = picture == nullptr ? 0 : host_.pictureWidth(picture);
            const int32_t h = picture == nullptr ? 0 : host_.pictureHeight(picture);
            if (surfaceX < sx || surfaceX >= sx + w || surfaceY < sy || surfaceY >= sy + h) continue;
            const auto held = std::find(sprites_.begin(), sprites_.end(), s);
            std::fprintf(stderr, "  sprite %s%zd at (%lld, %lld), %d x %d, priority %d, group %d\n",
                         held == sprites_.end() ? "let go, " : "", held - sprites_.begin(), static_cast<long long>(sx),
                         static_cast<long long>(sy), w, h, host_.getInteger(s, "Priority"),
                         host_.getInteger(s, "Group"));
        }
        std::abort();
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

    // Lets go of the program's sprite at index i of its list, and of its twin.
    void forgetSprite(size_t i) {
        HostObject s = sprites_[i];
        const auto twin = twins_.find(s);
        if (twin != twins_.end() && twin->second != nullptr) dropSprite(twin->second);
        if (host_.refCount(s) == 1) surfaceOf_.erase(s);
        dropSprite(s);
        sprites_.erase(sprites_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Keeps a sprite the program got (and its twin), or lets both go when the program holds enough.
    void keepSprite(HostObject s, HostObject twin) {
        if (s == nullptr) {
            if (twin != nullptr) dropSprite(twin);
            return;
        }
        twins_[s] = twin;
        sprites_.push_back(s);
        if (sprites_.size() > static_cast<size_t>(kMaxSprites)) forgetSprite(sprites_.size() - 1);
    }

    // The twin of a control or of a sprite while the oracle runs; nil otherwise.
    HostObject twinOf(const Control& c) const { return oracle_ ? c.twin : nullptr; }
    HostObject twinOf(HostObject s) const {
        if (!oracle_ || s == nullptr) return nullptr;
        const auto twin = twins_.find(s);
        return twin == twins_.end() ? nullptr : twin->second;
    }

    // Objects chosen by the next byte; nil when there is none to choose.
    Control* control() {
        if (controls_.empty()) return nullptr;
        return &controls_[in_.pick(controls_.size())];
    }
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

    Host& host_ = Host::instance();
    Reader in_;
    int actions_ = 0;
    int lastHandlerEnd_ = -1;  // actions_ when a NextFrame or Collision handler last returned
    int posted_ = 0;
    int made_ = 0;
    bool oracle_ = true;
    int comparisons_ = 0;
    uint32_t ticks_ = 0;
    uint32_t tickStep_ = 17;
    std::vector<Control> controls_;
    std::vector<HostObject> sprites_;
    std::vector<HostObject> pictures_;
    std::vector<HandlerArguments> arguments_;
    std::unordered_map<HostObject, HostObject> twins_;  // each sprite the driver made: its twin
    std::unordered_map<HostObject, const Control*>
        surfaceOf_;                         // the surface each sprite was put on, by the driver's calls
    std::unordered_set<HostObject> shown_;  // pictures given to a sprite or a backdrop
};

}  // namespace

Outcome runCallSequence(const uint8_t* data, size_t size) {
    Program program(data, size);
    program.start();
    program.run();
    return program.finish();
}

}  // namespace fuzzing
