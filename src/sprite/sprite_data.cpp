// Finding a sprite's record inside its host object.
#include "sprite/sprite_data.h"

#include "host/records.h"

SpriteData* spriteData(HostObject sprite) {
    return instanceData<SpriteData>(sprite, gSpriteClass.dataOffset);
}
