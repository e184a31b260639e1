// BgpInfoSettings - the colour families, the erosion, the ordering of the
// colours and the ROI labels (contracts in BgpInfoSettings.h).
#include "background/pipelines/BgpInfoSettings.h"

#include "background/common/BgpColorSpace.h"
#include "background/common/BgpCommon.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Unit name for this file's log records.
constexpr const char* kUnit = "BGPInfoSettings";

// Family numbers of lMode that Kept tests. Family 3 returns early in bgpCheckImageCOI, and family
// 8 falls to the default branch.
constexpr int32_t kFamilyRed = 4;
constexpr int32_t kFamilyGreen = 5;
constexpr int32_t kFamilyBlue = 6;
constexpr int32_t kFamilyChromatic = 7;
constexpr int32_t kHighestRange = 255;

// Tests one pixel through pairwise channel differences. Example with range 30 and family 4: (200,
// 100, 90) has |R-G| 100 and |B-R| 110 and is kept, while (200, 190, 50) fails on |R-G| 10.
bool Kept(int32_t mode, int32_t r, int32_t g, int32_t b, int32_t range)
{
    const int32_t rg = std::abs(r - g), gb = std::abs(g - b), br = std::abs(b - r);
    switch (mode) {
    case kFamilyRed:
        return rg > range && br > range;
    case kFamilyGreen:
        return gb > range && rg > range;
    case kFamilyBlue:
        return br > range && gb > range;
    case kFamilyChromatic:
        return rg > range || gb > range || br > range;
    default:  // near-black dropped
        return r > range || g > range || b > range;
    }
}

// Clamps a recomputed channel before narrowing it to a byte, so -4 becomes 0 and 300 becomes 255.
uint8_t Clamped(int32_t v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

int32_t bgpCheckImageCOI(const uint8_t* pSrc, uint8_t* pMask, int32_t bits, int32_t channels,
                         int32_t width, int32_t height, int32_t srcStride, int32_t maskWidth,
                         int32_t maskHeight, int32_t maskStride, int32_t lMode, int32_t clearValue,
                         int32_t fillValue, int32_t range)
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    if (pSrc == nullptr || bits != 8 || (channels != 1 && channels != 3) || width < 1 ||
        height < 1 || srcStride < 1 || int64_t{width} * channels > srcStride ||
        range > kHighestRange || lMode < kBgpFamilyAll || lMode > kBgpFamilyLast)
        return log.WrongParameters(__LINE__);
    // Family 3 keeps every pixel, so the mask is neither read nor checked.
    if (lMode == kBgpFamilyAll)
        return log.Return(__LINE__, kBgpOk);

    int32_t w = maskWidth, h = maskHeight, stride = maskStride;
    uint8_t* mask = pMask;
    const bool usable =
        pMask != nullptr && maskWidth >= 1 && maskHeight >= 1 && maskStride >= maskWidth;
    // Without a usable mask the work runs on one of the page's size.
    const BgpBlock<uint8_t> temporary(usable ? 0 : uint64_t(width) * uint64_t(height));
    if (!usable) {
        if (!temporary)
            return log.NoMemory(__LINE__, temporary.bytes());
        w = width;
        h = height;
        stride = width;
        mask = temporary.get();
        std::memset(mask, fillValue, size_t(temporary.bytes()));
    }
    const uint8_t clear = static_cast<uint8_t>(clearValue);
    // Only the overlap of page and mask is visited; mask samples beyond the page keep their
    // values.
    const int32_t cols = std::min(width, w), rows = std::min(height, h);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = pSrc + int64_t{y} * srcStride;
        uint8_t* m = mask + int64_t{y} * stride;
        for (int32_t x = 0; x < cols; ++x) {
            // Samples that are already cleared stay cleared, and their pixels are not tested.
            if (m[x] == clear)
                continue;
            const uint8_t* p = s + int64_t{x} * channels;
            // A grey sample is tested with its value in all three channels.
            const bool kept = channels == 3 ? Kept(lMode, p[0], p[1], p[2], range)
                                            : Kept(lMode, p[0], p[0], p[0], range);
            if (!kept)
                m[x] = clear;
        }
    }
    return log.Return(__LINE__, kBgpOk);
}

// Example: a 3 x 3 foreground square inside a larger background keeps only its centre after one
// pass, because each of the other eight samples has a background neighbour.
int32_t bgpPatternErosion(const uint8_t* pSrc, uint8_t* pDst, int32_t width, int32_t height,
                          int32_t srcStride, int32_t dstStride, int32_t backgroundValue,
                          int32_t foregroundValue, int32_t passes)
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    if (pSrc == nullptr || pDst == nullptr || width < 1 || height < 1 || srcStride < width ||
        dstStride < width)
        return log.WrongParameters(__LINE__);
    // With no pass the mask is copied unchanged, row by row with memmove; the copy is skipped when
    // both pointers are the same.
    if (passes < 1) {
        if (pSrc != pDst)
            for (int32_t y = 0; y < height; ++y)
                std::memmove(pDst + int64_t{y} * dstStride, pSrc + int64_t{y} * srcStride,
                             size_t(width));
        return log.Return(__LINE__, kBgpOk);
    }
    const uint8_t bg = static_cast<uint8_t>(backgroundValue);
    const uint8_t fg = static_cast<uint8_t>(foregroundValue);
    // The working copy adds kBgpPlaneMargin background samples around the mask, so neighbour reads
    // one step past a row or column stay inside the block.
    const int64_t copyStride = int64_t{width} + 2 * kBgpPlaneMargin;
    const BgpBlock<uint8_t> copy(uint64_t(copyStride) * uint64_t(height + 2 * kBgpPlaneMargin));
    if (!copy)
        return log.NoMemory(__LINE__, copy.bytes());
    std::memset(copy.get(), bg, size_t(copy.bytes()));
    uint8_t* c = copy.get() + kBgpPlaneMargin * copyStride + kBgpPlaneMargin;

    const uint8_t* from = pSrc;
    int64_t fromStride = srcStride;
    // Each pass first copies the current state, so pDst may alias pSrc. The first pass reads pSrc,
    // and later passes read the previous pass's output in pDst.
    for (int32_t pass = 0; pass < passes; ++pass) {
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(c + y * copyStride, from + y * fromStride, size_t(width));
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* r = c + y * copyStride;
            uint8_t* d = pDst + int64_t{y} * dstStride;
            for (int32_t x = 0; x < width; ++x) {
                // Border samples become background whatever their neighbours are.
                const bool edge = y == 0 || y == height - 1 || x == 0 || x == width - 1;
                const bool kept = !edge && r[x] != bg && r[x - 1] == fg && r[x + 1] == fg &&
                                  r[x - copyStride] == fg && r[x + copyStride] == fg;
                d[x] = kept ? fg : bg;
            }
        }
        from = pDst;
        fromStride = dstStride;
    }
    return log.Return(__LINE__, kBgpOk);
}

int32_t bgpSetColor(int32_t count, int32_t limit, int32_t* pCountOut, const BGPCOIRecord* pRecords,
                    BGPCOIRecord* pOut)
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    if (pCountOut == nullptr || pRecords == nullptr || pOut == nullptr) {
        if (pCountOut != nullptr)
            *pCountOut = 0;
        return log.WrongParameters(__LINE__);
    }
    // Records sit at indices 1 through n and index 0 is never read. n is clamped to
    // 0..kBgpRecordArraySize - 1, so taken and pRecords stay in range.
    const int32_t n = std::clamp(count, 0, kBgpRecordArraySize - 1);
    bool taken[kBgpRecordArraySize] = {};
    int32_t copied = 0;
    // Selection by repeated scan: each round takes the untaken record with the largest
    // non-negative area. The strict comparison sends ties to the lower index, and a limit below 1
    // copies nothing.
    while (copied < std::min(n, limit)) {
        int32_t best = 0;
        for (int32_t i = 1; i <= n; ++i)
            if (!taken[i] && pRecords[i].lAreaPercent >= 0 &&
                (best == 0 || pRecords[i].lAreaPercent > pRecords[best].lAreaPercent))
                best = i;
        // best 0 means no untaken record with an area of 0 or more is left, so fewer than min(n,
        // limit) records can be copied.
        if (best == 0)
            break;
        taken[best] = true;
        // The RGB of the copy is recomputed, and the caller's input records stay unchanged.
        BGPCOIRecord r = pRecords[best];
        int32_t red, green, blue;
        bgpConvertLCCToRGB_INT(r.lL, r.lC1, r.lC2, &red, &green, &blue);
        r.lR = Clamped(red);
        r.lG = Clamped(green);
        r.lB = Clamped(blue);
        pOut[copied++] = r;
    }
    *pCountOut = copied;
    return log.Return(__LINE__, kBgpOk);
}

int32_t bgpMarkROIColor(int32_t count, const uint8_t* pLabelMask, int32_t widthD, int32_t heightD,
                        int32_t strideD, int32_t detectRes, uint8_t* pRoiMask, int32_t width,
                        int32_t height, int32_t roiStride, int32_t xRes)
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    // With no colours the function returns before any argument is checked.
    if (count < 1)
        return log.Return(__LINE__, kBgpOk);
    if (pLabelMask == nullptr || pRoiMask == nullptr || widthD < 1 || heightD < 1 ||
        strideD < widthD || detectRes < 1 || width < 1 || height < 1 || roiStride < width ||
        xRes < 1)
        return log.WrongParameters(__LINE__);
    BgpPositionTable columns, rows;
    // bgpBuildPositions fills the table, and a failure result is returned as given.
    int32_t result = bgpBuildPositions(log, __LINE__, columns, xRes, detectRes, width, widthD);
    if (result != kBgpOk)
        return result;
    result = bgpBuildPositions(log, __LINE__, rows, xRes, detectRes, height, heightD);
    if (result != kBgpOk)
        return result;
    // The ROI sample at page (x, y) reads the label at (columns[x], rows[y]). Zero ROI samples
    // stay zero, and non-zero ones keep their value where the label is 0.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* label = pLabelMask + int64_t{rows[y]} * strideD;
        uint8_t* roi = pRoiMask + int64_t{y} * roiStride;
        for (int32_t x = 0; x < width; ++x)
            if (roi[x] != 0 && label[columns[x]] != 0)
                roi[x] = label[columns[x]];
    }
    return log.Return(__LINE__, kBgpOk);
}
