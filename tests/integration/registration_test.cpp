// What the plug-in registers, read through the stand-in host: the order of the
// calls, every property, method, event and hook of the class and the control,
// and in the 32-bit build the records byte for byte at the host's offsets.
#include <cstring>
#include <string>
#include <vector>

#include "plugin_test.h"

namespace {

// Checks the registration twice over: first as the host decoded it into ClassInfo and ControlInfo,
// then, in 32-bit builds, as raw words of the plug-in's own records. Both passes compare against
// the same tables, so a change to a property, method or event is made in one place. The layout
// test pins the offsets that the decoding uses. The last tests make surfaces and show that shared
// storage and event tags work in use. An accessor equal to kStandard, all bits set, means the host
// reads or writes the field itself.
constexpr uintptr_t kStandard = UINTPTR_MAX;

struct ExpectedProperty {
    const char* group;  // null: no group
    const char* name;
    const char* type;
    uint32_t flags;
    // True when the accessor holds the all-bits-set mark, false when it is an address in the
    // plug-in. Neither kind is null.
    bool standardGetter;
    bool standardSetter;
    // With standard access, the byte offset of the field in the instance record as laid out with
    // 32-bit pointers. Otherwise it is a plain number: SurfaceLeft, SurfaceTop, SurfaceWidth and
    // SurfaceHeight carry 0 to 3.
    uint32_t param;
};

// The order counts, since entries are compared index by index. Group, Priority and Image are read
// straight from the record but written through the plug-in, while ScreenX and ScreenY go through
// it both ways.
const std::vector<ExpectedProperty> kSpriteProperties = {
    {nullptr, "Group", "Integer", 0, true, false, 12},   {nullptr, "Priority", "Integer", 0, true, false, 8},
    {nullptr, "Image", "Picture", 0, true, false, 16},   {nullptr, "Y", "Integer", 0, true, true, 4},
    {nullptr, "X", "Integer", 0, true, true, 0},         {nullptr, "ScreenY", "Integer", 0, false, false, 0},
    {nullptr, "ScreenX", "Integer", 0, false, false, 0},
};

// ClickToStop and ClickToClose both name offset 4, so they are two names for one field; their
// flags differ.
const std::vector<ExpectedProperty> kSurfaceProperties = {
    {"Behavior", "FrameSpeed", "Integer", 0, true, true, 8},
    {"Behavior", "ClickToStop", "Boolean", 0, true, true, 4},
    {"Behavior", "ClickToClose", "Boolean", 2, true, true, 4},
    {"Appearance", "Backdrop", "Picture", 0, true, false, 0},
    {"Appearance", "Depth", "Integer", 0, true, false, 12},
    {"Appearance", "SurfaceWidth", "Integer", 0, false, false, 2},
    {"Appearance", "SurfaceHeight", "Integer", 0, false, false, 3},
    {"Appearance", "SurfaceLeft", "Integer", 0, false, false, 0},
    {"Appearance", "SurfaceTop", "Integer", 0, false, false, 1},
    {nullptr, "ScrollY", "Integer", 2, true, true, 20},
    {nullptr, "ScrollX", "Integer", 2, true, true, 16},
};

// Compared as whole strings, so spacing, letter case and parameter names all count. Entries 1 and
// 2, Close and Stop, must stay at those indexes, because the control test compares their handlers
// by position.
const std::vector<std::string> kSurfaceMethods = {
    "Run",
    "Close",
    "Stop",
    "NewSprite(Image as Picture, X as Integer, Y as Integer) as Sprite",
    "Attach(s as Sprite)",
    "KeyTest(KeyCode as Integer) as Boolean",
    "Scroll(dx as Integer, dy as Integer)",
    "Update",
    "PaintTile(XPos as Integer, YPos as Integer)",
};

// The mix of "As" and "as" is part of the expected text, as the comparison is exact.
const std::vector<std::string> kSurfaceEvents = {
    "PaintTile(g As Graphics, xpos As Integer, ypos as Integer)",
    "NextFrame()",
    "Collision(s1 as Sprite, s2 as Sprite)",
};

// Checks properties as read by the host against the expected table.
void expectProperties(const std::vector<standin::PropertyInfo>& actual, const std::vector<ExpectedProperty>& expected) {
    // A mismatch returns from this helper before actual is indexed past its end; the calling test
    // itself goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("property " + std::to_string(i) + " " + expected[i].name);
        const standin::PropertyInfo& p = actual[i];
        EXPECT_EQ(p.hasGroup, expected[i].group != nullptr);
        // The expected group may be null, which must not be compared as text.
        if (expected[i].group != nullptr) {
            EXPECT_EQ(p.group, expected[i].group);
        }
        EXPECT_EQ(p.name, expected[i].name);
        EXPECT_EQ(p.type, expected[i].type);
        EXPECT_EQ(p.flags, expected[i].flags);
        EXPECT_EQ(p.getter == kStandard, expected[i].standardGetter);
        EXPECT_EQ(p.setter == kStandard, expected[i].standardSetter);
        // Standard access also has to be marked, so a zero accessor is an error for either kind.
        EXPECT_NE(p.getter, 0u);
        EXPECT_NE(p.setter, 0u);
        // A standard-access param is a record offset, which widens with the pointers.
        if (sizeof(void*) == 4 || (!expected[i].standardGetter && !expected[i].standardSetter)) {
            EXPECT_EQ(p.param, expected[i].param);
        }
    }
}

// The host's record size in a 32-bit build; a record with wider pointers elsewhere.
void expectRecordSize(uint32_t actual, uint32_t hostSize) {
    if (sizeof(void*) == 4) {
        EXPECT_EQ(actual, hostSize);
    } else {
        // Wider pointers can only make the record larger, so the 32-bit size serves as a lower
        // bound.
        EXPECT_GE(actual, hostSize);
    }
}

// A 32-bit field of a record at a byte offset.
uint32_t word(const void* record, uint32_t offset) {
    uint32_t value;
    // Copying the bytes avoids a read through a pointer of the wrong type or alignment.
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, 4);
    return value;
}

// A text field of a record at a byte offset (32-bit build only).
std::string text(const void* record, uint32_t offset) {
    // The word is taken as a whole address, which holds only where pointers are 32 bits wide. Zero
    // becomes the text "<null>", the same mark expectRawProperties uses for a property without a
    // group.
    auto address = reinterpret_cast<const char*>(static_cast<uintptr_t>(word(record, offset)));
    return address == nullptr ? "<null>" : address;
}

// Follows a 32-bit address field to the array it points to, under the same width restriction as
// text; a zero word gives null.
const void* pointer(const void* record, uint32_t offset) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(word(record, offset)));
}

// Property records at the host's offsets: 40 bytes each.
void expectRawProperties(const void* array, const std::vector<ExpectedProperty>& expected) {
    // The number of records read comes from the expected table. The callers check the count stored
    // in the class or control record separately, 7 for the sprite and 11 for the surface.
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("raw property " + std::to_string(i) + " " + expected[i].name);
        // Record 2, for example, starts at byte 80.
        const uint8_t* p = static_cast<const uint8_t*>(array) + 40 * i;
        EXPECT_EQ(text(p, 0), expected[i].group != nullptr ? expected[i].group : "<null>");
        EXPECT_EQ(text(p, 4), expected[i].name);
        EXPECT_EQ(text(p, 8), expected[i].type);
        EXPECT_EQ(word(p, 12), expected[i].flags);
        // In a 32-bit build this value is kStandard as stored in the record.
        EXPECT_EQ(word(p, 16) == 0xFFFFFFFFu, expected[i].standardGetter);
        EXPECT_EQ(word(p, 20) == 0xFFFFFFFFu, expected[i].standardSetter);
        EXPECT_EQ(word(p, 24), expected[i].param);
        // Together with the fields above, these three words account for all 40 bytes of the
        // record.
        for (uint32_t zero : {28u, 32u, 36u}) EXPECT_EQ(word(p, zero), 0u) << "byte " << zero;
    }
}

class Registration : public PluginTest {};

// The list is compared as a whole, so an extra or repeated registration fails as well as a wrong
// order.
TEST_F(Registration, VersionFiveFirstThenTheClassThenTheControl) {
    EXPECT_EQ(host.pluginVersion(), 5);
    EXPECT_EQ(host.registrationOrder(), (std::vector<std::string>{"version", "class:Sprite", "control:SpriteSurface"}));
}

TEST_F(Registration, SpriteClass) {
    const standin::ClassInfo* sprite = host.registeredClass("Sprite");
    // The pointer is dereferenced from here on, so a missing class has to end the test.
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->version, 5u);
    // 56 is the size in a 32-bit build; elsewhere the record may be larger.
    expectRecordSize(sprite->dataSize, 56);
    EXPECT_NE(sprite->constructor, 0u);
    EXPECT_TRUE(sprite->zeroFieldsAreZero);
    expectProperties(sprite->properties, kSpriteProperties);
    ASSERT_EQ(sprite->methods.size(), 1u);
    EXPECT_EQ(sprite->methods[0].declaration, "Close");
    EXPECT_NE(sprite->methods[0].handler, 0u);
}

TEST_F(Registration, SurfaceControl) {
    const standin::ControlInfo* surface = host.registeredControl("SpriteSurface");
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->version, 5u);
    expectRecordSize(surface->dataSize, 136);
    // The second pointer is one past the last of the four numbers.
    EXPECT_EQ(std::vector<uint32_t>(surface->hostNumbers, surface->hostNumbers + 4),
              (std::vector<uint32_t>{188, 189, 256, 192}));
    EXPECT_TRUE(surface->zeroFieldsAreZero);
    expectProperties(surface->properties, kSurfaceProperties);

    // Ends the test on a wrong count, before the loop and the handler comparison below index the
    // methods.
    ASSERT_EQ(surface->methods.size(), kSurfaceMethods.size());
    for (size_t i = 0; i < kSurfaceMethods.size(); ++i) {
        EXPECT_EQ(surface->methods[i].declaration, kSurfaceMethods[i]) << "method " << i;
        EXPECT_NE(surface->methods[i].handler, 0u) << kSurfaceMethods[i];
    }
    EXPECT_EQ(surface->methods[1].handler, surface->methods[2].handler) << "Close and Stop share a handler";

    ASSERT_EQ(surface->events.size(), kSurfaceEvents.size());
    for (size_t i = 0; i < kSurfaceEvents.size(); ++i)
        EXPECT_EQ(surface->events[i].declaration, kSurfaceEvents[i]) << "event " << i;

    for (int slot = 0; slot < 25; ++slot) {
        // These four slots must hold a hook and the other 21 must be empty, so a hook placed one
        // slot off fails twice: once where it is missing and once where it landed.
        bool filled = slot == 0 || slot == 2 || slot == 9 || slot == 10;
        EXPECT_EQ(surface->hooks[slot] != 0, filled) << "hook slot " << slot;
    }
}

TEST_F(Registration, HostWritesDataOffsetsAndDistinctEventTags) {
    const standin::ClassInfo* sprite = host.registeredClass("Sprite");
    const standin::ControlInfo* surface = host.registeredControl("SpriteSurface");
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(surface, nullptr);
    const standin::RecordLayout& layout = standin::recordLayout();
    EXPECT_NE(sprite->dataOffset, 0u);
    // The host writes the offset into the plug-in's own record at registration. Reading it back
    // there shows that the plug-in sees the same value the host kept.
    EXPECT_EQ(word(host.classRecordAddress("Sprite"), layout.classDataOffset), sprite->dataOffset);
    EXPECT_EQ(word(host.controlRecordAddress("SpriteSurface"), layout.controlDataOffset), surface->dataOffset);

    // Reads the address of the event array at full pointer width, so this test also runs in 64-bit
    // builds, where the 32-bit pointer helper would cut the address short.
    auto events = reinterpret_cast<const uint8_t*>(*reinterpret_cast<const uintptr_t*>(
        static_cast<const uint8_t*>(host.controlRecordAddress("SpriteSurface")) + layout.controlEvents));
    std::vector<uint32_t> tags;
    for (size_t i = 0; i < surface->events.size(); ++i) {
        // Steps by the layout's record size rather than a fixed one. With the 32-bit sizes, event
        // 2 starts at byte 16 and its tag lies at byte 20.
        uint32_t tag = word(events + i * layout.eventSize, layout.eventTag);
        EXPECT_EQ(tag, surface->events[i].eventTag);
        EXPECT_NE(tag, 0u);
        tags.push_back(tag);
    }
    // The three comparisons below index the vector directly, so its size is settled first.
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_NE(tags[0], tags[1]);
    EXPECT_NE(tags[1], tags[2]);
    EXPECT_NE(tags[0], tags[2]);

    // The instance records lie at the offset the host wrote.
    standin::HostObject instance = makeSprite();
    // For an instance the offset is the distance in bytes from the object's address to the
    // plug-in's data in it.
    EXPECT_EQ(static_cast<uint8_t*>(host.recordOf(instance)) - static_cast<uint8_t*>(instance),
              static_cast<ptrdiff_t>(sprite->dataOffset));
}

TEST_F(Registration, LayoutIsTheHostsOwnIn32BitBuilds) {
    // The skip leaves the test at once, so nothing below runs with wider pointers.
    if (sizeof(void*) != 4) GTEST_SKIP() << "records widen their pointer fields in this build";
    // The host-side decoding and the tag test go through this table, so its values are pinned to
    // fixed numbers here instead of being checked against themselves.
    const standin::RecordLayout& l = standin::recordLayout();
    EXPECT_EQ(std::vector<uint32_t>({l.propertySize, l.propGroup, l.propName, l.propType, l.propFlags, l.propGetter,
                                     l.propSetter, l.propParam}),
              std::vector<uint32_t>({40, 0, 4, 8, 12, 16, 20, 24}));
    EXPECT_EQ(std::vector<uint32_t>({l.methodSize, l.methodHandler, l.methodDeclaration}),
              std::vector<uint32_t>({12, 0, 8}));
    EXPECT_EQ(std::vector<uint32_t>({l.eventSize, l.eventDeclaration, l.eventTag}), std::vector<uint32_t>({8, 0, 4}));
    EXPECT_EQ(std::vector<uint32_t>({l.classSize, l.classVersion, l.className, l.classDataSize, l.classDataOffset,
                                     l.classConstructor, l.classProperties, l.classPropertyCount, l.classMethods,
                                     l.classMethodCount}),
              std::vector<uint32_t>({72, 0, 4, 12, 16, 20, 28, 32, 36, 40}));
    // The hook table's 100 bytes are its 25 slots of 4 bytes each.
    EXPECT_EQ(
        std::vector<uint32_t>({l.controlSize, l.controlVersion, l.controlName, l.controlDataSize, l.controlHostNumbers,
                               l.controlProperties, l.controlPropertyCount, l.controlMethods, l.controlMethodCount,
                               l.controlEvents, l.controlEventCount, l.controlHooks, l.controlDataOffset, l.hooksSize}),
        std::vector<uint32_t>({84, 0, 4, 8, 16, 32, 36, 40, 44, 48, 52, 56, 60, 100}));
}

TEST_F(Registration, RecordsByteForByteIn32BitBuilds) {
    // Must come before the first call to text or pointer, which treat a 32-bit word as a complete
    // address.
    if (sizeof(void*) != 4) GTEST_SKIP() << "the host's byte layout exists only with 32-bit pointers";
    const void* cls = host.classRecordAddress("Sprite");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(word(cls, 0), 5u);
    EXPECT_EQ(text(cls, 4), "Sprite");
    EXPECT_EQ(word(cls, 12), 56u);
    EXPECT_EQ(word(cls, 16), host.registeredClass("Sprite")->dataOffset);
    EXPECT_NE(word(cls, 20), 0u);
    // The stored counts match the tables above: 7 properties here, and 1 method, Close, in the
    // next check.
    EXPECT_EQ(word(cls, 32), 7u);
    EXPECT_EQ(word(cls, 40), 1u);
    // The 72-byte record has 18 words. Nine are compared or followed as pointers in this test, and
    // these are the other nine.
    for (uint32_t zero : {8u, 24u, 44u, 48u, 52u, 56u, 60u, 64u, 68u})
        EXPECT_EQ(word(cls, zero), 0u) << "class byte " << zero;
    expectRawProperties(pointer(cls, 28), kSpriteProperties);
    // The sprite has a single method record, so the array's address is also the address of that
    // record.
    const void* closeMethod = pointer(cls, 36);
    EXPECT_NE(word(closeMethod, 0), 0u);
    EXPECT_EQ(word(closeMethod, 4), 0u);
    EXPECT_EQ(text(closeMethod, 8), "Close");

    const void* ctl = host.controlRecordAddress("SpriteSurface");
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(word(ctl, 0), 5u);
    EXPECT_EQ(text(ctl, 4), "SpriteSurface");
    EXPECT_EQ(word(ctl, 8), 136u);
    EXPECT_EQ(std::vector<uint32_t>({word(ctl, 16), word(ctl, 20), word(ctl, 24), word(ctl, 28)}),
              std::vector<uint32_t>({188, 189, 256, 192}));
    // The counts for the surface: 11 properties, then 9 methods and 3 events, each equal to the
    // length of its table.
    EXPECT_EQ(word(ctl, 36), 11u);
    EXPECT_EQ(word(ctl, 44), 9u);
    EXPECT_EQ(word(ctl, 52), 3u);
    EXPECT_EQ(word(ctl, 60), host.registeredControl("SpriteSurface")->dataOffset);
    // Of the 21 words in the 84-byte control record, these six are the ones not used elsewhere in
    // the test.
    for (uint32_t zero : {12u, 64u, 68u, 72u, 76u, 80u}) EXPECT_EQ(word(ctl, zero), 0u) << "control byte " << zero;
    expectRawProperties(pointer(ctl, 32), kSurfaceProperties);
    const uint8_t* methods = static_cast<const uint8_t*>(pointer(ctl, 40));
    for (size_t i = 0; i < kSurfaceMethods.size(); ++i) {
        // A method record is 12 bytes: handler, a zero word, then the declaration's address.
        // Method 3, NewSprite, starts at byte 36.
        EXPECT_NE(word(methods + 12 * i, 0), 0u) << kSurfaceMethods[i];
        EXPECT_EQ(word(methods + 12 * i, 4), 0u) << kSurfaceMethods[i];
        EXPECT_EQ(text(methods + 12 * i, 8), kSurfaceMethods[i]);
    }
    const uint8_t* events = static_cast<const uint8_t*>(pointer(ctl, 48));
    for (size_t i = 0; i < kSurfaceEvents.size(); ++i) {
        // An event record is 8 bytes, the declaration's address followed by the tag that the host
        // filled in.
        EXPECT_EQ(text(events + 8 * i, 0), kSurfaceEvents[i]);
        EXPECT_EQ(word(events + 8 * i, 4), host.registeredControl("SpriteSurface")->events[i].eventTag);
    }
    const void* hooks = pointer(ctl, 56);
    for (uint32_t slot = 0; slot < 25; ++slot) {
        bool filled = slot == 0 || slot == 2 || slot == 9 || slot == 10;
        // Slots are 4 bytes wide, so slots 0, 2, 9 and 10 lie at bytes 0, 8, 36 and 40.
        EXPECT_EQ(word(hooks, 4 * slot) != 0, filled) << "hook slot " << slot;
    }
}

TEST_F(Registration, ClickToStopAndClickToCloseAreOneByte) {
    standin::HostObject surface = makeSurface();
    // Writes through one name and reads through the other, false in one direction and true in the
    // other, so neither a separate field nor a value stuck at one setting would pass.
    host.setBoolean(surface, "ClickToClose", false);
    EXPECT_FALSE(host.getBoolean(surface, "ClickToStop"));
    host.setBoolean(surface, "ClickToStop", true);
    EXPECT_TRUE(host.getBoolean(surface, "ClickToClose"));
}

// Each event is looked up by its own tag: a program handling one event gets only that one.
TEST_F(Registration, EventTagsTellTheEventsApart) {
    standin::HostObject surface = makeSurface();
    int frames = 0, collisions = 0;
    host.onNextFrame(surface, [&](standin::HostObject) { ++frames; });
    // Update raises NextFrame once without a running loop, which gives the count of 1.
    host.call(surface, "Update");
    EXPECT_EQ(frames, 1);

    // Removing the handler must leave frames at 1 after the second Update.
    host.onNextFrame(surface, nullptr);
    host.onPaintTile(surface, [](standin::HostObject, standin::HostObject, int32_t, int32_t) {});
    // The surface has no sprites, so no collision is due. If NextFrame or PaintTile were looked up
    // under the Collision tag, this handler would run and raise the count.
    host.onCollision(surface, [&](standin::HostObject, standin::HostObject, standin::HostObject) { ++collisions; });
    host.call(surface, "Update");
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(collisions, 0);
}

}  // namespace
