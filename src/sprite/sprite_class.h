// The Sprite class's registered routines and the one operation that changes a
// sprite's picture. Registered routines are quiet C functions: they never throw
// and return quietly when there is nothing to do.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "host/records.h"
#include "sprite/sprite_data.h"

// The class record; the host writes its dataOffset at registration.
extern ClassRecord gSpriteClass;

// The SpriteData of a Sprite host object.
SpriteData* spriteData(HostObject sprite);

extern "C" {
void spriteConstructor(HostObject sprite) noexcept;
void spriteSetPriority(HostObject sprite, int32_t param, int32_t value) noexcept;
void spriteSetGroup(HostObject sprite, int32_t param, int32_t value) noexcept;
void spriteSetImage(HostObject sprite, int32_t param, HostObject picture) noexcept;
int32_t spriteGetScreenX(HostObject sprite, int32_t param) noexcept;
void spriteSetScreenX(HostObject sprite, int32_t param, int32_t value) noexcept;
int32_t spriteGetScreenY(HostObject sprite, int32_t param) noexcept;
void spriteSetScreenY(HostObject sprite, int32_t param, int32_t value) noexcept;
void spriteClose(HostObject sprite) noexcept;
}

// Replaces the sprite's picture: the new reference is taken before the old one is
// dropped, and an attached sprite gives back its old cache use before acquiring anew.
void setImage(SpriteData* sprite, HostObject picture);
