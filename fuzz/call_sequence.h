// A host program driven by bytes: each input is read as a sequence of actions
// that a program and its host can take on surfaces, sprites and pictures (every
// property with any value, every method with any arguments, resizes, picture
// switches, the design environment, frames, withheld and failing host routines),
// and the program's NextFrame, Collision and PaintTile handlers take further
// actions from the same input. Every input ends: actions, handler depth and the
// manual clock's ticks are all bounded. The library's code is linked into the
// program and registered with a fresh stand-in host for every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// The actions, one opcode byte each (taken modulo Count); the operands that follow
// each one are read in the order call_sequence.cpp reads them.
enum class Op : uint8_t {
    NewControl,
    CloseControl,
    SetRuntime,
    NewPicture,
    PaintPicture,
    ForgetPicture,
    NewSpriteInstance,
    NewSpriteMethod,
    Attach,
    CloseSprite,
    ForgetSprite,
    SetSpriteInteger,
    SetSpriteImage,
    SetSurfaceInteger,
    SetSurfaceBoolean,
    SetBackdrop,
    Scroll,
    PaintTileMethod,
    KeyTest,
    Update,
    Run,
    Stop,
    Redraw,
    SetHandler,
    MoveControl,
    ReadProperties,
    FailNext,
    FailGdi,
    Withhold,
    Input,
    PostCall,
    PumpMessages,
    DrawIntoGraphics,
    Count
};

// What one input left behind once every control was closed and every reference
// the program held was dropped.
struct Outcome {
    bool clean = false;
    std::string report;  // the host's lifetime report when not clean
};

// Runs one input through a fresh host and resets the host afterwards.
Outcome runCallSequence(const uint8_t* data, size_t size);

}  // namespace fuzzing
