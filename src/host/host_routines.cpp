// Lazy binding of host routines: one cached address per routine.
#include "host/host_routines.h"

#include <array>
#include <cstddef>

namespace host {
namespace {

// Wrappers here forward calls to the host through addresses found by name at run time. Each
// wrapper gives bound a Routine value, and routineAddress uses that value as index into both the
// name table and the address cache, asking the resolver only while the slot is null. Until
// setResolver has supplied a resolver, every wrapper takes its missing-routine path. The names
// must stay in the order of the enum: a swapped pair compiles but calls the wrong routine, and a
// name left out shifts the later ones and leaves a null at the end.
constexpr std::array<const char*, static_cast<std::size_t>(Routine::Count)> kRoutineNames = {
    "RegisterPluginVersion",        // RegisterPluginVersion
    "PluginRegisterClass",          // PluginRegisterClass
    "PluginRegisterControl",        // PluginRegisterControl
    "TARNinRuntime",                // TARNinRuntime
    "TARNLockObject",               // TARNLockObject
    "TARNUnlockObject",             // TARNUnlockObject
    "GetEventInstance",             // GetEventInstance
    "GetControlBounds",             // GetControlBounds
    "ctlPosSetter",                 // ctlPosSetter
    "TARNGetControlGraphics",       // TARNGetControlGraphics
    "TARNGraphicsDC",               // TARNGraphicsDC
    "PluginNewInstance",            // PluginNewInstance
    "newPicture",                   // newPicture
    "pluginPictureGraphicsGetter",  // pluginPictureGraphicsGetter
    "lockPictureDescription",       // lockPictureDescription
    "unlockPictureDescription",     // unlockPictureDescription
    "drawPicturePrimitive",         // drawPicturePrimitive
};

// Null until setResolver runs; routineAddress tests for that, so an early call finds no routine
// instead of jumping through null.
HostResolver gResolver = nullptr;
// A null slot means "not found so far", whether the resolver was never asked or answered null, so
// a failed lookup is not remembered.
std::array<void*, static_cast<std::size_t>(Routine::Count)> gCache{};

// The routine's address cast to its signature; null while missing.
template <typename Signature>
Signature* bound(Routine routine) {
    // Nothing checks this cast: the signature each wrapper spells out must match the host routine
    // in parameters, result and calling convention.
    return reinterpret_cast<Signature*>(routineAddress(routine));
}

}  // namespace

void setResolver(HostResolver resolver) {
    gResolver = resolver;
    // Without this, addresses from the previous resolver would stay in use, because routineAddress
    // never asks again for a filled slot.
    gCache.fill(nullptr);
}

// Valid for 0 to 16, the seventeen real routines; Count is 17 and lies past the end of the table.
const char* routineName(Routine routine) {
    return kRoutineNames[static_cast<std::size_t>(routine)];
}

void* routineAddress(Routine routine) {
    // A reference into the cache, so the assignment below also stores the address for later calls.
    void*& slot = gCache[static_cast<std::size_t>(routine)];
    if (slot == nullptr && gResolver != nullptr) slot = gResolver(routineName(routine));
    return slot;
}

void RegisterPluginVersion(int32_t version) {
    if (auto fn = bound<void(int32_t)>(Routine::RegisterPluginVersion)) fn(version);
}

void PluginRegisterClass(void* classRecord) {
    if (auto fn = bound<void(void*)>(Routine::PluginRegisterClass)) fn(classRecord);
}

void PluginRegisterControl(void* controlRecord) {
    if (auto fn = bound<void(void*)>(Routine::PluginRegisterControl)) fn(controlRecord);
}

bool TARNinRuntime() {
    auto fn = bound<int32_t()>(Routine::TARNinRuntime);
    // Any nonzero 32-bit answer becomes true, not just 1.
    return fn != nullptr && fn() != 0;
}

void TARNLockObject(HostObject object) {
    if (auto fn = bound<void(HostObject)>(Routine::TARNLockObject)) fn(object);
}

void TARNUnlockObject(HostObject object) {
    if (auto fn = bound<void(HostObject)>(Routine::TARNUnlockObject)) fn(object);
}

void* GetEventInstance(HostObject control, uint32_t eventTag) {
    auto fn = bound<void*(HostObject, uint32_t)>(Routine::GetEventInstance);
    // Null comes back both when the routine is missing and when the host has no handler, so
    // callers cannot tell the two apart.
    return fn != nullptr ? fn(control, eventTag) : nullptr;
}

void GetControlBounds(HostObject control, HostRect* rect) {
    // Nothing is written to the rectangle when the routine is missing, so it reads as zero only if
    // the caller zeroed it first.
    if (auto fn = bound<void(HostObject, HostRect*)>(Routine::GetControlBounds)) fn(control, rect);
}

void ctlPosSetter(HostObject control, int32_t which, int32_t value) {
    if (auto fn = bound<void(HostObject, int32_t, int32_t)>(Routine::ctlPosSetter)) fn(control, which, value);
}

HostObject TARNGetControlGraphics(HostObject control) {
    auto fn = bound<HostObject(HostObject)>(Routine::TARNGetControlGraphics);
    return fn != nullptr ? fn(control) : nullptr;
}

HDC TARNGraphicsDC(HostObject graphics) {
    auto fn = bound<HDC(HostObject)>(Routine::TARNGraphicsDC);
    return fn != nullptr ? fn(graphics) : nullptr;
}

HostObject PluginNewInstance(const char* className) {
    auto fn = bound<HostObject(const char*)>(Routine::PluginNewInstance);
    return fn != nullptr ? fn(className) : nullptr;
}

HostObject newPicture(int32_t width, int32_t height, int32_t depth) {
    auto fn = bound<HostObject(int32_t, int32_t, int32_t)>(Routine::newPicture);
    // Callers must expect null here, since a missing routine makes no picture.
    return fn != nullptr ? fn(width, height, depth) : nullptr;
}

HostObject pluginPictureGraphicsGetter(HostObject picture) {
    auto fn = bound<HostObject(HostObject)>(Routine::pluginPictureGraphicsGetter);
    return fn != nullptr ? fn(picture) : nullptr;
}

void lockPictureDescription(HostObject picture, PictureDescription* description) {
    if (auto fn = bound<void(HostObject, PictureDescription*)>(Routine::lockPictureDescription))
        fn(picture, description);
}

void unlockPictureDescription(HostObject picture) {
    if (auto fn = bound<void(HostObject)>(Routine::unlockPictureDescription)) fn(picture);
}

void drawPicturePrimitive(HDC dc, HostObject picture, const HostRect* rect, int32_t flags) {
    if (auto fn = bound<void(HDC, HostObject, const HostRect*, int32_t)>(Routine::drawPicturePrimitive))
        fn(dc, picture, rect, flags);
}

}  // namespace host
