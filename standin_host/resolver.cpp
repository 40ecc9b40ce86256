// The host routines the plug-in looks up by name, and the resolver that serves
// them. Each routine is a plain C function with the argument list the plug-in
// calls it with; lookups are counted, and routines can be withheld or made to
// fail a number of times.
#include <cstring>
#include <string>
#include <string_view>

#include "host_state.h"

namespace standin {
namespace {

// True when the routine was told to fail now (and counts one failure down).
bool failsNow(const char* routine) {
    auto& failures = HostAccess::state().failures;
    auto found = failures.find(std::string_view(routine));
    // A routine never named to failNext has no entry, and a count used up stays at 0, so both
    // succeed. After failNext with a count of 2, two calls fail and the third finds 0 and goes
    // through.
    if (found == failures.end() || found->second <= 0) return false;
    --found->second;
    return true;
}

extern "C" {

void routineRegisterPluginVersion(int32_t version) {
    Host::State& state = HostAccess::state();
    state.pluginVersion = version;
    // The order list is what registrationOrder returns, so a test can check that the version
    // arrived before or after the classes and controls.
    state.order.push_back("version");
}

void routinePluginRegisterClass(void* record) {
    registerClassRecord(record);
}

void routinePluginRegisterControl(void* record) {
    registerControlRecord(record);
}

int32_t routineTARNinRuntime(void) {
    return HostAccess::state().runtime ? 1 : 0;
}

void routineTARNLockObject(void* object) {
    Host::instance().lock(object);
}

void routineTARNUnlockObject(void* object) {
    Host::instance().unlock(object);
}

void* routineGetEventInstance(void* control, uint32_t eventTag) {
    return eventInstance(control, eventTag);
}

void routineGetControlBounds(void* control, HostRect* rect) {
    ObjectEntry* entry = liveEntry(control, "GetControlBounds");
    // On refusal the caller's rectangle is left as it was, so the plug-in then reads whatever it
    // had put there before the call.
    if (entry == nullptr || rect == nullptr || entry->kind != ObjectKind::Control) return;
    // The cast keeps the low 16 bits, so a top of 40000 is reported as -25536.
    rect->top = static_cast<int16_t>(entry->top);
    rect->left = static_cast<int16_t>(entry->left);
    // The rectangle's fields are 16 bits wide; the sums wrap as the host's would.
    rect->bottom = static_cast<int16_t>(static_cast<uint32_t>(entry->top) + static_cast<uint32_t>(entry->height));
    // Adding as unsigned keeps an overflow defined in C++. With left 32760 and width 10 the sum
    // 32770 is stored as -32766.
    rect->right = static_cast<int16_t>(static_cast<uint32_t>(entry->left) + static_cast<uint32_t>(entry->width));
}

void routineCtlPosSetter(void* control, int32_t which, int32_t value) {
    ObjectEntry* entry = liveEntry(control, "ctlPosSetter");
    if (entry == nullptr || entry->kind != ObjectKind::Control) return;
    // Each call changes one stored value and leaves the others, so setting left from 10 to 20 on a
    // control 50 wide moves its right edge from 60 to 70. An unknown selector changes nothing.
    switch (which) {
        case 0: entry->left = value; break;
        case 1: entry->top = value; break;
        case 2: entry->width = value; break;
        case 3: entry->height = value; break;
        default: break;
    }
}

void* routineTARNGetControlGraphics(void* control) {
    ObjectEntry* entry = liveEntry(control, "TARNGetControlGraphics");
    if (entry == nullptr || entry->kind != ObjectKind::Control || entry->window == nullptr) return nullptr;
    // This is the one Graphics made in newWindow, so every control on a window gets the same
    // pointer. No reference is added here; the host holds its own.
    return HostAccess::window(entry->window).graphics;
}

HDC routineTARNGraphicsDC(void* graphics) {
    // The planned failure is tested before the argument is looked at, so a call uses up one
    // failure whatever Graphics it passes.
    if (failsNow("TARNGraphicsDC")) return nullptr;
    return graphicsDC(graphics);
}

void* routinePluginNewInstance(const char* className) {
    // failsNow stands first in the condition, so a call with a null class name still counts one
    // planned failure down.
    if (failsNow("PluginNewInstance") || className == nullptr) return nullptr;
    return Host::instance().newInstance(className);
}

void* routineNewPicture(int32_t width, int32_t height, int32_t depth) {
    if (failsNow("newPicture")) return nullptr;
    HostObject picture = Host::instance().newPicture(width, height, depth);
    // The mark tells pictures the plug-in asked for from those made by calling Host::newPicture
    // directly. The condition covers a refused request, such as an unsupported depth, which leaves
    // no entry to mark.
    if (ObjectEntry* entry = anyEntry(picture)) entry->picture->madeByPlugin = true;
    return picture;
}

void* routinePluginPictureGraphicsGetter(void* picture) {
    if (failsNow("pluginPictureGraphicsGetter")) return nullptr;
    // The first argument is the picture to draw on and the second a window; newWindow calls the
    // same function with the two roles swapped.
    return newGraphics(picture, nullptr);
}

void routineLockPictureDescription(void* picture, void* description) {
    ObjectEntry* entry = liveEntry(picture, "lockPictureDescription");
    // An entry without a picture store belongs to another kind of object; the description is then
    // left unwritten and no lock is counted.
    if (entry == nullptr || !entry->picture || description == nullptr) return;
    PictureStore& store = *entry->picture;
    // Counted before the block is filled, so the lock count written below includes this lock: the
    // first lock reports 1.
    ++store.descriptionLocks;
    // More than the plug-in reads: a magic, the depth, the size, the row stride,
    // the serial and the lock count.
    int32_t block[16] = {};
    block[0] = 0x44534350;  // "PCSD"
    block[1] = store.depth;
    block[2] = store.width;
    block[3] = store.height;
    block[4] = store.stride;
    block[5] = static_cast<int32_t>(entry->serial);
    block[6] = store.descriptionLocks;
    block[7] = 1;  // planes
    // The whole block is copied, 16 values of 4 bytes, so the caller's buffer must have room for
    // 64 bytes. The values after the planes are zero.
    std::memcpy(description, block, sizeof block);
}

void routineUnlockPictureDescription(void* picture) {
    ObjectEntry* entry = liveEntry(picture, "unlockPictureDescription");
    if (entry == nullptr || !entry->picture) return;
    // The count is kept from going below zero: an unlock too many is recorded as a problem and
    // changes nothing, so a later lock still starts from 0.
    if (entry->picture->descriptionLocks <= 0) {
        Host::instance().noteProblem("unlockPictureDescription without a lock on picture #" +
                                     std::to_string(entry->serial));
        return;
    }
    --entry->picture->descriptionLocks;
}

void routineDrawPicturePrimitive(HDC dc, void* picture, const HostRect* rect, int32_t flags) {
    (void)flags;
    ObjectEntry* entry = liveEntry(picture, "drawPicturePrimitive");
    if (dc == nullptr || rect == nullptr || entry == nullptr || !entry->picture) return;
    PictureStore& store = *entry->picture;
    // A bitmap is bound to one context at a time: a picture with a live Graphics
    // is read through that Graphics' context.
    HDC source = store.graphicsDC;
    HGDIOBJ previous = nullptr;
    // Remembers whether the context is made here, since only then may it be deleted at the end; a
    // Graphics' context stays in use after this call.
    bool own = source == nullptr;
    if (own) {
        source = CreateCompatibleDC(nullptr);
        if (source == nullptr) return;
        // The bitmap a new memory context starts with is kept, because it has to be selected back
        // before the context is deleted.
        previous = SelectObject(source, store.bitmap);
    }
    // Only the rectangle's left and top are used; the size comes from the picture, so nothing is
    // scaled. A 32 by 32 picture drawn at left 10 covers columns 10 to 41.
    BitBlt(dc, rect->left, rect->top, store.width, store.height, source, 0, 0, SRCCOPY);
    if (own) {
        // Selecting the old bitmap back releases the picture's own, which can then be bound to
        // another context, for instance by a Graphics made later.
        SelectObject(source, previous);
        DeleteDC(source);
    }
}

}  // extern "C"

// The names are string literals, so the stored pointers stay valid for the whole run.
struct Routine {
    const char* name;
    void* address;
};

template <typename Fn>
void* address(Fn* fn) {
    // Function pointers of different signatures need one common type for the table. The caller
    // must cast the address back to the exact signature before calling it.
    return reinterpret_cast<void*>(fn);
}

const std::vector<Routine>& routines() {
    // Built once, on first use. Both resolve and routineNames read this table, so a routine added
    // here is served and listed together.
    static const std::vector<Routine> table = {
        {"RegisterPluginVersion", address(routineRegisterPluginVersion)},
        {"PluginRegisterClass", address(routinePluginRegisterClass)},
        {"PluginRegisterControl", address(routinePluginRegisterControl)},
        {"TARNinRuntime", address(routineTARNinRuntime)},
        {"TARNLockObject", address(routineTARNLockObject)},
        {"TARNUnlockObject", address(routineTARNUnlockObject)},
        {"GetEventInstance", address(routineGetEventInstance)},
        {"GetControlBounds", address(routineGetControlBounds)},
        {"ctlPosSetter", address(routineCtlPosSetter)},
        {"TARNGetControlGraphics", address(routineTARNGetControlGraphics)},
        {"TARNGraphicsDC", address(routineTARNGraphicsDC)},
        {"PluginNewInstance", address(routinePluginNewInstance)},
        {"newPicture", address(routineNewPicture)},
        {"pluginPictureGraphicsGetter", address(routinePluginPictureGraphicsGetter)},
        {"lockPictureDescription", address(routineLockPictureDescription)},
        {"unlockPictureDescription", address(routineUnlockPictureDescription)},
        {"drawPicturePrimitive", address(routineDrawPicturePrimitive)},
    };
    return table;
}

}  // namespace

void* Host::resolve(const char* name) {
    if (name == nullptr) return nullptr;
    State& state = HostAccess::state();
    // Counted before the withheld and unknown checks, so lookups also shows requests that were
    // answered with null.
    ++state.lookups[name];
    if (state.withheld.count(name) != 0) return nullptr;
    // The comparison is exact and case-sensitive: "newPicture" is found, "NewPicture" is not.
    for (const Routine& routine : routines())
        if (std::strcmp(routine.name, name) == 0) return routine.address;
    return nullptr;
}

void Host::withhold(const std::string& routine, bool withheld) {
    // Only later lookups are affected. An address the plug-in already holds keeps working, so a
    // routine has to be withheld before the plug-in asks for it.
    if (withheld)
        state_->withheld.insert(routine);
    else
        state_->withheld.erase(routine);
}

int Host::lookups(const std::string& routine) const {
    // Uses find rather than the index operator, so asking about a name never looked up answers 0
    // without adding an entry.
    auto found = state_->lookups.find(routine);
    return found == state_->lookups.end() ? 0 : found->second;
}

void Host::resetLookups() {
    state_->lookups.clear();
}

std::vector<std::string> Host::routineNames() {
    std::vector<std::string> names;
    // Withheld routines are listed too, since the table itself does not change.
    for (const Routine& routine : routines()) names.push_back(routine.name);
    return names;
}

void Host::setRuntime(bool runtime) {
    // routineTARNinRuntime reads this on each call, so a change shows at the plug-in's next
    // question.
    state_->runtime = runtime;
}

void Host::failNext(const std::string& routine, int count) {
    // Replaces the count left over rather than adding to it, and 0 cancels it. Only routines that
    // call failsNow react, and the name must match the string they pass.
    state_->failures[routine] = count;
}

}  // namespace standin
