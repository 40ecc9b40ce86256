// A host program driven by bytes: each input is read as a sequence of actions
// that a program and its host can take on surfaces, sprites and pictures (every
// property with any value, every method with any arguments, resizes, picture
// switches, the design environment, frames, withheld and failing host routines),
// and the program's NextFrame, Collision and PaintTile handlers take further
// actions from the same input. Every input ends: actions, handler depth, the
// manual clock's ticks and the tile steps of each scroll are all bounded. The
// library's code is linked into the program and registered with a fresh
// stand-in host for every input.
//
// The program reaches the library as a host does (properties, methods, hooks,
// reference counts, window pixels). Its oracle is a literal twin of each
// control: a second control with every plain path forced, fed the same calls,
// composing its frames where the control composes its own. After every
// top-level action and every frame the two must hold the same ScreenBuffer,
// view and tile origin and must have raised the same PaintTile events in the
// same order; after top-level actions also the same TileBuffer and window.
// Where the rules promise that the screen equals a fresh render, a third
// control renders the same sprites in full at each composition, and its
// ScreenBuffer must equal the control's. A mismatch is printed with the last
// actions and ends the program. Nothing is compared once a host routine fails
// or is withheld or the design environment is entered (call_sequence.cpp says
// what is compared when, and the one scene where the twin follows a known
// departure of the library).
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
    int comparisons = 0;  // comparisons of a control with its literal twin
    int fullRenders = 0;  // full renders a control's screen was compared with
};

// Runs one input through a fresh host and resets the host afterwards.
Outcome runCallSequence(const uint8_t* data, size_t size);

}  // namespace fuzzing
