// Host windows (pixels in a 32-bit top-down DIB, one Graphics, the controls on
// it), class instances and controls with their zero-filled records, and the
// calls of the control hooks.
#include <cstring>

#include "host_state.h"

namespace standin {
namespace {

constexpr uint32_t kWindowGrey = RGB(128, 128, 128);

using Hook = void (*)(HostObject);

// A hook slot of the control's registered class; null when empty.
Hook hookOf(const ObjectEntry& entry, int slot) {
    // Looked up by name at each call, so the hook comes from the registration in force now, not
    // from the one at the control's creation.
    const ControlInfo* info = Host::instance().registeredControl(entry.className);
    // The slot is an index into the 25 hooks of ControlInfo and is not checked here, so callers
    // must pass 0 to 24.
    return info == nullptr ? nullptr : reinterpret_cast<Hook>(info->hooks[slot]);
}

// Calls a hook slot of a live control; null slots are skipped.
void callHook(HostObject control, int slot, const char* action) {
    ObjectEntry* entry = liveEntry(control, action);
    if (entry == nullptr) return;
    // An instance's className names a class, not a control, so the kind is checked before the hook
    // lookup and a mismatch is recorded as a problem.
    if (entry->kind != ObjectKind::Control) {
        Host::instance().noteProblem(std::string(action) + " on a " + kindName(entry->kind));
        return;
    }
    if (Hook hook = hookOf(*entry, slot)) hook(control);
}

}  // namespace

void destroyWindow(Window& window) {
    Window::State& w = HostAccess::window(&window);
    if (w.dc != nullptr) {
        // GDI does not delete a bitmap that is still selected into a context, so the old one goes
        // back first, then the context is deleted, then the bitmap. The null checks let newWindow
        // call this on a half-built window.
        SelectObject(w.dc, w.previousBitmap);
        DeleteDC(w.dc);
    }
    if (w.bitmap != nullptr) DeleteObject(w.bitmap);
    w.dc = nullptr;
    w.bitmap = nullptr;
    // The pixel memory goes with the bitmap. A null here makes pixel answer CLR_INVALID and
    // savePng report an error, and a second call finds nothing left to delete.
    w.bits = nullptr;
    w.controls.clear();
}

// Defined here because the unique_ptr needs the complete Window::State to delete it, while the
// public header only declares that type.
Window::~Window() = default;

int32_t Window::width() const {
    return state_->width;
}

int32_t Window::height() const {
    return state_->height;
}

uint32_t Window::pixel(int32_t x, int32_t y) const {
    if (state_->bits == nullptr || x < 0 || y < 0 || x >= state_->width || y >= state_->height) return CLR_INVALID;
    // GDI may batch drawing calls, so they are flushed before the pixel memory is read directly;
    // otherwise the latest drawing could be missing.
    GdiFlush();
    return decodePixel(32, readPixel(state_->bits, state_->stride, 32, x, y));
}

const uint8_t* Window::pixels() const {
    GdiFlush();
    return state_->bits;
}

int32_t Window::stride() const {
    return state_->stride;
}

bool Window::savePng(const std::string& path, std::string* error) const {
    if (state_->bits == nullptr) {
        if (error != nullptr) *error = "the window has no pixels";
        return false;
    }
    // Goes through pixels() rather than the raw pointer to get its flush before the file is
    // written.
    return writePng(path, pixels(), state_->width, state_->height, state_->stride, error);
}

Window* Host::newWindow(int32_t width, int32_t height) {
    // 32767 is also the largest value that the 16-bit fields of HostRect can hold.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
    // Owned by this local until it is moved into the host's list, so the early returns below free
    // the window once destroyWindow has released its GDI objects.
    std::unique_ptr<Window> window = HostAccess::makeWindow();
    HostAccess::attachState(window.get());
    Window::State& w = HostAccess::window(window.get());
    w.width = width;
    w.height = height;
    if (!makeDib(width, height, 32, &w.bitmap, &w.bits, &w.stride)) {
        destroyWindow(*window);
        return nullptr;
    }
    fillPixels(w.bits, w.stride, 32, width, height, 0, 0, width, height, encodePixel(32, kWindowGrey));
    w.dc = CreateCompatibleDC(nullptr);
    if (w.dc == nullptr) {
        destroyWindow(*window);
        return nullptr;
    }
    // Kept for destroyWindow, which must select it back before deleting the context.
    w.previousBitmap = SelectObject(w.dc, w.bitmap);
    // The window's object and its Graphics are held by the host until reset.
    w.object = allocateObject(ObjectKind::Window, 0);
    // Records that one reference is the host's own, so that lifetimeReport can leave out objects
    // nobody else holds.
    anyEntry(w.object)->hostHeld = 1;
    w.graphics = newGraphics(nullptr, window.get());
    anyEntry(w.graphics)->hostHeld = 1;
    // Moving the unique_ptr does not move the Window, so the pointer already given to newGraphics
    // stays valid.
    state_->windows.push_back(std::move(window));
    return state_->windows.back().get();
}

HostObject Host::newInstance(const std::string& className) {
    const ClassInfo* info = registeredClass(className);
    if (info == nullptr) return nullptr;
    HostObject object = allocateObject(ObjectKind::Instance, info->dataSize);
    // Set before the constructor runs, because the constructor may call back into the host with
    // this object.
    anyEntry(object)->className = className;
    // A class registered with a null constructor is allowed; its instance just keeps the
    // zero-filled record.
    if (auto constructor = reinterpret_cast<void (*)(HostObject)>(info->constructor)) constructor(object);
    return object;
}

HostObject Host::newControl(Window* window, const std::string& controlName, int32_t left, int32_t top, int32_t width,
                            int32_t height) {
    const ControlInfo* info = registeredControl(controlName);
    if (info == nullptr || window == nullptr) return nullptr;
    HostObject control = allocateObject(ObjectKind::Control, info->dataSize);
    ObjectEntry* entry = anyEntry(control);
    entry->className = controlName;
    entry->hostHeld = 1;  // the window's reference
    // The window and bounds are stored before the constructor hook is called, so a hook that asks
    // for GetControlBounds or the control's Graphics gets real answers.
    entry->window = window;
    entry->left = left;
    entry->top = top;
    entry->width = width;
    entry->height = height;
    HostAccess::window(window).controls.push_back(control);
    callHook(control, 0, "constructor hook");
    return control;
}

void Host::openControl(HostObject control) {
    callHook(control, 9, "open control");
}

void Host::redrawControl(HostObject control) {
    callHook(control, 2, "redraw control");
}

void Host::closeControl(HostObject control) {
    // Marked closed before the hook runs, so code called from the hook already sees controlClosed
    // answer true. The mark is set even when the close slot is empty.
    if (ObjectEntry* entry = liveEntry(control, "close control")) entry->closed = true;
    callHook(control, 10, "close control");
}

bool Host::controlClosed(HostObject control) const {
    // Uses anyEntry, because asking about a freed or unknown control is a fair question here and
    // simply answers true.
    ObjectEntry* entry = anyEntry(control);
    return entry == nullptr || entry->freed || entry->closed;
}

void Host::setControlBounds(HostObject control, int32_t left, int32_t top, int32_t width, int32_t height) {
    ObjectEntry* entry = liveEntry(control, "set control bounds");
    if (entry == nullptr || entry->kind != ObjectKind::Control) return;
    // Only the stored numbers change; no hook is called, so a caller that wants the control drawn
    // at its new place calls redrawControl itself.
    entry->left = left;
    entry->top = top;
    entry->width = width;
    entry->height = height;
}

Window* Host::windowOf(HostObject control) const {
    ObjectEntry* entry = anyEntry(control);
    return entry == nullptr ? nullptr : entry->window;
}

}  // namespace standin
