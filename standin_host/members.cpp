// Properties, methods and events as a host program sees them: standard access to
// the record field at a property's param, calls of getter, setter and method
// routines, and event handlers reached through one trampoline per event kind.
#include <cstring>

#include "host_state.h"

namespace standin {
namespace {

// A getter or setter holding this value is no routine address: the accessors below then read or
// write the record field at the property's param themselves. Each must test for it before casting
// the value to a function pointer. A setter of zero is a separate mark, handled by writable().
constexpr uintptr_t kStandard = UINTPTR_MAX;

// The registered members of a live instance or control.
struct Members {
    // Null pointers here are how callers learn that the lookup failed; the problem has been
    // reported by then.
    const std::vector<PropertyInfo>* properties = nullptr;
    const std::vector<MethodInfo>* methods = nullptr;
    uint32_t dataSize = 0;
};

// The object's kind picks the registry and its className the entry in it. The result points into
// the registered info instead of copying it.
Members membersOf(HostObject object, const char* action) {
    ObjectEntry* entry = liveEntry(object, action);
    if (entry == nullptr) return {};
    Host& host = Host::instance();
    if (entry->kind == ObjectKind::Instance) {
        if (const ClassInfo* info = host.registeredClass(entry->className))
            return {&info->properties, &info->methods, info->dataSize};
    } else if (entry->kind == ObjectKind::Control) {
        if (const ControlInfo* info = host.registeredControl(entry->className))
            return {&info->properties, &info->methods, info->dataSize};
    }
    // Reached by kinds that have no members, such as a picture, and also by an instance or control
    // whose className is not registered.
    host.noteProblem(std::string(action) + " on a " + kindName(entry->kind) + " without members");
    return {};
}

// The property of that name and type; reports a missing one or a type mismatch.
const PropertyInfo* findProperty(HostObject object, const std::string& name, const char* type, uint32_t* dataSize) {
    // dataSize is written only on success, so callers test the returned pointer before they use
    // it.
    Members members = membersOf(object, "property access");
    if (members.properties == nullptr) return nullptr;
    for (const PropertyInfo& property : *members.properties)
        if (property.name == name) {
            // The first entry with the name settles the search: on a wrong type no later entry is
            // tried.
            if (property.type != type) {
                Host::instance().noteProblem("property " + name + " is " + property.type + ", not " + type);
                return nullptr;
            }
            *dataSize = members.dataSize;
            return &property;
        }
    Host::instance().noteProblem("no property " + name);
    return nullptr;
}

// The record field at param for standard access; null (reported) when it lies outside.
uint8_t* standardField(HostObject object, const PropertyInfo& property, uint32_t dataSize, uint32_t size) {
    // A field may end exactly at the record's end. With a dataSize of 12 and a 4-byte field, param
    // 8 passes (12 > 12 is false) and param 9 is refused (13 > 12).
    if (property.param + size > dataSize) {
        Host::instance().noteProblem("property " + property.name + " param outside the record");
        return nullptr;
    }
    // param counts from the start of the record, not from the object's address, where the header
    // lies.
    return static_cast<uint8_t*>(Host::instance().recordOf(object)) + property.param;
}

// Reports a property the host cannot write.
bool writable(const PropertyInfo& property) {
    // kStandard is non-zero and so counts as writable. The setters ask this before choosing a
    // branch, so a zero never gets called as a routine.
    if (property.setter != 0) return true;
    Host::instance().noteProblem("property " + property.name + " has no setter");
    return false;
}

// The handlers of a control, found at call time (the program may change them).
ControlHandlers* handlersOf(HostObject control) {
    // An entry appears with the first handler set for a control, so a found entry can still have
    // empty slots; callers test the slot too.
    auto& handlers = HostAccess::state().handlers;
    auto found = handlers.find(control);
    return found == handlers.end() ? nullptr : &found->second;
}

extern "C" {

// The copied shared_ptr matters: a handler may call onNextFrame for its own control, and with a
// mere reference into the entry that would destroy the function while it runs.
void nextFrameTrampoline(void* control) {
    if (ControlHandlers* h = handlersOf(control))
        if (auto handler = h->nextFrame) (*handler)(control);
}

// The slot is looked up again on each call, so a handler removed after eventInstance gave out this
// address makes the call do nothing.
void collisionTrampoline(void* control, void* s1, void* s2) {
    if (ControlHandlers* h = handlersOf(control))
        if (auto handler = h->collision) (*handler)(control, s1, s2);
}

void paintTileTrampoline(void* control, void* graphics, int32_t xpos, int32_t ypos) {
    if (ControlHandlers* h = handlersOf(control))
        if (auto handler = h->paintTile) (*handler)(control, graphics, xpos, ypos);
}

}  // extern "C"

}  // namespace

// The address returned is shared by all controls with that event. It finds the right handler only
// through the control passed as its first argument.
void* eventInstance(HostObject control, uint32_t eventTag) {
    ObjectEntry* entry = liveEntry(control, "GetEventInstance");
    if (entry == nullptr) return nullptr;
    Host::State& state = HostAccess::state();
    auto tagged = state.eventTags.find(eventTag);
    // A tag belongs to one control class; using it with a control of another class is reported
    // just like a tag that was never given out.
    if (tagged == state.eventTags.end() || tagged->second.control != entry->className) {
        Host::instance().noteProblem("GetEventInstance with an unknown event tag " + std::to_string(eventTag));
        return nullptr;
    }
    ControlHandlers* h = handlersOf(control);
    // Having no handler is an ordinary state, so this answers null without reporting a problem.
    if (h == nullptr) return nullptr;
    const std::string& event = tagged->second.event;
    // Both the name and the slot must match, so an event whose handler was cleared gets null, not
    // a trampoline with nothing to run.
    if (event == "NextFrame" && h->nextFrame) return reinterpret_cast<void*>(&nextFrameTrampoline);
    if (event == "Collision" && h->collision) return reinterpret_cast<void*>(&collisionTrampoline);
    if (event == "PaintTile" && h->paintTile) return reinterpret_cast<void*>(&paintTileTrampoline);
    return nullptr;
}

int32_t Host::getInteger(HostObject object, const std::string& name) {
    uint32_t size = 0;
    const PropertyInfo* property = findProperty(object, name, "Integer", &size);
    if (property == nullptr) return 0;
    if (property->getter == kStandard) {
        // The zero is also the answer when the field lies outside the record. memcpy is used
        // because param need not be aligned for the type.
        int32_t value = 0;
        if (uint8_t* field = standardField(object, *property, size, 4)) std::memcpy(&value, field, 4);
        return value;
    }
    // The routine receives param as well, so one routine can serve several properties and tell
    // them apart by it.
    auto getter = reinterpret_cast<int32_t (*)(HostObject, int32_t)>(property->getter);
    return getter(object, static_cast<int32_t>(property->param));
}

void Host::setInteger(HostObject object, const std::string& name, int32_t value) {
    uint32_t size = 0;
    const PropertyInfo* property = findProperty(object, name, "Integer", &size);
    // The null test must come first, since writable() takes the property by reference.
    if (property == nullptr || !writable(*property)) return;
    if (property->setter == kStandard) {
        if (uint8_t* field = standardField(object, *property, size, 4)) std::memcpy(field, &value, 4);
        return;
    }
    auto setter = reinterpret_cast<void (*)(HostObject, int32_t, int32_t)>(property->setter);
    setter(object, static_cast<int32_t>(property->param), value);
}

bool Host::getBoolean(HostObject object, const std::string& name) {
    uint32_t size = 0;
    const PropertyInfo* property = findProperty(object, name, "Boolean", &size);
    if (property == nullptr) return false;
    if (property->getter == kStandard) {
        // A standard Boolean takes one byte, and any non-zero value reads as true.
        uint8_t* field = standardField(object, *property, size, 1);
        return field != nullptr && *field != 0;
    }
    auto getter = reinterpret_cast<int32_t (*)(HostObject, int32_t)>(property->getter);
    return getter(object, static_cast<int32_t>(property->param)) != 0;
}

void Host::setBoolean(HostObject object, const std::string& name, bool value) {
    uint32_t size = 0;
    const PropertyInfo* property = findProperty(object, name, "Boolean", &size);
    if (property == nullptr || !writable(*property)) return;
    if (property->setter == kStandard) {
        // Only 1 or 0 is stored, although getBoolean would accept other non-zero bytes as true.
        if (uint8_t* field = standardField(object, *property, size, 1)) *field = value ? 1 : 0;
        return;
    }
    auto setter = reinterpret_cast<void (*)(HostObject, int32_t, int32_t)>(property->setter);
    setter(object, static_cast<int32_t>(property->param), value ? 1 : 0);
}

HostObject Host::getPicture(HostObject object, const std::string& name) {
    uint32_t size = 0;
    const PropertyInfo* property = findProperty(object, name, "Picture", &size);
    if (property == nullptr) return nullptr;
    if (property->getter == kStandard) {
        HostObject value = nullptr;
        if (uint8_t* field = standardField(object, *property, size, sizeof(void*)))
            std::memcpy(&value, field, sizeof value);
        // No reference is added on this path: the caller gets the same pointer the field holds.
        return value;
    }
    auto getter = reinterpret_cast<HostObject (*)(HostObject, int32_t)>(property->getter);
    return getter(object, static_cast<int32_t>(property->param));
}

void Host::setPicture(HostObject object, const std::string& name, HostObject picture) {
    uint32_t size = 0;
    const PropertyInfo* property = findProperty(object, name, "Picture", &size);
    if (property == nullptr || !writable(*property)) return;
    if (property->setter == kStandard) {
        // Standard access stores the reference without adding one.
        if (uint8_t* field = standardField(object, *property, size, sizeof(void*)))
            std::memcpy(field, &picture, sizeof picture);
        return;
    }
    // Here reference counting is left to the routine; nothing is added or released on its behalf.
    auto setter = reinterpret_cast<void (*)(HostObject, int32_t, HostObject)>(property->setter);
    setter(object, static_cast<int32_t>(property->param), picture);
}

// An unknown method gives 0 without a report, unlike an unknown property, so the result must be
// tested before it is called. An object that is dead or has no members is still reported by
// membersOf.
uintptr_t Host::methodHandler(HostObject object, const std::string& method) const {
    Members members = membersOf(object, "method call");
    if (members.methods == nullptr) return 0;
    for (const MethodInfo& info : *members.methods)
        if (info.name == method) return info.handler;
    return 0;
}

namespace {

// A shared handler, or none for an empty function.
template <typename Handler>
std::shared_ptr<const Handler> share(Handler handler) {
    // An empty function becomes a null pointer, which lets eventInstance and the trampolines test
    // the pointer alone.
    return handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
}

}  // namespace

// Setting a handler creates the control's entry if needed. An empty function clears the slot but
// leaves the entry in place.
void Host::onNextFrame(HostObject control, NextFrameHandler handler) {
    state_->handlers[control].nextFrame = share(std::move(handler));
}

void Host::onCollision(HostObject control, CollisionHandler handler) {
    state_->handlers[control].collision = share(std::move(handler));
}

// A null that eventInstance gave out earlier is not changed by this; the new handler shows at its
// next call.
void Host::onPaintTile(HostObject control, PaintTileHandler handler) {
    state_->handlers[control].paintTile = share(std::move(handler));
}

}  // namespace standin
