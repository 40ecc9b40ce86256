// The host routines the library calls, bound lazily by name through the
// resolver given to TARNPluginMain. Each address is looked up on first use and
// kept; a null answer is asked for again at the next call. While a routine is
// missing its calls do nothing and yield 0, nil or false.
#pragma once

#include "host/host_types.h"
#include "platform_api.h"

namespace host {

// Keeps the resolver and forgets every cached address.
void setResolver(HostResolver resolver);

// Every routine the library may look up, in table order.
enum class Routine : int {
    RegisterPluginVersion,
    PluginRegisterClass,
    PluginRegisterControl,
    TARNinRuntime,
    TARNLockObject,
    TARNUnlockObject,
    GetEventInstance,
    GetControlBounds,
    ctlPosSetter,
    TARNGetControlGraphics,
    TARNGraphicsDC,
    PluginNewInstance,
    newPicture,
    pluginPictureGraphicsGetter,
    lockPictureDescription,
    unlockPictureDescription,
    drawPicturePrimitive,
    Count
};

// The host's name of a routine.
const char* routineName(Routine routine);

// The routine's address, from the cache or the resolver; null while missing.
void* routineAddress(Routine routine);

void RegisterPluginVersion(int32_t version);
void PluginRegisterClass(void* classRecord);
void PluginRegisterControl(void* controlRecord);
// True in a built application, false in the design environment (or when missing).
bool TARNinRuntime();
void TARNLockObject(HostObject object);
void TARNUnlockObject(HostObject object);
// The program's handler for the event with this tag on the control, or null.
void* GetEventInstance(HostObject control, uint32_t eventTag);
// Fills the control's rectangle; a missing routine leaves it all zero.
void GetControlBounds(HostObject control, HostRect* rect);
void ctlPosSetter(HostObject control, int32_t which, int32_t value);
HostObject TARNGetControlGraphics(HostObject control);
HDC TARNGraphicsDC(HostObject graphics);
HostObject PluginNewInstance(const char* className);
HostObject newPicture(int32_t width, int32_t height, int32_t depth);
HostObject pluginPictureGraphicsGetter(HostObject picture);
// Fills the description; a missing routine leaves it as it was.
void lockPictureDescription(HostObject picture, PictureDescription* description);
void unlockPictureDescription(HostObject picture);
void drawPicturePrimitive(HDC dc, HostObject picture, const HostRect* rect, int32_t flags);

}  // namespace host
