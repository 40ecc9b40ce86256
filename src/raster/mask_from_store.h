// Making an image's mask from its pixel store.
#pragma once

class ImageMask;
class OffscreenImage;

// The mask of the image's white pixels (white in the store's own format: index
// 215 at 8 bits, 0x7FFF at 16 with bit 15 ignored, FF FF FF at 24 and 32 with the
// fourth byte ignored); those store pixels are set to 0, every other pixel keeps
// its value. Null when the image has no store or the mask cannot be allocated.
ImageMask* maskFromStore(OffscreenImage& image);
