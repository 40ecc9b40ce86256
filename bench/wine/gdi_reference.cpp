// Window destinations, whole-window copies and the literal GDI frame.
#include "gdi_reference.h"

namespace bench {
namespace {

using reference::GdiStore;

// The host picture's pixels in a store of `depth`, converted by GDI from 32 bits.
std::unique_ptr<GdiStore> storeOf(standin::Host& host, standin::HostObject picture, int32_t depth) {
    const int32_t width = host.pictureWidth(picture), height = host.pictureHeight(picture);
    auto rgb = std::make_unique<GdiStore>(width, height, 32);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = rgb->row(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t colour = host.picturePixel(picture, x, y);  // red in the low byte
            // DIB pixels lie in memory as blue, green, red, so the host's order is reversed:
            // colour 0x112233, whose red is 0x33, is written as the bytes 0x11, 0x22, 0x33.
            row[4 * x + 0] = static_cast<uint8_t>(colour >> 16);
            row[4 * x + 1] = static_cast<uint8_t>(colour >> 8);
            row[4 * x + 2] = static_cast<uint8_t>(colour);
        }
    }
    if (depth == 32) return rgb;
    auto store = std::make_unique<GdiStore>(width, height, depth);
    reference::gdiCopyBitmap(rgb->bitmap, 0, 0, width, height, store->bitmap, 0, 0, SRCCOPY);
    return store;
}

// A width x height store of `depth` with the tile repeated over it from (0, 0).
std::unique_ptr<GdiStore> tiledStore(standin::Host& host, standin::HostObject tile, int32_t width, int32_t height,
                                     int32_t depth) {
    std::unique_ptr<GdiStore> one = storeOf(host, tile, depth);
    auto store = std::make_unique<GdiStore>(width, height, depth);
    // The steps are the tile's own size, so it must not be zero. Copies at the right and bottom
    // edges may reach past the store and are clipped: with a 64-pixel tile and height 480 the last
    // row starts at 448.
    for (int32_t y = 0; y < height; y += one->height)
        for (int32_t x = 0; x < width; x += one->width)
            reference::gdiCopyBitmap(one->bitmap, 0, 0, one->width, one->height, store->bitmap, x, y, SRCCOPY);
    return store;
}

}  // namespace

WindowDib::WindowDib(int32_t width, int32_t height) : store_(width, height, 32) {
    dc_ = CreateCompatibleDC(nullptr);
    // The context's original bitmap is kept because it has to be selected back before the context
    // is deleted.
    previous_ = SelectObject(dc_, store_.bitmap);
}

WindowDib::~WindowDib() {
    // This body runs before store_ is destroyed, so the bitmap is already out of the context by
    // then.
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
}

// Only the window's context handle is kept, so the WindowDib must outlive this object.
WindowBlit::WindowBlit(standin::Host& host, standin::HostObject backdropTile, int32_t width, int32_t height,
                       int32_t depth, const WindowDib& window)
    : source_(tiledStore(host, backdropTile, width, height, depth)), window_(window.dc()) {
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, source_->bitmap);
}

WindowBlit::~WindowBlit() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
}

// One SRCCOPY of the whole source, finished before returning.
void WindowBlit::copy() {
    BitBlt(window_, 0, 0, source_->width, source_->height, dc_, 0, 0, SRCCOPY);
    // GDI may batch calls, so without the flush a caller's clock could stop before the pixels have
    // moved.
    GdiFlush();
}

LiteralFrame::LiteralFrame(standin::Host& host, const std::vector<standin::HostObject>& pictures,
                           standin::HostObject backdropTile, int32_t width, int32_t height, int32_t depth,
                           bool keptContexts)
    : width_(width), height_(height), tileWidth_(host.pictureWidth(backdropTile)), kept_(keptContexts) {
    // One tile more than the view across, so that any horizontal view offset is one copy.
    stores_.push_back(tiledStore(host, backdropTile, width + tileWidth_, height, depth));
    stores_.push_back(std::make_unique<GdiStore>(width, height, depth));
    // The Bound entries hold bare handles into stores_, whose first two elements must stay the
    // backdrop and the back buffer.
    backdrop_.bitmap = stores_[0]->bitmap;
    back_.bitmap = stores_[1]->bitmap;
    bind(backdrop_);
    bind(back_);
    for (standin::HostObject picture : pictures) {
        stores_.push_back(storeOf(host, picture, depth));
        const GdiStore& store = *stores_.back();
        masks_.push_back(reference::gdiBuildMask(store.bitmap, store.width, store.height));
        // A picture and its mask share one index, the one SceneSprite::picture selects in draw().
        pictures_.push_back({store.bitmap});
        pictureMasks_.push_back({masks_.back()});
    }
    for (Bound& b : pictures_) bind(b);
    for (Bound& b : pictureMasks_) bind(b);
}

// Contexts go first because GDI does not delete a bitmap that is still selected into one; the
// masks follow here, and stores_ is destroyed after this body.
LiteralFrame::~LiteralFrame() {
    release(backdrop_);
    release(back_);
    for (Bound& b : pictures_) release(b);
    for (Bound& b : pictureMasks_) release(b);
    for (HBITMAP mask : masks_) DeleteObject(mask);
}

// Selects the bitmap into a context of its own, when contexts are kept.
void LiteralFrame::bind(Bound& b) {
    // The context then stays null, which release() takes as nothing to undo.
    if (!kept_) return;
    b.dc = CreateCompatibleDC(nullptr);
    b.previous = SelectObject(b.dc, b.bitmap);
}

// Gives the bitmap back from its context and deletes the context.
void LiteralFrame::release(Bound& b) {
    if (b.dc == nullptr) return;
    SelectObject(b.dc, b.previous);
    DeleteDC(b.dc);
}

void LiteralFrame::draw(const std::vector<SceneSprite>& sprites, int32_t size, int32_t viewX, HDC window) {
    // The remainder takes the sign of viewX, so the tile width is added to bring it into 0 to
    // tileWidth_ - 1: with a 64-pixel tile, -10 gives 54 and 130 gives 2.
    const int32_t backdropX = ((viewX % tileWidth_) + tileWidth_) % tileWidth_;
    const auto inView = [&](const SceneSprite& s) {
        // A sprite counts as soon as one pixel shows: at size 32 a view position of -31 is drawn
        // and -32 is not, and in a 640-pixel view 640 is out.
        return s.x - viewX < width_ && s.x - viewX + size > 0 && s.y < height_ && s.y + size > 0;
    };
    if (!kept_) {
        reference::gdiCopyBitmap(backdrop_.bitmap, backdropX, 0, width_, height_, back_.bitmap, 0, 0, SRCCOPY);
        for (const SceneSprite& s : sprites)
            if (inView(s))
                reference::gdiMaskedCopy(pictures_[s.picture].bitmap, pictureMasks_[s.picture].bitmap, 0, 0, size, size,
                                         back_.bitmap, s.x - viewX, s.y);
        reference::gdiDrawBitmap(back_.bitmap, width_, height_, window, 0, 0);
        return;
    }
    BitBlt(back_.dc, 0, 0, width_, height_, backdrop_.dc, backdropX, 0, SRCCOPY);
    for (const SceneSprite& s : sprites) {
        if (!inView(s)) continue;
        // The mask has to black out the sprite's shape before the picture is ORed in. A red pixel
        // ORed straight onto green would come out yellow, and masking afterwards would erase the
        // picture.
        BitBlt(back_.dc, s.x - viewX, s.y, size, size, pictureMasks_[s.picture].dc, 0, 0, SRCAND);
        BitBlt(back_.dc, s.x - viewX, s.y, size, size, pictures_[s.picture].dc, 0, 0, SRCPAINT);
    }
    BitBlt(window, 0, 0, width_, height_, back_.dc, 0, 0, SRCCOPY);
    GdiFlush();
}

}  // namespace bench
