// RotateImage - quarter turns of 1-, 8- and 24-bit images.
//
// Angles are in 1/128 degree and turn counter-clockwise: at 90 degrees the
// pixel at column x, row y moves to column y, row width-1-x. 8- and 24-bit
// rows are read bytesPerLine apart (width or 3 * width bytes of pixels)
// and written packed; 1-bit rows are bytesPerLine bytes, most significant
// bit first, and count as 8 * bytesPerLine pixels. A quarter turn of a
// 1-bit image keeps whole output bytes only: the rows that do not fill the
// last byte are dropped (the last height mod 8 rows at 90 degrees, the
// first at 270). Byte images turn tile by tile (PixelTurn.h), from packed
// rows: padded ones are packed once first.
//
// The output goes to *ppDes, grown with AllocateMemory; when *ppDes is the
// source the turn goes through a work block and is copied back. The view
// form (RotateImage.h) refuses what the exported form silently ignores.
#include "frame/RotateImage.h"

#include "frame/PackedPage.h"
#include "frame/PixelTurn.h"
#include "frame/debug.h"

#include "lumenforge.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kUnit[] = "Public";
constexpr int32_t kQuarter = kLFQuarterTurn.Units();
constexpr int32_t kHalf = kLFHalfTurn.Units();
constexpr int32_t kThreeQuarters = kLFThreeQuarterTurn.Units();

struct Geometry {
    size_t width;         // pixels a source row (1-bit: 8 * bytesPerLine)
    size_t height;        // source rows
    size_t bytesPerLine;  // source bytes a row as given
};

inline bool BitAt(const uint8_t* row, size_t x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1u;
}
inline void SetBit(uint8_t* row, size_t x)
{
    row[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
}

uint8_t ReverseBits(uint8_t v)
{
    v = static_cast<uint8_t>((v & 0xF0) >> 4 | (v & 0x0F) << 4);
    v = static_cast<uint8_t>((v & 0xCC) >> 2 | (v & 0x33) << 2);
    return static_cast<uint8_t>((v & 0xAA) >> 1 | (v & 0x55) << 1);
}

// 1-bit turns; dst is zero-filled.
void TurnBits(const uint8_t* src, uint8_t* dst, const Geometry& g, int32_t angle)
{
    const size_t bpl = g.bytesPerLine, w = g.width, h = g.height;
    if (angle == kHalf) {
        for (size_t y = 0; y < h; ++y) {
            const uint8_t* s = src + y * bpl;
            uint8_t* d = dst + (h - 1 - y) * bpl;
            for (size_t k = 0; k < bpl; ++k)
                d[bpl - 1 - k] = ReverseBits(s[k]);
        }
        return;
    }
    const size_t outWidth = 8 * (h / 8);
    const size_t outBpl = h / 8;
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* s = src + y * bpl;
        // 90: column y; 270: column h-1-y. Columns past the whole bytes drop.
        const size_t column = angle == kQuarter ? y : h - 1 - y;
        if (column >= outWidth)
            continue;
        for (size_t x = 0; x < w; ++x) {
            if (!BitAt(s, x))
                continue;
            const size_t row = angle == kQuarter ? w - 1 - x : x;
            SetBit(dst + row * outBpl, column);
        }
    }
}

}  // namespace

extern "C" int32_t RotateImage(void* pSrc, void** ppDes, int32_t lBits, int32_t lWidth,
                               int32_t lHeight, int32_t lBytesPerLine, int32_t* plOutBytesPerLine,
                               int32_t* plOutWidth, int32_t* plOutHeight, int32_t lAngle)
{
    const bool knownAngle =
        lAngle == 0 || lAngle == kQuarter || lAngle == kHalf || lAngle == kThreeQuarters;
    const bool knownBits = lBits == 1 || lBits == 8 || lBits == 24;
    // Rows must fit their stride, or the turn would read and write past the
    // blocks; such a call changes nothing, like an unknown angle.
    const int64_t rowBytes = lBits == 1 ? 0 : int64_t{lWidth} * (lBits / 8);
    const bool sane =
        lWidth >= 0 && lHeight >= 0 && lBytesPerLine >= 0 && rowBytes <= lBytesPerLine;
    if (!knownAngle || !knownBits || !sane)
        return 0;
    const bool inPlace = *ppDes == pSrc;
    if (lAngle == 0 && inPlace) {
        // Nothing to turn; a round trip through a fresh work block would
        // only wipe the page.
        *plOutBytesPerLine = lBytesPerLine;
        *plOutWidth = lWidth;
        *plOutHeight = lHeight;
        return 0;
    }

    Geometry g{static_cast<size_t>(lBits == 1 ? int64_t{lBytesPerLine} * 8 : lWidth),
               static_cast<size_t>(lHeight), static_cast<size_t>(lBytesPerLine)};
    const bool quarterTurn = lAngle == kQuarter || lAngle == kThreeQuarters;
    const uint64_t n = lBits == 1 && quarterTurn ? uint64_t{g.bytesPerLine} * 8 * (g.height / 8)
                                                 : uint64_t{g.height} * g.bytesPerLine;

    auto* src = static_cast<uint8_t*>(pSrc);
    // The tiled turns read packed rows.
    LFPackedPage packed;
    if (lBits != 1 && lAngle != 0 && rowBytes != lBytesPerLine) {
        LFConstImageView view{src, static_cast<uint32_t>(lWidth), static_cast<uint32_t>(lHeight),
                              g.bytesPerLine, static_cast<uint32_t>(lBits)};
        if (!packed.Pack(view)) {
            MDBG(1, "", "", "[%s:%d] Allocate %d bytes memory fail!\n", kUnit, __LINE__,
                 static_cast<int>(uint64_t{g.height} * static_cast<uint64_t>(rowBytes)));
            return SS_LOWMEMORY;
        }
    }
    // A byte turn writes every byte of tight rows; 1-bit turns set bits
    // only, and padded rows leave their padding.
    const bool writesAll = lBits != 1 && lAngle != 0 && rowBytes == lBytesPerLine;
    // At least one byte, so an empty image is not taken for a failure.
    void* out = n < UINT32_MAX ? AllocateMemory(inPlace ? nullptr : *ppDes,
                                                static_cast<uint32_t>(n == 0 ? 1 : n),
                                                writesAll ? 0 : LF_ALLOC_ZEROFILL)
                               : nullptr;
    if (out == nullptr) {
        MDBG(1, "", "", "[%s:%d] Allocate %d bytes memory fail!\n", kUnit, __LINE__,
             static_cast<int>(n));
        return SS_LOWMEMORY;
    }
    if (!inPlace)
        *ppDes = out;
    auto* dst = static_cast<uint8_t*>(out);

    int32_t outBpl = lBytesPerLine, outWidth = lWidth, outHeight = lHeight;
    if (lAngle == 0 && lBits == 1) {
        if (!inPlace)
            std::memcpy(dst, src, n);
    } else if (lAngle == 0) {
        // Copied packed, as the turns write.
        for (size_t y = 0; y < g.height; ++y)
            std::memcpy(dst + y * static_cast<size_t>(rowBytes), src + y * g.bytesPerLine,
                        static_cast<size_t>(rowBytes));
    } else if (lBits == 1) {
        TurnBits(src, dst, g, lAngle);
    } else {
        const uint8_t* rows = packed.Data() != nullptr ? packed.Data() : src;
        LFTurnPixels({rows, dst, g.width, g.height, static_cast<size_t>(lBits / 8), lAngle});
    }
    if ((lAngle == 0 || lAngle == kHalf) && lBits != 1)
        outBpl = static_cast<int32_t>(rowBytes);
    if (quarterTurn) {
        if (lBits == 1) {
            outBpl = lHeight / 8;
            outWidth = 8 * (lHeight / 8);
            outHeight = static_cast<int32_t>(int64_t{lBytesPerLine} * 8);
        } else {
            outBpl = static_cast<int32_t>(int64_t{lHeight} * (lBits / 8));
            outWidth = lHeight;
            outHeight = lWidth;
        }
    }
    *plOutBytesPerLine = outBpl;
    *plOutWidth = outWidth;
    *plOutHeight = outHeight;

    if (inPlace) {
        std::memcpy(src, dst, n);
        FreeMemory(out);
    }
    return 0;
}

int32_t RotateImage(const LFImageView& src, void** ppDes, LFAngle angle, LFImageView* pTurned)
{
    // The exported form answers these with 0 and no output; a view caller
    // gets a code instead of a view it cannot tell from a turned one.
    const int32_t units = angle.Units();
    const bool knownAngle =
        units == 0 || units == kQuarter || units == kHalf || units == kThreeQuarters;
    const bool knownBits = src.bitsPerPixel == 1 || src.bitsPerPixel == 8 || src.bitsPerPixel == 24;
    const bool rowsFit = src.bitsPerPixel == 1 ? src.stride >= src.RowBytes() : src.Tight();
    if (!knownAngle || !knownBits || !rowsFit || src.width > INT32_MAX || src.height > INT32_MAX ||
        src.stride > INT32_MAX)
        return SS_ILLEGALDATA;
    int32_t bytesPerLine = 0, width = 0, height = 0;
    const int32_t rc =
        RotateImage(src.data, ppDes, static_cast<int32_t>(src.bitsPerPixel),
                    static_cast<int32_t>(src.width), static_cast<int32_t>(src.height),
                    static_cast<int32_t>(src.stride), &bytesPerLine, &width, &height, units);
    if (rc == 0)
        *pTurned = {static_cast<uint8_t*>(*ppDes), static_cast<uint32_t>(width),
                    static_cast<uint32_t>(height), static_cast<uint64_t>(bytesPerLine),
                    src.bitsPerPixel};
    return rc;
}
