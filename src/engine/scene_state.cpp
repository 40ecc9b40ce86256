// SceneState records: one per surface, in a short list (a program has a few
// surfaces), the last one found kept at hand.
#include "engine/scene_state.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Records are allocated singly and listed by pointer, so a SceneState* from sceneState stays good
// while gEntries grows or drops other surfaces; it ends in releaseSceneState.
struct Entry {
    SurfaceData* surface;
    SceneState state;
};

std::vector<Entry*> gEntries;
Entry* gLast = nullptr;

Entry* find(SurfaceData* surface) noexcept {
    if (gLast != nullptr && gLast->surface == surface) return gLast;
    for (Entry* e : gEntries)
        if (e->surface == surface) return gLast = e;
    return nullptr;
}

}  // namespace

SceneState* sceneState(SurfaceData* surface) noexcept {
    if (Entry* e = find(surface)) return &e->state;
    if (surface->Closed) return nullptr;  // its close hook released the state, and would not release another
    auto* entry = new (std::nothrow) Entry{surface, SceneState{}};
    if (entry == nullptr) return nullptr;
    // Starting at the current view keeps the next followView from seeing a move; stackingKnown
    // still starts false, until screenLaid.
    entry->state.viewX = surface->ScrollX;
    entry->state.viewY = surface->ScrollY;
    try {
        gEntries.push_back(entry);
    } catch (...) {
        // The list does not own the entry until push_back succeeds, so it is freed here.
        delete entry;
        return nullptr;
    }
    return &(gLast = entry)->state;
}

void releaseSceneState(SurfaceData* surface) noexcept {
    Entry* e = find(surface);
    if (e == nullptr) return;
    // Cleared before the delete, or the next find would read a freed entry.
    if (gLast == e) gLast = nullptr;
    gEntries.erase(std::find(gEntries.begin(), gEntries.end(), e));
    delete e;
    // erase keeps the vector's capacity; the swap gives it back with the last record.
    if (gEntries.empty()) std::vector<Entry*>().swap(gEntries);
}

uint8_t plainPaths(SurfaceData* surface) noexcept {
    const Entry* e = find(surface);
    return e == nullptr ? 0 : e->state.plain;
}

void setPlainPaths(SurfaceData* surface, uint8_t paths) noexcept {
    SceneState* s = sceneState(surface);
    if (s == nullptr || s->plain == paths) return;
    s->plain = paths;
    // Going from 1 back to 0 does not restore tracking; only screenLaid does.
    if ((paths & kPlainDraws) != 0) s->stackingKnown = false;
}

void followView(SurfaceData* surface) noexcept {
    SceneState* s = sceneState(surface);
    if (s == nullptr || (s->viewX == surface->ScrollX && s->viewY == surface->ScrollY)) return;
    s->viewX = surface->ScrollX;
    s->viewY = surface->ScrollY;
    s->stackingKnown = false;
}

// Unlike followView this leaves stackingKnown alone, since the pixels moved too. scrollBuffers
// calls followView before changing ScrollX and this afterwards; without the first, a direct write
// would be absorbed unnoticed.
void viewShifted(SurfaceData* surface) noexcept {
    SceneState* s = sceneState(surface);
    if (s == nullptr) return;
    s->viewX = surface->ScrollX;
    s->viewY = surface->ScrollY;
}

void screenLaid(SurfaceData* surface) noexcept {
    SceneState* s = sceneState(surface);
    if (s == nullptr) return;
    s->viewX = surface->ScrollX;
    s->viewY = surface->ScrollY;
    // With plain 2 (walks only) tracking starts; with 3 it stays off.
    s->stackingKnown = (s->plain & kPlainDraws) == 0;
}

void stackingLost(SurfaceData* surface) noexcept {
    if (SceneState* s = sceneState(surface)) s->stackingKnown = false;
}

bool stackingKnown(SurfaceData* surface) noexcept {
    // Uses find, so asking makes no record.
    const Entry* e = find(surface);
    return e != nullptr && e->state.stackingKnown && (e->state.plain & kPlainDraws) == 0;
}
