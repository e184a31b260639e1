// BgpMasks - the foreground masks by fixed threshold and by binarisation.
#include "background/planes/BgpMasks.h"

#include "background/common/BgpCommon.h"

#include "threshold/Threshold.h"

#include "lumenforge.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr const char* kUnit = "BGPInfoSettings";

// What the binarisation is told of the page.
constexpr uint8_t kGreyScanMode = 2;
// Values written into NIDATA for DoScanEye; what they select is the binarisation's.
constexpr uint8_t kColourScanMode = 4;
constexpr uint8_t kBlackAndWhiteOut = 1;
constexpr uint8_t kDynamicBinarisation = 1;
constexpr int32_t kWidestBinarisedRow = 65535;  // OutImage.BW.BytesPerLine is 16 bits

// Keeps the low eight bits of a caller's mask value, so 256 becomes 0 and -1 becomes 255.
uint8_t Byte(int32_t value)
{
    return static_cast<uint8_t>(value);
}

// Clamps to 0..65535 before narrowing, so an oversized width or resolution reads as 65535 instead
// of wrapping.
uint16_t Word(int32_t value)
{
    return static_cast<uint16_t>(std::clamp(value, 0, 65535));
}

// The grey or colour source rows into the destination through the tables.
template <int Channels>
void ThresholdRows(const uint8_t* pSrc, uint8_t* pDst, int32_t srcStride, int32_t dstWidth,
                   int32_t dstHeight, int32_t dstStride, const BgpPositionTable& columns,
                   const BgpPositionTable& rows, uint8_t high, uint8_t low, int32_t threshold)
{
    // Comparing R + 2G + B with 4 x threshold avoids a division: at threshold 100 a pixel of 90,
    // 100, 100 sums to 390, below 400, and is ink.
    const int64_t limit = int64_t{4} * threshold;
    // At the source's own resolution the columns map one to one: such rows
    // read straight along, with no table between.
    bool straight = true;
    // Checked once per call, stopping at the first column that is not its own index; only grey
    // rows use the result.
    for (int32_t x = 0; x < dstWidth && straight; ++x)
        straight = columns[x] == x;
    for (int32_t y = 0; y < dstHeight; ++y) {
        const uint8_t* row = pSrc + int64_t{rows[y]} * srcStride;
        uint8_t* out = pDst + int64_t{y} * dstStride;
        // Grey rows at the source's own X resolution read straight along; colour rows always go
        // through the table.
        if (Channels == 1 && straight) {
            for (int32_t x = 0; x < dstWidth; ++x)
                out[x] = row[x] < threshold ? low : high;
            continue;
        }
        for (int32_t x = 0; x < dstWidth; ++x) {
            const uint8_t* p = row + int64_t{columns[x]} * Channels;
            if constexpr (Channels == 1)
                out[x] = p[0] < threshold ? low : high;
            else
                out[x] = p[0] + 2 * p[1] + p[2] < limit ? low : high;
        }
    }
}

// The 1-bit source's columns one to one, rows through the table.
void ExpandBits(const uint8_t* pSrc, uint8_t* pDst, int32_t srcStride, int32_t dstWidth,
                int32_t dstHeight, int32_t dstStride, const BgpPositionTable& rows, uint8_t high,
                uint8_t low)
{
    const int64_t bitsInRow = int64_t{8} * srcStride;
    // Columns past the row's bits cannot be read; covered is at least 1, since dstWidth and
    // srcStride are at least 1, so out[covered - 1] below exists.
    const int32_t covered = static_cast<int32_t>(std::min<int64_t>(dstWidth, bitsInRow));
    for (int32_t y = 0; y < dstHeight; ++y) {
        const uint8_t* row = pSrc + int64_t{rows[y]} * srcStride;
        uint8_t* out = pDst + int64_t{y} * dstStride;
        for (int32_t x = 0; x < covered; ++x)
            out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? high : low;
        // Every column from covered on copies the last column read.
        std::fill(out + covered, out + dstWidth, out[covered - 1]);
    }
}

}  // namespace

int32_t bgpThreshold(const uint8_t* pSrc, uint8_t* pDst, int32_t bits, int32_t channels,
                     int32_t srcWidth, int32_t srcHeight, int32_t srcStride, int32_t srcXRes,
                     int32_t srcYRes, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                     int32_t dstRes, int32_t highValue, int32_t lowValue, int32_t threshold)
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    const bool oneBit = bits == 1;
    // A 1-bit source needs only a positive stride; its width is not checked against the stride,
    // since columns past the row's bits repeat the last one.
    if (pSrc == nullptr || pDst == nullptr || (bits != 8 && !oneBit) ||
        (channels != 1 && channels != 3) || srcWidth < 1 || srcHeight < 1 || srcStride < 1 ||
        (!oneBit && srcStride < int64_t{srcWidth} * channels) || srcXRes < kBgpLeastResolution ||
        srcYRes < kBgpLeastResolution || dstWidth < 1 || dstHeight < 1 || dstStride < dstWidth ||
        dstRes < kBgpLeastResolution)
        return log.WrongParameters(__LINE__);

    BgpPositionTable columns, rows;
    // Both tables are built for every depth, though a 1-bit source reads only the row table.
    int32_t result = bgpBuildPositions(log, __LINE__, columns, dstRes, srcXRes, dstWidth, srcWidth);
    if (result != kBgpOk)
        return result;
    result = bgpBuildPositions(log, __LINE__, rows, dstRes, srcYRes, dstHeight, srcHeight);
    if (result != kBgpOk)
        return result;

    const uint8_t high = Byte(highValue), low = Byte(lowValue);
    // Exactly one of the three writers runs, chosen by depth, then by channel count.
    if (oneBit)
        ExpandBits(pSrc, pDst, srcStride, dstWidth, dstHeight, dstStride, rows, high, low);
    else if (channels == 1)
        ThresholdRows<1>(pSrc, pDst, srcStride, dstWidth, dstHeight, dstStride, columns, rows, high,
                         low, threshold);
    else
        ThresholdRows<3>(pSrc, pDst, srcStride, dstWidth, dstHeight, dstStride, columns, rows, high,
                         low, threshold);
    return log.Return(__LINE__, kBgpOk);
}

int32_t bgpExtractForegroundDT(const uint8_t* pSrc, uint8_t* pDst, int32_t bits, int32_t channels,
                               int32_t width, int32_t height, int32_t srcStride, int32_t xRes,
                               int32_t yRes, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                               int32_t dstRes, int32_t highValue, int32_t lowValue,
                               int32_t dynamicThreshold)
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    // Checked before the other parameters, so differing resolutions give -4 even with a NULL
    // buffer.
    if (xRes != dstRes || yRes != dstRes)
        return log.WrongParameters(__LINE__, kBgpNotSupported);
    // A page narrower than one byte has no binarised column; one wider than
    // the binarisation's 16-bit row length cannot be described to it.
    if (pSrc == nullptr || pDst == nullptr || bits != 8 || (channels != 1 && channels != 3) ||
        width < 8 || width / 8 > kWidestBinarisedRow || height < 1 ||
        srcStride < int64_t{width} * channels || xRes < kBgpLeastResolution ||
        yRes < kBgpLeastResolution || dstWidth < 1 || dstHeight < 1 || dstStride < dstWidth)
        return log.WrongParameters(__LINE__);

    // The width rounds down to whole bytes: width 1005 gives 125 bytes, 1000 binarised columns,
    // and the last 5 columns repeat column 999.
    const int32_t bwBytesPerLine = width / 8;
    // Sized for the 1-bit page DoScanEye writes, one byte per eight columns, for every row.
    BgpBlock<uint8_t> page(uint64_t(bwBytesPerLine) * uint64_t(height));
    if (!page)
        return log.NoMemory(__LINE__, page.bytes());

    NIDATA ni{};
    NIDATA_INIMAGE& in = ni.InImage;
    in.ScanType = 0;
    in.ScanMode = channels == 3 ? kColourScanMode : kGreyScanMode;
    in.BitsPerPixel = static_cast<uint8_t>(8 * channels);
    in.SamplePerPixel = static_cast<uint8_t>(channels);
    in.x = 0;
    in.y = 0;
    in.Pixel = static_cast<uint32_t>(width);
    in.Line = static_cast<uint32_t>(height);
    in.ScanTypeMaxWidth = Word(width);
    in.XRes = Word(xRes);
    // Both take xRes, which equals yRes once the first check has passed.
    in.YRes = Word(xRes);
    in.BytesPerLine = static_cast<uint32_t>(srcStride);
    NIDATA_BW& bw = ni.OutImage.BW;
    ni.OutImage.OutMode = kBlackAndWhiteOut;
    bw.Mode = kDynamicBinarisation;
    bw.ColorFilter = 0;
    bw.BackgroundColor = 0;
    // Fits 16 bits because the width check keeps width / 8 at most 65535.
    bw.BytesPerLine = static_cast<uint16_t>(bwBytesPerLine);
    // Values outside 0..255 are clamped before narrowing, not wrapped.
    bw.DyThreshold = static_cast<uint8_t>(std::clamp(dynamicThreshold, 0, 255));

    // The binarisation writes the status only when it fails.
    LF_STATUS status = 0;
    // The 1-bit page lands in page; pDst is not touched until the expansion below.
    const LF_MSG msg = DoScanEye(page.get(), pSrc, &ni, height, &status);
    // Either signal of failure gives -7, and pDst is left unwritten.
    if (msg < 0 || status < 0)
        return log.Unknown(__LINE__, kBgpBinarisationFailed);

    // The binarised page is already at dstRes, so bgpThreshold takes its columns one to one and
    // only repeats the last width mod 8; set bits become highValue, clear bits lowValue, and the
    // threshold 0 goes unused for 1 bit.
    const int32_t result =
        bgpThreshold(page.get(), pDst, 1, 1, width, height, bwBytesPerLine, xRes, xRes, dstWidth,
                     dstHeight, dstStride, dstRes, highValue, lowValue, 0);
    return log.Return(__LINE__, result);
}
