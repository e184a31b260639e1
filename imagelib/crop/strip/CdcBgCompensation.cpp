/*
 * Measures the background level in a box of blank gap above the top border point of the document
 * just found, and blends that mean into the side's three background values. Only pixels in usable
 * columns that already lie near the side's stored level are averaged. Box rows are numbered across
 * the lines carried from the previous strip (pTopExImage) followed by this strip's lines. Every
 * path, the skips included, passes its result out of the lambda to the same Out logs.
 */
#include "crop/strip/CdcBgCompensation.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcColourTables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kShortestGapInch = 0.35;
constexpr double kGapAndTopInch = 0.7;  // gap plus the top point's depth must exceed it
constexpr double kBoxHalfWidthInch = 0.8;
constexpr double kBoxHeightInch = 0.15;
constexpr double kBoxAboveInch = 0.25;  // between the box and the document
constexpr int32_t kLevelSlack = 6;      // added to BackgroundLumDiff
constexpr double kOldShare = 0.4;
constexpr double kNewShare = 0.6;

int NoBackground()
{
    CDC_LOG(kCdcLogError, kCdcUnitReadData, "Warning!! No background.\n");
    return CDC_NO_BACKGROUND;
}

// Rounds by adding 0.5 before truncating, so Blend(200, 210) = 80 + 126 + 0.5 = 206.5 gives 206.
int32_t Blend(int32_t old, int32_t mean)
{
    return static_cast<int32_t>(old * kOldShare + mean * kNewShare + 0.5);
}

}  // namespace

int cdcBgCompensation(CDCBackground* pBg, CDCInputInfo* pInput, CDCInfo* pInfo, const uint8_t* pSrc,
                      int bitsPerPixel, int width, int lines, int srcBytesPerLine)
{
    CDC_LOG(kCdcLogHelper, kCdcUnitReadData, "In\n");
    CDCBackground& bg = *pBg;
    const CDCInputInfo& in = *pInput;
    const CDCInfo& info = *pInfo;
    const int side = cdcSide(in.IsRearSide);

    const int result = [&]() -> int {
        // The last test adds the top border's depth in inches to the gap: at YResolution 200, a
        // border at row 40 and a 0.4 inch gap give 0.2 + 0.4 = 0.6, not above 0.7, so nothing
        // changes.
        if (bg.IsLinePair[side] != 0 || in.nIsNewPage != 0 || in.IsPageMode != 0 ||
            in.SzEOPGap <= kShortestGapInch ||
            static_cast<double>(info.nBorderPos_T_Y) / in.YResolution + in.SzEOPGap <=
                kGapAndTopInch)
            return CDC_SUCCESS;
        const int32_t bpp = bitsPerPixel / 8;
        if ((bitsPerPixel != 8 && bitsPerPixel != 24) || width < 1 ||
            static_cast<int64_t>(srcBytesPerLine) < static_cast<int64_t>(width) * bpp)
            return NoBackground();
        // A null strip or no lines leaves only the carried rows to sample.
        const int32_t n = pSrc != nullptr && lines > 0 ? lines : 0;
        const int32_t carried = cdcCarriedLines(in, side, srcBytesPerLine);

        // Without a caller's bad-pixel map, a block of width bytes set to 255 makes every column
        // count, because a pixel is taken whenever its flag is non-zero.
        CdcScopedBlock<uint8_t> allGood(in.pBadPixelMap == nullptr ? width : 0);
        if (in.pBadPixelMap == nullptr) {
            if (!allGood) {
                CDC_LOG(kCdcLogError, kCdcUnitReadData,
                        "Error!! - Memory allocated. AllocatedSize=%u\n",
                        static_cast<unsigned>(width));
                return CDC_NO_MEMORY;
            }
            std::memset(allGood.get(), 255, static_cast<size_t>(width));
        }
        const uint8_t* flags = in.pBadPixelMap != nullptr ? in.pBadPixelMap : allGood.get();

        const double perInchX = static_cast<double>(info.fScaleX) * info.SampleResolution;
        const double perInchY = static_cast<double>(info.fScaleY) * info.SampleResolution;
        int32_t hw = cdcRound(kBoxHalfWidthInch * perInchX);
        int32_t h = cdcRound(kBoxHeightInch * perInchY);
        if (hw == 0 || h == 0)
            return NoBackground();
        const int32_t o = cdcRound((kBoxAboveInch + info.dBottomGap) * perInchY);
        // The box ends o rows above the top border, o covering 0.25 inch plus the bottom gap;
        // adding the carried count puts the border row into the carried-plus-strip numbering.
        int64_t r0 = static_cast<int64_t>(info.nBorderPos_T_Y) + carried - h - o;
        int64_t c0 = static_cast<int64_t>(info.nBorderPos_T_X) - hw;
        // Clipping at the left shrinks the half width by the overshoot, which moves both box
        // edges; at the right, an odd remainder drops one column.
        if (c0 < 0) {
            hw += static_cast<int32_t>(c0);
            c0 = 0;
        }
        if (c0 + 2 * static_cast<int64_t>(hw) > width)
            hw = static_cast<int32_t>((width - c0) / 2);
        // A half width clipped to zero or below gives bw 0 and so no background.
        const int64_t bw = 2 * static_cast<int64_t>(std::max(0, hw));
        int64_t rows = h;
        if (r0 < 0) {
            rows += r0;
            r0 = 0;
        }
        if (r0 + rows > static_cast<int64_t>(carried) + n)
            rows = static_cast<int64_t>(carried) + n - r0;
        if (bw < 1 || rows < 1)
            return NoBackground();

        const CdcColourTables colours;
        const int32_t level = bg.backgroundVal[side];
        const int32_t within = bg.BackgroundLumDiff[side] + kLevelSlack;
        int64_t count = 0, sum = 0;
        for (int64_t r = r0; r < r0 + rows; ++r) {
            const uint8_t* line = r < carried ? in.pTopExImage[side] + r * srcBytesPerLine
                                              : pSrc + (r - carried) * srcBytesPerLine;
            for (int64_t x = 0; x < bw; ++x) {
                const uint8_t* p = line + (c0 + x) * bpp;
                const int32_t v = bpp == 1 ? p[0] : std::min(255, colours.Luminance(p));
                // A pixel counts only in a usable column and when strictly closer than
                // BackgroundLumDiff + 6 to the current level, so pixels far from that level leave
                // the mean unchanged.
                if (flags[c0 + x] != 0 && std::abs(level - v) < within) {
                    ++count;
                    sum += v;
                }
            }
        }
        // With no pixel near the level, the stored values stay as they were and the call still
        // returns CDC_SUCCESS; the mean truncates before blending.
        if (count > 0) {
            const auto mean = static_cast<int32_t>(sum / count);
            bg.backgroundVal[side] = Blend(bg.backgroundVal[side], mean);
            bg.backgroundValL[side] = Blend(bg.backgroundValL[side], mean);
            bg.backgroundValR[side] = Blend(bg.backgroundValR[side], mean);
        }
        return CDC_SUCCESS;
    }();
    CDC_LOG(kCdcLogSettings, kCdcUnitReadData, "Out: pBg->backgroundVal=%d\n",
            bg.backgroundVal[side]);
    CDC_LOG(kCdcLogSettings, kCdcUnitReadData, "Out: pBg->backgroundValL=%d\n",
            bg.backgroundValL[side]);
    CDC_LOG(kCdcLogSettings, kCdcUnitReadData, "Out: pBg->backgroundValR=%d\n",
            bg.backgroundValR[side]);
    CDC_LOG(kCdcLogHelper, kCdcUnitReadData, "MSGOut: %d\n", result);
    return result;
}
