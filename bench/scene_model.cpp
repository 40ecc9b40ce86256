// Sprite and backdrop pictures, and the sprite model of the benchmark scenes.
#include "scene_model.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace bench {

// Tests the pixel's centre, hence the 0.5, against circles that scale with `size`. At size 32 the
// disc has radius 15.36 around (16, 16), so pixel (0, 0) is outside; pixel (10, 12) falls in the
// left hole around (10.88, 12.16) and is not opaque either.
bool spriteOpaque(int32_t size, int32_t x, int32_t y) {
    const auto inside = [](double px, double py, double cx, double cy, double r) {
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
    };
    const double px = x + 0.5, py = y + 0.5, s = size;
    if (!inside(px, py, s / 2, s / 2, 0.48 * s)) return false;
    return !inside(px, py, 0.34 * s, 0.38 * s, 0.08 * s) && !inside(px, py, 0.66 * s, 0.38 * s, 0.08 * s);
}

standin::HostObject makeSpritePicture(standin::Host& host, int32_t size, uint32_t seed, int32_t depth) {
    standin::HostObject picture = host.newPicture(size, size, depth);  // white
    std::mt19937 random(seed);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            // Skipped pixels draw no random number, so a change to the shape also shifts the
            // colours of the pixels after it.
            if (!spriteOpaque(size, x, y)) continue;
            // Each colour byte ends up between 0x20 and 0x7F. White must stay out because it
            // stands for the transparent part.
            const uint32_t colour = (random() & 0x7F7F7F) | 0x202020;  // varied, never white
            host.setPicturePixel(picture, x, y, colour);
        }
    }
    return picture;
}

standin::HostObject makeBackdropPicture(standin::Host& host, int32_t width, int32_t height) {
    standin::HostObject picture = host.newPicture(width, height, 32);
    host.fillPicture(picture, 0x406080);
    for (int32_t y = 0; y < height; y += 16)
        for (int32_t x = (y / 16) % 2 * 16; x < width; x += 32) host.fillPictureRect(picture, x, y, 16, 16, 0x2050A0);
    return picture;
}

std::vector<SceneSprite> sceneSprites(uint32_t count, uint32_t moving, int32_t fieldWidth, int32_t fieldHeight,
                                      int32_t size, int32_t pictures, uint32_t seed) {
    std::mt19937 random(seed);
    // The distributions need a field at least as large as a sprite, and at least one picture.
    std::uniform_int_distribution<int32_t> x(0, fieldWidth - size), y(0, fieldHeight - size);
    std::uniform_int_distribution<int32_t> speed(1, 3), sign(0, 1), priority(0, 3), picture(0, pictures - 1);
    std::vector<SceneSprite> sprites(count);
    for (SceneSprite& s : sprites) {
        // Braces evaluate left to right, so the draws come in a fixed order and a seed gives the
        // same scene again.
        s = {x(random), y(random), speed(random), speed(random), priority(random), picture(random)};
        if (sign(random)) s.vx = -s.vx;
        if (sign(random)) s.vy = -s.vy;
    }
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), random);
    // Stops the sprites from position `moving` of the shuffled order on: 0 stops them all, `count`
    // or more stops none.
    for (uint32_t k = moving; k < count; ++k) sprites[order[k]].vx = sprites[order[k]].vy = 0;
    // Stable, so sprites of equal priority keep the order in which they were generated.
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const SceneSprite& a, const SceneSprite& b) { return a.priority < b.priority; });
    return sprites;
}

void stepSprites(std::vector<SceneSprite>& sprites, int32_t fieldWidth, int32_t fieldHeight, int32_t size) {
    for (SceneSprite& s : sprites) {
        // Turns round before moving. In a field of 640 with size 32 the limit is 608: from x = 607
        // with vx = 3, the step to 610 is refused, vx becomes -3 and x becomes 604.
        if (s.x + s.vx < 0 || s.x + s.vx > fieldWidth - size) s.vx = -s.vx;
        if (s.y + s.vy < 0 || s.y + s.vy > fieldHeight - size) s.vy = -s.vy;
        s.x += s.vx;
        s.y += s.vy;
    }
}

}  // namespace bench
