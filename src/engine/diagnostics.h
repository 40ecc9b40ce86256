// Diagnostics for host programmers, switched on from the process environment
// when the plug-in is loaded: frame statistics (SPRITESURFACE_STATS=1), an outline
// of the cells each presentation copies (SPRITESURFACE_OVERLAY=1) and a check of
// the ScreenBuffer against a fresh composition (SPRITESURFACE_CHECK=1). Every line
// goes to OutputDebugStringA, and to a sink when a test installs one. The same
// reading takes the two opt-ins that change behaviour instead of reporting: a
// frame loop that waits between frames (SPRITESURFACE_IDLE=1) and a KeyTest that
// also counts keys pressed since the last sample (SPRITESURFACE_LATCH_KEYS=1).
//
// Each surface's counters and scratch images live in a record of this file's own,
// looked up from the SurfaceData (whose layout the host fixes), made at the
// surface's first diagnosed frame or composition and released by its close hook.
// With every switch off the frame and the composition each test one flag.
#pragma once

#include <cstdint>

#include "platform_api.h"
#include "surface/surface_data.h"

namespace diagnostics {

struct Switches {
    bool stats = false;
    bool overlay = false;
    bool check = false;
    bool idle = false;       // Run waits for the next due frame or a message
    bool latchKeys = false;  // a frame's sample adds the keys pressed since the last one
};

// Some diagnostic switch is on; statistics are on. Written only by readEnvironment and setSwitches.
extern bool gActive;
extern bool gStats;

inline bool active() {
    return gActive;
}

// Reads the switches from the process environment (the plug-in's load); writes
// one line naming any SPRITESURFACE_ variable or value that is not understood.
void readEnvironment();
// The same from an environment block: NAME=value strings, each NUL-terminated,
// ending with an empty one.
void readEnvironmentBlock(const char* block);
// Sets the switches directly; the records of earlier surfaces are kept.
void setSwitches(Switches switches);
Switches switches();

// Receives every line besides OutputDebugStringA; null for none (tests).
using Sink = void (*)(const char* line, void* context);
void setSink(Sink sink, void* context);

// Test-only fault: the next diagnosed composition leaves its first marked
// visible sprite undrawn, as a faulty marking would.
void plantSkippedDraw();

// The performance counter's value.
inline int64_t counterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<int64_t>(now.QuadPart);
}

// Statistics of one frame: the counter at each phase's end. Does nothing with the
// statistics off.
enum FramePhase { kStepPhase, kCollisionPhase, kCompositionPhase, kPhaseCount };
void recordFrame(SurfaceData* surface, const int64_t ticks[kPhaseCount]);

class FrameTimer {
public:
    explicit FrameTimer(SurfaceData* surface) : surface_(surface), on_(gStats) {
        if (on_) last_ = counterNow();
    }
    ~FrameTimer() {
        if (on_) recordFrame(surface_, ticks_);
    }
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;
    // The phase that just ended.
    void lap(FramePhase phase) {
        if (!on_) return;
        const int64_t now = counterNow();
        ticks_[phase] = now - last_;
        last_ = now;
    }

private:
    SurfaceData* surface_;
    bool on_;
    int64_t last_ = 0;
    int64_t ticks_[kPhaseCount] = {};
};

// The hooks of a diagnosed composition: after the marking, before the
// presentation (the cells it will copy), after it (overlay and check).
void beforeErase(SurfaceData* surface);
void beforePresent(SurfaceData* surface);
void afterPresent(SurfaceData* surface);
// One collision check's pair counts: pairs considered (box-tested), pairs whose
// masks were compared (pixel-tested), Collision events raised.
void noteCollisions(SurfaceData* surface, uint64_t boxTested, uint64_t pixelTested, uint64_t events);

// Releases the surface's record, if it has one (the close hook).
void releaseSurface(SurfaceData* surface);

}  // namespace diagnostics
