// Comparing what two surfaces hold and show: their buffers byte for byte (each
// row's pixels, not its padding) and their windows pixel for pixel, reporting
// the first difference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class OffscreenImage;
namespace standin {
class Window;
}

namespace fuzzing {

// Where two images or windows first differ: a pixel (x, y) with each side's
// bytes in hex, or, for a difference of size, depth or pixel store, x and y of
// -1 with each side described.
struct Difference {
    int32_t x = -1;
    int32_t y = -1;
    std::string first;
    std::string second;
};

// An image's size, depth and pixels as they were when taken (rows without
// their padding), or only a checksum of the pixels.
struct ImageCopy {
    bool exists = false;
    bool hasPixels = false;
    int32_t width = 0, height = 0, depth = 0;
    std::vector<uint8_t> bytes;  // empty when only the checksum is kept
    uint64_t checksum = 0;
};
ImageCopy copyOf(const OffscreenImage* image, bool withPixels);

// Images (either may be null): none when they have the same size, depth and pixels.
std::optional<Difference> imageDifference(const OffscreenImage* first, const OffscreenImage* second);
// The same between an image as it was and one as it is; where only a checksum
// was kept, a difference of the pixels has no place (x and y -1).
std::optional<Difference> imageDifference(const ImageCopy& first, const OffscreenImage* second);

// Windows of the same size: none when every pixel is equal.
std::optional<Difference> windowDifference(const standin::Window& first, const standin::Window& second);

}  // namespace fuzzing
