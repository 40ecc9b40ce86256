// Change marking: the decisions of a composition before its erase pass, and
// markForDraw, which scrolling and tile repaints use too.
//
// Marking for drawing spreads: a marked sprite's mark goes to every visible
// sprite with an image, of strictly higher priority, not yet marked, whose
// current rectangle overlaps its own, and on from there. The result is the
// closure of the marked sprites under that relation, whatever the order of
// visits. FollowPending holds "marked, not yet followed" during one marking.
#pragma once

#include <cstdint>

#include "sprite/sprite_data.h"
#include "surface/surface_data.h"

// The sprites a composition works on after its marking, in list order: among
// them every sprite the marking gave a flag, so that every other one is left
// alone by the erases and draws. Null positions stand for the whole list.
struct MarkedSprites {
    const uint32_t* positions;
    uint32_t count;

    template <class Visit>
    void forEach(const PointerArray& list, Visit&& visit) const {
        if (positions == nullptr) {
            for (uint32_t i = 0; i < list.count; ++i) visit(spriteAt(list, i));
            return;
        }
        for (uint32_t k = 0; k < count; ++k) visit(spriteAt(list, positions[k]));
    }
};

// The first passes of composeFrame: saves and recomputes Visible, raises
// NeedsRedraw for moves and size changes, sets ErasePending, marks for redrawing
// the sprites whose drawn rectangle an erase paints over, and marks for drawing
// what is new, erased or to be redrawn, and what was pending already (from a
// scroll or a tile repaint), spreading from where each is now. Needs the
// ScreenBuffer. Keeps the stacking on the way: a marked sprite with a later
// sprite of its Priority under it on screen is set to be drawn whole
// (DrawWhole), and that sprite gets UnderEarlier. Returns the sprites the rest
// of the composition is to work on.
MarkedSprites markChanges(SurfaceData* surface);

// Sets DrawPending on the sprite at that position of the list and spreads it.
void markForDraw(SurfaceData* surface, uint32_t position);
