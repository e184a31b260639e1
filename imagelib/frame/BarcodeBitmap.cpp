// BarcodeBitmap - a page as the device-independent bitmap a barcode engine
// reads: the 40-byte header, the colour table by depth and the rows
// bottom-up, each padded with zeros to a multiple of 4 bytes, 24-bit pixels
// as blue, green, red.
#include "frame/Barcode.h"
#include "frame/Public.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kHeaderSize = sizeof(BarcodeBitmapHeader);
constexpr uint64_t kRowAlign = 4;
constexpr double kInchesPerMetre = 39.37;
constexpr uint32_t kEntryBytes = 4;  // blue, green, red, reserved

// Table entries by depth; the same rule sizes and fills the table.
uint32_t ColourEntries(uint32_t bits)
{
    return bits == 1 ? 2 : bits == 8 ? 256 : 0;
}

int32_t PixelsPerMetre(uint16_t dpi)
{
    return static_cast<int32_t>(dpi * kInchesPerMetre + 0.5);
}

void FillColourTable(uint8_t* pTable, uint32_t entries)
{
    // Gray levels i; for one bit that is 0 black and 255 white.
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t level = static_cast<uint8_t>(entries == 2 ? i * 255 : i);
        uint8_t* entry = pTable + i * kEntryBytes;
        entry[0] = entry[1] = entry[2] = level;
    }
}

}  // namespace

void* BuildBarcodeBitmap(const void* pSrc, const NIDATA_INIMAGE& in, int32_t* pSize)
{
    const uint32_t entries = ColourEntries(in.BitsPerPixel);
    const uint64_t table = uint64_t{entries} * kEntryBytes;
    const uint64_t stride = (uint64_t{in.BytesPerLine} + kRowAlign - 1) / kRowAlign * kRowAlign;
    const uint64_t image = stride * in.Line;
    const uint64_t size = kHeaderSize + table + image;
    if (size > INT32_MAX)
        return nullptr;
    auto* bitmap = static_cast<uint8_t*>(
        AllocateMemory(nullptr, static_cast<uint32_t>(size), LF_ALLOC_ZEROFILL));
    if (bitmap == nullptr)
        return nullptr;

    BarcodeBitmapHeader header{};
    header.HeaderSize = kHeaderSize;
    header.Width = static_cast<int32_t>(in.Pixel);
    header.Height = static_cast<int32_t>(in.Line);
    header.Planes = 1;
    header.BitsPerPixel = in.BitsPerPixel;
    header.ImageSize = static_cast<uint32_t>(image);
    header.XPixelsPerMetre = PixelsPerMetre(in.XRes);
    header.YPixelsPerMetre = PixelsPerMetre(in.YRes);
    header.ColoursUsed = entries;
    header.ColoursImportant = in.BitsPerPixel == 1 ? entries : 0;
    std::memcpy(bitmap, &header, sizeof header);
    FillColourTable(bitmap + kHeaderSize, entries);

    const auto* src = static_cast<const uint8_t*>(pSrc);
    uint8_t* rows = bitmap + kHeaderSize + table;
    for (uint64_t r = 0; r < in.Line; ++r) {
        const uint8_t* from = src + r * in.BytesPerLine;
        uint8_t* to = rows + (in.Line - 1 - r) * stride;
        if (in.BitsPerPixel != 24) {
            std::memcpy(to, from, in.BytesPerLine);
            continue;
        }
        for (uint32_t x = 0; x < in.Pixel; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    *pSize = static_cast<int32_t>(size);
    return bitmap;
}
