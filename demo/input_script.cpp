// The script: a tour to the right, down, left and back up, with a diagonal run.
#include "input_script.h"

#include <array>

#include "standin_platform.h"

namespace demo {
namespace {

constexpr std::array<KeyEvent, 16> kScript{{
    {20, VK_RIGHT, true},
    {110, VK_DOWN, true},
    {160, VK_RIGHT, false},
    {230, VK_DOWN, false},
    {240, VK_LEFT, true},
    {330, VK_UP, true},
    {370, VK_LEFT, false},
    {410, VK_UP, false},
    {420, VK_RIGHT, true},
    {421, VK_DOWN, true},
    {500, VK_DOWN, false},
    {501, VK_UP, true},
    {540, VK_RIGHT, false},
    {560, VK_UP, false},
    {570, VK_LEFT, true},
    {598, VK_LEFT, false},
}};

constexpr bool ordered() {
    for (size_t i = 1; i < kScript.size(); ++i)
        if (kScript[i].frame <= kScript[i - 1].frame) return false;
    return true;
}
static_assert(ordered(), "one event per frame, in frame order");

}  // namespace

std::span<const KeyEvent> inputScript() {
    return kScript;
}

}  // namespace demo
