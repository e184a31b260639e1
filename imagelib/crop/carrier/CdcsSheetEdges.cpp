/*
 * Cuts a carrier sheet's edge map down to the document area by clearing edge pixels beyond four
 * skewed lines through the border points. cdcsCSRemoveEdge turns the angle into a fixed-point
 * slope and the insets into sample pixels. It then clears above the top line, beyond the left and
 * right side lines, and optionally below the bottom line, in that order. Map addresses the edge
 * map and the sample image with the same x and y over the sample width and height. Shift turns a
 * distance along a line into its offset across it.
 */
#include "crop/carrier/CdcsSheetEdges.h"

#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/strip/CdcEdges.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t kLogLevel = kCdcLogSettings;
constexpr double kTopBottomInsetInch = 0.04;
constexpr double kSideInsetInch = 0.06;
constexpr double kSideOutsetInch = 0.2;
constexpr uint8_t kSoftBits = kCdcEdgeChroma | kCdcEdgeBackground;

struct Map {
    CDCInfo& info;
    int32_t W, H;
    uint8_t& At(int32_t x, int32_t y)
    {
        return info.pEdgeOrigin[int64_t{y} * info.nEdgeWidthStep + x];
    }
    uint8_t Sample(int32_t x, int32_t y) const
    {
        return info.pSmpImage[int64_t{y} * info.nSmpWidthStep + x];
    }
};

// The shift of a line along the slope over `steps` pixels.
int32_t Shift(int64_t steps, int32_t slope)
{
    // Rounds the fixed-point product to the nearest pixel. With a slope of kCdcFixedOne/4, 10
    // steps give 2.5, which rounds to 3.
    return static_cast<int32_t>((steps * slope + kCdcFixedHalf) >> kCdcFixedShift);
}

// Column by column, the rows above (above) or below the line through (x0, y0).
void ClearBeyondLine(Map& map, int32_t x0, int32_t y0, int32_t slope, bool above)
{
    for (int32_t x = 0; x < map.W; ++x) {
        const int64_t line = int64_t{y0} + Shift(int64_t{x} - x0, slope);
        // Above the line, rows 0 to line - 1 are cleared and the line's own row is kept. Below it,
        // only the rows after the line are cleared. Each range is clamped to the map and is empty
        // when the line lies outside it.
        const int64_t from = above ? 0 : std::max<int64_t>(line + 1, 0);
        const int64_t to = above ? std::min<int64_t>(line, map.H) : map.H;
        for (int64_t y = from; y < to; ++y)
            map.At(x, static_cast<int32_t>(y)) = 0;
    }
}

// Row by row, the pixels beyond a side line through (x0, y0): to the left
// (direction -1) or to the right (+1) of it, the line included.
void ClearBeyondSide(Map& map, int32_t x0, int32_t y0, int32_t slope, int direction,
                     bool useBackground, int level, int farLimit)
{
    const int32_t middle = map.W / 2;
    for (int32_t y = 0; y < map.H; ++y) {
        // The side line moves against the slope as y grows, which keeps it at right angles to the
        // top and bottom lines.
        const int64_t line = int64_t{x0} - Shift(int64_t{y} - y0, slope);
        for (int32_t x = 0; x < map.W; ++x) {
            const bool beyond = direction < 0 ? x <= line : x >= line;
            const bool between =
                direction < 0 ? (x > line && x < middle) : (x < line && x > middle);
            if (!beyond && !(useBackground && between))
                continue;
            uint8_t& e = map.At(x, y);
            if (e == 0)
                continue;
            if (!useBackground) {
                e = 0;
                continue;
            }
            // With the background, a pixel whose sample grey is farLimit or more from the level is
            // kept, both beyond the line and between it and the middle. Nearer pixels are cleared
            // beyond the line and only lose kSoftBits between it.
            if (std::abs(level - map.Sample(x, y)) >= farLimit)
                continue;
            e = beyond ? 0 : static_cast<uint8_t>(e & ~kSoftBits);
        }
    }
}

}  // namespace

void cdcsCSRemoveEdge(CDCInfo* info, double angle, int searchLeft, int searchRight, int clearBelow,
                      int useBackground, int backgroundLevel, int farLimit)
{
    CDC_LOG(kLogLevel, kCdcUnitCSCropDeskew, "In\n");
    if (info == nullptr || info->pEdgeOrigin == nullptr || info->pSmpImage == nullptr) {
        CDC_LOG(kLogLevel, kCdcUnitCSCropDeskew, "Out\n");
        return;
    }
    CDCInfo& I = *info;
    const int32_t res = I.SampleResolution;
    const int32_t inset = cdcRound(kTopBottomInsetInch * res);
    const int32_t sideIn = cdcRound(kSideInsetInch * res);
    const int32_t sideOut = cdcRound(kSideOutsetInch * res);
    // The slope is tan of the negated angle scaled by kCdcFixedOne, with one half added before
    // truncation.
    const auto slope = static_cast<int32_t>(0.5 + std::tan(cdcRadians(-angle)) * kCdcFixedOne);
    Map map{I, I.SampleWidth, I.SampleHeight};
    const bool bg = useBackground != 0;

    ClearBeyondLine(map, I.nBorderPos_T_X, I.nBorderPos_T_Y + inset, slope, true);
    ClearBeyondSide(map, searchLeft ? I.nBorderPos_L_X + sideIn : I.nBorderPos_L_X - sideOut,
                    I.nBorderPos_L_Y, slope, -1, bg, backgroundLevel, farLimit);
    ClearBeyondSide(map, searchRight ? I.nBorderPos_R_X - sideIn : I.nBorderPos_R_X + sideOut,
                    I.nBorderPos_R_Y, slope, +1, bg, backgroundLevel, farLimit);
    if (clearBelow)
        ClearBeyondLine(map, I.nBorderPos_B_X, I.nBorderPos_B_Y - inset, slope, false);
    CDC_LOG(kLogLevel, kCdcUnitCSCropDeskew, "Out\n");
}
