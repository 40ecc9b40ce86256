// Fixed-width arithmetic as the host's integers behave: 32-bit and 16-bit sums
// that wrap around instead of overflowing.
#pragma once

#include <cstdint>

constexpr int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// The low 16 bits of a value, as a signed 16-bit value.
constexpr int16_t s16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}
constexpr int16_t add16(int32_t a, int32_t b) {
    return s16(add32(a, b));
}
constexpr int16_t sub16(int32_t a, int32_t b) {
    return s16(sub32(a, b));
}
// The non-negative remainder of v by n (n > 0): where v falls in a pattern of period n.
constexpr int32_t wrapInto(int64_t v, int32_t n) {
    const int64_t m = v % n;
    return static_cast<int32_t>(m < 0 ? m + n : m);
}
