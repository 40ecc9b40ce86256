// A host program driven by bytes: each input is read as a sequence of actions
// that a program and its host can take on surfaces, sprites and pictures (every
// property with any value, every method with any arguments, resizes, picture
// switches, the design environment, frames, withheld and failing host routines),
// and the program's NextFrame, Collision and PaintTile handlers take further
// actions from the same input. Every input ends: actions, handler depth and the
// manual clock's ticks are all bounded. The library's code is linked into the
// program and registered with a fresh stand-in host for every input.
//
// The driver reaches the library only as a host does (properties, methods,
// hooks, reference counts, window pixels). Beside each control it keeps a twin
// of the same size, depth, backdrop and tile painting that gets the same sprite
// changes; after each composition of a control the twin rebuilds everything at
// the control's view and renders it in full, and the two windows must agree
// pixel for pixel (see call_sequence.cpp for when a control is not compared).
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
    Burst,    // many sprites on one surface at once, in a grid
    MoveAll,  // every sprite the program holds moved at once
    Count
};

// What one input left behind once every control was closed and every reference
// the program held was dropped.
struct Outcome {
    bool clean = false;
    std::string report;   // the host's lifetime report when not clean
    int comparisons = 0;  // full renders the incremental frames were compared with
};

// Runs one input through a fresh host and resets the host afterwards.
Outcome runCallSequence(const uint8_t* data, size_t size);

}  // namespace fuzzing
