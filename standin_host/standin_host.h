// The stand-in host: the application environment a plug-in is loaded into, for the
// demo and the integration tests. It keeps host objects with reference counts,
// loads a plug-in by path and calls its entry point, reads the registration
// records by byte offset (never through the plug-in's own structs), creates class
// instances and controls, serves the host routines through its resolver, and
// offers property access, method calls and event handlers as a host program sees
// them. One host exists per process, because the resolver is a plain C function.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standin_platform.h"

namespace standin {

using HostObject = void*;

// One property, method, event as read from the registration records.
struct PropertyInfo {
    std::string group;  // empty when the record's group is null
    bool hasGroup = false;
    std::string name;
    std::string type;
    uint32_t flags = 0;
    uintptr_t getter = 0;  // UINTPTR_MAX (-1) for standard access
    uintptr_t setter = 0;
    uint32_t param = 0;
    uint32_t reserved[3] = {};
};
struct MethodInfo {
    uintptr_t handler = 0;
    uint32_t reserved = 0;
    std::string declaration;
    std::string name;  // the declaration up to "(" or " "
};
struct EventInfo {
    std::string declaration;
    std::string name;
    uint32_t eventTag = 0;  // as the host wrote it
};
struct ClassInfo {
    uint32_t version = 0;
    std::string name;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;  // as the host wrote it
    uintptr_t constructor = 0;
    std::vector<PropertyInfo> properties;
    std::vector<MethodInfo> methods;
    bool zeroFieldsAreZero = false;  // every field the interface calls zero read as zero
};
struct ControlInfo {
    uint32_t version = 0;
    std::string name;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;
    uint32_t hostNumbers[4] = {};
    std::vector<PropertyInfo> properties;
    std::vector<MethodInfo> methods;
    std::vector<EventInfo> events;
    uintptr_t hooks[25] = {};
    bool zeroFieldsAreZero = false;
};

// Byte offsets the registration reader uses for this build's pointer width: the
// interface's own offsets in a 32-bit build; pointer fields widened in place on
// 64-bit. Exposed so that tests can check them against the interface's numbers.
struct RecordLayout {
    uint32_t propertySize, propGroup, propName, propType, propFlags, propGetter, propSetter, propParam;
    uint32_t methodSize, methodHandler, methodDeclaration;
    uint32_t eventSize, eventDeclaration, eventTag;
    uint32_t classSize, classVersion, className, classDataSize, classDataOffset, classConstructor, classProperties,
        classPropertyCount, classMethods, classMethodCount;
    uint32_t controlSize, controlVersion, controlName, controlDataSize, controlHostNumbers, controlProperties,
        controlPropertyCount, controlMethods, controlMethodCount, controlEvents, controlEventCount, controlHooks,
        controlDataOffset;
    uint32_t hooksSize;
};
const RecordLayout& recordLayout();

// A problem with object lifetimes, found while the host ran.
struct LifetimeReport {
    std::vector<std::string> problems;  // unlock below zero, use after free, ...
    std::vector<std::string> alive;     // objects still alive, one line each
    bool clean() const { return problems.empty() && alive.empty(); }
    std::string text() const;
};

class Window;

class Host {
public:
    // The process's one host, made on first use.
    static Host& instance();
    // Drops every object, window and handler and every registration, unloads the
    // plug-in, and starts afresh (tests call it between cases).
    void reset();

    // --- Plug-in loading -------------------------------------------------------
    // The plug-in beside the running program (libspritesurface.so / spritesurface.dll).
    static std::string defaultPluginPath();
    // Loads the plug-in (once per process; later calls re-run only its entry point
    // after a reset) and calls TARNPluginMain with this host's resolver.
    bool loadPlugin(const std::string& path = defaultPluginPath());
    // Uses an entry point linked into the program itself (unit tests link the
    // library's code statically) instead of a loaded plug-in, and calls it.
    using EntryPoint = void (*)(void* (*resolver)(const char* name));
    void useEntryPoint(EntryPoint entry);
    // Calls the entry point again (registration is read afresh).
    void runEntryPoint();
    // The resolver handed to the entry point.
    static void* resolve(const char* name);

    // --- What the plug-in registered --------------------------------------------
    int32_t pluginVersion() const;  // -1 before RegisterPluginVersion
    // "version", "class:Sprite", "control:SpriteSurface", in the order they arrived.
    const std::vector<std::string>& registrationOrder() const;
    const ClassInfo* registeredClass(const std::string& name) const;
    const ControlInfo* registeredControl(const std::string& name) const;
    // The raw record addresses the plug-in handed over (for byte-level checks).
    const void* classRecordAddress(const std::string& name) const;
    const void* controlRecordAddress(const std::string& name) const;

    // --- Resolver ------------------------------------------------------------
    // A withheld routine is answered with null.
    void withhold(const std::string& routine, bool withheld = true);
    int lookups(const std::string& routine) const;
    void resetLookups();
    // Names of every routine this host can serve.
    static std::vector<std::string> routineNames();
    // TARNinRuntime: true in a built application (the default), false in the
    // design environment.
    void setRuntime(bool runtime);

    // Results that fail on purpose: PluginNewInstance, newPicture,
    // pluginPictureGraphicsGetter, TARNGraphicsDC answer nil the next `count` times.
    void failNext(const std::string& routine, int count = 1);

    // --- Objects ---------------------------------------------------------------
    // A new instance of a registered class (zero-filled record, constructor run);
    // the caller holds the one reference. Null for an unknown class.
    HostObject newInstance(const std::string& className);
    void lock(HostObject object);
    void unlock(HostObject object);
    int refCount(HostObject object) const;  // 0 for a freed object
    bool isAlive(HostObject object) const;
    // The instance record of an instance or control.
    void* recordOf(HostObject object) const;
    // Problems so far, and every object alive with a reference the host does not
    // hold itself; the one tile-sized picture the plug-in made and keeps alone (it
    // keeps one for the life of the process) is not counted as alive.
    LifetimeReport lifetimeReport() const;
    // Lock and unlock calls per object since the last reset.
    int lockCount(HostObject object) const;
    int unlockCount(HostObject object) const;

    // --- Pictures --------------------------------------------------------------
    // A new picture (depth 8, 16, 24 or 32), filled white; the caller holds the
    // reference. Null for another depth.
    HostObject newPicture(int32_t width, int32_t height, int32_t depth);
    int32_t pictureWidth(HostObject picture) const;
    int32_t pictureHeight(HostObject picture) const;
    int32_t pictureDepth(HostObject picture) const;
    // Pixels as RGB colours (COLORREF: red in the low byte), converted to and from
    // the picture's own format.
    void fillPicture(HostObject picture, uint32_t colour);
    void fillPictureRect(HostObject picture, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    void setPicturePixel(HostObject picture, int32_t x, int32_t y, uint32_t colour);
    uint32_t picturePixel(HostObject picture, int32_t x, int32_t y) const;

    // --- Graphics ----------------------------------------------------------------
    // Drawing as a program does it in a PaintTile handler: fills into the picture
    // or window the Graphics draws on (clipped).
    void graphicsFillRect(HostObject graphics, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    uint32_t graphicsPixel(HostObject graphics, int32_t x, int32_t y) const;

    // --- Windows and controls ----------------------------------------------------
    // A window whose pixels the host keeps in a 32-bit DIB, initially grey.
    Window* newWindow(int32_t width, int32_t height);
    // A control of a registered control class on the window: zero-filled record,
    // constructor hook. The window holds the reference; the control is not opened.
    HostObject newControl(Window* window, const std::string& controlName, int32_t left, int32_t top, int32_t width,
                          int32_t height);
    void openControl(HostObject control);    // open hook
    void redrawControl(HostObject control);  // redraw hook
    void closeControl(HostObject control);   // close hook
    // True once the control was closed (or when it is not a live control).
    bool controlClosed(HostObject control) const;
    // Moves or resizes the control as ctlPosSetter does (which: 0 left, 1 top, 2 width, 3 height).
    void setControlBounds(HostObject control, int32_t left, int32_t top, int32_t width, int32_t height);
    Window* windowOf(HostObject control) const;

    // --- Properties, methods, events --------------------------------------------
    // As a host does it: standard access reads or writes the field at param (a
    // Boolean as one byte); otherwise the getter or setter routine is called.
    int32_t getInteger(HostObject object, const std::string& property);
    void setInteger(HostObject object, const std::string& property, int32_t value);
    bool getBoolean(HostObject object, const std::string& property);
    void setBoolean(HostObject object, const std::string& property, bool value);
    HostObject getPicture(HostObject object, const std::string& property);
    void setPicture(HostObject object, const std::string& property, HostObject picture);

    // The handler of the method whose declaration starts with this name; 0 when none.
    uintptr_t methodHandler(HostObject object, const std::string& method) const;
    // Calls a method by name with the declared arguments (Integer: int32_t,
    // Picture or Sprite: HostObject). The result type is the declared one
    // (Boolean: int32_t, Sprite: HostObject, none: void).
    template <typename Result = void, typename... Args>
    Result call(HostObject object, const std::string& method, Args... args) {
        auto fn = reinterpret_cast<Result (*)(HostObject, Args...)>(methodHandler(object, method));
        if (fn == nullptr) {
            noteProblem("no method " + method);
            if constexpr (!std::is_void_v<Result>)
                return Result{};
            else
                return;
        }
        return fn(object, args...);
    }

    // Event handlers of a control, as a program writes them. Setting an empty
    // function removes the handler (GetEventInstance then answers null).
    using NextFrameHandler = std::function<void(HostObject control)>;
    using CollisionHandler = std::function<void(HostObject control, HostObject s1, HostObject s2)>;
    using PaintTileHandler = std::function<void(HostObject control, HostObject graphics, int32_t xpos, int32_t ypos)>;
    void onNextFrame(HostObject control, NextFrameHandler handler);
    void onCollision(HostObject control, CollisionHandler handler);
    void onPaintTile(HostObject control, PaintTileHandler handler);

    // --- Input -----------------------------------------------------------------
    // Queues a key message for the thread (WM_KEYDOWN/WM_KEYUP with the virtual key).
    void postKey(int virtualKey, bool down);
    // Sets the thread's keyboard state for a virtual key at once (as SetKeyboardState).
    void setKeyState(int virtualKey, bool down);
    // Physical state of the left mouse button, as GetAsyncKeyState reports it.
    // Windows lets no program set it: there this does nothing.
    void setMouseButton(bool down);
    // Queues a message of the host's own for its window (dispatched to the window
    // procedure, which calls the function).
    void postCall(std::function<void()> call);
    // The same message, arriving once `milliseconds` of tick count have passed, as
    // input from elsewhere would (during a wait, say): a timer message on Windows;
    // on the stand-in a delayed post, which on the manual clock arrives when the
    // clock gets there.
    void postCallAfter(uint32_t milliseconds, std::function<void()> call);
    // Takes and dispatches every queued message, as a host's idle pump does.
    void pumpMessages();

    // --- Diagnostics -------------------------------------------------------------
    void noteProblem(const std::string& problem);

    // The host's inner state, defined in its own sources.
    struct State;

private:
    Host();
    ~Host();
    std::unique_ptr<State> state_;
    friend struct HostAccess;
};

// A host window: its pixels in a 32-bit top-down DIB, and its controls.
class Window {
public:
    int32_t width() const;
    int32_t height() const;
    uint32_t pixel(int32_t x, int32_t y) const;  // RGB colour (COLORREF)
    // The pixels, 4 bytes each (blue, green, red, 0), top row first.
    const uint8_t* pixels() const;
    int32_t stride() const;
    // Writes the window's pixels as a PNG file; on failure, the reason in `error`.
    bool savePng(const std::string& path, std::string* error = nullptr) const;

    // The window's inner state, defined in the host's sources.
    struct State;

private:
    friend class Host;
    friend struct HostAccess;
    Window() = default;
    std::unique_ptr<State> state_;

public:
    ~Window();
};

// Writes 32-bit BGRX pixels as a compressed 8-bit RGB PNG file (libpng on Linux,
// zlib on Windows). On failure returns false with the reason (the system's, when
// the file cannot be made) in `error`.
bool writePng(const std::string& path, const uint8_t* bgrx, int32_t width, int32_t height, int32_t stride,
              std::string* error = nullptr);

// Reads an 8-bit RGB or RGBA PNG file as 32-bit pixels (blue, green, red, 255),
// top row first, `width` pixels a row.
bool readPng(const std::string& path, std::vector<uint8_t>& bgrx, int32_t& width, int32_t& height,
             std::string* error = nullptr);

}  // namespace standin
