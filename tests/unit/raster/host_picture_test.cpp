// Images made from the stand-in host's own pictures, at every pair of picture
// and image depths: white holes are transparent, the rest keeps its colour, and
// the image holds no reference on the picture.
#include <memory>

#include "raster/raster_services.h"
#include "reference/plain_masked_copy.h"
#include "unit_host_test.h"

namespace {

using HostPictureTest = UnitHostTest;

TEST_F(HostPictureTest, HolesAreTransparentAtEveryDepth) {
    RasterServices services;
    const std::vector<pictures::Area> holes = {{2, 1, 3, 2}, {9, 0, 1, 6}};
    for (int32_t pictureDepth : {8, 16, 24, 32}) {
        HostObject picture = own(pictures::withHoles(11, 6, pictures::kRed, holes, pictureDepth));
        ASSERT_NE(picture, nullptr);
        for (int32_t depth : {8, 16, 24, 32}) {
            SCOPED_TRACE(::testing::Message() << "picture " << pictureDepth << ", image " << depth);
            std::unique_ptr<OffscreenImage> image(
                services.imageFromPicture(picture, static_cast<int16_t>(depth), true));
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(image->width, 11);
            ASSERT_EQ(image->height, 6);
            for (int32_t y = 0; y < 6; ++y) {
                for (int32_t x = 0; x < 11; ++x) {
                    bool hole = false;
                    for (const auto& h : holes)
                        hole = hole || (x >= h.x && x < h.x + h.width && y >= h.y && y < h.y + h.height);
                    ASSERT_EQ(image->isOpaque(static_cast<int16_t>(x), static_cast<int16_t>(y)), !hole)
                        << x << ", " << y;
                    ASSERT_EQ(reference::plainColourAt(*image, x, y), hole ? 0x000000u : 0xFF0000u) << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace
