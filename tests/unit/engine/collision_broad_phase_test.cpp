// The check against the plain nested loops on scenes aimed at the broad phase's
// own paths: boxes sorted along a line of equal edges, more overlapping pairs than
// the lists hold, handlers that move sprites into and out of the running turn's
// box or move so many that the lists are rebuilt, images that change size under
// the same pointer, pictures made anew at a freed one's address, and scenes that
// stand still or change between checks, a few or most of their sprites, so that
// lists are kept or made again with their remembered pixel tests.
#include <cctype>
#include <random>
#include <sstream>
#include <utility>

#include "collision_fixture.h"
#include "engine/picture_cache.h"

namespace collision_test {
namespace {

// One copy of a scene, checked by one of the two trackers.
struct Copy {
    // A deque, because growing it at the end leaves earlier sprites where they are: HostObject and
    // the trackers hold pointers to them.
    std::deque<SpriteData> sprites;  // DrawnX holds each sprite's index
    // Each copy owns its pictures, so a handler that resizes or remakes one in this copy leaves
    // the other copy's scene alone.
    std::vector<std::unique_ptr<OffscreenImage>> images;
    std::vector<std::pair<int, int>> log;  // (s1, s2) by index, this check
    std::function<void(SpriteData*)> add, remove;
};

// One scene with its changes. The callbacks run once for each copy and must depend only on their
// arguments and the copy's own state; otherwise the two scenes drift apart and the logs differ for
// no fault of the tracker.
struct BroadCase {
    const char* name;
    // Fills a copy: sprites (members are those with a nonzero Group) and images.
    std::function<void(Copy&)> build;
    // Runs inside the handler: the copy, the number of the call in the check, s1, s2.
    std::function<void(Copy&, size_t, int, int)> during;
    // Runs between check `done` and the next one.
    std::function<void(Copy&, int)> between;
    // `between` also runs after the last check, so `done` goes from 0 to checks - 1, but no check
    // sees that last change.
    int checks;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's bytes.
void PrintTo(const BroadCase& c, std::ostream* out) {
    *out << c.name;
}

// The handler is passed as a bare function pointer and gets no context of its own, so the copy
// being checked is set here before each check.
Copy* gCopy = nullptr;
const BroadCase* gCase = nullptr;

// The casts hold because addSprite makes every sprite its own HostObject.
void recordCall(HostObject, HostObject s1, HostObject s2) {
    Copy& copy = *gCopy;
    const int a = static_cast<SpriteData*>(s1)->DrawnX, b = static_cast<SpriteData*>(s2)->DrawnX;
    copy.log.emplace_back(a, b);
    // The call is logged before the case acts, so size() - 1 is this call's number, counted from
    // 0, and the case's changes can't alter the recorded pair.
    if (gCase->during) gCase->during(copy, copy.log.size() - 1, a, b);
}

SpriteData& addSprite(Copy& copy, int32_t x, int32_t y, int32_t group, OffscreenImage* image) {
    SpriteData& s = copy.sprites.emplace_back();
    s.X = x;
    s.Y = y;
    s.Group = group;
    s.CachedImage = image;
    s.HostObject = &s;
    s.DrawnX = static_cast<int32_t>(copy.sprites.size() - 1);
    return s;
}

OffscreenImage* solidImage(Copy& copy, int32_t width, int32_t height) {
    copy.images.push_back(reference::makeMaskedImage(width, height, [](int32_t, int32_t) { return true; }));
    return copy.images.back().get();
}

// A size x size picture with a seeded pattern of opaque pixels, one in `in` of them.
OffscreenImage* patternImage(Copy& copy, int32_t size, uint32_t seed, uint32_t in) {
    // The pattern comes from wrapping unsigned arithmetic alone, so both copies get the same
    // pixels. Pixel (0, 0) is opaque for any seed, as 0 % in is 0.
    copy.images.push_back(reference::makeMaskedImage(
        size, size, [=](int32_t x, int32_t y) { return (uint32_t(x) * 2654435761u ^ uint32_t(y) * seed) % in == 0; }));
    return copy.images.back().get();
}

// Makes a picture of the copy anew at its address, with another pattern.
void remakeAt(OffscreenImage* image, int32_t size, uint32_t seed) {
    reference::remakeMaskedImage(
        image, size, size, [=](int32_t x, int32_t y) { return (uint32_t(x) * 40503u + uint32_t(y) * seed) % 7 == 0; });
    // The cases report every change of a picture, or of the picture a sprite shows, this way
    // before the next pair is tested.
    noteImageHandOver();
}

// count sprites of one solid size scattered over a field, groups 1 to 4.
void scatter(Copy& copy, uint32_t count, int32_t field, int32_t size, uint32_t seed) {
    std::mt19937 random(seed);
    OffscreenImage* image = solidImage(copy, size, size);
    // The compiler may draw the two coordinates in either order, but both copies run this same
    // code from the same seed and so still get equal scenes.
    for (uint32_t k = 0; k < count; ++k)
        addSprite(copy, static_cast<int32_t>(random() % static_cast<uint32_t>(field)),
                  static_cast<int32_t>(random() % static_cast<uint32_t>(field)), 1 + static_cast<int32_t>(k % 4),
                  image);
}

// Names must differ in their letters and digits, as the test names are made from these alone.
const BroadCase kCases[] = {
    {"a column of nearly equal x, moving between checks",
     [](Copy& c) {
         OffscreenImage* image = solidImage(c, 10, 10);
         // Boxes 10 high every 6 rows: sprite k overlaps k + 1 by 4 rows and misses k + 2, which
         // starts 12 below.
         for (int k = 0; k < 300; ++k) addSprite(c, 100 + k % 3, k * 6, 1 + k % 2, image);
     },
     nullptr,
     [](Copy& c, int) {
         // The step depends on the index only, so moves add up: sprites 0 to 4 move by -2, 0, 2,
         // -1 and 1 after every check.
         for (SpriteData& s : c.sprites) s.Y += static_cast<int32_t>(s.DrawnX * 7 % 5) - 2;
     },
     5},
    {"a row of neighbours, then a pile with more overlapping pairs than the lists take",
     [](Copy& c) {
         OffscreenImage* image = solidImage(c, 2, 2);
         // Boxes 2 wide, one column apart: each overlaps just its direct neighbours in the row.
         for (int k = 0; k < 700; ++k) addSprite(c, k, 5, 1 + k % 3, image);
     },
     nullptr,
     [](Copy& c, int) {
         // From the second check on, all 700 lie at (5, 5), which makes 700 * 699 / 2 = 244650
         // overlapping pairs.
         for (SpriteData& s : c.sprites) s.X = 5;
     },
     3},
    {"handlers move sprites into and out of the turn's box", [](Copy& c) { scatter(c, 200, 2000, 24, 11); },
     [](Copy& c, size_t call, int s1, int s2) {
         // 37 shares no factor with 200, so 200 calls in a row pick every sprite once: 0, 37, 74
         // and so on.
         SpriteData& mover = c.sprites[call * 37 % c.sprites.size()];
         // Three pixels off s1 with boxes of 24, the mover now overlaps s1 in the middle of its
         // turn; every third call also throws s2 out of reach.
         mover.X = c.sprites[s1].X + 3;
         mover.Y = c.sprites[s1].Y + 3;
         if (call % 3 == 0) c.sprites[s2].X += 500;
     },
     [](Copy& c, int done) {
         for (SpriteData& s : c.sprites) s.X += (s.DrawnX + done) % 3 - 1;
     },
     3},
    {"handlers move so many sprites that the lists are rebuilt", [](Copy& c) { scatter(c, 300, 600, 20, 12); },
     [](Copy& c, size_t call, int, int) {
         // 17 shares no factor with 300, so the 40 sprites moved in one call are all different,
         // each shifted by -20 to 20 on both axes.
         for (size_t t = 0; t < 40; ++t) {
             SpriteData& s = c.sprites[(call * 131 + t * 17) % c.sprites.size()];
             s.X += static_cast<int32_t>((call + t) % 41) - 20;
             s.Y += static_cast<int32_t>((call * 3 + t) % 41) - 20;
         }
     },
     nullptr, 2},
    {"images grow and shrink under the same pointer",
     [](Copy& c) {
         std::mt19937 random(13);
         for (int k = 0; k < 150; ++k) {
             std::vector<uint8_t> bits(256);
             // The bits are drawn beforehand, so the pattern doesn't depend on the order in which
             // the image maker asks for its pixels.
             for (auto& b : bits) b = random() % 100 < 60;
             c.images.push_back(
                 reference::makeMaskedImage(16, 16, [&](int32_t x, int32_t y) { return bits[y * 16 + x] != 0; }));
             addSprite(c, static_cast<int32_t>(random() % 700), static_cast<int32_t>(random() % 700), 1 + k % 3,
                       c.images.back().get());
         }
     },
     [](Copy& c, size_t call, int, int) {
         OffscreenImage* image = c.sprites[call * 53 % c.sprites.size()].CachedImage;
         if (image == nullptr) return;
         // Growth adds up when a picture is picked again; it lasts until the step between checks
         // resets every fifth picture to 16 x 16, while the others stay grown.
         if (call % 2 == 0)
             image->width += 20;  // past the mask: opaque there
         else
             image->height += 12;
         noteImageHandOver();
     },
     [](Copy& c, int) {
         for (size_t k = 0; k < c.sprites.size(); k += 5) {
             OffscreenImage* image = c.sprites[k].CachedImage;
             image->width = 16;
             image->height = 16;
         }
         noteImageHandOver();
     },
     3},
    {"a scene standing still, then changed between checks",
     [](Copy& c) {
         scatter(c, 400, 1500, 20, 14);
         solidImage(c, 60, 60);  // a larger picture for one of the changes
     },
     nullptr,
     [](Copy& c, int done) {
         // After checks 0 and 4 nothing is changed, so the second check meets the very scene of
         // the first. The sprites picked after checks 1 and 2 are 41 and 82.
         SpriteData& s = c.sprites[done * 41 % c.sprites.size()];
         if (done == 1) {  // onto another sprite
             s.X = c.sprites[7].X + 1;
             s.Y = c.sprites[7].Y + 1;
         } else if (done == 2) {  // another picture, larger
             s.CachedImage = c.images.back().get();
         } else if (done == 3) {  // the shared picture grows in place
             // Every sprite but number 82 still shows this picture, so one write widens almost all
             // boxes from 20 to 50.
             c.sprites[0].CachedImage->width += 30;
         }
         noteImageHandOver();
     },
     5},
    {"members leave and come back between checks", [](Copy& c) { scatter(c, 200, 500, 24, 15); }, nullptr,
     [](Copy& c, int done) {
         for (SpriteData& s : c.sprites) {
             // Sprite 35 leaves after check 0 (35 % 7 = 0) and returns after check 2 (35 % 11 =
             // 2). Sprite 0 does both after check 0 and so moves to the end of the order.
             if (s.DrawnX % 7 == done) c.remove(&s);
             if (s.DrawnX % 11 == done) c.add(&s);  // comes last, or stays where it is
             s.X += s.DrawnX % 5 - 2;
         }
     },
     4},
    {"a few sprites move between checks while the lists are kept", [](Copy& c) { scatter(c, 400, 900, 24, 17); },
     [](Copy& c, size_t call, int s1, int) {
         if (call % 9 == 0) c.sprites[s1].Y += 5;
     },
     [](Copy& c, int done) {
         // Five of the 400 sprites move each time: 0, 97, 194, 291 and 388 after check 0, the next
         // index up after check 1.
         for (size_t k = static_cast<size_t>(done); k < c.sprites.size(); k += 97) c.sprites[k].X += 13;
     },
     6},
    {"most sprites move between checks, the others keep their remembered tests",
     [](Copy& c) {
         std::mt19937 random(18);
         OffscreenImage* image = patternImage(c, 20, 7, 3);
         for (int k = 0; k < 300; ++k)
             addSprite(c, static_cast<int32_t>(random() % 300), static_cast<int32_t>(random() % 300), 1 + k % 4, image);
     },
     nullptr,
     [](Copy& c, int done) {
         // A third of the sprites rest, a different third after each check. After check 0 sprite 0
         // rests, 1 moves right and 2 moves left.
         for (SpriteData& s : c.sprites)
             if ((s.DrawnX + done) % 3 != 0) s.X += (s.DrawnX + done) % 2 ? 2 : -2;
     },
     5},
    {"89 large sprites in one group, standing still, then a few moving",
     [](Copy& c) {
         std::mt19937 random(19);
         OffscreenImage* image = patternImage(c, 128, 11, 5);
         // 89 sprites give 89 * 88 / 2 = 3916 possible pairs, and boxes of 128 on a field of 512
         // make many of them overlap.
         for (int k = 0; k < 89; ++k)
             addSprite(c, static_cast<int32_t>(random() % 512), static_cast<int32_t>(random() % 512), -1, image);
     },
     [](Copy& c, size_t call, int s1, int s2) {
         if (call % 50 == 7) c.sprites[s1].X += 3;
         if (call % 70 == 11) c.sprites[s2].Y -= 2;
     },
     [](Copy& c, int done) {
         // The first two steps add no movement to what the handlers did; later ones move a single
         // sprite, 26, 39 and then 52.
         if (done >= 2) c.sprites[static_cast<size_t>(done) * 13 % c.sprites.size()].X += 40;
     },
     5},
    {"pictures made anew at a freed one's address during and between checks",
     [](Copy& c) {
         std::mt19937 random(20);
         for (uint32_t k = 0; k < 4; ++k) patternImage(c, 24, 3 + k, 2);
         for (int k = 0; k < 200; ++k)
             addSprite(c, static_cast<int32_t>(random() % 400), static_cast<int32_t>(random() % 400), 1 + k % 3,
                       c.images[static_cast<size_t>(k) % 4].get());
     },
     [](Copy& c, size_t call, int, int) {
         // The size stays 24, so address and dimensions match the old picture and only the pixels
         // differ. Each picture is shared by 50 sprites.
         if (call % 23 == 5) remakeAt(c.images[call % 4].get(), 24, static_cast<uint32_t>(call));
     },
     [](Copy& c, int done) {
         if (done % 2 == 1)
             remakeAt(c.images[static_cast<size_t>(done) % 4].get(), 24, 100u + static_cast<uint32_t>(done));
     },
     6},
    {"far, negative and long sprites, moved by 65536",
     [](Copy& c) {
         std::mt19937 random(16);
         OffscreenImage* square = solidImage(c, 16, 16);
         OffscreenImage* longOne = solidImage(c, 3000, 4);
         for (int k = 0; k < 120; ++k) {
             // The right edges of the odd sprites reach past 32767 and the even ones start below
             // -32768, so coordinates cut to 16 bits would wrap.
             const int32_t x =
                 k % 2 ? 32760 - static_cast<int32_t>(random() % 40) : -40000 - static_cast<int32_t>(random() % 40);
             addSprite(c, x, -32770 + static_cast<int32_t>(random() % 40), k % 5 - 2, k % 10 == 0 ? longOne : square);
         }
     },
     [](Copy& c, size_t call, int s1, int) {
         // Adding 65536 leaves the low 16 bits as they were: -40000 becomes 25536, which looks the
         // same in 16 bits though the sprite is far away.
         if (call % 4 == 0) c.sprites[s1].X += 65536;
     },
     nullptr, 2},
};

class CollisionBroadPhaseTest : public CollisionFixture, public ::testing::WithParamInterface<BroadCase> {};

// Shows two calls before the difference and up to four from it on; the test on `from` keeps the
// unsigned subtraction from wrapping near the start.
std::string describe(const std::vector<std::pair<int, int>>& log, size_t from) {
    std::ostringstream out;
    for (size_t k = from > 2 ? from - 2 : 0; k < log.size() && k < from + 4; ++k)
        out << " (" << log[k].first << "," << log[k].second << ")";
    return out.str();
}

// Builds the scene twice, gives one copy to the fixture's tracker and the other to the plain
// loops, and compares the logs after every check, before either copy is changed for the next.
TEST_P(CollisionBroadPhaseTest, RaisesThePlainLoopsCalls) {
    const BroadCase& c = GetParam();
    gCase = &c;
    reference::PlainCollisionTracker plainTracker;
    Copy fast, plain;
    fast.add = [this](SpriteData* s) { tracker->addSprite(s); };
    fast.remove = [this](SpriteData* s) { tracker->removeSprite(s); };
    plain.add = [&](SpriteData* s) { plainTracker.addSprite(s); };
    plain.remove = [&](SpriteData* s) { plainTracker.removeSprite(s); };
    for (Copy* copy : {&fast, &plain}) {
        c.build(*copy);
        for (SpriteData& s : copy->sprites) copy->add(&s);
    }
    size_t total = 0;
    for (int check = 0; check < c.checks; ++check) {
        for (Copy* copy : {&fast, &plain}) {
            copy->log.clear();
            gCopy = copy;
            if (copy == &fast)
                tracker->checkCollisions(reinterpret_cast<void*>(&recordCall));
            else
                plainTracker.checkCollisions(reinterpret_cast<void*>(&recordCall), surface.Control);
        }
        // Ends at the first differing call, or at the end of the shorter log; the logs are equal
        // only if that is the end of both.
        size_t first = 0;
        while (first < fast.log.size() && first < plain.log.size() && fast.log[first] == plain.log[first]) ++first;
        ASSERT_TRUE(first == fast.log.size() && first == plain.log.size())
            << "check " << check << ": " << fast.log.size() << " calls against " << plain.log.size()
            << ", the first difference at call " << first << "\n  fast:" << describe(fast.log, first)
            << "\n  plain:" << describe(plain.log, first);
        total += fast.log.size();
        if (c.between)
            for (Copy* copy : {&fast, &plain}) c.between(*copy, check);
    }
    // Two empty logs compare equal, so a scene without collisions would pass without testing
    // anything.
    EXPECT_GT(total, 0u) << "the case raises no call";
    gCopy = nullptr;
    gCase = nullptr;
    // The tracker belongs to the fixture and outlives these local sprites, so it must let go of
    // them before they are destroyed.
    for (SpriteData& s : fast.sprites) tracker->removeSprite(&s);
}

INSTANTIATE_TEST_SUITE_P(Scenes, CollisionBroadPhaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BroadCase>& info) {
                             std::string name;
                             // GoogleTest doesn't accept spaces or commas in test names. The cast
                             // is needed because isalnum is undefined for negative char values.
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

}  // namespace
}  // namespace collision_test
