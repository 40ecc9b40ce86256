// Diagnostics for host programmers, switched on from the process environment
// when the plug-in is loaded: frame statistics (SPRITESURFACE_STATS=1), an outline
// of the cells each presentation copies (SPRITESURFACE_OVERLAY=1) and a check of
// each composition against the plain one of the same frame (every marked sprite
// drawn whole, from the same ScreenBuffer) and of the window against the
// ScreenBuffer after each presentation (SPRITESURFACE_CHECK=1). Every line
// goes to OutputDebugStringA, and to a sink when a test installs one.
// The same reading takes the two opt-ins that change behaviour instead of
// reporting: a frame loop that waits between frames (SPRITESURFACE_IDLE=1) and a
// KeyTest that also counts keys pressed since the last sample
// (SPRITESURFACE_LATCH_KEYS=1).
//
// Each surface's counters and scratch images live in a record of this file's own,
// looked up from the SurfaceData (whose layout the host fixes), made at the
// surface's first diagnosed frame or composition and released by its close hook.
// With every switch off the frame and the composition each test one flag.
#pragma once

#include <cstdint>

#include "platform_api.h"
#include "surface/surface_data.h"

struct WindowTarget;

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

// Called in every diagnosed composition once the check has planned it, before
// the erase pass; null unless a test sets one (to plant a fault the check must
// find). Nothing in the library sets it.
using PlannedHook = void (*)(SurfaceData* surface);
void setPlannedHook(PlannedHook hook);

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

// The hook of a diagnosed composition after the marking (the statistics' counts,
// the check's plan of the same frame drawn the plain way).
void beforeErase(SurfaceData* surface);
// The presenter's report, made while some switch is on: each cell it copied to
// the window (its rectangle in the control, in the order copied: row by row),
// then the presentation's end with the window copies it made through `target`.
// The statistics count them; the check compares the frame with the plain one
// and the window with the ScreenBuffer; the overlay outlines those cells and
// restores the ones it outlined before. Both draw and read through the target's
// context, so that they ask the host for none of their own.
void cellCopied(SurfaceData* surface, int32_t x, int32_t y, int32_t width, int32_t height);
void presented(SurfaceData* surface, const WindowTarget& target, uint32_t copies);
// One collision check's pair counts: pairs considered (box-tested), pairs whose
// masks were compared (pixel-tested), Collision events raised.
void noteCollisions(SurfaceData* surface, uint64_t boxTested, uint64_t pixelTested, uint64_t events);

// Releases the surface's record, if it has one (the close hook).
void releaseSurface(SurfaceData* surface);

}  // namespace diagnostics
