// reorderSprite: restores ascending Priority after one sprite's priority changed.
#include "engine/sprite_list.h"

// Moves the sprite by neighbour exchanges, passing only strictly greater (toward
// the front) or strictly smaller (toward the end) priorities.
void reorderSprite(SurfaceData* surface, SpriteData* sprite) {
    PointerArray& list = surface->Sprites;
    uint32_t i = list.count;
    while (i > 0 && list.items[i - 1] != sprite) --i;
    if (i == 0) return;
    --i;
    const int32_t p = sprite->Priority;
    auto priorityAt = [&](uint32_t k) { return static_cast<SpriteData*>(list.items[k])->Priority; };
    while (i > 0 && p < priorityAt(i - 1)) {
        list.items[i] = list.items[i - 1];
        list.items[--i] = sprite;
    }
    while (i + 1 < list.count && p > priorityAt(i + 1)) {
        list.items[i] = list.items[i + 1];
        list.items[++i] = sprite;
    }
}
