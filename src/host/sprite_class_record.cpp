// The Sprite class as registered with the host.
#include <cstddef>
#include <iterator>

#include "host/records.h"
#include "sprite/sprite_data.h"
#include "sprite/sprite_members.h"

namespace {

PropertyRecord gSpriteProperties[] = {
    // group, name, type, flags, getter, setter, param
    {nullptr, "Group", "Integer", 0, kStandardAccess, routineField(spriteSetGroup), offsetof(SpriteData, Group), {}},
    {nullptr, "Priority", "Integer", 0, kStandardAccess, routineField(spriteSetPriority), offsetof(SpriteData, Priority), {}},
    {nullptr, "Image", "Picture", 0, kStandardAccess, routineField(spriteSetImage), offsetof(SpriteData, Image), {}},
    {nullptr, "Y", "Integer", 0, kStandardAccess, kStandardAccess, offsetof(SpriteData, Y), {}},
    {nullptr, "X", "Integer", 0, kStandardAccess, kStandardAccess, offsetof(SpriteData, X), {}},
    {nullptr, "ScreenY", "Integer", 0, routineField(spriteGetScreenY), routineField(spriteSetScreenY), 0, {}},
    {nullptr, "ScreenX", "Integer", 0, routineField(spriteGetScreenX), routineField(spriteSetScreenX), 0, {}},
};

MethodRecord gSpriteMethods[] = {
    // handler, zero, declaration
    {routineField(spriteClose), 0, "Close"},
};

}  // namespace

ClassRecord gSpriteClass = {
    5,                                  // version
    "Sprite",                           // name
    0,                                  // zero
    sizeof(SpriteData),                 // dataSize
    0,                                  // dataOffset: written by the host
    routineField(spriteConstructor),    // constructor
    0,                                  // zero
    gSpriteProperties,                  // properties
    std::size(gSpriteProperties),       // propertyCount
    gSpriteMethods,                     // methods
    std::size(gSpriteMethods),          // methodCount
    {},                                 // seven zero fields
};

static_assert(std::size(gSpriteProperties) == 7);
static_assert(std::size(gSpriteMethods) == 1);
