/*
 * Renders the analysed document into the caller's block. The reader puts the side's carried lines,
 * the strip and the next strip's request lines into one table of line pointers. It turns each
 * output pixel back through the document's angle in fixed point, blends the four nearest source
 * pixels, and writes the result along a walk that applies the output rotation. Pixels that fall
 * outside the source take the side's fill colour. Whatever the result, the side's reset mark and
 * kept bottom positions are updated afterwards.
 */
#include "crop/CdcOutputImage.h"

#include "crop/CdcAllocate.h"
#include "crop/CdcFillColour.h"
#include "crop/CdcFixedPoint.h"
#include "crop/CdcLog.h"
#include "crop/CdcResult.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kPositionShift = 11;  // source coordinates in 1/2048 pixel
// Example: X = 5000 gives column 5000 >> 11 = 2 and weight (5000 >> 4) - 128 x 2 = 56, so column 3
// counts for 56/128 of the blend.
constexpr int kWeightShift = 4;     // 7-bit weights from the 11-bit fraction
constexpr int32_t kWeightOne = 128;
// Two weights of at most 128 multiply to 2^14, so this shift brings the blend back to one byte.
constexpr int kBlendShift = 14;  // two 7-bit weights
// The strip's own bad-column map serves only a turned page or a partial
// strip: an upright whole page keeps its columns as scanned.
constexpr double kUprightAngle = 0.5;
// An upright page counts as whole when the strip's line count is within this many inches of the
// output height.
constexpr double kWholePageInch = 0.5;

// The lines table is indexed from the strip's first line, so carried lines have negative indices.
// Its entry at last repeats the line before it, so the blend's second line always exists.
struct Source {
    const uint8_t* const* lines;  // indexable from -first up to last + 1
    const uint16_t* map;          // indexable from 0 up to width
    int32_t width;
    int32_t first;  // carried lines above the strip
    int32_t last;   // one past the last request line
};

// Gives where each output sample lands: du is the byte step between samples along u, dv is the
// step between rows along v, and nu and nv bound how many of each fit in the block.
struct Walk {
    int64_t start;  // byte offset of the first pixel
    int64_t du, dv;
    int32_t nu, nv;
};

// For 90 degrees with outW 4, bpp 3 and D 12, the walk starts at byte 9, each u step moves one
// line down and each v step moves 3 bytes left, so rendered rows become output columns.
Walk WalkOf(int32_t rotation, int32_t bpp, int32_t D, int32_t outW, int32_t outH)
{
    const int64_t lastLine = static_cast<int64_t>(outH - 1) * D;
    const int64_t lastColumn = static_cast<int64_t>(outW - 1) * bpp;
    switch (rotation) {
    case 90:
        return {lastColumn, D, -bpp, outH, outW};
    case 180:
        return {lastLine + lastColumn, -bpp, -int64_t{D}, outW, outH};
    case 270:
        return {lastLine, -int64_t{D}, bpp, outH, outW};
    default:
        return {0, bpp, D, outW, outH};
    }
}

// One end of the window along an axis: at most `count` steps from begin.
int32_t WindowEnd(int32_t begin, int32_t end, int32_t count)
{
    // Example: begin 10, end 500 and count 300 give 310, while begin 10 and end 200 give 200. The
    // difference is taken in 64 bits.
    return static_cast<int64_t>(end) - begin <= count ? end : begin + count;
}

void Render(const Source& src, const CDCOutputInfo& out, double angle, const Walk& walk,
            int32_t bpp, CdcRgb fill, uint8_t* dst)
{
    // The source point of output (u, v) is that point turned by minus the angle. C and S are the
    // cosine and sine in 1/2048 units.
    const double phi = angle * -kCdcRadiansPerDegree;
    const int64_t C = static_cast<int64_t>(std::cos(phi) * (1 << kPositionShift));
    const int64_t S = static_cast<int64_t>(std::sin(phi) * (1 << kPositionShift));
    const uint8_t fillBytes[3] = {fill.r, fill.g, fill.b};
    const int32_t uEnd = WindowEnd(out.CropPosX_Beg, out.CropPosX_End, walk.nu);
    const int32_t vEnd = WindowEnd(out.CropPosY_Beg, out.CropPosY_End, walk.nv);

    int64_t row = walk.start;
    for (int64_t v = out.CropPosY_Beg; v < vEnd; ++v, row += walk.dv) {
        // Along a row only u changes, so each step adds C to X and S to Y instead of multiplying
        // again.
        int64_t X = C * out.CropPosX_Beg - S * v;
        int64_t Y = C * v + S * out.CropPosX_Beg;
        int64_t at = row;
        for (int64_t u = out.CropPosX_Beg; u < uEnd; ++u, X += C, Y += S, at += walk.du) {
            uint8_t* pixel = dst + at;
            const int64_t col = X >> kPositionShift;
            const int64_t L = Y >> kPositionShift;
            // The arithmetic shift floors, so a point just left of or above the source gets a
            // negative col or L and takes the fill. The vertical test lets the carried lines above
            // the strip in.
            if (col < 0 || col >= src.width || L < -src.first || L >= src.last) {
                // A grey pixel copies only the fill's first byte.
                std::memcpy(pixel, fillBytes, bpp);
                continue;
            }
            const int32_t fx = static_cast<int32_t>((X >> kWeightShift) - kWeightOne * col);
            const int32_t fy = static_cast<int32_t>((Y >> kWeightShift) - kWeightOne * L);
            // The map picks the source column read for col and for col + 1; the identity map
            // leaves columns as they are.
            const int64_t c0 = int64_t{src.map[col]} * bpp;
            const int64_t c1 = int64_t{src.map[col + 1]} * bpp;
            const uint8_t* P = src.lines[L];
            const uint8_t* Q = src.lines[L + 1];
            for (int32_t k = 0; k < bpp; ++k) {
                const int32_t top = P[c0 + k] * (kWeightOne - fx) + P[c1 + k] * fx;
                const int32_t bottom = Q[c0 + k] * (kWeightOne - fx) + Q[c1 + k] * fx;
                // top and bottom are at most 255 x 128 and the sum at most 255 x 2^14, which fits
                // in 32 bits before the shift.
                pixel[k] =
                    static_cast<uint8_t>((top * (kWeightOne - fy) + bottom * fy) >> kBlendShift);
            }
        }
    }
}

struct FreeBlock {
    void operator()(void* block) const { FreeMemory(block); }
};

// A block of `count` elements, or none when nothing is asked for.
template <typename T>
std::unique_ptr<T[], FreeBlock> BlockOf(uint64_t count)
{
    // A zero count allocates nothing and leaves the pointer empty. The deleter hands blocks back
    // through FreeMemory.
    return std::unique_ptr<T[], FreeBlock>(
        count == 0 ? nullptr : static_cast<T*>(cdcAllocateRetry(nullptr, count * sizeof(T))));
}

void LogAllocationFailure(uint64_t size)
{
    CDC_LOG(kCdcLogError, kCdcUnitReadData, "Error!! - Memory allocated. AllocatedSize=%u\n",
            static_cast<unsigned>(size));
}

// G entries of column 0, the identity, G entries of the last column; the
// returned pointer addresses column 0.
uint16_t* FillIdentityMap(uint16_t* block, int32_t guards, int32_t width)
{
    std::fill(block, block + guards, uint16_t{0});
    uint16_t* map = block + guards;
    for (int32_t j = 0; j < width; ++j)
        map[j] = static_cast<uint16_t>(j);
    // The trailing guards repeat the last column, so the lookup at width (col + 1 of the last
    // column) reads width - 1.
    std::fill(map + width, map + width + guards, static_cast<uint16_t>(width - 1));
    return map;
}

}  // namespace

// The checks run in this order: no-output mark, width, output size, destination. The first that
// fails decides the result. Every block has a unique pointer as owner, so each early return frees
// them.
int cdcGetOutputImage(CDCBackground* pBg, CDCInputInfo* pInput, CDCInfo* pInfo, CDCOutputInfo* pOut,
                      const uint8_t* pSrc, uint8_t* pDst, int bitsPerPixel, int width, int lines,
                      int srcBytesPerLine, int dstBytesPerLine)
{
    CDC_LOG(kCdcLogHelper, kCdcUnitReadData, "In\n");
    CDCInputInfo& in = *pInput;
    CDCInfo& info = *pInfo;
    const CDCOutputInfo& out = *pOut;
    const int side = cdcSide(in.IsRearSide);
    // Computed outside the checks because the bottom-position shift below uses it on every path.
    const int32_t nextLines =
        in.pTopImageNext[side] != nullptr ? std::max(0, in.nTopImageNextLines[side]) : 0;

    const int result = [&]() -> int {
        if (info.IsNoOutput != 0) {
            CDC_LOG(kCdcLogError, kCdcUnitReadData, "Error!! No output image.\n");
            return CDC_NO_OUTPUT_IMAGE;
        }
        if (width < 1) {
            CDC_LOG(kCdcLogError, kCdcUnitReadData, "Error!! Wrong parameters.\n");
            return CDC_BAD_PARAMETER;
        }
        if (out.OutWidth < 1 || out.OutHeight < 1) {
            CDC_LOG(kCdcLogError, kCdcUnitReadData, "Error!! No output image.\n");
            return CDC_NO_OUTPUT_SIZE;
        }
        if (pDst == nullptr || dstBytesPerLine < 1) {
            CDC_LOG(kCdcLogError, kCdcUnitReadData, "Error!! Bad output image.\n");
            return CDC_BAD_PARAMETER;
        }
        // A missing source or a non-positive line count renders from the carried and request lines
        // only.
        const int32_t n = pSrc != nullptr && lines > 0 ? lines : 0;
        const int32_t carried =
            in.pTopExImage[side] != nullptr ? std::max(0, in.nTopExImageLines[side]) : 0;
        const double angle = out.dOutAngle[side];

        // Writing over the source while it is still being read would spoil later pixels. An
        // in-place call therefore renders into an OutHeight x dstBytesPerLine block and copies the
        // result back.
        const bool inPlace = pDst == pSrc;
        const uint64_t outBytes = static_cast<uint64_t>(out.OutHeight) * dstBytesPerLine;
        const auto aside = BlockOf<uint8_t>(inPlace ? outBytes : 0);
        if (inPlace && !aside) {
            LogAllocationFailure(outBytes);
            return CDC_NO_MEMORY;
        }
        // The table has one entry beyond the lines: it repeats the last line, or is null when
        // there are no lines. The count is never 0, so an empty table means the allocation failed.
        const uint64_t entries = static_cast<uint64_t>(carried) + n + nextLines + 1;
        const auto table = BlockOf<const uint8_t*>(entries);
        if (!table) {
            LogAllocationFailure(entries * sizeof(const uint8_t*));
            return CDC_NO_MEMORY;
        }
        const int32_t wholePageSlack = cdcRound(kWholePageInch * in.YResolution);
        // Example: at 300 dpi the slack is 150 lines. An angle of 0.2 with 3500 strip lines and an
        // OutHeight of 3400 differs by 100, so the identity map is used even when a bad-column map
        // exists.
        const bool useBadColumns =
            info.DoFillBadPixels != 0 && in.pBadPixelPos != nullptr &&
            !(std::fabs(angle) < kUprightAngle && std::abs(n - out.OutHeight) < wholePageSlack);
        const int32_t guards = std::max(1, in.XResolution);
        const uint64_t mapEntries = useBadColumns ? 0 : 2 * static_cast<uint64_t>(guards) + width;
        const auto identity = BlockOf<uint16_t>(mapEntries);
        if (!useBadColumns && !identity) {
            LogAllocationFailure(mapEntries * sizeof(uint16_t));
            return CDC_NO_MEMORY;
        }
        // Only 1 byte (grey) or 3 bytes (RGB) per pixel are rendered. Any other size fails here,
        // and the blocks already made are freed by their owners.
        const int32_t bpp = bitsPerPixel / 8;
        if (bpp != 1 && bpp != 3) {
            CDC_LOG(kCdcLogError, kCdcUnitReadData, "Error!! Unsupported image.\n");
            return CDC_NOT_SUPPORTED;
        }

        const uint8_t** lineAt = table.get();
        for (int32_t l = 0; l < carried; ++l)
            *lineAt++ = in.pTopExImage[side] + static_cast<int64_t>(l) * srcBytesPerLine;
        for (int32_t l = 0; l < n; ++l)
            *lineAt++ = pSrc + static_cast<int64_t>(l) * srcBytesPerLine;
        for (int32_t l = 0; l < nextLines; ++l)
            *lineAt++ = in.pTopImageNext[side] + static_cast<int64_t>(l) * srcBytesPerLine;
        *lineAt = lineAt == table.get() ? nullptr : lineAt[-1];

        // Offsetting by carried puts the strip's first line at index 0 and the carried lines at
        // -carried to -1.
        const Source source{table.get() + carried,
                            useBadColumns ? in.pBadPixelPos
                                          : FillIdentityMap(identity.get(), guards, width),
                            width, carried, n + nextLines};
        const Walk walk =
            WalkOf(out.nOutRotation, bpp, dstBytesPerLine, out.OutWidth, out.OutHeight);
        uint8_t* target = inPlace ? aside.get() : pDst;
        Render(source, out, angle, walk, bpp, cdcFillColour(*pBg, side), target);
        // Only the pixels: the caller's line padding stays as it was.
        if (inPlace)
            for (int64_t y = 0; y < out.OutHeight; ++y)
                std::memcpy(pDst + y * dstBytesPerLine, target + y * dstBytesPerLine,
                            static_cast<size_t>(out.OutWidth) * bpp);
        return CDC_SUCCESS;
    }();

    // Any failure marks the side to start over; a success clears the mark.
    info.nNeedReset[side] = result == CDC_SUCCESS ? 0 : 1;
    // The side's next strip is passed from its line nextLines onwards, so the kept bottom
    // positions move back by that many lines, even on failure.
    if (nextLines > 0) {
        info.nLastImageBottomLeftPos[side] -= nextLines;
        info.nLastImageBottomPos[side] -= nextLines;
    }
    CDC_LOG(kCdcLogSettings, kCdcUnitReadData, "Out: pInfo->nLastImageBottomLeftPos=%d\n",
            info.nLastImageBottomLeftPos[side]);
    CDC_LOG(kCdcLogSettings, kCdcUnitReadData, "Out: pInfo->nLastImageBottomPos=%d\n",
            info.nLastImageBottomPos[side]);
    CDC_LOG(kCdcLogHelper, kCdcUnitReadData, "MSGOut: %d\n", result);
    return result;
}
