// The references on real GDI: a destination made as the stand-in host makes a
// window, one whole-window BitBlt from a DIB of a given depth, and the literal
// two-pass GDI drawing of a scene (the path the library replaces).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "reference/gdi_sequence.h"
#include "scene_model.h"
#include "standin_host.h"

namespace bench {

// A 32-bit top-down DIB selected into a memory context, as the host's windows are.
class WindowDib {
public:
    WindowDib(int32_t width, int32_t height);
    ~WindowDib();
    WindowDib(const WindowDib&) = delete;
    WindowDib& operator=(const WindowDib&) = delete;
    HDC dc() const { return dc_; }

private:
    reference::GdiStore store_;
    HDC dc_;
    HGDIOBJ previous_;
};

// One width x height BitBlt into the window from a DIB of `depth` holding the
// backdrop tiled, the source's context made once.
class WindowBlit {
public:
    WindowBlit(standin::Host& host, standin::HostObject backdropTile, int32_t width, int32_t height, int32_t depth,
               const WindowDib& window);
    ~WindowBlit();
    WindowBlit(const WindowBlit&) = delete;
    WindowBlit& operator=(const WindowBlit&) = delete;
    void copy();

private:
    std::unique_ptr<reference::GdiStore> source_;
    HDC dc_;
    HGDIOBJ previous_;
    HDC window_;
};

// The literal GDI drawing of a frame at `depth`: the backdrop copied onto a back
// buffer, then for every sprite in the view, in model order, BitBlt SRCAND of its
// picture's 1-bit mask and SRCPAINT of the picture with white turned black; then
// one BitBlt of the back buffer into the window. Without kept contexts every copy
// binds its bitmaps to fresh memory contexts (the gdi_sequence steps); with them,
// each bitmap stays in a context of its own made once.
class LiteralFrame {
public:
    LiteralFrame(standin::Host& host, const std::vector<standin::HostObject>& pictures,
                 standin::HostObject backdropTile, int32_t width, int32_t height, int32_t depth, bool keptContexts);
    ~LiteralFrame();
    LiteralFrame(const LiteralFrame&) = delete;
    LiteralFrame& operator=(const LiteralFrame&) = delete;
    // Draws the sprites (positions in the field) with the view's left edge at viewX.
    void draw(const std::vector<SceneSprite>& sprites, int32_t size, int32_t viewX, HDC window);

private:
    // A bitmap with the context it stays selected into (kept contexts only).
    struct Bound {
        HBITMAP bitmap;
        HDC dc = nullptr;
        HGDIOBJ previous = nullptr;
    };
    void bind(Bound& b);
    static void release(Bound& b);

    int32_t width_, height_, tileWidth_;
    bool kept_;
    std::vector<std::unique_ptr<reference::GdiStore>> stores_;  // backdrop, back buffer, pictures
    std::vector<HBITMAP> masks_;
    Bound backdrop_, back_;
    std::vector<Bound> pictures_, pictureMasks_;
};

}  // namespace bench
