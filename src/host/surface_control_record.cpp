// The SpriteSurface control as registered with the host.
#include <cstddef>
#include <iterator>

#include "host/records.h"
#include "surface/surface_data.h"
#include "surface/surface_members.h"

namespace {

// These tables describe the control to the host, and gSurfaceControl ties them together as the one
// record handed over at registration. For standard access the last value is a byte offset into
// SurfaceData; for a routine it is an argument that tells properties sharing that routine apart.
// Thus surfaceGetBounds and surfaceSetBounds serve four properties, with 0 for left, 1 for top, 2
// for width and 3 for height. ClickToStop and ClickToClose name the same field, so setting one
// changes the other.
PropertyRecord gSurfaceProperties[] = {
    // group, name, type, flags, getter, setter, param
    {"Behavior", "FrameSpeed", "Integer", 0, kStandardAccess, kStandardAccess, offsetof(SurfaceData, FrameSpeed), {}},
    {"Behavior", "ClickToStop", "Boolean", 0, kStandardAccess, kStandardAccess, offsetof(SurfaceData, ClickToStop), {}},
    {"Behavior", "ClickToClose", "Boolean", 2, kStandardAccess, kStandardAccess, offsetof(SurfaceData, ClickToStop), {}},
    {"Appearance", "Backdrop", "Picture", 0, kStandardAccess, routineField(surfaceSetBackdrop), offsetof(SurfaceData, Backdrop), {}},
    {"Appearance", "Depth", "Integer", 0, kStandardAccess, routineField(surfaceSetDepth), offsetof(SurfaceData, Depth), {}},
    {"Appearance", "SurfaceWidth", "Integer", 0, routineField(surfaceGetBounds), routineField(surfaceSetBounds), 2, {}},
    {"Appearance", "SurfaceHeight", "Integer", 0, routineField(surfaceGetBounds), routineField(surfaceSetBounds), 3, {}},
    {"Appearance", "SurfaceLeft", "Integer", 0, routineField(surfaceGetBounds), routineField(surfaceSetBounds), 0, {}},
    {"Appearance", "SurfaceTop", "Integer", 0, routineField(surfaceGetBounds), routineField(surfaceSetBounds), 1, {}},
    {nullptr, "ScrollY", "Integer", 2, kStandardAccess, kStandardAccess, offsetof(SurfaceData, ScrollY), {}},
    {nullptr, "ScrollX", "Integer", 2, kStandardAccess, kStandardAccess, offsetof(SurfaceData, ScrollX), {}},
};

// Close and Stop share one handler and so behave alike. The compiler cannot compare a declaration
// text with its handler, because routineField erases the function's type; change the two together.
MethodRecord gSurfaceMethods[] = {
    // handler, zero, declaration
    {routineField(surfaceRun), 0, "Run"},
    {routineField(surfaceStop), 0, "Close"},
    {routineField(surfaceStop), 0, "Stop"},
    {routineField(surfaceNewSprite), 0, "NewSprite(Image as Picture, X as Integer, Y as Integer) as Sprite"},
    {routineField(surfaceAttach), 0, "Attach(s as Sprite)"},
    {routineField(surfaceKeyTest), 0, "KeyTest(KeyCode as Integer) as Boolean"},
    {routineField(surfaceScroll), 0, "Scroll(dx as Integer, dy as Integer)"},
    {routineField(surfaceUpdate), 0, "Update"},
    {routineField(surfacePaintTile), 0, "PaintTile(XPos as Integer, YPos as Integer)"},
};

// A hook is recognised by its position alone, so the null entries must stay. Removing one of those
// between redraw and open, for example, would move surfaceOpenHook from slot 9 to slot 8.
ControlHooks gSurfaceHooks = {{
    routineField(surfaceConstructorHook),  // 0: constructor
    nullptr,                               // 1
    routineField(surfaceRedrawHook),       // 2: redraw
    nullptr,                               // 3
    nullptr,                               // 4
    nullptr,                               // 5
    nullptr,                               // 6
    nullptr,                               // 7
    nullptr,                               // 8
    routineField(surfaceOpenHook),         // 9: open
    routineField(surfaceCloseHook),        // 10: close
    nullptr,                               // 11
    nullptr,                               // 12
    nullptr,                               // 13
    nullptr,                               // 14
    nullptr,                               // 15
    nullptr,                               // 16
    nullptr,                               // 17
    nullptr,                               // 18
    nullptr,                               // 19
    nullptr,                               // 20
    nullptr,                               // 21
    nullptr,                               // 22
    nullptr,                               // 23
    nullptr,                               // 24
}};

}  // namespace

// The entries follow the numbering of SurfaceEvent, with PaintTile at 0 and Collision at 2. The
// tags are 0 until the host fills them in, and the array sits outside the unnamed namespace so
// that other files can read the tags, which GetEventInstance takes to find a handler.
EventRecord gSurfaceEvents[3] = {
    // declaration, eventTag (written by the host)
    {"PaintTile(g As Graphics, xpos As Integer, ypos as Integer)", 0},
    {"NextFrame()", 0},
    {"Collision(s1 as Sprite, s2 as Sprite)", 0},
};

// The values are matched to the fields of ControlRecord by position, so their order must follow
// that struct. The record holds pointers to the tables, not copies, which static storage keeps
// valid for the life of the module. The host's dataOffset is what instanceData adds to an
// instance's address to reach its SurfaceData.
ControlRecord gSurfaceControl = {
    5,                               // version
    "SpriteSurface",                 // name
    sizeof(SurfaceData),             // dataSize
    0,                               // zero
    {188, 189, 256, 192},            // host-defined numbers
    gSurfaceProperties,              // properties
    std::size(gSurfaceProperties),   // propertyCount
    gSurfaceMethods,                 // methods
    std::size(gSurfaceMethods),      // methodCount
    gSurfaceEvents,                  // events
    std::size(gSurfaceEvents),       // eventCount
    &gSurfaceHooks,                  // hooks
    0,                               // dataOffset: written by the host
    {},                              // five zero fields
};

// The records take their counts from the arrays, so these three checks serve to catch an entry
// added or dropped by accident; a deliberate change must update the number too.
static_assert(std::size(gSurfaceProperties) == 11);
static_assert(std::size(gSurfaceMethods) == 9);
static_assert(std::size(gSurfaceEvents) == 3);
// Stops the build if the enum is renumbered at either end, which would otherwise pair an event
// with another one's tag. It does not look at the declaration texts, so reordering gSurfaceEvents
// alone goes unnoticed.
static_assert(static_cast<int>(SurfaceEvent::PaintTile) == 0 && static_cast<int>(SurfaceEvent::Collision) == 2);
