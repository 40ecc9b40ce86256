// Host objects with reference counts. Freed objects stay in the table and keep
// their memory (poisoned) until reset, so that a later use is reported instead of
// touching reused memory.
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include "host_state.h"

namespace standin {
namespace {

constexpr unsigned char kPoison = 0xDD;

// A readable name of an object for reports.
std::string describe(const void* object, const ObjectEntry& entry) {
    std::ostringstream text;
    text << kindName(entry.kind) << " #" << entry.serial;
    if (!entry.className.empty()) text << " (" << entry.className << ")";
    if (entry.picture)
        text << " (" << entry.picture->width << "x" << entry.picture->height << "x" << entry.picture->depth << ")";
    text << " at " << object;
    return text.str();
}

// Runs what a kind needs when its object is freed, then marks it as a grave.
void freeObject(void* object, ObjectEntry& entry) {
    entry.freed = true;
    if (entry.kind == ObjectKind::Graphics) {
        destroyGraphics(entry);
        hostRelease(entry.graphics.picture);
    }
    if (entry.picture) destroyPictureStore(*entry.picture);
    auto* header = static_cast<ObjectHeader*>(object);
    header->magic = kFreedMagic;
    header->refs = 0;
    std::memset(static_cast<char*>(object) + sizeof(ObjectHeader), kPoison, entry.size - sizeof(ObjectHeader));
}

// Drops one reference and frees the object at zero, so that a drop below zero
// is reported as a use after free.
void release(const void* object, const char* action) {
    ObjectEntry* entry = liveEntry(object, action);
    if (entry == nullptr) return;
    auto* header = static_cast<ObjectHeader*>(const_cast<void*>(object));
    --entry->refs;
    header->refs = entry->refs;
    if (entry->refs == 0) freeObject(const_cast<void*>(object), *entry);
}

}  // namespace

const char* kindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Instance: return "instance";
        case ObjectKind::Control: return "control";
        case ObjectKind::Picture: return "picture";
        case ObjectKind::Graphics: return "graphics";
        case ObjectKind::Window: return "window";
    }
    return "object";
}

HostObject allocateObject(ObjectKind kind, size_t recordSize) {
    Host::State& state = HostAccess::state();
    size_t size = kDataOffset + ((recordSize + 15) / 16) * 16;
    void* memory = ::operator new (size, std::align_val_t{16});
    std::memset(memory, 0, size);
    state.memory.push_back(memory);
    auto* header = static_cast<ObjectHeader*>(memory);
    header->magic = kLiveMagic;
    header->kind = kind;
    header->serial = state.nextSerial++;
    header->refs = 1;
    ObjectEntry& entry = state.objects[memory];
    entry.kind = kind;
    entry.serial = header->serial;
    entry.refs = 1;
    entry.size = size;
    return memory;
}

ObjectEntry* anyEntry(const void* object) {
    Host::State& state = HostAccess::state();
    auto found = state.objects.find(object);
    return found == state.objects.end() ? nullptr : &found->second;
}

ObjectEntry* liveEntry(const void* object, const char* action) {
    if (object == nullptr) return nullptr;
    ObjectEntry* entry = anyEntry(object);
    if (entry == nullptr) {
        std::ostringstream text;
        text << action << " on an unknown object at " << object;
        Host::instance().noteProblem(text.str());
        return nullptr;
    }
    if (entry->freed) {
        Host::instance().noteProblem(std::string(action) + " after free: " + describe(object, *entry));
        return nullptr;
    }
    return entry;
}

void hostAddRef(HostObject object) {
    if (ObjectEntry* entry = liveEntry(object, "host reference")) {
        ++entry->refs;
        ++entry->hostHeld;
        static_cast<ObjectHeader*>(object)->refs = entry->refs;
    }
}

void hostRelease(HostObject object) {
    if (ObjectEntry* entry = liveEntry(object, "host release")) --entry->hostHeld;
    release(object, "host release");
}

Host& Host::instance() {
    static Host host;
    return host;
}

Host::Host() : state_(std::make_unique<State>()) {}

// Releases every object, so that nothing the host made outlives it.
Host::~Host() {
    reset();
    for (void* memory : state_->retired) ::operator delete (memory, std::align_val_t{16});
}

void Host::reset() {
    State& state = *state_;
    resetInput();
    state.handlers.clear();
    state.calls.clear();
    // Graphics first: they hold the contexts that the pictures' bitmaps are bound to.
    for (auto& [object, entry] : state.objects)
        if (!entry.freed && entry.kind == ObjectKind::Graphics) {
            entry.freed = true;
            destroyGraphics(entry);
        }
    for (auto& [object, entry] : state.objects)
        if (entry.picture) destroyPictureStore(*entry.picture);
    for (auto& window : state.windows) destroyWindow(*window);
    state.windows.clear();
    state.objects.clear();
    // The memory is kept until the host ends, so that no later object takes an
    // address the plug-in may still hold from before the reset: such a stale
    // pointer is then reported as unknown instead of reaching a new object.
    state.retired.insert(state.retired.end(), state.memory.begin(), state.memory.end());
    state.memory.clear();
    state.nextSerial = 1;
    state.problems.clear();
    state.pluginVersion = -1;
    state.order.clear();
    state.classes.clear();
    state.controls.clear();
    state.classRecords.clear();
    state.controlRecords.clear();
    state.eventTags.clear();
    state.withheld.clear();
    state.lookups.clear();
    state.failures.clear();
    state.runtime = true;
    state.entryRan = false;
}

void Host::lock(HostObject object) {
    if (object == nullptr) return;
    ObjectEntry* entry = liveEntry(object, "lock");
    if (entry == nullptr) return;
    ++entry->locks;
    ++entry->refs;
    static_cast<ObjectHeader*>(object)->refs = entry->refs;
}

void Host::unlock(HostObject object) {
    if (object == nullptr) return;
    if (ObjectEntry* entry = liveEntry(object, "unlock")) {
        ++entry->unlocks;
        release(object, "unlock");
    }
}

int Host::refCount(HostObject object) const {
    ObjectEntry* entry = anyEntry(object);
    return entry == nullptr || entry->freed ? 0 : entry->refs;
}

bool Host::isAlive(HostObject object) const {
    ObjectEntry* entry = anyEntry(object);
    return entry != nullptr && !entry->freed;
}

void* Host::recordOf(HostObject object) const {
    ObjectEntry* entry = anyEntry(object);
    if (entry == nullptr || (entry->kind != ObjectKind::Instance && entry->kind != ObjectKind::Control)) return nullptr;
    return static_cast<char*>(object) + kDataOffset;
}

int Host::lockCount(HostObject object) const {
    ObjectEntry* entry = anyEntry(object);
    return entry == nullptr ? 0 : entry->locks;
}

int Host::unlockCount(HostObject object) const {
    ObjectEntry* entry = anyEntry(object);
    return entry == nullptr ? 0 : entry->unlocks;
}

void Host::noteProblem(const std::string& problem) {
    state_->problems.push_back(problem);
}

LifetimeReport Host::lifetimeReport() const {
    const State& state = *state_;
    LifetimeReport report;
    report.problems = state.problems;
    // The newest tile-sized picture the plug-in made and still holds alone is the
    // one it keeps for the life of the process; it is not a leak.
    const void* resident = nullptr;
    uint32_t residentSerial = 0;
    for (const auto& [object, entry] : state.objects)
        if (!entry.freed && entry.picture && entry.picture->madeByPlugin && entry.picture->tileSized &&
            entry.refs - entry.hostHeld == 1 && entry.serial > residentSerial) {
            resident = object;
            residentSerial = entry.serial;
        }
    std::map<uint32_t, std::string> alive;
    for (const auto& [object, entry] : state.objects) {
        if (entry.freed) continue;
        if (entry.picture && entry.picture->descriptionLocks != 0)
            report.problems.push_back("picture description still locked " +
                                      std::to_string(entry.picture->descriptionLocks) +
                                      " time(s): " + describe(object, entry));
        int programRefs = entry.refs - entry.hostHeld;
        if (programRefs > 0 && object != resident)
            alive[entry.serial] = describe(object, entry) + " with " + std::to_string(programRefs) + " reference(s)";
    }
    for (auto& [serial, line] : alive) report.alive.push_back(line);
    return report;
}

std::string LifetimeReport::text() const {
    std::string out;
    for (const auto& line : problems) out += "problem: " + line + "\n";
    for (const auto& line : alive) out += "alive: " + line + "\n";
    return out;
}

}  // namespace standin
