// The stand-in host's inner state, shared by its source files: the object table
// with each object's header and kind-specific parts, the registrations, the
// resolver's bookkeeping, windows, handlers and the reported problems.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "standin_host.h"

namespace standin {

// The host's rectangle as the plug-in passes it: window coordinates.
struct HostRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// What a host object is.
enum class ObjectKind : uint32_t { Instance, Control, Picture, Graphics, Window };

const char* kindName(ObjectKind kind);

// The header at the start of every object's memory. An instance's or control's
// record follows at kDataOffset bytes from the object's address.
struct ObjectHeader {
    uint32_t magic;  // kLiveMagic while alive, kFreedMagic once freed
    ObjectKind kind;
    uint32_t serial;
    int32_t refs;
};
inline constexpr uint32_t kLiveMagic = 0x4F424A31;   // "OBJ1"
inline constexpr uint32_t kFreedMagic = 0x44454144;  // "DEAD"
inline constexpr uint32_t kDataOffset = 32;          // a 16-aligned size that holds the header
static_assert(sizeof(ObjectHeader) <= kDataOffset);

// A picture's pixels: a DIB section, with the memory context its Graphics share.
struct PictureStore {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    HBITMAP bitmap = nullptr;
    uint8_t* bits = nullptr;
    int32_t stride = 0;
    HDC graphicsDC = nullptr;  // made for the first Graphics, deleted with the last
    HGDIOBJ previousBitmap = nullptr;
    int graphicsUsers = 0;
    int descriptionLocks = 0;
    bool madeByPlugin = false;
    bool tileSized = false;
};

// What a Graphics draws on: a picture (which it holds a reference on) or a window.
struct GraphicsTarget {
    HostObject picture = nullptr;
    Window* window = nullptr;
};

// One entry of the object table (it outlives the object, as its grave).
struct ObjectEntry {
    ObjectKind kind = ObjectKind::Instance;
    uint32_t serial = 0;
    int refs = 0;
    int hostHeld = 0;  // references the host keeps itself (window -> control, graphics)
    bool freed = false;
    int locks = 0;
    int unlocks = 0;
    std::string className;  // instances and controls
    size_t size = 0;
    std::unique_ptr<PictureStore> picture;
    GraphicsTarget graphics;
    // Controls.
    Window* window = nullptr;
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool closed = false;
};

// The window's inner state.
struct Window::State {
    int32_t width = 0;
    int32_t height = 0;
    HBITMAP bitmap = nullptr;
    uint8_t* bits = nullptr;
    int32_t stride = 0;
    HDC dc = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    HostObject object = nullptr;    // the window's own host object
    HostObject graphics = nullptr;  // its one Graphics, held by the window
    std::vector<HostObject> controls;
};

// Handlers of one control's events, shared so that a call keeps its handler
// alive while the program replaces it, without copying (or allocating) per event.
struct ControlHandlers {
    std::shared_ptr<const Host::NextFrameHandler> nextFrame;
    std::shared_ptr<const Host::CollisionHandler> collision;
    std::shared_ptr<const Host::PaintTileHandler> paintTile;
};

struct Host::State {
    // Objects: live ones and graves, by address.
    std::unordered_map<const void*, ObjectEntry> objects;
    std::vector<void*> memory;   // every block handed out since the last reset
    std::vector<void*> retired;  // blocks of earlier resets, freed when the host ends
    uint32_t nextSerial = 1;
    std::vector<std::string> problems;

    // Registration.
    int32_t pluginVersion = -1;
    std::vector<std::string> order;
    std::map<std::string, ClassInfo> classes;
    std::map<std::string, ControlInfo> controls;
    std::map<std::string, const void*> classRecords;
    std::map<std::string, const void*> controlRecords;
    uint32_t nextEventTag = 0x45560001;
    struct TaggedEvent {
        std::string control;
        std::string event;
    };
    std::map<uint32_t, TaggedEvent> eventTags;

    // Resolver.
    std::set<std::string> withheld;
    std::map<std::string, int> lookups;
    std::map<std::string, int, std::less<>> failures;  // looked up without making a string
    bool runtime = true;

    // Plug-in.
    void* library = nullptr;
    std::string libraryPath;
    EntryPoint entry = nullptr;
    bool entryRan = false;

    // Windows and handlers.
    std::vector<std::unique_ptr<Window>> windows;
    std::map<HostObject, ControlHandlers> handlers;

    // Input.
    HWND inputWindow = nullptr;
    uint64_t nextCall = 1;
    std::map<uint64_t, std::function<void()>> calls;
};

// Access to the host's private parts for its own source files.
struct HostAccess {
    static Host::State& state() { return *Host::instance().state_; }
    static Window::State& window(const Window* window) { return *window->state_; }
    static std::unique_ptr<Window> makeWindow() { return std::unique_ptr<Window>(new Window()); }
    static void attachState(Window* window) { window->state_ = std::make_unique<Window::State>(); }
};

// --- Objects (host_objects.cpp) -------------------------------------------------
// A new object of `recordSize` record bytes after the header, zero-filled, refs 1.
HostObject allocateObject(ObjectKind kind, size_t recordSize);
// The entry of a live object; reports and answers null for a freed or unknown one.
ObjectEntry* liveEntry(const void* object, const char* action);
// The entry of any object ever made since the reset, freed or not; null if unknown.
ObjectEntry* anyEntry(const void* object);
// Reference changes made by the host itself, not counted as lock/unlock calls.
void hostAddRef(HostObject object);
void hostRelease(HostObject object);

// --- Pictures and Graphics (pictures.cpp) ------------------------------------
bool makeDib(int32_t width, int32_t height, int32_t depth, HBITMAP* bitmap, uint8_t** bits, int32_t* stride);
// Releases the picture's pixels (called when the picture is freed).
void destroyPictureStore(PictureStore& store);
// A new Graphics for a picture (which it holds) or a window; refcount 1.
HostObject newGraphics(HostObject picture, Window* window);
// The Graphics' device context; null if it has none.
HDC graphicsDC(HostObject graphics);
// Gives back the Graphics' use of its target's device context.
void destroyGraphics(ObjectEntry& entry);
// Converting between COLORREF and stored pixel values.
uint32_t encodePixel(int32_t depth, uint32_t colour);
uint32_t decodePixel(int32_t depth, uint32_t value);
// Fills a clipped rectangle of a pixel buffer with a stored value.
void fillPixels(uint8_t* bits, int32_t stride, int32_t depth, int32_t width, int32_t height, int32_t x, int32_t y,
                int32_t w, int32_t h, uint32_t value);
uint32_t readPixel(const uint8_t* bits, int32_t stride, int32_t depth, int32_t x, int32_t y);

// --- Registration (registration_reader.cpp) ----------------------------------
void registerClassRecord(void* record);
void registerControlRecord(void* record);

// --- Events (events.cpp) --------------------------------------------------------
void* eventInstance(HostObject control, uint32_t eventTag);

// --- Input (input.cpp) ------------------------------------------------------------
void resetInput();

// --- Windows (windows.cpp) ------------------------------------------------------
void destroyWindow(Window& window);

}  // namespace standin
