// The shared fixture's helpers and its end-of-test reference check.
#include "host_fixture.h"

#include <algorithm>

standin::HostObject HostFixture::makeSurface(int w, int h, int left, int top, int windowWidth, int windowHeight) {
    // The window grows to hold the surface: 200 wide at left 10 needs at least 210. A negative
    // left counts as 0, so the window is still at least as wide as the surface.
    standin::Window* window =
        host.newWindow(std::max(windowWidth, std::max(left, 0) + w), std::max(windowHeight, std::max(top, 0) + h));
    if (window == nullptr) {
        ADD_FAILURE() << "no window for a surface of " << w << " x " << h;
        return nullptr;
    }
    standin::HostObject control = host.newControl(window, "SpriteSurface", left, top, w, h);
    if (control == nullptr) {
        ADD_FAILURE() << "no SpriteSurface control (is the control registered?)";
        return nullptr;
    }
    // Listed before it is opened; closeAll closes what is in this list.
    controls_.push_back(control);
    host.openControl(control);
    return control;
}

// Takes over the caller's reference without adding one. Each entry is unlocked once, so an object
// listed twice needs two references.
standin::HostObject HostFixture::own(standin::HostObject object) {
    if (object != nullptr) owned_.push_back(object);
    return object;
}

void HostFixture::changeSprite(standin::HostObject sprite, int kind, int32_t a, int32_t b,
                               standin::HostObject picture) {
    // Kind 0 moves by a and b, kind 1 places at a and b, and any other kind sets the picture,
    // where null is allowed.
    if (kind == 0) {
        host.setInteger(sprite, "X", host.getInteger(sprite, "X") + a);
        host.setInteger(sprite, "Y", host.getInteger(sprite, "Y") + b);
    } else if (kind == 1) {
        host.setInteger(sprite, "ScreenX", a);
        host.setInteger(sprite, "ScreenY", b);
    } else {
        host.setPicture(sprite, "Image", picture);
    }
}

void HostFixture::disown(standin::HostObject object) {
    auto found = std::find(owned_.rbegin(), owned_.rend(), object);
    // A reverse iterator's base lies one past its element, hence the step: for index 2, base is 3,
    // and after next it is 2. Only the latest entry goes, and its reference is not released.
    if (found != owned_.rend()) owned_.erase(std::next(found).base());
}

standin::HostObject HostFixture::makePicture(int32_t width, int32_t height, uint32_t colour, int32_t depth) {
    standin::HostObject picture = own(pictures::solid(width, height, colour, depth));
    if (picture == nullptr) ADD_FAILURE() << "no picture of " << width << " x " << height << " x " << depth;
    return picture;
}

standin::HostObject HostFixture::makeSprite() {
    standin::HostObject sprite = own(host.newInstance("Sprite"));
    if (sprite == nullptr) ADD_FAILURE() << "no Sprite instance (is the class registered?)";
    return sprite;
}

void HostFixture::closeAll() {
    // Controls close before the objects are unlocked, newest first. Those that a test closed
    // itself are skipped.
    for (auto control = controls_.rbegin(); control != controls_.rend(); ++control)
        if (!host.controlClosed(*control)) host.closeControl(*control);
    controls_.clear();
    for (auto object = owned_.rbegin(); object != owned_.rend(); ++object) host.unlock(*object);
    // With both lists empty a second call does nothing, so tests may call this in a loop and again
    // at the end.
    owned_.clear();
}

void HostFixture::expectCleanLifetimes() {
    // The fixture's own references must go first, or the report would count them.
    closeAll();
    standin::LifetimeReport report = host.lifetimeReport();
    EXPECT_TRUE(report.clean()) << report.text();
}
