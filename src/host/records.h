// Registration records handed to the host: static tables of 32-bit fields.
// Texts are pointers to NUL-terminated strings, routines are function addresses.
// In the 64-bit build pointer and routine fields widen in place; nothing else
// changes. The host writes `dataOffset` and `eventTag`, so the tables are writable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"

using RoutineAddress = const void*;

// A routine's address as a record field.
template <typename Fn>
RoutineAddress routineField(Fn* fn) {
    return reinterpret_cast<RoutineAddress>(fn);
}

// The getter or setter value meaning "the host reads or writes the field itself".
inline const RoutineAddress kStandardAccess = reinterpret_cast<RoutineAddress>(intptr_t{-1});

struct PropertyRecord {
    const char* group;      // byte 0: "Behavior", "Appearance" or null
    const char* name;       // byte 4
    const char* type;       // byte 8: "Integer", "Boolean" or "Picture"
    uint32_t flags;         // byte 12: host-defined, passed through
    RoutineAddress getter;  // byte 16: routine, or -1 for standard access
    RoutineAddress setter;  // byte 20: routine, or -1 for standard access
    uint32_t param;         // byte 24: field offset for standard access; passed to routines
    uint32_t reserved[3];   // bytes 28, 32, 36: zero
};

struct MethodRecord {
    RoutineAddress handler;   // byte 0
    uint32_t reserved;        // byte 4: zero
    const char* declaration;  // byte 8
};

struct EventRecord {
    const char* declaration;  // byte 0
    uint32_t eventTag;        // byte 4: written by the host
};

struct ClassRecord {
    uint32_t version;            // byte 0: 5
    const char* name;            // byte 4
    uint32_t reserved0;          // byte 8
    uint32_t dataSize;           // byte 12
    uint32_t dataOffset;         // byte 16: written by the host
    RoutineAddress constructor;  // byte 20
    uint32_t reserved1;          // byte 24
    PropertyRecord* properties;  // byte 28
    uint32_t propertyCount;      // byte 32
    MethodRecord* methods;       // byte 36
    uint32_t methodCount;        // byte 40
    uint32_t reserved2[7];       // bytes 44 to 68
};

struct ControlHooks {
    RoutineAddress slots[25];  // each called with the control instance alone
};

struct ControlRecord {
    uint32_t version;            // byte 0: 5
    const char* name;            // byte 4
    uint32_t dataSize;           // byte 8
    uint32_t reserved0;          // byte 12
    uint32_t hostNumbers[4];     // bytes 16, 20, 24, 28: host-defined, carried as they are
    PropertyRecord* properties;  // byte 32
    uint32_t propertyCount;      // byte 36
    MethodRecord* methods;       // byte 40
    uint32_t methodCount;        // byte 44
    EventRecord* events;         // byte 48
    uint32_t eventCount;         // byte 52
    ControlHooks* hooks;         // byte 56
    uint32_t dataOffset;         // byte 60: written by the host
    uint32_t reserved1[5];       // bytes 64 to 80
};

// The record of an instance lies at `dataOffset` bytes from its host object.
template <typename Record>
Record* instanceData(HostObject object, uint32_t dataOffset) {
    return reinterpret_cast<Record*>(static_cast<char*>(object) + dataOffset);
}

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PropertyRecord) == 40);
static_assert(offsetof(PropertyRecord, group) == 0);
static_assert(offsetof(PropertyRecord, name) == 4);
static_assert(offsetof(PropertyRecord, type) == 8);
static_assert(offsetof(PropertyRecord, flags) == 12);
static_assert(offsetof(PropertyRecord, getter) == 16);
static_assert(offsetof(PropertyRecord, setter) == 20);
static_assert(offsetof(PropertyRecord, param) == 24);
static_assert(sizeof(MethodRecord) == 12);
static_assert(offsetof(MethodRecord, handler) == 0);
static_assert(offsetof(MethodRecord, declaration) == 8);
static_assert(sizeof(EventRecord) == 8);
static_assert(offsetof(EventRecord, declaration) == 0);
static_assert(offsetof(EventRecord, eventTag) == 4);
static_assert(sizeof(ClassRecord) == 72);
static_assert(offsetof(ClassRecord, version) == 0);
static_assert(offsetof(ClassRecord, name) == 4);
static_assert(offsetof(ClassRecord, dataSize) == 12);
static_assert(offsetof(ClassRecord, dataOffset) == 16);
static_assert(offsetof(ClassRecord, constructor) == 20);
static_assert(offsetof(ClassRecord, properties) == 28);
static_assert(offsetof(ClassRecord, propertyCount) == 32);
static_assert(offsetof(ClassRecord, methods) == 36);
static_assert(offsetof(ClassRecord, methodCount) == 40);
static_assert(sizeof(ControlHooks) == 100);
static_assert(sizeof(ControlRecord) == 84);
static_assert(offsetof(ControlRecord, version) == 0);
static_assert(offsetof(ControlRecord, name) == 4);
static_assert(offsetof(ControlRecord, dataSize) == 8);
static_assert(offsetof(ControlRecord, hostNumbers) == 16);
static_assert(offsetof(ControlRecord, properties) == 32);
static_assert(offsetof(ControlRecord, propertyCount) == 36);
static_assert(offsetof(ControlRecord, methods) == 40);
static_assert(offsetof(ControlRecord, methodCount) == 44);
static_assert(offsetof(ControlRecord, events) == 48);
static_assert(offsetof(ControlRecord, eventCount) == 52);
static_assert(offsetof(ControlRecord, hooks) == 56);
static_assert(offsetof(ControlRecord, dataOffset) == 60);
#endif
