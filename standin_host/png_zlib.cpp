// PNG files through zlib (the Windows build, which has no libpng package): 8-bit
// RGB, each row with the Up filter, deflated and checksummed by zlib; reading
// takes 8-bit RGB or RGBA without interlace, the files either writer makes.
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "standin_host.h"

namespace standin {
namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void setError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

void putBig32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t big32(const uint8_t* p) {
    // Each byte is widened before its shift; a plain uint8_t would become a signed int, and 0x89
    // << 24 does not fit one.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Appends one chunk: length, type, data, CRC over type and data.
void putChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    putBig32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The Paeth predictor of the PNG filters.
uint8_t paeth(int a, int b, int c) {
    // The neighbour nearest to a + b - c wins, and ties go to a, then b, as the format requires.
    // With a = 10, b = 20 and c = 12, p is 18 and the distances are 8, 2 and 6, so b is returned.
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

bool writePng(const std::string& path, const uint8_t* bgrx, int32_t width, int32_t height, int32_t stride,
              std::string* error) {
    if (bgrx == nullptr || width <= 0 || height <= 0) {
        setError(error, "no pixels");
        return false;
    }
    // Filtered scanlines: filter 2 (Up), then each byte of red, green and blue
    // less the one above it.
    const size_t rowBytes = 3 * static_cast<size_t>(width);
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + rowBytes));
    // The row above the first counts as zeros in PNG, so the first row is stored unchanged by the
    // filter.
    std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes);
    for (int32_t y = 0; y < height; ++y) {
        // The signed, pointer-wide product lets a negative stride walk upward through a bottom-up
        // bitmap.
        const uint8_t* row = bgrx + static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            current[3 * x] = row[4 * x + 2];
            current[3 * x + 1] = row[4 * x + 1];
            current[3 * x + 2] = row[4 * x];
        }
        raw.push_back(2);
        // The difference wraps modulo 256: 3 below 5 is stored as 254, and the reader gets 5 + 254
        // = 259, which wraps back to 3.
        for (size_t i = 0; i < rowBytes; ++i) raw.push_back(static_cast<uint8_t>(current[i] - previous[i]));
        // Hands this row on as the next one's predecessor without a copy; the buffer received in
        // exchange is fully overwritten in the next pass.
        previous.swap(current);
    }
    // packedSize goes into compress2 as the worst-case capacity and comes out as the length used,
    // hence the resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
        setError(error, "zlib cannot compress the pixels");
        return false;
    }
    packed.resize(packedSize);

    std::vector<uint8_t> file(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    putBig32(header, static_cast<uint32_t>(width));
    putBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});

    // Opened only after the image is fully encoded, so a compression failure leaves an existing
    // file untouched.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        setError(error, std::strerror(errno));
        return false;
    }
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // Saved at once because fclose may change errno. A failing fclose also fails the write, since
    // buffered bytes may reach the disk only then.
    int writeErrno = errno;
    if (std::fclose(out) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    if (!written) setError(error, std::strerror(writeErrno));
    return written;
}

bool readPng(const std::string& path, std::vector<uint8_t>& bgrx, int32_t& width, int32_t& height, std::string* error) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        setError(error, std::strerror(errno));
        return false;
    }
    std::vector<uint8_t> file;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) file.insert(file.end(), buffer, buffer + n);
    std::fclose(in);
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
        setError(error, "not a PNG file");
        return false;
    }
    std::vector<uint8_t> packed;
    uint32_t w = 0, h = 0, channels = 0;
    // An empty chunk takes 12 bytes: length, type and CRC of 4 each. A shorter tail ends the walk.
    for (size_t at = 8; at + 12 <= file.size();) {
        uint32_t length = big32(&file[at]);
        // The loop condition keeps this subtraction from going below zero. A chunk cut off by the
        // end of the file stops the walk, and the checks after the loop judge what was gathered.
        if (length > file.size() - at - 12) break;
        const uint8_t* type = &file[at + 4];
        const uint8_t* data = &file[at + 8];
        if (big32(data + length) != crc32(0, type, length + 4)) {
            setError(error, "a chunk's CRC does not match");
            return false;
        }
        if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
            w = big32(data);
            h = big32(data + 4);
            bool plain = data[8] == 8 && data[10] == 0 && data[11] == 0 && data[12] == 0;
            // Zero channels marks a format this reader does not take; colour type 2 is RGB and 6
            // is RGBA.
            channels = !plain ? 0 : data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The data may be split between IDAT chunks at any byte, so the pieces are joined
            // before inflating.
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    // At 32767 by 32767 the output takes 4294705156 bytes, still below 2^32, so the sizes computed
    // below fit even a 32-bit size_t.
    if (channels == 0 || w == 0 || h == 0 || w > 32767 || h > 32767) {
        setError(error, "not an 8-bit RGB or RGBA PNG without interlace");
        return false;
    }
    const size_t rowBytes = channels * static_cast<size_t>(w);
    std::vector<uint8_t> raw(h * (1 + rowBytes));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size()) {
        setError(error, "the image data does not inflate to the image's size");
        return false;
    }
    // Undoes each row's filter in place, then keeps blue, green, red, 255.
    bgrx.assign(static_cast<size_t>(w) * h * 4, 0);
    for (uint32_t y = 0; y < h; ++y) {
        // row skips the filter byte, which is then row[-1]; up is the same column one row earlier,
        // already unfiltered.
        uint8_t* row = &raw[y * (1 + rowBytes) + 1];
        const uint8_t* up = y > 0 ? row - 1 - rowBytes : nullptr;
        uint8_t filter = row[-1];
        if (filter > 4) {
            setError(error, "unknown row filter");
            return false;
        }
        for (size_t i = 0; i < rowBytes; ++i) {
            // a is the byte one pixel to the left, b the one above, c the one above a; outside the
            // image they count as 0. Bytes must be handled left to right, because a has to be
            // restored already.
            int a = i >= channels ? row[i - channels] : 0, b = up != nullptr ? up[i] : 0;
            int c = i >= channels && up != nullptr ? up[i - channels] : 0;
            int predicted = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth(a, b, c)
                                          : 0;
            row[i] = static_cast<uint8_t>(row[i] + predicted);
        }
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &bgrx[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = row[channels * x + 2];
            p[1] = row[channels * x + 1];
            p[2] = row[channels * x];
            p[3] = 255;
        }
    }
    // The sizes are set only on success, whereas bgrx may already be partly filled when a row
    // filter is rejected.
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

}  // namespace standin
