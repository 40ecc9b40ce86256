// Picture builders, drawn with the stand-in host's own pixel routines.
#include "pictures.h"

namespace pictures {

// Builds each picture in two steps: solid gets a picture from the host and fills it with one
// colour, and the other builders paint rectangles over that. When the host gives no picture, each
// builder hands the null straight back before painting.
standin::HostObject solid(int32_t width, int32_t height, uint32_t colour, int32_t depth) {
    standin::Host& host = standin::Host::instance();
    standin::HostObject picture = host.newPicture(width, height, depth);
    if (picture != nullptr) host.fillPicture(picture, colour);
    return picture;
}

// The second colour is laid down first, so just the cells whose column plus row is even are
// painted. With cell 4, the block at (4, 0) has 1 + 0 = 1 and stays second, while (4, 4) has 2 and
// becomes first. A cell of zero or less would divide by zero or never advance, so it leaves the
// solid picture.
standin::HostObject checker(int32_t width, int32_t height, int32_t cell, uint32_t first, uint32_t second,
                            int32_t depth) {
    standin::Host& host = standin::Host::instance();
    standin::HostObject picture = solid(width, height, second, depth);
    if (picture == nullptr || cell <= 0) return picture;
    for (int32_t y = 0; y < height; y += cell)
        for (int32_t x = 0; x < width; x += cell)
            if (((x / cell) + (y / cell)) % 2 == 0) host.fillPictureRect(picture, x, y, cell, cell, first);
    return picture;
}

standin::HostObject withHoles(int32_t width, int32_t height, uint32_t colour, const std::vector<Area>& holes,
                              int32_t depth) {
    standin::Host& host = standin::Host::instance();
    standin::HostObject picture = solid(width, height, colour, depth);
    if (picture == nullptr) return picture;
    for (const Area& hole : holes) host.fillPictureRect(picture, hole.x, hole.y, hole.width, hole.height, kWhite);
    return picture;
}

// A 20 x 10 frame of thickness 2 is one hole at (2, 2) of 16 x 6.
standin::HostObject frame(int32_t width, int32_t height, int32_t thickness, uint32_t colour, int32_t depth) {
    return withHoles(width, height, colour, {{thickness, thickness, width - 2 * thickness, height - 2 * thickness}},
                     depth);
}

}  // namespace pictures
