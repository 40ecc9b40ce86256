// Memory the library cannot have. One program (a surface with handlers, enough
// sprites and pictures to grow every list past its step, collisions, frames,
// scrolling, a depth change, closes) runs again and again, and in run k the k-th
// allocation that the plug-in's own code asks for fails, until a run asks for
// fewer. In every run the plug-in must neither crash nor throw to the host, must
// report nothing (no diagnostic text: those are for device contexts), must keep
// the reference balance, and every sprite the program holds must end up either
// properly on the surface or on none. The rule the library keeps: an operation
// whose memory cannot be had changes nothing it cannot complete (a list that
// cannot grow keeps its elements and answers false), and the next operation
// tries again.
//
// Failures are injected through the program's replaced global operator new and
// its own malloc: the loaded plug-in's calls reach them, and only calls made from the
// plug-in's own code fail. This needs the dynamic linker's symbol interposition
// (Linux); a Windows DLL carries its own allocator, so there the test is skipped.
// Under AddressSanitizer malloc belongs to the sanitizer, so only operator new
// is replaced there.
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "allocation/allocation_hook.h"
#include "plugin_test.h"

#if defined(__linux__)
#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#define REPLACE_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REPLACE_MALLOC 0
#endif
#endif
#ifndef REPLACE_MALLOC
#define REPLACE_MALLOC 1
#endif

extern "C" void* __libc_malloc(size_t size);

namespace {

// The injection's state: armed only around the program's calls.
struct Injection {
    bool armed = false;
    bool inside = false;  // dladdr itself may allocate
    const void* pluginBase = nullptr;
    long seen = 0;    // the plug-in's allocations since arming
    long failAt = 0;  // 1-based; 0 fails none
    long failed = 0;
};
Injection gInjection;

// True when this allocation, asked for by code at `caller`, is to fail.
bool failHere(const void* caller) {
    Injection& in = gInjection;
    if (!in.armed || in.inside || in.pluginBase == nullptr) return false;
    in.inside = true;
    Dl_info info{};
    const bool plugin = dladdr(caller, &info) != 0 && info.dli_fbase == in.pluginBase;
    in.inside = false;
    if (!plugin) return false;
    if (++in.seen != in.failAt) return false;
    ++in.failed;
    return true;
}

// The hook of the replaced operator new: the allocations the plug-in's code asks for.
bool failHook(const void* caller) {
    return failHere(caller);
}

}  // namespace

#if REPLACE_MALLOC
extern "C" void* malloc(size_t size) {
    if (failHere(__builtin_return_address(0))) return nullptr;
    return __libc_malloc(size);
}
#endif

namespace {

using pictures::kRed;
using standin::HostObject;

class AllocationFailure : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        void* entry = dlsym(RTLD_DEFAULT, "TARNPluginMain");
        Dl_info info{};
        if (entry == nullptr || dladdr(entry, &info) == 0) {
            // The plug-in was loaded privately: find it by its path.
            void* handle = dlopen(standin::Host::defaultPluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
            entry = handle != nullptr ? dlsym(handle, "TARNPluginMain") : nullptr;
            if (entry != nullptr) dladdr(entry, &info);
            if (handle != nullptr) dlclose(handle);
        }
        gInjection = Injection{};
        gInjection.pluginBase = info.dli_fbase;
        ASSERT_NE(gInjection.pluginBase, nullptr) << "the plug-in's code is not found";
        setAllocationHook(&failHook);
    }
    void TearDown() override {
        gInjection.armed = false;
        setAllocationHook(nullptr);
        PluginTest::TearDown();
    }

    // Arms the injection for the program's calls, disarmed for the test's checks.
    void arm(bool on) { gInjection.armed = on; }

    // The program; returns the number of allocations the plug-in asked for.
    long runProgram(long failAt) {
        gInjection.seen = 0;
        gInjection.failed = 0;
        gInjection.failAt = failAt;
        std::vector<HostObject> pictureList;
        for (int i = 0; i < 20; ++i) pictureList.push_back(makePicture(4 + i % 5, 4 + i % 3, kRed));
        Win32SubClearDebugText();

        arm(true);
        standin::Window* window = host.newWindow(300, 200);
        HostObject control = host.newControl(window, "SpriteSurface", 0, 0, 300, 200);
        int collisions = 0;
        host.onCollision(control, [&collisions](HostObject, HostObject, HostObject) { ++collisions; });
        host.onPaintTile(control, [this](HostObject, HostObject g, int32_t x, int32_t) {
            if (g != nullptr) host.graphicsFillRect(g, 0, 0, 64, 64, x % 2 == 0 ? 0x808080 : 0x404040);
        });
        host.onNextFrame(control, [this](HostObject c) { host.call(c, "Stop"); });
        host.openControl(control);
        host.setPicture(control, "Backdrop", pictureList[0]);
        std::vector<HostObject> sprites;
        for (int i = 0; i < 70; ++i) {
            HostObject s =
                own(host.call<HostObject>(control, "NewSprite", pictureList[i % 20], (i % 10) * 20, (i / 10) * 20));
            if (s == nullptr) continue;
            host.setInteger(s, "Group", i % 3 - 1);
            sprites.push_back(s);
        }
        HostObject loose = own(host.newInstance("Sprite"));
        host.setPicture(loose, "Image", pictureList[19]);
        host.call(control, "Attach", loose);
        host.call(control, "Update");
        for (size_t i = 0; i < sprites.size(); i += 3) host.setInteger(sprites[i], "X", 5 + static_cast<int32_t>(i));
        host.postCall([this, control] { host.call(control, "Stop"); });
        host.call(control, "Run");
        host.call(control, "Scroll", 70, -30);
        host.setInteger(control, "Depth", 16);
        host.call(control, "Update");
        for (size_t i = 0; i < sprites.size(); i += 4) host.call(sprites[i], "Close");
        host.call(control, "PaintTile", 1, 1);
        host.call(control, "Update");
        host.redrawControl(control);
        arm(false);

        EXPECT_STREQ(Win32SubDebugText(), "") << "run " << failAt;
        if (failAt == 0) {
            EXPECT_EQ(sprites.size(), 70u);
            EXPECT_GT(collisions, 0);
            EXPECT_EQ(window->pixel(31, 31), kRed) << "the sixth sprite, neither moved nor closed, after the scroll";
        }
        // Every sprite is on the surface, where it is drawn over the backdrop, or on none.
        for (HostObject s : sprites) EXPECT_GE(host.refCount(s), 1);
        host.closeControl(control);
        for (HostObject s : sprites) EXPECT_EQ(host.refCount(s), 1) << "run " << failAt << ": only the program's";
        EXPECT_EQ(host.refCount(loose), 1) << "run " << failAt;
        for (HostObject p : pictureList) EXPECT_EQ(host.refCount(p), 1) << "run " << failAt;
        return gInjection.seen;
    }
};

TEST_F(AllocationFailure, EveryAllocationOfTheProgramMayFail) {
    const long total = runProgram(0);
    closeAll();
    ASSERT_GT(total, 20) << "the program makes the plug-in allocate";
    RecordProperty("allocations", static_cast<int>(total));
    for (long k = 1; k <= total; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total) + " failed");
        runProgram(k);
        EXPECT_EQ(gInjection.failed, 1);
        expectCleanLifetimes();
        if (HasFailure()) break;
    }
}

}  // namespace

#else

TEST(AllocationFailure, EveryAllocationOfTheProgramMayFail) {
    GTEST_SKIP() << "allocation failures are injected through the dynamic linker's interposition";
}

#endif
