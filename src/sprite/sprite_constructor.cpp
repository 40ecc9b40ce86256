// The Sprite constructor: the host hands the record over zero-filled, and the
// scene engine relies on the fields set nowhere here staying zero.
#include "sprite/sprite_members.h"

extern "C" void spriteConstructor(HostObject object) noexcept {
    if (object == nullptr) return;
    SpriteData* sprite = spriteData(object);
    sprite->HostObject = object;
    sprite->X = 0;
    sprite->Y = 0;
    sprite->Priority = 0;
    sprite->Group = 0;
    sprite->Image = nullptr;
    sprite->Surface = nullptr;
    sprite->CachedImage = nullptr;
    sprite->NeedsRedraw = 1;
    sprite->Visible = 1;
}
