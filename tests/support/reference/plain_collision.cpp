// Plain collision detection: every pair, every pixel, in the order of the nested loops.
#include "reference/plain_collision.h"

#include <algorithm>
#include <new>
#include <random>

#include "host/host_routines.h"
#include "raster/image_mask.h"
#include "raster/offscreen_image.h"

namespace reference {

// Decides collisions by brute force, so that a faster implementation can be compared with it, and
// builds the images and scenes for such runs. The tracker keeps one lock on each sprite it adds
// until that sprite is removed, and checkCollisions adds a second lock for as long as handlers may
// run. The pair test compares boxes in 64 bits and narrows just the offsets inside an image to 16
// bits.
bool plainSpritesCollide(const SpriteData* a, const SpriteData* b) {
    OffscreenImage* imageA = a->CachedImage;
    OffscreenImage* imageB = b->CachedImage;
    if (imageA == nullptr || imageB == nullptr) return false;
    const int64_t xA = a->X, yA = a->Y, rA = xA + imageA->width, bA = yA + imageA->height;
    const int64_t xB = b->X, yB = b->Y, rB = xB + imageB->width, bB = yB + imageB->height;
    // Boxes that merely touch get past this test but share no pixels: with A ending at 10 and B
    // starting at 10, left and right are both 10 and the loops below do not run.
    if (rA < xB || rB < xA || bA < yB || bB < yA) return false;
    const int64_t left = std::max(xA, xB), right = std::min(rA, rB);
    const int64_t top = std::max(yA, yB), bottom = std::min(bA, bB);
    // Each common pixel is turned into an offset in either image. With A at X 10 and B at X 15,
    // left is 15, so c = 0 reads column 5 of A and column 0 of B.
    for (int64_t r = 0; r < bottom - top; ++r)
        for (int64_t c = 0; c < right - left; ++c)
            if (imageA->isOpaque(static_cast<int16_t>(left - xA + c), static_cast<int16_t>(top - yA + r)) &&
                imageB->isOpaque(static_cast<int16_t>(left - xB + c), static_cast<int16_t>(top - yB + r)))
                return true;
    return false;
}

// Adding a sprite twice returns before the lock, so one removal balances it.
void PlainCollisionTracker::addSprite(SpriteData* sprite) {
    if (sprite->Group == 0) return;
    if (std::find(members.begin(), members.end(), sprite) != members.end()) return;
    members.push_back(sprite);
    host::TARNLockObject(sprite->HostObject);
}

// The entry leaves the list before its lock is dropped, since that may be the last reference. A
// sprite not in the list is not unlocked.
void PlainCollisionTracker::removeSprite(SpriteData* sprite) {
    for (size_t k = members.size(); k-- > 0;) {
        if (members[k] != sprite) continue;
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(k));
        host::TARNUnlockObject(sprite->HostObject);
        return;
    }
}

void PlainCollisionTracker::groupChanged(SpriteData* sprite) {
    if (sprite->Group != 0)
        addSprite(sprite);
    else
        removeSprite(sprite);
}

void PlainCollisionTracker::checkCollisions(void* handler, HostObject control, PairTest collide) {
    if (handler == nullptr || members.size() < 2) return;
    auto raise = reinterpret_cast<void (*)(HostObject, HostObject, HostObject)>(handler);
    // The handler may add, remove or regroup sprites. The copy keeps the loop's indices valid, and
    // its locks keep removed sprites alive until the loop ends.
    const std::vector<SpriteData*> snapshot = members;
    for (SpriteData* s : snapshot) host::TARNLockObject(s->HostObject);
    // Pairs run from the last added down, each once: three members give (2,1), (2,0), (1,0).
    for (size_t i = snapshot.size(); i-- > 0;) {
        SpriteData* a = snapshot[i];
        const int32_t groupA = a->Group;
        if (groupA == 0 || a->CachedImage == nullptr) continue;
        for (size_t j = i; j-- > 0;) {
            SpriteData* b = snapshot[j];
            if (b->CachedImage == nullptr) continue;
            const int32_t groupB = b->Group;
            // Equal groups are skipped unless negative: 2 with 2 is not tested, 2 with 3 is, and
            // so is -1 with -1.
            if (groupA >= 0 && groupB >= 0 && groupA == groupB) continue;
            if (!collide(a, b)) continue;
            raise(control, a->HostObject, b->HostObject);
            // The handler may have taken the image of a away, and the other pairs of a need it.
            if (a->CachedImage == nullptr) break;
        }
    }
    for (SpriteData* s : snapshot) host::TARNUnlockObject(s->HostObject);
}

namespace {

// Gives a maskless image the mask of opaque(x, y).
void addMask(OffscreenImage& image, const OpaqueAt& opaque) {
    auto* mask = new ImageMask(image.width, image.height);
    std::vector<uint8_t> transparent(static_cast<size_t>(std::max(image.width, 0)));
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) transparent[x] = opaque(x, y) ? 0 : 1;
        mask->setRow(y, transparent.data());
    }
    mask->finish();
    image.mask = mask;
    image.hasMask = true;
}

}  // namespace

std::unique_ptr<OffscreenImage> makeMaskedImage(int32_t width, int32_t height, const OpaqueAt& opaque) {
    auto image =
        std::make_unique<OffscreenImage>(static_cast<int16_t>(width), static_cast<int16_t>(height), int16_t{8});
    addMask(*image, opaque);
    return image;
}

void remakeMaskedImage(OffscreenImage* image, int32_t width, int32_t height, const OpaqueAt& opaque) {
    // The old image is gone before opaque is called, so opaque must not read from it.
    image->~OffscreenImage();
    new (image) OffscreenImage(static_cast<int16_t>(width), static_cast<int16_t>(height), int16_t{8});
    addMask(*image, opaque);
}

std::unique_ptr<OffscreenImage> makeUnmaskedImage(int32_t width, int32_t height) {
    return std::make_unique<OffscreenImage>(static_cast<int16_t>(width), static_cast<int16_t>(height), int16_t{8});
}

std::unique_ptr<OffscreenImage> makeDiscImage(int32_t diameter) {
    const int64_t d = diameter;
    return makeMaskedImage(diameter, diameter, [d](int32_t x, int32_t y) {
        // Doubled coordinates keep pixel centres whole. For diameter 4, pixel (0, 0) gives (-3,
        // -3) and 18 > 16, so it is transparent; (1, 0) gives (-1, -3) and 10, so it is opaque.
        const int64_t dx = 2 * int64_t{x} + 1 - d, dy = 2 * int64_t{y} + 1 - d;
        return dx * dx + dy * dy <= d * d;
    });
}

void buildDiscScene(DiscScene& scene, uint32_t count, int32_t field, int32_t diameter, uint32_t seed) {
    scene.disc = makeDiscImage(diameter);
    scene.sprites.assign(count, SpriteData{});
    std::mt19937 random(seed);
    // Keeps discs inside the field: 2000 - 32 allows 0 to 1968. A field smaller than the disc puts
    // them all at 0.
    std::uniform_int_distribution<int32_t> position(0, std::max(field - diameter, 0));
    std::uniform_int_distribution<int32_t> group(1, 4);
    for (SpriteData& s : scene.sprites) {
        s.X = position(random);
        s.Y = position(random);
        s.Group = group(random);
        s.HostObject = &s;
        s.CachedImage = scene.disc.get();
    }
}

}  // namespace reference
