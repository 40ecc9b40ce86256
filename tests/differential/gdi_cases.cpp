// GDI cases whose results are printed one line each: the case's name and the
// resulting pixel bytes (DIB memory row by row, row padding left out; monochrome
// bitmaps read back pixel by pixel). The same program runs on the stand-in and,
// built for Windows, on real GDI; the two outputs must be identical.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#else
#include "win32_subset.h"
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Raster operations beyond the ones named in the platform header.
constexpr DWORD kPatCopy = 0x00F00021u;
constexpr DWORD kPatInvert = 0x005A0049u;
constexpr DWORD kDstInvert = 0x00550009u;
constexpr DWORD kMergePaint = 0x00BB0226u;
constexpr DWORD kSelect = 0x00B8074Au;  // P where S is set, else D (pattern and source)

// Seeded generator, so that every platform fills bitmaps with the same bytes.
struct Random {
    uint32_t state;
    explicit Random(const std::string& seed) : state(2166136261u) {
        for (char c : seed) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// One bitmap with a context holding it. Format 0 stands for a monochrome
// bitmap from CreateBitmap; otherwise a DIB section of that many bits per pixel.
struct Image {
    int format = 0;
    int width = 0;
    int height = 0;
    bool bottomUp = false;
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    uint8_t* bits = nullptr;
    int stride = 0;

    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() {
        if (dc != nullptr) {
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (bitmap != nullptr) DeleteObject(bitmap);
    }
};

// The 6x6x6 colour cube with 40 black entries after it.
void cubeTable(RGBQUAD* table) {
    std::memset(table, 0, 256 * sizeof(RGBQUAD));
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                RGBQUAD& q = table[36 * r + 6 * g + b];
                q.rgbRed = static_cast<BYTE>(51 * r);
                q.rgbGreen = static_cast<BYTE>(51 * g);
                q.rgbBlue = static_cast<BYTE>(51 * b);
            }
}

struct InfoBlock {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// Makes an image; `table` (with `entries` colours) overrides the default colour
// table: the cube for 8 bits, black and white for 1 bit.
void make(Image& image, int format, int width, int height, bool bottomUp = false, const RGBQUAD* table = nullptr,
          int entries = 0) {
    image.format = format;
    image.width = width;
    image.height = height;
    image.bottomUp = bottomUp;
    if (format == 0) {
        image.bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    } else {
        InfoBlock info;
        std::memset(&info, 0, sizeof info);
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = bottomUp ? height : -height;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(format);
        info.header.biCompression = BI_RGB;
        if (table != nullptr) {
            std::memcpy(info.colours, table, static_cast<size_t>(entries) * sizeof(RGBQUAD));
            info.header.biClrUsed = static_cast<DWORD>(entries);
        } else if (format == 8) {
            cubeTable(info.colours);
        } else if (format == 1) {
            info.colours[1].rgbRed = info.colours[1].rgbGreen = info.colours[1].rgbBlue = 255;
        }
        void* bits = nullptr;
        image.bitmap =
            CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        image.bits = static_cast<uint8_t*>(bits);
        image.stride = (width * format + 31) / 32 * 4;
    }
    image.dc = CreateCompatibleDC(nullptr);
    image.previous = SelectObject(image.dc, image.bitmap);
}

// Bytes of one row that hold pixels (the last byte of a 1-bit row partly).
int rowBytes(const Image& image) {
    return (image.width * image.format + 7) / 8;
}

// Fills an image with seeded bytes; a monochrome bitmap is filled through SetPixel.
void fill(Image& image, Random& random) {
    if (image.format == 0) {
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) SetPixel(image.dc, x, y, (random.next() & 1) ? 0xFFFFFFu : 0u);
        return;
    }
    for (int y = 0; y < image.height; ++y)
        for (int i = 0; i < rowBytes(image); ++i)
            image.bits[y * image.stride + i] = static_cast<uint8_t>(random.next());
}

// Writes a stored value at (x, y) of a DIB image, in memory coordinates.
void poke(Image& image, int x, int y, uint32_t value) {
    uint8_t* row = image.bits + y * image.stride;
    switch (image.format) {
        case 1: {
            uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
            row[x / 8] = static_cast<uint8_t>(value ? (row[x / 8] | bit) : (row[x / 8] & ~bit));
            break;
        }
        case 8: row[x] = static_cast<uint8_t>(value); break;
        case 16: std::memcpy(row + 2 * x, &value, 2); break;
        case 24: std::memcpy(row + 3 * x, &value, 3); break;
        case 32: std::memcpy(row + 4 * x, &value, 4); break;
        default: break;
    }
}

// Plants white and black pixels (as each format stores them) among random ones,
// so that monochrome conversions meet both.
void plantWhiteAndBlack(Image& image, Random& random) {
    if (image.format == 0) return;
    uint32_t white = image.format == 8 ? 215u : image.format == 16 ? 0x7FFFu : image.format == 1 ? 1u : 0xFFFFFFu;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t pick = random.next() % 4;
            if (pick == 0) poke(image, x, y, white);
            if (pick == 1) poke(image, x, y, 0);
        }
}

// The result line's pixel part: DIB memory rows (padding and unused bits left
// out) or, for a monochrome bitmap, its pixels read back as bits.
std::string dump(const Image& image) {
    std::vector<uint8_t> bytes;
    if (image.format == 0) {
        for (int y = 0; y < image.height; ++y) {
            uint8_t acc = 0;
            for (int x = 0; x < image.width; ++x) {
                COLORREF c = GetPixel(image.dc, x, y);
                acc = static_cast<uint8_t>((acc << 1) | (c == 0xFFFFFFu ? 1 : c == 0 ? 0 : 1));
                if (c != 0xFFFFFFu && c != 0) bytes.push_back(0xEE);
                if ((x & 7) == 7 || x == image.width - 1) {
                    bytes.push_back(static_cast<uint8_t>(acc << (7 - (x & 7))));
                    acc = 0;
                }
            }
        }
    } else {
        for (int y = 0; y < image.height; ++y) {
            const uint8_t* row = image.bits + y * image.stride;
            int n = rowBytes(image);
            for (int i = 0; i < n; ++i) {
                uint8_t b = row[i];
                int usedBits = image.width * image.format - 8 * i;
                if (usedBits < 8) b = static_cast<uint8_t>(b & (0xFF00u >> usedBits));
                bytes.push_back(b);
            }
        }
    }
    static const char* hex = "0123456789abcdef";
    std::string text;
    if (bytes.size() <= 96) {
        for (uint8_t b : bytes) {
            text += hex[b >> 4];
            text += hex[b & 15];
        }
        return text;
    }
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%zu bytes fnv %016llx", bytes.size(), static_cast<unsigned long long>(h));
    return buffer;
}

void report(const std::string& name, const std::string& result) {
    std::printf("%s: %s\n", name.c_str(), result.c_str());
}

std::string formatName(int format) {
    return format == 0 ? "mono" : std::to_string(format);
}

std::string hex32(uint32_t v) {
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(v));
    return buffer;
}

const int kFormatsAll[] = {0, 1, 8, 16, 24, 32};

struct NamedRop {
    const char* name;
    DWORD code;
};
const NamedRop kRops[] = {
    {"SRCCOPY", SRCCOPY},      {"NOTSRCCOPY", NOTSRCCOPY}, {"SRCAND", SRCAND},          {"SRCPAINT", SRCPAINT},
    {"SRCINVERT", SRCINVERT},  {"BLACKNESS", BLACKNESS},   {"WHITENESS", WHITENESS},    {"PATCOPY", kPatCopy},
    {"PATINVERT", kPatInvert}, {"DSTINVERT", kDstInvert},  {"MERGEPAINT", kMergePaint}, {"PSDSELECT", kSelect},
};

// Every raster operation between every pair of formats, at offsets that split bytes.
void ropCases() {
    for (const NamedRop& rop : kRops)
        for (int sf : kFormatsAll)
            for (int df : kFormatsAll) {
                std::string name = std::string("rop ") + rop.name + " " + formatName(sf) + "->" + formatName(df);
                Random random(name);
                Image source, dest;
                make(source, sf, 13, 4);
                make(dest, df, 14, 5);
                fill(source, random);
                plantWhiteAndBlack(source, random);
                fill(dest, random);
                BOOL ok = BitBlt(dest.dc, 3, 1, 9, 3, source.dc, 2, 1, rop.code);
                report(name, std::string(ok ? "" : "failed ") + dump(dest));
            }
}

// 1-bit destinations of widths across byte and word boundaries, at every bit
// offset, from 1-bit and colour sources.
void bitWidthCases() {
    for (int df : {0, 1})
        for (int sf : {0, 1, 32})
            for (int width : {1, 7, 8, 9, 31, 32, 33, 63, 64, 65})
                for (int offset = 0; offset < 8; offset += 3)
                    for (DWORD rop : {SRCCOPY, SRCINVERT}) {
                        std::string name = "width " + std::to_string(width) + " at " + std::to_string(offset) + " " +
                                           formatName(sf) + "->" + formatName(df) +
                                           (rop == SRCCOPY ? " SRCCOPY" : " SRCINVERT");
                        Random random(name);
                        Image source, dest;
                        make(source, sf, 80, 2);
                        make(dest, df, 80, 2);
                        fill(source, random);
                        plantWhiteAndBlack(source, random);
                        fill(dest, random);
                        BitBlt(dest.dc, offset, 0, width, 2, source.dc, 7 - offset, 0, rop);
                        report(name, dump(dest));
                    }
}

// Monochrome conversions with the contexts' colours changed: the source's
// background decides which colour pixels become 1; the destination's background
// and text colours are what 1 and 0 become. Colour-to-colour copies ignore both.
void monochromeCases() {
    const COLORREF colours[] = {0xFFFFFFu,       0x000000u,          RGB(51, 102, 153),
                                RGB(25, 25, 25), RGB(230, 230, 230), RGB(0x12, 0x34, 0x56),
                                RGB(255, 0, 0)};
    for (int sf : kFormatsAll)
        for (int df : kFormatsAll)
            for (COLORREF bk : colours) {
                COLORREF text = RGB(GetBValue(bk), 255 - GetRValue(bk), GetGValue(bk));
                std::string name =
                    "colours bk " + hex32(bk) + " text " + hex32(text) + " " + formatName(sf) + "->" + formatName(df);
                Random random(name);
                Image source, dest;
                make(source, sf, 11, 3);
                make(dest, df, 11, 3);
                fill(source, random);
                plantWhiteAndBlack(source, random);
                // The background colour itself, as a copy into the source stores it.
                if (sf != 0) SetPixel(source.dc, 4, 1, bk);
                SetBkColor(source.dc, bk);
                SetTextColor(source.dc, text);
                SetBkColor(dest.dc, bk);
                SetTextColor(dest.dc, text);
                BitBlt(dest.dc, 0, 0, 11, 3, source.dc, 0, 0, SRCCOPY);
                report(name, dump(dest));
            }
}

// Rectangles past every edge, negative positions, empty sizes.
void clippingCases() {
    struct Rect {
        int x, y, w, h, sx, sy;
    };
    const Rect rects[] = {
        {0, 0, 10, 8, 0, 0},  {-3, 0, 10, 8, 0, 0},    {0, -2, 10, 8, 0, 0},   {0, 0, 10, 8, -4, 0},
        {0, 0, 10, 8, 0, -3}, {-2, -2, 10, 8, -1, -1}, {10, 6, 10, 8, 0, 0},   {0, 0, 30, 30, 0, 0},
        {5, 5, 10, 8, 6, 4},  {15, 0, 4, 4, 0, 0},     {16, 0, 4, 4, 0, 0},    {0, 12, 4, 4, 0, 0},
        {0, 0, 4, 4, 10, 0},  {0, 0, 4, 4, 0, 8},      {-20, -20, 4, 4, 0, 0}, {3, 3, 0, 5, 0, 0},
        {3, 3, 5, 0, 0, 0},   {-1, 3, 1, 1, 0, 0},     {2, 2, 6, 5, -6, -5},   {7, 7, 20, 20, -3, 2},
    };
    for (int format : {1, 8, 24, 32})
        for (const Rect& r : rects) {
            std::string name = "clip " + formatName(format) + " " + std::to_string(r.x) + "," + std::to_string(r.y) +
                               " " + std::to_string(r.w) + "x" + std::to_string(r.h) + " from " + std::to_string(r.sx) +
                               "," + std::to_string(r.sy);
            Random random(name);
            Image source, dest;
            make(source, format, 10, 8);
            make(dest, format, 16, 12);
            fill(source, random);
            fill(dest, random);
            BOOL ok = BitBlt(dest.dc, r.x, r.y, r.w, r.h, source.dc, r.sx, r.sy, SRCCOPY);
            report(name, std::string(ok ? "" : "failed ") + dump(dest));
        }
}

// Copies within one bitmap that overlap, in every direction, also through
// operations that read the destination. Rightward 1-bit moves are by whole
// bytes only: real GDI under Wine gives results that differ from the same copy
// out of a separate bitmap when such a move is not a multiple of 8 pixels,
// which the stand-in's own tests cover instead.
void overlapCases() {
    struct Move {
        const char* name;
        int dx, dy;
    };
    const Move moves[] = {{"right", 3, 0},          {"left", -3, 0},
                          {"down", 0, 2},           {"up", 0, -2},
                          {"down-right", 2, 1},     {"up-left", -2, -1},
                          {"down-left", -5, 3},     {"up-right", 9, -1},
                          {"right by bytes", 8, 0}, {"down-right by bytes", 8, 2}};
    for (int format : {1, 8, 16, 24, 32})
        for (bool bottomUp : {false, true})
            for (const Move& m : moves)
                for (DWORD rop : {SRCCOPY, SRCINVERT}) {
                    if (format == 1 && m.dx > 0 && m.dx % 8 != 0) continue;
                    std::string name = std::string("overlap ") + m.name + " " + formatName(format) +
                                       (bottomUp ? " bottom-up" : " top-down") +
                                       (rop == SRCCOPY ? " SRCCOPY" : " SRCINVERT");
                    Random random(name);
                    Image image;
                    make(image, format, 21, 9, bottomUp);
                    fill(image, random);
                    int x = m.dx > 0 ? 1 : 1 - m.dx;
                    int y = m.dy > 0 ? 1 : 1 - m.dy;
                    BitBlt(image.dc, x + m.dx, y + m.dy, 11, 5, image.dc, x, y, rop);
                    report(name, dump(image));
                }
}

// GetPixel inside and outside every kind of bitmap, and on contexts without one.
void getPixelCases() {
    const int points[][2] = {{0, 0}, {4, 2}, {6, 3}, {7, 0}, {-1, 0}, {0, -1}, {7, 4}, {8, 0}, {0, 4}};
    for (int format : kFormatsAll)
        for (bool bottomUp : {false, true}) {
            if (format == 0 && bottomUp) continue;
            std::string name = "getpixel " + formatName(format) + (bottomUp ? " bottom-up" : " top-down");
            Random random(name);
            Image image;
            make(image, format, 7, 4, bottomUp);
            fill(image, random);
            if (format == 16) poke(image, 4, 2, 0xFFFFu);
            if (format == 32) poke(image, 4, 2, 0xFF808080u);
            std::string result;
            for (const auto& p : points) result += hex32(GetPixel(image.dc, p[0], p[1])) + " ";
            report(name, result);
        }
    HDC bare = CreateCompatibleDC(nullptr);
    report("getpixel default bitmap", hex32(GetPixel(bare, 0, 0)) + " " + hex32(GetPixel(bare, 1, 0)));
    DeleteDC(bare);
    report("getpixel null context", hex32(GetPixel(nullptr, 0, 0)));
}

// SetPixel's nearest choice and its answer, for colours on and off each format's grid.
void setPixelCases() {
    Random random("setpixel colours");
    std::vector<COLORREF> colours = {0xFFFFFFu,
                                     0,
                                     RGB(25, 25, 25),
                                     RGB(26, 26, 26),
                                     RGB(0x80, 0x80, 0x80),
                                     RGB(0x7F, 0x7F, 0x7F),
                                     RGB(230, 230, 230),
                                     RGB(229, 229, 229),
                                     RGB(0x12, 0x34, 0x56),
                                     RGB(255, 0, 128)};
    while (colours.size() < 24) colours.push_back(random.next() & 0xFFFFFFu);
    for (int format : kFormatsAll) {
        Image image;
        make(image, format, static_cast<int>(colours.size()), 1);
        std::string answers;
        for (size_t i = 0; i < colours.size(); ++i)
            answers += hex32(SetPixel(image.dc, static_cast<int>(i), 0, colours[i])) + " ";
        report("setpixel " + formatName(format), answers + dump(image));
    }
}

// Colours off the 8-bit cube and the 5-5-5 grid, converted by copies.
void colourConversionCases() {
    for (int sf : {16, 24, 32})
        for (int df : {1, 8, 16, 24, 32}) {
            if (sf == df) continue;
            std::string name = "convert " + formatName(sf) + "->" + formatName(df);
            Random random(name);
            Image source, dest;
            make(source, sf, 64, 8);
            make(dest, df, 64, 8);
            fill(source, random);
            // Every channel level 0..255 once per row, so each threshold is met.
            if (sf != 16)
                for (int i = 0; i < 256; ++i) {
                    uint32_t v = static_cast<uint32_t>(i) * 0x010101u;
                    poke(source, i % 64, i / 64, v);
                    poke(source, i % 64, 4 + i / 64, static_cast<uint32_t>(i) << (8 * (i % 3)));
                }
            BitBlt(dest.dc, 0, 0, 64, 8, source.dc, 0, 0, SRCCOPY);
            report(name, dump(dest));
        }
    for (int df : {16, 24, 32}) {
        std::string name = "convert 8->" + formatName(df) + " every index";
        Image source, dest;
        make(source, 8, 32, 8);
        make(dest, df, 32, 8);
        for (int i = 0; i < 256; ++i) poke(source, i % 32, i / 32, static_cast<uint32_t>(i));
        BitBlt(dest.dc, 0, 0, 32, 8, source.dc, 0, 0, SRCCOPY);
        report(name, dump(dest));
    }
    for (int df : {24, 32, 8}) {
        std::string name = "convert 16->" + formatName(df) + " every value";
        Image source, dest;
        make(source, 16, 256, 256);
        make(dest, df, 256, 256);
        for (int v = 0; v < 65536; ++v) poke(source, v % 256, v / 256, static_cast<uint32_t>(v));
        BitBlt(dest.dc, 0, 0, 256, 256, source.dc, 0, 0, SRCCOPY);
        report(name, dump(dest));
    }
    // Colour tables: a short table, and copies between different tables.
    RGBQUAD shortTable[16];
    std::memset(shortTable, 0, sizeof shortTable);
    for (int i = 0; i < 16; ++i) {
        shortTable[i].rgbRed = static_cast<BYTE>(i * 17);
        shortTable[i].rgbGreen = static_cast<BYTE>(255 - i * 17);
        shortTable[i].rgbBlue = static_cast<BYTE>((i * 53) & 255);
    }
    RGBQUAD swapped[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    RGBQUAD redGreen[2] = {{0, 0, 255, 0}, {0, 255, 0, 0}};
    struct TableCase {
        const char* name;
        int format;
        const RGBQUAD* table;
        int entries;
    };
    const TableCase tables[] = {
        {"8 with 16 colours", 8, shortTable, 16}, {"1 white-black", 1, swapped, 2}, {"1 red-green", 1, redGreen, 2}};
    for (const TableCase& t : tables)
        for (int other : {0, 1, 8, 32}) {
            for (int direction = 0; direction < 2; ++direction) {
                std::string name = std::string("table ") + t.name + (direction ? " <- " : " -> ") + formatName(other);
                Random random(name);
                Image a, b;
                make(a, t.format, 16, 4, false, t.table, t.entries);
                make(b, other, 16, 4);
                Image& source = direction ? b : a;
                Image& dest = direction ? a : b;
                fill(source, random);
                plantWhiteAndBlack(source, random);
                fill(dest, random);
                BitBlt(dest.dc, 0, 0, 16, 4, source.dc, 0, 0, SRCCOPY);
                std::string pixels;
                for (int x = 0; x < 4; ++x) pixels += hex32(GetPixel(a.dc, x, 0)) + " ";
                report(name, pixels + dump(dest));
            }
        }
}

// Copies between top-down and bottom-up DIBs of each depth.
void orientationCases() {
    for (int format : {1, 8, 16, 24, 32})
        for (int mode = 0; mode < 4; ++mode) {
            bool sourceUp = mode & 1, destUp = mode & 2;
            std::string name =
                "orientation " + formatName(format) + (sourceUp ? " up" : " down") + "->" + (destUp ? "up" : "down");
            Random random(name);
            Image source, dest;
            make(source, format, 9, 6, sourceUp);
            make(dest, format, 9, 6, destUp);
            fill(source, random);
            BitBlt(dest.dc, 1, 0, 7, 4, source.dc, 0, 1, SRCCOPY);
            report(name, dump(dest));
        }
}

// Device-dependent bitmaps made from bits (rows padded to 2 bytes) shown in colour.
void createBitmapCases() {
    const uint8_t bits[] = {0xF0, 0x0F, 0xAA, 0x55, 0x33, 0xCC, 0x81, 0x7E, 0x00, 0xFF, 0x18, 0x24,
                            0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
    for (int width : {9, 16}) {
        HBITMAP mono = CreateBitmap(width, 6, 1, 1, bits);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, mono);
        Image dest;
        make(dest, 24, width, 6);
        BitBlt(dest.dc, 0, 0, width, 6, dc, 0, 0, SRCCOPY);
        report("createbitmap " + std::to_string(width) + " wide", dump(dest));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(mono);
    }
    HBITMAP colour = CreateBitmap(3, 2, 1, 32, bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, colour);
    Image dest;
    make(dest, 32, 3, 2);
    BitBlt(dest.dc, 0, 0, 3, 2, dc, 0, 0, SRCCOPY);
    report("createbitmap 32 bits", dump(dest) + " " + hex32(GetPixel(dc, 1, 1)));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(colour);
}

// The mask and masked-copy sequence the library performs, at each depth.
void maskSequenceCases() {
    for (int format : {8, 16, 24, 32}) {
        std::string name = "mask sequence " + formatName(format);
        Random random(name);
        Image store, inverse, mask, dest;
        make(store, format, 12, 5);
        make(inverse, 0, 12, 5);
        make(mask, 0, 12, 5);
        make(dest, format, 16, 8);
        fill(store, random);
        plantWhiteAndBlack(store, random);
        fill(dest, random);
        BitBlt(inverse.dc, 0, 0, 12, 5, store.dc, 0, 0, NOTSRCCOPY);
        BitBlt(mask.dc, 0, 0, 12, 5, store.dc, 0, 0, SRCCOPY);
        BitBlt(store.dc, 0, 0, 12, 5, inverse.dc, 0, 0, SRCAND);
        BitBlt(dest.dc, 3, 2, 12, 5, mask.dc, 0, 0, SRCAND);
        BitBlt(dest.dc, 3, 2, 12, 5, store.dc, 0, 0, SRCPAINT);
        report(name, dump(mask) + " " + dump(store) + " " + dump(dest));
    }
}

// Contexts without a bitmap of their own, and missing contexts.
void contextCases() {
    Image dest;
    make(dest, 32, 4, 1);
    for (int i = 0; i < 4; ++i) poke(dest, i, 0, 0x11223344u);
    HDC bare = CreateCompatibleDC(nullptr);
    BOOL fromBare = BitBlt(dest.dc, 0, 0, 3, 1, bare, 0, 0, SRCCOPY);
    report("source with default bitmap", std::to_string(fromBare) + " " + dump(dest));
    Image source;
    make(source, 32, 4, 1);
    BOOL intoBare = BitBlt(bare, 0, 0, 4, 1, source.dc, 0, 0, SRCCOPY);
    report("destination with default bitmap", std::to_string(intoBare) + " " + hex32(GetPixel(bare, 0, 0)));
    DeleteDC(bare);
    BOOL nullSource = BitBlt(dest.dc, 0, 0, 4, 1, nullptr, 0, 0, SRCCOPY);
    BOOL nullSourceFill = BitBlt(dest.dc, 3, 0, 1, 1, nullptr, 0, 0, BLACKNESS);
    BOOL nullDest = BitBlt(nullptr, 0, 0, 4, 1, source.dc, 0, 0, SRCCOPY);
    report("null contexts", std::to_string(nullSource) + " " + std::to_string(nullSourceFill) + " " +
                                std::to_string(nullDest) + " " + dump(dest));
}

// A seeded run of mixed copies over a few images of every format.
void randomSequenceCases() {
    for (int run = 0; run < 4; ++run) {
        std::string name = "random sequence " + std::to_string(run);
        Random random(name);
        Image images[6];
        for (int i = 0; i < 6; ++i) {
            make(images[i], kFormatsAll[i], 24 + i, 12 + (i % 3), i % 2 == 1);
            fill(images[i], random);
        }
        for (int step = 0; step < 300; ++step) {
            Image& source = images[random.next() % 6];
            Image& dest = images[random.next() % 6];
            const NamedRop& rop = kRops[random.next() % 5];
            int w = static_cast<int>(random.next() % 20) + 1, h = static_cast<int>(random.next() % 10) + 1;
            int x = static_cast<int>(random.next() % 30) - 4, y = static_cast<int>(random.next() % 16) - 3;
            int sx = static_cast<int>(random.next() % 30) - 4, sy = static_cast<int>(random.next() % 16) - 3;
            if (random.next() % 3 == 0) SetBkColor(source.dc, random.next() & 0xFFFFFFu);
            if (random.next() % 3 == 0) SetTextColor(dest.dc, random.next() & 0xFFFFFFu);
            BitBlt(dest.dc, x, y, w, h, source.dc, sx, sy, rop.code);
        }
        std::string result;
        for (const Image& image : images) result += dump(image) + "; ";
        report(name, result);
    }
}

}  // namespace

int main() {
    ropCases();
    bitWidthCases();
    monochromeCases();
    clippingCases();
    overlapCases();
    getPixelCases();
    setPixelCases();
    colourConversionCases();
    orientationCases();
    createBitmapCases();
    maskSequenceCases();
    contextCases();
    randomSequenceCases();
    return 0;
}
