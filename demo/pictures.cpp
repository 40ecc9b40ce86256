// Picture builders: discs, diamonds and stars drawn row by row, one fill per run.
#include "pictures.h"

#include <cstdlib>

#include "block_font.h"

namespace demo {
namespace {

// Fills, row by row, the pixels of a size x size picture for which inside(dx, dy)
// holds, dx and dy being twice the offset from the picture's centre (so that the
// centre of an even-sized picture lies between pixels).
template <typename Inside>
void fillShape(Host& host, HostObject picture, int32_t size, uint32_t colour, Inside inside) {
    for (int32_t y = 0; y < size; ++y) {
        int32_t x = 0;
        while (x < size) {
            if (!inside(2 * x + 1 - size, 2 * y + 1 - size)) {
                ++x;
                continue;
            }
            int32_t start = x;
            while (x < size && inside(2 * x + 1 - size, 2 * y + 1 - size)) ++x;
            host.fillPictureRect(picture, start, y, x - start, 1, colour);
        }
    }
}

// A disc of radius r (in half pixels) around the centre.
auto disc(int32_t r) {
    return [r](int32_t dx, int32_t dy) { return dx * dx + dy * dy <= r * r; };
}

// A diamond reaching r half pixels from the centre.
auto diamond(int32_t r) {
    return [r](int32_t dx, int32_t dy) { return std::abs(dx) + std::abs(dy) <= r; };
}

// A disc with an outline and a highlight.
HostObject makeBall(Host& host, int32_t size, int32_t depth, uint32_t outline, uint32_t body, uint32_t shine) {
    HostObject p = host.newPicture(size, size, depth);
    fillShape(host, p, size, outline, disc(size));
    fillShape(host, p, size, body, disc(size - 4));
    host.fillPictureRect(p, size / 4, size / 4, size / 6, size / 6, shine);
    return p;
}

// A spiked ball: a disc with four spikes along the axes and four shorter ones
// along the diagonals.
HostObject makeHazard(Host& host, int32_t depth) {
    const int32_t s = kHazardSize;
    HostObject p = host.newPicture(s, s, depth);
    fillShape(host, p, s, rgb(102, 0, 102), [s](int32_t dx, int32_t dy) {
        int32_t ax = std::abs(dx), ay = std::abs(dy);
        bool axis = (ax <= 3 && ay <= s) || (ay <= 3 && ax <= s);
        bool diagonal = std::abs(ax - ay) <= 3 && ax + ay <= s + 6;
        return axis || diagonal || dx * dx + dy * dy <= (s - 8) * (s - 8);
    });
    fillShape(host, p, s, rgb(204, 51, 204), disc(s - 12));
    host.fillPictureRect(p, s / 2 - 3, s / 2 - 3, 3, 3, rgb(255, 204, 255));
    return p;
}

// An eight-pointed star: a burst of a popped sprite.
HostObject makeBurst(Host& host, int32_t size, int32_t depth) {
    HostObject p = host.newPicture(size, size, depth);
    auto star = [size](int32_t reach) {
        return [size, reach](int32_t dx, int32_t dy) {
            int32_t ax = std::abs(dx), ay = std::abs(dy);
            int32_t r = size * reach / 100;
            return ax + ay <= r || (ax <= r / 6 + 1 && ay <= r) || (ay <= r / 6 + 1 && ax <= r) ||
                   (std::abs(ax - ay) <= r / 8 + 1 && ax + ay <= r * 4 / 3);
        };
    };
    fillShape(host, p, size, rgb(255, 102, 0), star(100));
    fillShape(host, p, size, rgb(255, 204, 0), star(60));
    fillShape(host, p, size, rgb(255, 255, 153), disc(size / 5));
    return p;
}

}  // namespace

SpritePictures makeSpritePictures(Host& host, int32_t depth) {
    SpritePictures p;
    p.blue = makeBall(host, kTeamSize, depth, rgb(0, 0, 102), rgb(51, 102, 255), rgb(204, 255, 255));
    p.red = host.newPicture(kTeamSize, kTeamSize, depth);
    fillShape(host, p.red, kTeamSize, rgb(102, 0, 0), diamond(kTeamSize));
    fillShape(host, p.red, kTeamSize, rgb(255, 51, 51), diamond(kTeamSize - 6));
    fillShape(host, p.red, kTeamSize, rgb(255, 204, 204), diamond(4));
    p.hazard = makeHazard(host, depth);
    p.player = makeBall(host, kPlayerSize, depth, rgb(0, 0, 0), rgb(255, 204, 0), rgb(255, 255, 204));
    host.fillPictureRect(p.player, 9, 18, 14, 4, rgb(51, 51, 0));
    p.playerHit = makeBall(host, kPlayerSize, depth, rgb(0, 0, 0), rgb(255, 102, 51), rgb(255, 204, 153));
    host.fillPictureRect(p.playerHit, 9, 18, 14, 4, rgb(102, 0, 0));
    p.burst = makeBurst(host, kBurstSize, depth);
    p.burstSmall = makeBurst(host, kBurstSize / 2, depth);
    return p;
}

void releaseSpritePictures(Host& host, SpritePictures& p) {
    for (HostObject* picture : {&p.blue, &p.red, &p.hazard, &p.player, &p.playerHit, &p.burst, &p.burstSmall}) {
        if (*picture != nullptr) host.unlock(*picture);
        *picture = nullptr;
    }
}

HostObject makeBackdrop(Host& host, int32_t depth) {
    const int32_t w = 96, h = 80;
    HostObject p = host.newPicture(w, h, depth);
    host.fillPicture(p, rgb(153, 204, 153));
    // Diagonal bands, two pixels thick, then a sprinkle of darker dots.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t band = 0; band < w + h; band += 24) {
            int32_t x = band - y;
            if (x > -2 && x < w) host.fillPictureRect(p, x, y, 2, 1, rgb(153, 204, 102));
        }
    }
    for (int32_t y = 5; y < h; y += 20)
        for (int32_t x = (y / 20 % 2) * 12 + 6; x < w; x += 24) host.fillPictureRect(p, x, y, 2, 2, rgb(102, 153, 102));
    return p;
}

HostObject makeScorePanel(Host& host, int32_t depth, std::string_view text) {
    const int32_t scale = 2;
    const int32_t w = textWidth(text, scale) + 12, h = textHeight(scale) + 10;
    HostObject p = host.newPicture(w, h, depth);
    // A rounded panel: the four corner pixels stay white, so transparent.
    host.fillPictureRect(p, 1, 0, w - 2, h, rgb(0, 0, 51));
    host.fillPictureRect(p, 0, 1, w, h - 2, rgb(0, 0, 51));
    host.fillPictureRect(p, 2, 2, w - 4, 1, rgb(51, 51, 102));
    FillRect fill = [&host, p](int32_t x, int32_t y, int32_t fw, int32_t fh, uint32_t colour) {
        host.fillPictureRect(p, x, y, fw, fh, colour);
    };
    drawText(fill, text, 6, 5, scale, rgb(255, 255, 102));
    return p;
}

}  // namespace demo
