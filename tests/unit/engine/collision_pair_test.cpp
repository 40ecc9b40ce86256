// spritesCollide: touching and overlapping boxes, far-apart positions, and the
// word-parallel mask scan against the per-pixel test across word boundaries.
#include <random>

#include "collision_fixture.h"
#include "engine/sprites_collide.h"
#include "raster/image_mask.h"

namespace collision_test {
namespace {

using reference::makeMaskedImage;
using reference::plainSpritesCollide;

// Checks spritesCollide on pairs of sprites, first with answers worked out by hand, then against
// plainSpritesCollide, the per-pixel reference. The fixture owns the images and sprite records,
// and the function is called on them directly, without adding anything to the tracker. The
// far-position cases also hold the reference to fixed answers, since the random test at the end
// takes its expected values from it.
class SpritesCollideTest : public CollisionFixture {};

// A box covers X up to but not including X + width, so a spans 0 to 9 and a neighbour at 10 shares
// no pixel with it. At (9, 9) exactly one pixel is shared, which is enough.
TEST_F(SpritesCollideTest, BoxesThatOnlyTouchDoNotCollide) {
    OffscreenImage* image = solid(10, 10);
    SpriteData* a = sprite(0, 0, 1, image);
    EXPECT_FALSE(spritesCollide(a, sprite(10, 0, 2, image)));
    EXPECT_FALSE(spritesCollide(a, sprite(0, -10, 2, image)));
    EXPECT_FALSE(spritesCollide(a, sprite(10, 10, 2, image)));
    EXPECT_TRUE(spritesCollide(a, sprite(9, 9, 2, image)));
    // The boxes would overlap here, so only the missing image makes the answer false.
    EXPECT_FALSE(spritesCollide(a, sprite(5, 5, 2, nullptr)));
}

TEST_F(SpritesCollideTest, OneSharedColumnCollidesOnlyWhereBothAreOpaqueInOneRow) {
    // A's last column and B's first: A opaque in even rows there, B in the rows given.
    OffscreenImage* a = keep(makeMaskedImage(10, 10, [](int32_t x, int32_t y) { return x < 9 || y % 2 == 0; }));
    OffscreenImage* oddRows = keep(makeMaskedImage(10, 10, [](int32_t x, int32_t y) { return x > 0 || y % 2 == 1; }));
    OffscreenImage* row4 = keep(makeMaskedImage(10, 10, [](int32_t x, int32_t y) { return x > 0 || y == 4; }));
    SpriteData* left = sprite(0, 0, 1, a);
    // B at x 9 lays its column 0 on A's column 9, the only column they share. There A is opaque in
    // rows 0, 2, 4, 6 and 8 and oddRows in 1, 3, 5, 7 and 9, so no row has both.
    EXPECT_FALSE(spritesCollide(left, sprite(9, 0, 2, oddRows)));
    EXPECT_TRUE(spritesCollide(left, sprite(9, 0, 2, row4)));
    EXPECT_TRUE(spritesCollide(left, sprite(9, 1, 2, oddRows)));  // shifted a row: odd meets even
}

struct FarCase {
    const char* name;
    int32_t ax, ay, bx, by;
    bool collide;
};

// Positions cut to 16 bits would turn 65541 into 5 and report a hit that is not there. In the last
// case a right edge computed as INT32_MAX - 5 + 10 in int32_t would overflow.
TEST_F(SpritesCollideTest, PositionsAreTakenAtFullWidthSoFarSpritesNeverAlias) {
    const FarCase cases[] = {
        {"65536 apart in x", 65541, 0, 5, 0, false},
        {"40000 and its 16-bit alias", 40000, 0, 40000 - 65536, 0, false},
        {"65536 apart in y", 0, -70000, 0, -70000 + 65536, false},
        {"overlapping across 32767", 32760, 0, 32765, 0, true},
        {"overlapping across -32768", -32770, -32770, -32768, -32768, true},
        {"at the top of the range", 32757, 32757, 32760, 32760, true},
        {"near the 32-bit limit", INT32_MAX - 5, INT32_MIN, INT32_MAX - 2, INT32_MIN + 3, true},
    };
    OffscreenImage* image = solid(10, 10);
    for (const FarCase& c : cases) {
        SpriteData* a = sprite(c.ax, c.ay, 1, image);
        SpriteData* b = sprite(c.bx, c.by, 2, image);
        EXPECT_EQ(spritesCollide(a, b), c.collide) << c.name;
        EXPECT_EQ(spritesCollide(b, a), c.collide) << c.name;
        EXPECT_EQ(plainSpritesCollide(a, b), c.collide) << c.name;
    }
}

TEST_F(SpritesCollideTest, ImagesWithoutMaskAreOpaqueEverywhere) {
    OffscreenImage* plain = keep(reference::makeUnmaskedImage(70, 3));
    OffscreenImage* dot = keep(makeMaskedImage(70, 3, [](int32_t x, int32_t y) { return x == 66 && y == 2; }));
    SpriteData* a = sprite(0, 0, 1, plain);
    // The dot sits at column 66, past the first 64 columns. At -60 it lands on A's column 6; at
    // -67 it lands on -1, just outside A, although the boxes still share columns 0 to 2.
    EXPECT_TRUE(spritesCollide(a, sprite(-60, 0, 2, dot)));
    EXPECT_FALSE(spritesCollide(a, sprite(-67, 0, 2, dot)));
    EXPECT_TRUE(spritesCollide(a, sprite(69, 2, 2, plain)));
}

TEST_F(SpritesCollideTest, PixelsOutsideASmallerMaskCountAsOpaque) {
    auto image = reference::makeUnmaskedImage(20, 12);
    image->mask = new ImageMask(10, 6);  // all transparent, covering the top-left part only
    image->hasMask = true;
    OffscreenImage* partly = keep(std::move(image));
    OffscreenImage* dot = keep(makeMaskedImage(1, 1, [](int32_t, int32_t) { return true; }));
    SpriteData* a = sprite(0, 0, 1, partly);
    // (9, 5) is the last pixel the 10 by 6 mask covers; (10, 0) and (0, 6) are the first ones past
    // it to the right and below. (5, 8) lies within the mask's columns but under its last row, so
    // both limits matter.
    const std::pair<int32_t, int32_t> places[] = {{0, 0}, {9, 5}, {10, 0}, {0, 6}, {19, 11}, {5, 8}};
    for (auto [x, y] : places) {
        SpriteData* b = sprite(x, y, 2, dot);
        EXPECT_EQ(spritesCollide(a, b), x >= 10 || y >= 6) << x << "," << y;
        EXPECT_EQ(spritesCollide(a, b), plainSpritesCollide(a, b)) << x << "," << y;
    }
}

// Every opaque pixel of B is found under a fully opaque A, whatever the alignment:
// a single opaque pixel of B, at every column, with A at every sub-word offset.
TEST_F(SpritesCollideTest, ASingleOpaquePixelIsFoundAtEveryColumnAndOffset) {
    const int32_t kWidth = 130;
    std::vector<OffscreenImage*> dots;
    for (int32_t x = 0; x < kWidth; ++x)
        dots.push_back(keep(makeMaskedImage(kWidth, 2, [x](int32_t px, int32_t py) { return px == x && py == 1; })));
    for (int32_t width : {1, 63, 64, 65, 129}) {
        OffscreenImage* full = solid(width, 2);
        for (int32_t offset = 0; offset < 70; ++offset) {
            SpriteData* a = sprite(offset, 0, 1, full);
            for (int32_t x = 0; x < kWidth; ++x) {
                SpriteData* b = sprite(0, 0, 2, dots[x]);
                // A covers columns offset to offset + width - 1. With width 63 and offset 5 that
                // is 5 to 67: dot 67 hits, dot 68 does not.
                const bool expected = x >= offset && x < offset + width;
                ASSERT_EQ(spritesCollide(a, b), expected) << "width " << width << " offset " << offset << " dot " << x;
                ASSERT_EQ(spritesCollide(b, a), expected) << "width " << width << " offset " << offset << " dot " << x;
                // Dropping b at once keeps the deque from collecting 45500 records. a stays valid,
                // since pop_back on a deque leaves references to the other elements intact.
                sprites.pop_back();
            }
            sprites.pop_back();
        }
    }
}

// Sparse random masks of widths around word boundaries, B at the nine places
// where it overlaps A's corners, edges and middle, and at random places.
TEST_F(SpritesCollideTest, WordScanMatchesThePerPixelTestAcrossWordBoundaries) {
    const int32_t widths[] = {1, 7, 8, 9, 31, 32, 33, 63, 64, 65};
    std::mt19937 random(12345);
    int cases = 0, hits = 0;
    for (int32_t wA : widths) {
        for (int32_t wB : widths) {
            const int32_t hA = 1 + static_cast<int32_t>(random() % 5), hB = 1 + static_cast<int32_t>(random() % 5);
            for (int density : {2, 30}) {
                std::uniform_int_distribution<int> percent(0, 99);
                std::vector<uint8_t> bitsA(static_cast<size_t>(wA * hA)), bitsB(static_cast<size_t>(wB * hB));
                for (auto& v : bitsA) v = percent(random) < density;
                for (auto& v : bitsB) v = percent(random) < density;
                OffscreenImage* imageA =
                    keep(makeMaskedImage(wA, hA, [&](int32_t x, int32_t y) { return bitsA[y * wA + x] != 0; }));
                OffscreenImage* imageB =
                    keep(makeMaskedImage(wB, hB, [&](int32_t x, int32_t y) { return bitsB[y * wB + x] != 0; }));
                std::vector<std::pair<int32_t, int32_t>> places;
                // The outer places leave one column or row of overlap. With wA 65 and wB 9 the x
                // values are -8, where B's last column lies on A's first, 28, and 64, where B's
                // first lies on A's last.
                for (int32_t px : {-(wB - 1), (wA - wB) / 2, wA - 1})
                    for (int32_t py : {-(hB - 1), (hA - hB) / 2, hA - 1}) places.emplace_back(px, py);
                // The random x runs from 1 - wB to wA, so it includes wA itself, where the boxes
                // only touch. The cast comes before the subtraction because the generator's result
                // is unsigned.
                for (int k = 0; k < 20; ++k)
                    places.emplace_back(static_cast<int32_t>(random() % (wA + wB)) - wB + 1,
                                        static_cast<int32_t>(random() % (hA + hB)) - hB + 1);
                for (auto [px, py] : places) {
                    SpriteData* a = sprite(100, 50, 1, imageA);
                    SpriteData* b = sprite(100 + px, 50 + py, 2, imageB);
                    const bool expected = plainSpritesCollide(a, b);
                    ASSERT_EQ(spritesCollide(a, b), expected)
                        << "widths " << wA << "/" << wB << " heights " << hA << "/" << hB << " density " << density
                        << " at " << px << "," << py;
                    ASSERT_EQ(spritesCollide(b, a), expected);
                    ++cases;
                    hits += expected;
                }
            }
        }
    }
    // There are 10 * 10 * 2 * 29 = 5800 cases, so hits must lie strictly between 580 and 5220.
    // Otherwise a function stuck on one answer could agree with nearly all of them.
    EXPECT_GT(hits, cases / 10);  // both answers are well represented
    EXPECT_LT(hits, cases - cases / 10);
}

}  // namespace
}  // namespace collision_test
