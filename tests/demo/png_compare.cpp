// Compares the pixels of two PNG files, whatever encoder wrote them.
// Usage: png_compare A.png B.png; status 0 when they are equal, 1 when they
// differ (the first differing pixel is printed), 2 when a file cannot be read.
#include <cstdio>
#include <string>
#include <vector>

#include "standin_host.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: png_compare A.png B.png\n");
        return 2;
    }
    std::vector<uint8_t> pixels[2];
    int32_t width[2] = {}, height[2] = {};
    for (int i = 0; i < 2; ++i) {
        std::string error;
        if (!standin::readPng(argv[1 + i], pixels[i], width[i], height[i], &error)) {
            std::fprintf(stderr, "png_compare: %s: %s\n", argv[1 + i], error.c_str());
            return 2;
        }
    }
    if (width[0] != width[1] || height[0] != height[1]) {
        std::printf("sizes differ: %dx%d and %dx%d\n", width[0], height[0], width[1], height[1]);
        return 1;
    }
    for (size_t i = 0; i < pixels[0].size(); i += 4) {
        if (pixels[0][i] != pixels[1][i] || pixels[0][i + 1] != pixels[1][i + 1] ||
            pixels[0][i + 2] != pixels[1][i + 2]) {
            size_t at = i / 4;
            std::printf("pixels differ first at %zu,%zu\n", at % static_cast<size_t>(width[0]),
                        at / static_cast<size_t>(width[0]));
            return 1;
        }
    }
    return 0;
}
