// Run with SPRITESURFACE_IDLE=1: the loop waits between due frames for the next
// one or a message. Through the plug-in on every platform, Stop and Close end a
// waiting loop as they end a spinning one, and a message arriving during a wait
// is handled before the next frame. On the stand-in's manual clock, the trace of
// frame ticks, handled messages and the loop's end is the same with and without
// the switch, and ClickToStop still sees a click that queues no message.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin_switches.h"

namespace {

using standin::HostObject;

// FrameSpeed sixtieths of a second in milliseconds, for the small speeds used here.
int32_t intervalOf(int32_t frameSpeed) {
    return frameSpeed * 100000 / 6000;
}

class IdleLoopTest : public SwitchedPluginTest {
protected:
    HostObject surface = nullptr;
    int frames = 0;
    std::function<void()> onFrame;  // runs inside each NextFrame after it is counted

    // Starts the plug-in with the idle switch on or off, and makes a surface at
    // `frameSpeed` whose NextFrame is counted, without ClickToStop.
    void startSurface(bool idle, int32_t frameSpeed) {
        if (surface != nullptr) expectCleanLifetimes();
        startWith({{"SPRITESURFACE_IDLE", idle ? "1" : "0"}});
        surface = makeSurface(100, 100);
        host.setBoolean(surface, "ClickToStop", false);
        host.setInteger(surface, "FrameSpeed", frameSpeed);
        frames = 0;
        onFrame = nullptr;
        host.onNextFrame(surface, [this](HostObject) {
            ++frames;
            if (onFrame) onFrame();
        });
    }
};

// How the program ends the loop: from a message or in the third NextFrame.
enum class Ending { StopFromMessage, CloseFromMessage, StopFromNextFrame, CloseFromNextFrame };

struct EndingCase {
    int32_t frameSpeed;
    Ending ending;
};

std::vector<EndingCase> endingCases() {
    std::vector<EndingCase> cases;
    for (int32_t speed : {0, 1, 16, 50})
        for (Ending ending :
             {Ending::StopFromMessage, Ending::CloseFromMessage, Ending::StopFromNextFrame, Ending::CloseFromNextFrame})
            cases.push_back({speed, ending});
    return cases;
}

std::string endingCaseName(const testing::TestParamInfo<EndingCase>& info) {
    const char* names[] = {"StopFromAMessage", "CloseFromAMessage", "StopFromNextFrame", "CloseFromNextFrame"};
    return "FrameSpeed" + std::to_string(info.param.frameSpeed) + names[static_cast<int>(info.param.ending)];
}

// On the system's clock. The ending's message arrives 40 ms after Run starts,
// during the first wait at FrameSpeed 16 and 50, whose second frame is due
// hundreds of milliseconds later: a wait that did not end for it shows that frame.
class IdleEndingTest : public IdleLoopTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(IdleEndingTest, StopAndCloseEndTheWaitingLoopAsTheyEndASpinningOne) {
    const EndingCase c = GetParam();
    startSurface(true, c.frameSpeed);
    const bool byMessage = c.ending == Ending::StopFromMessage || c.ending == Ending::CloseFromMessage;
    const bool closes = c.ending == Ending::CloseFromMessage || c.ending == Ending::CloseFromNextFrame;
    const auto end = [this, closes] {
        if (closes)
            host.closeControl(surface);
        else
            host.call(surface, "Stop");
    };
    if (byMessage)
        host.postCallAfter(40, end);
    else
        onFrame = [this, end] {
            if (frames == 3) end();
        };
    host.call(surface, "Run");
    if (!byMessage)
        EXPECT_EQ(frames, 3);
    else if (intervalOf(c.frameSpeed) > 100)
        EXPECT_EQ(frames, 1) << "the message ended the wait for the second frame";
    else
        EXPECT_GE(frames, 1);
    EXPECT_EQ(host.controlClosed(surface), closes);
    // The loop is over: messages go to the host's own pump again.
    bool handled = false;
    host.postCall([&] { handled = true; });
    host.pumpMessages();
    EXPECT_TRUE(handled);
}

INSTANTIATE_TEST_SUITE_P(Idle, IdleEndingTest, testing::ValuesIn(endingCases()), endingCaseName);

#ifndef _WIN32

// The manual clock for a trace: a read of the tick count takes a millisecond,
// unless the clock moved since the last read (a wait let time pass); reads are
// counted, and a loop that never ends is stopped after many.
class ManualTraceTest : public IdleLoopTest {
protected:
    static constexpr int kReadLimit = 100000;
    uint32_t start = 1000;
    uint32_t lastRead = 0;
    int reads = 0;
    uint32_t clickAfter = 0;  // the left button goes down this long after the start; 0: never
    std::vector<std::string> trace;

    static void onRead(void* context) {
        auto* self = static_cast<ManualTraceTest*>(context);
        uint32_t now = Win32SubPeekTickCount();
        if (now == self->lastRead) Win32SubSetTickCount(++now);
        self->lastRead = now;
        if (self->clickAfter != 0 && now - self->start >= self->clickAfter) self->host.setMouseButton(true);
        if (++self->reads == kReadLimit) self->host.call(self->surface, "Stop");
    }
    // The plug-in and a surface as startSurface makes them, on the manual clock at `start`.
    void startOnClock(bool idle, int32_t frameSpeed) {
        startSurface(idle, frameSpeed);
        trace.clear();
        reads = 0;
        lastRead = start;
        Win32SubUseManualClock(TRUE);
        Win32SubSetTickCount(start);
        Win32SubSetTickHook(&ManualTraceTest::onRead, this);
    }
    // Notes an event at the current tick.
    void note(const std::string& event) { trace.push_back(event + " at " + std::to_string(Win32SubPeekTickCount())); }
    // Runs the loop; its end joins the trace.
    void runLoop() {
        host.call(surface, "Run");
        note("end");
        host.setMouseButton(false);
    }
    void TearDown() override {
        Win32SubSetTickHook(nullptr, nullptr);
        Win32SubUseManualClock(FALSE);
        IdleLoopTest::TearDown();
    }
};

// What happens around the frames of a traced run.
enum class Scene {
    Frames,                // six frames
    MessagesDuringWaits,   // messages arriving between and at due ticks, one posting another
    StopFromMessage,       // a message 100 ms in stops the loop
    CloseFromMessage,      // or closes the surface
    StopFromNextFrame,     // the third NextFrame stops the loop
    CloseFromNextFrame,    // or closes the surface
    AcrossTheWrap,         // messages and frames over the tick count's wrap, stopped 100 ms in
    ClickToStopUnclicked,  // ClickToStop on, the button never down: the waits are shorter
};

const char* const kSceneNames[] = {"Frames",
                                   "MessagesDuringWaits",
                                   "StopFromAMessage",
                                   "CloseFromAMessage",
                                   "StopFromNextFrame",
                                   "CloseFromNextFrame",
                                   "AcrossTheWrap",
                                   "ClickToStopUnclicked"};

struct TraceCase {
    int32_t frameSpeed;
    Scene scene;
};

std::vector<TraceCase> traceCases() {
    std::vector<TraceCase> cases;
    for (int32_t speed : {0, 1, 16, 50})
        for (int scene = 0; scene <= static_cast<int>(Scene::ClickToStopUnclicked); ++scene)
            cases.push_back({speed, static_cast<Scene>(scene)});
    return cases;
}

std::string traceCaseName(const testing::TestParamInfo<TraceCase>& info) {
    return "FrameSpeed" + std::to_string(info.param.frameSpeed) + kSceneNames[static_cast<int>(info.param.scene)];
}

class IdleTraceTest : public ManualTraceTest, public testing::WithParamInterface<TraceCase> {
protected:
    struct Result {
        std::vector<std::string> trace;
        int reads;
    };

    // A message noted when it is handled, arriving `delay` ms after the start.
    void noteAfter(uint32_t delay, std::function<void()> also = nullptr) {
        host.postCallAfter(delay, [this, delay, also] {
            note("message " + std::to_string(delay));
            if (also) also();
        });
    }
    // One traced run of the case's scene, with the switch on or off.
    Result traceRun(bool idle) {
        const TraceCase c = GetParam();
        start = c.scene == Scene::AcrossTheWrap ? 0xFFFFFFD0u : 1000;
        startOnClock(idle, c.frameSpeed);
        int stopAt = 6;
        switch (c.scene) {
            case Scene::Frames: break;
            case Scene::MessagesDuringWaits:
                for (uint32_t delay : {5u, 16u, 17u, 267u, 300u, 700u, 1700u}) noteAfter(delay);
                noteAfter(40, [this] {
                    host.postCall([this] { note("posted by message 40"); });
                    host.postCallAfter(3, [this] { note("3 ms after message 40"); });
                });
                break;
            case Scene::StopFromMessage:
            case Scene::CloseFromMessage:
                stopAt = 0;
                noteAfter(100, [this, c] {
                    if (c.scene == Scene::StopFromMessage)
                        host.call(surface, "Stop");
                    else
                        host.closeControl(surface);
                });
                break;
            case Scene::StopFromNextFrame:
            case Scene::CloseFromNextFrame: stopAt = 3; break;
            case Scene::AcrossTheWrap:
                stopAt = 0;
                for (uint32_t delay : {20u, 47u, 48u}) noteAfter(delay);
                noteAfter(100, [this] { host.call(surface, "Stop"); });
                break;
            case Scene::ClickToStopUnclicked:
                host.setBoolean(surface, "ClickToStop", true);
                noteAfter(5);
                noteAfter(40);
                break;
        }
        onFrame = [this, c, stopAt] {
            note("frame " + std::to_string(frames));
            if (frames == 2) host.postCall([this] { note("posted by frame 2"); });
            if (frames != stopAt) return;
            if (c.scene == Scene::CloseFromNextFrame)
                host.closeControl(surface);
            else
                host.call(surface, "Stop");
        };
        runLoop();
        return {trace, reads};
    }
};

TEST_P(IdleTraceTest, FrameTicksAndDispatchOrderAreTheSameAsSpinning) {
    const Result spinning = traceRun(false);
    const Result idle = traceRun(true);
    ASSERT_LT(spinning.reads, kReadLimit) << "the scene ends the loop";
    EXPECT_GE(spinning.trace.size(), 3u);
    EXPECT_EQ(idle.trace, spinning.trace);
    if (intervalOf(GetParam().frameSpeed) <= 0)
        EXPECT_EQ(idle.reads, spinning.reads) << "a frame is due on every pass: no wait";
    else if (GetParam().scene == Scene::AcrossTheWrap)
        EXPECT_LT(idle.reads, spinning.reads) << "the idle loop waited after the wrap";
    else
        EXPECT_LT(idle.reads * 2, spinning.reads) << "the idle loop waited";
}

INSTANTIATE_TEST_SUITE_P(Idle, IdleTraceTest, testing::ValuesIn(traceCases()), traceCaseName);

// A click outside the control's window queues no message: with ClickToStop the
// waiting loop reads the button every 10 ms, so a click 100 ms into a wait for a
// frame 833 ms away ends the loop before that frame, as it ends a spinning one.
TEST_F(ManualTraceTest, ClickToStopSeesAClickThatQueuesNoMessage) {
    for (const bool idle : {false, true}) {
        startOnClock(idle, 50);
        host.setBoolean(surface, "ClickToStop", true);
        clickAfter = 100;
        runLoop();
        clickAfter = 0;
        EXPECT_EQ(frames, 1) << "idle " << idle;
        const uint32_t end = Win32SubPeekTickCount() - start;
        EXPECT_GE(end, 100u) << "idle " << idle;
        EXPECT_LE(end, idle ? 111u : 100u) << "idle " << idle;
    }
}

#endif

}  // namespace
