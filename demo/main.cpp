// The demo host program: loads the plug-in into the stand-in host and plays the
// game, headless by default (a seeded input script, pictures of chosen frames)
// or in a real window with --window.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "diagnostic_switches.h"
#include "game.h"
#include "live_view.h"
#include "options.h"
#include "picture_files.h"
#include "present_counter.h"

namespace {

#ifndef _WIN32
// The manual clock moves one millisecond each time it is read, so that the frame
// loop runs at full speed while its pacing is still exercised.
void advanceOneMillisecond(void*) {
    Win32SubAdvanceTickCount(1);
}
#endif

// Whether a window can be shown; if not, says why the demo plays headless.
bool windowAvailable() {
    if (!demo::liveViewSupported()) {
        std::printf("demo: this build has no window support (it was built without X11): playing headless\n");
        return false;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::printf("demo: no display (DISPLAY is not set): playing headless\n");
        return false;
    }
    if (!demo::liveViewPossible()) {
        std::printf("demo: cannot connect to the display %s: playing headless\n", display);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    demo::Options options;
    std::string error;
    if (!demo::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "demo: %s (demo --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(demo::usageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("SpriteSurface demo %s\n", SPRITESURFACE_VERSION);
        return 0;
    }

    const bool live = options.window && windowAvailable();
    demo::GameSettings settings;
    settings.seed = options.seed;
    settings.depth = options.depth;
    settings.grid = options.grid;
    // A window without a frame limit plays until Esc or a click, and plays the
    // keyboard unless asked for the script.
    settings.frames = live && !options.framesGiven ? 0 : options.frames;
    if (!live && settings.frames == 0) {
        std::printf("demo: --frames 0 needs a window: playing %d frames\n", demo::kDefaultFrames);
        settings.frames = demo::kDefaultFrames;
    }
    if (!demo::chooseShots(options, settings.frames, settings.shots, error)) {
        std::fprintf(stderr, "demo: %s\n", error.c_str());
        return 2;
    }
    settings.scriptedInput = !live || options.scripted;
#ifdef _WIN32
    // Posted key messages do not change a Windows thread's keyboard state.
    settings.keysAsMessages = false;
#else
    // Headless, the manual clock leaves many passes between frames, so every key
    // message is dispatched before the next frame. A window runs on the real
    // clock, where a slow frame could start before its message is taken.
    settings.keysAsMessages = !live;
#endif

    // The folder is ready before the game starts, or the demo does not start.
    demo::PictureFolder folder(options.outDir, live ? "window" : "frame");
    if (!folder.prepare(error)) {
        std::fprintf(stderr, "demo: cannot write pictures to %s\n", error.c_str());
        return 1;
    }
    settings.pictures = &folder;

    demo::setDiagnosticSwitches(options);
    standin::Host& host = standin::Host::instance();
    const std::string pluginPath = standin::Host::defaultPluginPath();
    if (!standin::loadPluginCountingPresents(host, pluginPath)) {
        std::fprintf(stderr, "demo: cannot load the plug-in %s\n", pluginPath.c_str());
        return 1;
    }

    demo::Game game(host, settings);
    std::unique_ptr<demo::LiveView> view;
    if (!game.start()) {
        std::fprintf(stderr, "demo: the plug-in registered no SpriteSurface control\n");
        return 1;
    }
    if (live) {
        view = demo::openLiveView(host, *game.window(), [&game] { game.stop(); });
        if (view == nullptr) {
            std::fprintf(stderr, "demo: the display went away\n");
            return 1;
        }
        game.afterFrame = [&view] {
            view->show();
            view->poll();
        };
    }

#ifndef _WIN32
    if (!live) {
        // The statistics still time the frames' work in real time.
        Win32SubUseManualClock(TRUE);
        Win32SubCounterFollowsManualClock(FALSE);
        Win32SubSetTickHook(&advanceOneMillisecond, nullptr);
    }
#endif
    auto started = std::chrono::steady_clock::now();
    game.run();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    game.settle();
#ifndef _WIN32
    if (!live) {
        Win32SubSetTickHook(nullptr, nullptr);
        Win32SubCounterFollowsManualClock(TRUE);
        Win32SubUseManualClock(FALSE);
    }
#endif
    demo::printDiagnosticLines();
    std::fflush(stdout);

    if (view != nullptr && options.hold) {
        view->show();
        std::printf("holding after frame %d: Esc, a click or closing the window ends the demo\n", game.framesMade());
        std::fflush(stdout);
        while (!view->quitRequested()) {
            view->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    host.setMouseButton(false);

    int problems = game.finish();
    view.reset();
    // Frees every host object, the ones already released included.
    host.reset();
    std::printf("played %d frames in %.2f s\n", game.framesMade(), seconds);
    if (game.pictures().empty()) {
        std::printf("no pictures written\n");
    } else {
        std::printf("pictures in %s:", folder.shownPath().c_str());
        for (const std::string& path : game.pictures())
            std::printf(" %s", std::filesystem::path(path).filename().string().c_str());
        std::printf("\n");
    }
    return problems == 0 ? 0 : 1;
}
