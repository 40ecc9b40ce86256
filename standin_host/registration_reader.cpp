// Reads the plug-in's registration records by byte offset, as the host does: the
// offsets are the interface's own in a 32-bit build, and pointer fields widen in
// place with natural alignment on 64-bit. The host writes dataOffset into each
// class and control record and a distinct eventTag into each event record.
#include <algorithm>
#include <cstring>

#include "host_state.h"

namespace standin {
namespace {

// Lays out fields one after the other with natural alignment.
struct LayoutBuilder {
    uint32_t offset = 0;
    uint32_t align = 1;
    uint32_t field(uint32_t size) {
        // Rounds the offset up to a multiple of the field's size, which doubles as its alignment:
        // at offset 28 an 8-byte field goes to (28 + 7) / 8 * 8 = 32, leaving 4 bytes of padding.
        // The size must not be zero.
        offset = (offset + size - 1) / size * size;
        align = std::max(align, size);
        uint32_t at = offset;
        offset += size;
        return at;
    }
    uint32_t pointer() { return field(sizeof(void*)); }
    uint32_t word() { return field(4); }
    // Pads to the widest field so that the next record of an array is aligned too. An event
    // record, a pointer and a word, ends at 12 on 64-bit and is padded to 16; on 32-bit it stays
    // 8.
    uint32_t end() const { return (offset + align - 1) / align * align; }
};

// The layout together with the offsets of every field the interface calls zero.
struct FullLayout {
    // The named offsets are what recordLayout() hands out; the lists of zero fields stay within
    // this file.
    RecordLayout layout{};
    std::vector<uint32_t> propertyZeros, methodZeros, classZeros, controlZeros;
};

FullLayout computeLayout() {
    FullLayout full;
    RecordLayout& l = full.layout;
    {
        LayoutBuilder b;
        // The order of these calls is the layout, so moving, adding or dropping one shifts every
        // later field. On 64-bit, propFlags falls at 24, propGetter at 32 and the zero words at
        // 52, 56 and 60, giving a record of 64 bytes; on 32-bit it takes 40.
        l.propGroup = b.pointer();
        l.propName = b.pointer();
        l.propType = b.pointer();
        l.propFlags = b.word();
        l.propGetter = b.pointer();
        l.propSetter = b.pointer();
        l.propParam = b.word();
        for (int i = 0; i < 3; ++i) full.propertyZeros.push_back(b.word());
        l.propertySize = b.end();
    }
    {
        LayoutBuilder b;
        l.methodHandler = b.pointer();
        // On 64-bit this word sits at 8 and the declaration at 16, after padding; the record takes
        // 24 bytes there and 12 on 32-bit.
        full.methodZeros.push_back(b.word());
        l.methodDeclaration = b.pointer();
        l.methodSize = b.end();
    }
    {
        LayoutBuilder b;
        l.eventDeclaration = b.pointer();
        l.eventTag = b.word();
        l.eventSize = b.end();
    }
    {
        LayoutBuilder b;
        // The record comes to 104 bytes on 64-bit and 72 on 32-bit.
        l.classVersion = b.word();
        l.className = b.pointer();
        full.classZeros.push_back(b.word());
        l.classDataSize = b.word();
        l.classDataOffset = b.word();
        l.classConstructor = b.pointer();
        full.classZeros.push_back(b.word());
        l.classProperties = b.pointer();
        l.classPropertyCount = b.word();
        l.classMethods = b.pointer();
        l.classMethodCount = b.word();
        for (int i = 0; i < 7; ++i) full.classZeros.push_back(b.word());
        l.classSize = b.end();
    }
    {
        LayoutBuilder b;
        l.controlVersion = b.word();
        l.controlName = b.pointer();
        l.controlDataSize = b.word();
        full.controlZeros.push_back(b.word());
        l.controlHostNumbers = b.word();
        // Reserves the other three of the four host numbers. Only the first offset is kept, as
        // registerControlRecord reaches the rest in steps of 4.
        for (int i = 1; i < 4; ++i) b.word();
        l.controlProperties = b.pointer();
        l.controlPropertyCount = b.word();
        l.controlMethods = b.pointer();
        l.controlMethodCount = b.word();
        l.controlEvents = b.pointer();
        l.controlEventCount = b.word();
        l.controlHooks = b.pointer();
        l.controlDataOffset = b.word();
        // The control record ends after these words, at 120 bytes on 64-bit and 84 on 32-bit.
        for (int i = 0; i < 5; ++i) full.controlZeros.push_back(b.word());
        l.controlSize = b.end();
    }
    // The hook table holds nothing but pointers, so it needs no builder; the count must match the
    // loop that reads it in registerControlRecord.
    l.hooksSize = 25 * sizeof(void*);
    return full;
}

const FullLayout& fullLayout() {
    // Computed on first use and kept until the program ends, so references to it and to its layout
    // stay valid.
    static const FullLayout full = computeLayout();
    return full;
}

const uint8_t* at(const void* base, uint32_t offset) {
    return static_cast<const uint8_t*>(base) + offset;
}

uint32_t readWord(const void* base, uint32_t offset) {
    uint32_t value;
    // Copying the bytes avoids any demand on the alignment or declared type of the plug-in's
    // memory.
    std::memcpy(&value, at(base, offset), 4);
    return value;
}

uintptr_t readPointer(const void* base, uint32_t offset) {
    uintptr_t value;
    std::memcpy(&value, at(base, offset), sizeof value);
    return value;
}

void writeWord(void* base, uint32_t offset, uint32_t value) {
    std::memcpy(static_cast<uint8_t*>(base) + offset, &value, 4);
}

// The text a text field points at; empty for null.
std::string readText(const void* base, uint32_t offset, bool* present = nullptr) {
    auto text = reinterpret_cast<const char*>(readPointer(base, offset));
    // Lets the caller tell a null pointer from an empty text, which both come back as an empty
    // string.
    if (present != nullptr) *present = text != nullptr;
    return text == nullptr ? std::string() : std::string(text);
}

bool allZero(const void* base, const std::vector<uint32_t>& offsets) {
    return std::all_of(offsets.begin(), offsets.end(), [&](uint32_t offset) { return readWord(base, offset) == 0; });
}

// A member's name: its declaration up to "(" or " ".
std::string memberName(const std::string& declaration) {
    // A declaration "Add(x As Integer)" gives "Add"; one with neither character is returned whole,
    // because substr then takes everything.
    return declaration.substr(0, declaration.find_first_of("( "));
}

// zeros is only ever lowered to false here, never raised, so the caller must set it first. A null
// array gives an empty list whatever the count says.
std::vector<PropertyInfo> readProperties(const void* array, uint32_t count, bool* zeros) {
    const FullLayout& full = fullLayout();
    const RecordLayout& l = full.layout;
    std::vector<PropertyInfo> properties;
    for (uint32_t i = 0; i < count && array != nullptr; ++i) {
        // Records lie back to back, so the padded size from end() is the step between them.
        const uint8_t* record = at(array, i * l.propertySize);
        PropertyInfo p;
        p.group = readText(record, l.propGroup, &p.hasGroup);
        p.name = readText(record, l.propName);
        p.type = readText(record, l.propType);
        p.flags = readWord(record, l.propFlags);
        p.getter = readPointer(record, l.propGetter);
        p.setter = readPointer(record, l.propSetter);
        p.param = readWord(record, l.propParam);
        for (int z = 0; z < 3; ++z) p.reserved[z] = readWord(record, full.propertyZeros[z]);
        *zeros = *zeros && allZero(record, full.propertyZeros);
        properties.push_back(p);
    }
    return properties;
}

std::vector<MethodInfo> readMethods(const void* array, uint32_t count, bool* zeros) {
    const FullLayout& full = fullLayout();
    const RecordLayout& l = full.layout;
    std::vector<MethodInfo> methods;
    for (uint32_t i = 0; i < count && array != nullptr; ++i) {
        const uint8_t* record = at(array, i * l.methodSize);
        MethodInfo m;
        m.handler = readPointer(record, l.methodHandler);
        // The method record has a single zero field, so its value is kept and tested directly
        // instead of through allZero.
        m.reserved = readWord(record, full.methodZeros[0]);
        m.declaration = readText(record, l.methodDeclaration);
        m.name = memberName(m.declaration);
        *zeros = *zeros && m.reserved == 0;
        methods.push_back(m);
    }
    return methods;
}

}  // namespace

const RecordLayout& recordLayout() {
    return fullLayout().layout;
}

void registerClassRecord(void* record) {
    Host::State& state = HostAccess::state();
    if (record == nullptr) {
        Host::instance().noteProblem("PluginRegisterClass with a null record");
        return;
    }
    const FullLayout& full = fullLayout();
    const RecordLayout& l = full.layout;
    ClassInfo info;
    info.version = readWord(record, l.classVersion);
    info.name = readText(record, l.className);
    info.dataSize = readWord(record, l.classDataSize);
    info.constructor = readPointer(record, l.classConstructor);
    // Must come before the two readers below: they combine their findings into this flag, and
    // assigning it later would discard them.
    info.zeroFieldsAreZero = allZero(record, full.classZeros);
    info.properties = readProperties(reinterpret_cast<const void*>(readPointer(record, l.classProperties)),
                                     readWord(record, l.classPropertyCount), &info.zeroFieldsAreZero);
    info.methods = readMethods(reinterpret_cast<const void*>(readPointer(record, l.classMethods)),
                               readWord(record, l.classMethodCount), &info.zeroFieldsAreZero);
    info.dataOffset = kDataOffset;
    // This changes the plug-in's own record, which must therefore be writable.
    writeWord(record, l.classDataOffset, kDataOffset);
    // The order list grows with each registration, even for a repeated name, while the maps below
    // keep only the latest one.
    state.order.push_back("class:" + info.name);
    state.classRecords[info.name] = record;
    // Moved last, since the lines above still need the name.
    state.classes[info.name] = std::move(info);
}

void registerControlRecord(void* record) {
    Host::State& state = HostAccess::state();
    if (record == nullptr) {
        Host::instance().noteProblem("PluginRegisterControl with a null record");
        return;
    }
    const FullLayout& full = fullLayout();
    const RecordLayout& l = full.layout;
    ControlInfo info;
    info.version = readWord(record, l.controlVersion);
    info.name = readText(record, l.controlName);
    info.dataSize = readWord(record, l.controlDataSize);
    // The four numbers are adjacent words, so number 3 lies 12 bytes after the first.
    for (int i = 0; i < 4; ++i) info.hostNumbers[i] = readWord(record, l.controlHostNumbers + 4 * i);
    info.zeroFieldsAreZero = allZero(record, full.controlZeros);
    info.properties = readProperties(reinterpret_cast<const void*>(readPointer(record, l.controlProperties)),
                                     readWord(record, l.controlPropertyCount), &info.zeroFieldsAreZero);
    info.methods = readMethods(reinterpret_cast<const void*>(readPointer(record, l.controlMethods)),
                               readWord(record, l.controlMethodCount), &info.zeroFieldsAreZero);
    // Not const, unlike the property and method arrays, because a tag is written back into each
    // event record.
    auto* events = reinterpret_cast<uint8_t*>(readPointer(record, l.controlEvents));
    uint32_t eventCount = readWord(record, l.controlEventCount);
    for (uint32_t i = 0; i < eventCount && events != nullptr; ++i) {
        uint8_t* event = events + i * l.eventSize;
        EventInfo e;
        e.declaration = readText(event, l.eventDeclaration);
        e.name = memberName(e.declaration);
        // The counter belongs to the host's state and not to this control, so events of different
        // controls get different tags as well.
        e.eventTag = state.nextEventTag++;
        writeWord(event, l.eventTag, e.eventTag);
        // Leads from a tag back to the control and event names. Registering a control again hands
        // out new tags and leaves the earlier entries in place.
        state.eventTags[e.eventTag] = {info.name, e.name};
        info.events.push_back(e);
    }
    // Without a hook table, info.hooks keeps its initial values.
    if (const void* hooks = reinterpret_cast<const void*>(readPointer(record, l.controlHooks)))
        for (int i = 0; i < 25; ++i) info.hooks[i] = readPointer(hooks, i * sizeof(void*));
    info.dataOffset = kDataOffset;
    writeWord(record, l.controlDataOffset, kDataOffset);
    state.order.push_back("control:" + info.name);
    state.controlRecords[info.name] = record;
    state.controls[info.name] = std::move(info);
}

int32_t Host::pluginVersion() const {
    return state_->pluginVersion;
}

// A reference to the live list: later registrations show up in it.
const std::vector<std::string>& Host::registrationOrder() const {
    return state_->order;
}

// Null when no class of that name is registered. The result points into the host's own map, so
// registering the name again overwrites what it points at.
const ClassInfo* Host::registeredClass(const std::string& name) const {
    auto found = state_->classes.find(name);
    return found == state_->classes.end() ? nullptr : &found->second;
}

const ControlInfo* Host::registeredControl(const std::string& name) const {
    auto found = state_->controls.find(name);
    return found == state_->controls.end() ? nullptr : &found->second;
}

// Gives the address the plug-in passed in, not a copy, so reading through it shows the record's
// present contents, including the offset written at registration. The memory remains the
// plug-in's.
const void* Host::classRecordAddress(const std::string& name) const {
    auto found = state_->classRecords.find(name);
    return found == state_->classRecords.end() ? nullptr : found->second;
}

const void* Host::controlRecordAddress(const std::string& name) const {
    auto found = state_->controlRecords.find(name);
    return found == state_->controlRecords.end() ? nullptr : found->second;
}

}  // namespace standin
