// The fixture shared by the tests that run the plug-in in the stand-in host:
// surfaces on windows, pictures and sprites the test owns, and at the end of
// every test the reference balance: after the test's controls are closed and its
// own references dropped, no object may be left alive and no lifetime problem
// (use after free, unlock below zero, unbalanced picture locks) may have occurred.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "pictures.h"
#include "standin_host.h"

class HostFixture : public ::testing::Test {
protected:
    standin::Host& host = standin::Host::instance();

    // A window holding a SpriteSurface control of w x h at (left, top), opened.
    // The window is at least windowWidth x windowHeight and always holds the control.
    standin::HostObject makeSurface(int w = 200, int h = 100, int left = 0, int top = 0, int windowWidth = 0,
                                    int windowHeight = 0);
    // The window of a control made here (or by the host).
    standin::Window* windowOf(standin::HostObject control) const { return host.windowOf(control); }

    // One change of a sprite as a program makes it: kind 0 moves it by (a, b),
    // kind 1 puts it at screen position (a, b), kind 2 shows `picture`.
    void changeSprite(standin::HostObject sprite, int kind, int32_t a, int32_t b, standin::HostObject picture);

    // Objects whose one reference the test hands to the fixture, dropped by closeAll.
    standin::HostObject own(standin::HostObject object);
    // Takes an object back from the fixture (the test drops its reference itself).
    void disown(standin::HostObject object);
    // A picture of one colour, owned by the fixture.
    standin::HostObject makePicture(int32_t width, int32_t height, uint32_t colour = pictures::kWhite,
                                    int32_t depth = 32);
    // A new Sprite instance, owned by the fixture.
    standin::HostObject makeSprite();

    // Closes every control made here that is still open (last first), then drops
    // every reference the fixture owns (last first).
    void closeAll();
    // closeAll, then the lifetime report must be clean.
    void expectCleanLifetimes();

    void TearDown() override { expectCleanLifetimes(); }

private:
    std::vector<standin::HostObject> controls_;
    std::vector<standin::HostObject> owned_;
};
