// Faults the call-sequence fuzzer found, each as the smallest program that
// showed it. The fixture's reference check catches what a case leaks.
#include "plugin_test.h"

namespace {

using standin::HostObject;

class FuzzRegressions : public PluginTest {};

// A closed surface never runs its close hook again, so whatever it took after
// closing would be held for ever: NewSprite and Attach leave it alone.
TEST_F(FuzzRegressions, ClosedSurfaceTakesNoSprite) {
    HostObject surface = makeSurface(64, 64);
    HostObject picture = makePicture(8, 8, pictures::kRed);
    HostObject loose = makeSprite();
    host.closeControl(surface);
    EXPECT_EQ(host.call<HostObject>(surface, "NewSprite", picture, 0, 0), nullptr);
    host.call(surface, "Attach", loose);
    EXPECT_EQ(host.refCount(loose), 1);
    EXPECT_EQ(host.refCount(picture), 1);
}

}  // namespace
