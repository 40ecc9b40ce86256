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
#include <vector>

#include "sprite/sprite_data.h"
#include "standin_host.h"

extern "C" void TARNPluginMain(void* (*resolver)(const char* name)) noexcept;

namespace fuzzing {
namespace {

using standin::Host;
using standin::HostObject;

// Bounds that make every input end and keep each one small.
constexpr int kMaxActions = 600;      // all actions of one input, handlers' included
constexpr int kMaxHandlerDepth = 3;   // handlers inside handlers
constexpr int kMaxControls = 3;
constexpr int kMaxSprites = 12;
constexpr int kMaxPictures = 8;
constexpr int kMaxPostedCalls = 16;
constexpr uint32_t kTickBudget = 4000;  // manual-clock reads before every loop is stopped
// The harness keeps the control's buffers within memory: larger controls are
// not made (the system would refuse such bitmaps anyway).
constexpr int64_t kMaxBufferPixels = int64_t{1} << 22;

constexpr std::array<int32_t, 40> kIntegers = {
    0,     1,     -1,     2,          7,          8,          9,           15,          16,   17,
    24,    31,    32,     33,         63,         64,         65,          100,         127,  128,
    129,   200,   255,    256,        1000,       32767,      32768,       -32768,      -32769, 65535,
    65536, -64,   -65,    -128,       -200,       INT32_MAX,  INT32_MIN,   INT32_MAX - 63,
    INT32_MIN + 64, 40000};
constexpr std::array<int32_t, 17> kControlSizes = {-5,  0,   1,   2,   63,   64,    65,   127,  128,
                                                   129, 200, 256, 300, 640, 1000, 32767, 40000};
constexpr std::array<int32_t, 16> kPictureSizes = {0, 1, 2, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100, 128, 129, 200};
constexpr std::array<int32_t, 7> kPictureDepths = {8, 16, 24, 32, 0, 1, 15};
constexpr std::array<uint32_t, 6> kColours = {0xFFFFFF, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFEFFFF};
constexpr std::array<const char*, 6> kSpriteIntegers = {"X", "Y", "Priority", "Group", "ScreenX", "ScreenY"};
constexpr std::array<const char*, 8> kSurfaceIntegers = {"FrameSpeed", "Depth",      "SurfaceWidth",
                                                         "SurfaceHeight", "SurfaceLeft", "SurfaceTop",
                                                         "ScrollX",   "ScrollY"};
constexpr std::array<const char*, 4> kFailingRoutines = {"PluginNewInstance", "newPicture",
                                                         "pluginPictureGraphicsGetter", "TARNGraphicsDC"};
// Routines an input may withhold and restore. The reference routines are never
// withheld: without them the balance cannot hold by design. The picture
// description's lock and unlock go together for the same reason.
constexpr std::array<const char*, 13> kWithholdable = {
    "RegisterPluginVersion", "PluginRegisterClass",    "PluginRegisterControl", "TARNinRuntime",
    "GetEventInstance",      "GetControlBounds",       "ctlPosSetter",          "TARNGetControlGraphics",
    "TARNGraphicsDC",        "PluginNewInstance",      "newPicture",            "pluginPictureGraphicsGetter",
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
    return (w + 256) * (h + 256) <= kMaxBufferPixels;
}

// CALL_SEQUENCE_TRACE=1 prints each action's opcode, indented by handler depth.
const bool kTrace = std::getenv("CALL_SEQUENCE_TRACE") != nullptr;

class Program {
public:
    Program(const uint8_t* data, size_t size) : in_(data, size) {}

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
        for (auto control = controls_.rbegin(); control != controls_.rend(); ++control)
            if (!control->closed) host_.closeControl(control->object);
        for (auto sprite = sprites_.rbegin(); sprite != sprites_.rend(); ++sprite) dropSprite(*sprite);
        for (auto picture = pictures_.rbegin(); picture != pictures_.rend(); ++picture) host_.unlock(*picture);
        sprites_.clear();
        pictures_.clear();
        Outcome outcome;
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
        if (kTrace) std::fprintf(stderr, "%*saction %d\n", 2 * static_cast<int>(arguments_.size()), "", static_cast<int>(op));
        switch (op) {
            case Op::NewControl: newControl(); break;
            case Op::CloseControl:
                if (Control* c = control()) {
                    if (!c->closed) {
                        c->closed = true;
                        host_.closeControl(c->object);
                    }
                }
                break;
            case Op::SetRuntime: host_.setRuntime(in_.flag()); break;
            case Op::NewPicture: newPicture(); break;
            case Op::PaintPicture:
                if (HostObject p = picture()) {
                    int32_t x = in_.byte() % 70, y = in_.byte() % 70, w = in_.byte() % 70, h = in_.byte() % 70;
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
            case Op::NewSpriteInstance: keepSprite(host_.newInstance("Sprite")); break;
            case Op::NewSpriteMethod:
                if (Control* c = control()) {
                    HostObject p = pictureOrNil();
                    int32_t x = in_.coordinate(), y = in_.coordinate();
                    keepSprite(host_.call<HostObject>(c->object, "NewSprite", p, x, y));
                }
                break;
            case Op::Attach:
                if (Control* c = control()) host_.call(c->object, "Attach", spriteOrNil());
                break;
            case Op::CloseSprite:
                if (HostObject s = sprite()) host_.call(s, "Close");
                break;
            case Op::ForgetSprite:
                if (!sprites_.empty()) {
                    size_t i = in_.pick(sprites_.size());
                    dropSprite(sprites_[i]);
                    sprites_.erase(sprites_.begin() + static_cast<std::ptrdiff_t>(i));
                }
                break;
            case Op::SetSpriteInteger:
                if (HostObject s = sprite()) {
                    const char* name = kSpriteIntegers[in_.pick(kSpriteIntegers.size())];
                    host_.setInteger(s, name, name[0] == 'X' || name[0] == 'Y' ? in_.coordinate() : in_.integer());
                }
                break;
            case Op::SetSpriteImage:
                if (HostObject s = sprite()) host_.setPicture(s, "Image", pictureOrNil());
                break;
            case Op::SetSurfaceInteger: setSurfaceInteger(); break;
            case Op::SetSurfaceBoolean:
                if (Control* c = control()) host_.setBoolean(c->object, in_.flag() ? "ClickToStop" : "ClickToClose", in_.flag());
                break;
            case Op::SetBackdrop:
                if (Control* c = control()) host_.setPicture(c->object, "Backdrop", pictureOrNil());
                break;
            case Op::Scroll:
                if (Control* c = control()) {
                    int32_t dx = in_.coordinate(), dy = in_.coordinate();
                    host_.call(c->object, "Scroll", dx, dy);
                }
                break;
            case Op::PaintTileMethod:
                if (Control* c = control()) {
                    int32_t x = in_.coordinate(), y = in_.coordinate();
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
                if (Control* c = control()) host_.call(c->object, "Update");
                break;
            case Op::Run:
                if (Control* c = control()) {
                    c->stopAfter = c->frames + 1 + in_.byte() % 8;
                    tickStep_ = in_.byte() % 40;
                    host_.call(c->object, "Run");
                }
                break;
            case Op::Stop:
                if (Control* c = control()) host_.call(c->object, in_.flag() ? "Stop" : "Close");
                break;
            case Op::Redraw:
                if (Control* c = control()) host_.redrawControl(c->object);
                break;
            case Op::SetHandler: setHandler(); break;
            case Op::MoveControl:
                if (Control* c = control()) {
                    int32_t left = in_.position(), top = in_.position();
                    int32_t w = kControlSizes[in_.pick(kControlSizes.size())];
                    int32_t h = kControlSizes[in_.pick(kControlSizes.size())];
                    if (affordable(w, h)) host_.setControlBounds(c->object, left, top, w, h);
                }
                break;
            case Op::ReadProperties: readProperties(); break;
            case Op::FailNext: host_.failNext(kFailingRoutines[in_.pick(kFailingRoutines.size())], in_.byte() % 4); break;
            case Op::FailGdi:
                if (in_.flag()) Win32SubFailNextDCs(in_.byte() % 4);
                else Win32SubFailNextDIBs(in_.byte() % 4);
                break;
            case Op::Withhold: {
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
                if (kind == 0) host_.setKeyState(key, down);
                else if (kind == 1) host_.postKey(key, down);
                else host_.setMouseButton(down);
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
            case Op::Count: break;
        }
    }

    // A handler's own actions: a count from the input, nothing beyond the depth bound.
    void handlerActions(int depth) {
        if (depth >= kMaxHandlerDepth || in_.empty()) return;
        int count = in_.byte() % 4;
        for (int i = 0; i < count && actions_ < kMaxActions; ++i) act(depth + 1);
    }

    // A window with a control of any size and position, its handlers, opened.
    void newControl() {
        if (controls_.size() >= static_cast<size_t>(kMaxControls)) return;
        int32_t w = kControlSizes[in_.pick(kControlSizes.size())];
        int32_t h = kControlSizes[in_.pick(kControlSizes.size())];
        int32_t left = in_.position(), top = in_.position();
        if (!affordable(w, h)) return;
        standin::Window* window = host_.newWindow(320, 240);
        if (window == nullptr) return;
        HostObject object = host_.newControl(window, "SpriteSurface", left, top, w, h);
        if (object == nullptr) return;
        controls_.push_back(Control{object});
        uint8_t handlers = in_.byte();
        for (int event = 0; event < 3; ++event)
            if ((handlers >> event & 1) != 0) installHandler(controls_.size() - 1, event);
        host_.openControl(object);
    }

    // A picture of any size and depth the host makes, filled with one colour.
    void newPicture() {
        if (pictures_.size() >= static_cast<size_t>(kMaxPictures)) return;
        int32_t w = kPictureSizes[in_.pick(kPictureSizes.size())];
        int32_t h = kPictureSizes[in_.pick(kPictureSizes.size())];
        int32_t depth = kPictureDepths[in_.pick(kPictureDepths.size())];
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
        if (property == "SurfaceWidth" || property == "SurfaceHeight") {
            int32_t value = kControlSizes[in_.pick(kControlSizes.size())];
            int32_t w = host_.getInteger(c->object, "SurfaceWidth");
            int32_t h = host_.getInteger(c->object, "SurfaceHeight");
            if (property == "SurfaceWidth") w = value;
            else h = value;
            if (affordable(w, h)) host_.setInteger(c->object, name, value);
            return;
        }
        int32_t value = in_.integer();
        if (property == "ScrollX" || property == "ScrollY") value = in_.coordinate();
        if (property == "SurfaceLeft" || property == "SurfaceTop") value = in_.position();
        host_.setInteger(c->object, name, value);
    }

    // Installs or removes one event handler of a control.
    void setHandler() {
        if (controls_.empty()) return;
        size_t index = in_.pick(controls_.size());
        int event = in_.byte() % 3;
        if (in_.flag()) {
            installHandler(index, event);
            return;
        }
        HostObject object = controls_[index].object;
        if (event == 0) host_.onNextFrame(object, nullptr);
        else if (event == 1) host_.onCollision(object, nullptr);
        else host_.onPaintTile(object, nullptr);
    }

    // Handlers count frames, stop a Run after its frames, and take actions.
    void installHandler(size_t index, int event) {
        HostObject object = controls_[index].object;
        if (event == 0) {
            host_.onNextFrame(object, [this, index](HostObject) {
                Control& c = controls_[index];
                if (++c.frames >= c.stopAfter) host_.call(c.object, "Stop");
                inHandler(HandlerArguments{});
            });
        } else if (event == 1) {
            host_.onCollision(object, [this](HostObject, HostObject s1, HostObject s2) {
                inHandler(HandlerArguments{s1, s2, nullptr});
            });
        } else {
            host_.onPaintTile(object, [this](HostObject, HostObject g, int32_t, int32_t) {
                inHandler(HandlerArguments{nullptr, nullptr, g});
            });
        }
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

    // Drops the program's reference on a sprite. The class has no destructor:
    // only Close drops a sprite's picture, and a sprite on no surface is closed
    // by nobody else, so a program closes such a sprite before letting it go.
    void dropSprite(HostObject s) {
        const auto* record = static_cast<const SpriteData*>(host_.recordOf(s));
        if (record != nullptr && record->Surface == nullptr && record->Image != nullptr) host_.call(s, "Close");
        host_.unlock(s);
    }

    // Keeps a sprite the program got, or drops it when the program holds enough.
    void keepSprite(HostObject s) {
        if (s == nullptr) return;
        if (sprites_.size() >= static_cast<size_t>(kMaxSprites)) {
            dropSprite(s);
            return;
        }
        sprites_.push_back(s);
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
    int posted_ = 0;
    uint32_t ticks_ = 0;
    uint32_t tickStep_ = 17;
    std::vector<Control> controls_;
    std::vector<HostObject> sprites_;
    std::vector<HostObject> pictures_;
    std::vector<HandlerArguments> arguments_;
};

}  // namespace

Outcome runCallSequence(const uint8_t* data, size_t size) {
    Program program(data, size);
    program.start();
    program.run();
    return program.finish();
}

}  // namespace fuzzing
