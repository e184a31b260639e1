// Method: the points the crop inside the sheet found are moved outward by
// the extra crops along the deskewed axes, kept inside the straightened
// image and, for a merged sheet, pushed out by the margin that gives the
// merge room to trim; then they are scaled to source pixels and the lower
// corner tells how far the document reaches into the next strip.
#include "crop/carrier/CdcsDocumentCorners.h"

#include "crop/border/CdcBorderFinish.h"
#include "crop/border/CdcRequestLines.h"
#include "crop/output/CdcOutputSize.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <array>
#include <cmath>

namespace {

// Returns the straight-line length between two points, truncated toward zero. The differences are
// taken in double, so subtracting large int32 coordinates cannot overflow. For example, (0,0) to
// (3,4) gives 5, and (0,0) to (1,1) gives 1 from 1.414.
int32_t Distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const double dx = static_cast<double>(x1) - x0;
    const double dy = static_cast<double>(y1) - y0;
    return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
}

// The eight border values in the order T_X, L_X, R_X, B_X, T_Y, L_Y, R_Y, B_Y.
std::array<int32_t*, 8> BorderFields(CDCInfo& info)
{
    return {&info.nBorderPos_T_X, &info.nBorderPos_L_X, &info.nBorderPos_R_X, &info.nBorderPos_B_X,
            &info.nBorderPos_T_Y, &info.nBorderPos_L_Y, &info.nBorderPos_R_Y, &info.nBorderPos_B_Y};
}

// Uses the same order as BorderFields, so index i of one array names the same point coordinate as
// index i of the other; the copy at the end of cdcsSetCSParameters relies on this.
std::array<int32_t*, 8> FrontCornerFields(CDCInfo& info)
{
    return {&info.nCSFront_T_X, &info.nCSFront_L_X, &info.nCSFront_R_X, &info.nCSFront_B_X,
            &info.nCSFront_T_Y, &info.nCSFront_L_Y, &info.nCSFront_R_Y, &info.nCSFront_B_Y};
}

// The rear seen from the other side: left and right swap, x mirrors.
void TakeMirroredFront(CDCInfo& info, int width)
{
    // With width 1000, a front right edge at x 800 becomes the rear left edge at x 200, and y
    // stays as it was.
    info.nBorderPos_T_X = width - info.nCSFront_T_X;
    info.nBorderPos_L_X = width - info.nCSFront_R_X;
    info.nBorderPos_R_X = width - info.nCSFront_L_X;
    info.nBorderPos_B_X = width - info.nCSFront_B_X;
    info.nBorderPos_T_Y = info.nCSFront_T_Y;
    info.nBorderPos_L_Y = info.nCSFront_R_Y;
    info.nBorderPos_R_Y = info.nCSFront_L_Y;
    info.nBorderPos_B_Y = info.nCSFront_B_Y;
    info.dBottomGap = info.dCSFrontBottomGap;
}

}  // namespace

// Snapshots the border, then either mirrors the front corners or extends and clamps each direction
// that reaches its least extent. It then puts back any direction that was too short, adds the
// merge margin, converts the points to source pixels and, only when the side needs no reset, finds
// the bottom corner and the request lines.
int cdcsSetCSParameters(int rear, int sheetType, int /*invert*/, int merge, int width, int height,
                        int* requestLines, double margin)
{
    CDCInfo& info = *cdcGetCDCInfo();
    const int side = rear != 0 ? 1 : 0;
    const int32_t res = info.SampleResolution;
    const bool recognised = sheetType != 0;
    // At 200 dpi on a recognised sheet, the least height is 0.9 * 200 = 180 px and the least width
    // is 1.0 * 200 = 200 px.
    const auto leastHeight = static_cast<int32_t>(
        (recognised ? kCdcsSheetLeastHeightInch : kCdcMinimumDocumentInch) * res);
    const auto leastWidth = static_cast<int32_t>(
        (recognised ? kCdcsSheetLeastWidthInch : kCdcMinimumDocumentInch) * res);
    // The merge margin in sample pixels; with res 200 and margin 0.1 it is 20 px. Without merge it
    // is 0, so the margin step is skipped.
    const int32_t M = merge != 0 ? static_cast<int32_t>(res * margin) : 0;
    CDC_LOG(kCdcLogHelper, kCdcUnitCSCropDeskew, "In\n");

    // The snapshot lets a direction that proved too short be put back after the other direction
    // has already been extended.
    std::array<int32_t, 8> kept{};
    const auto fields = BorderFields(info);
    for (size_t i = 0; i < fields.size(); ++i)
        kept[i] = *fields[i];
    const double keptGap = info.dBottomGap;

    int result = CDC_SUCCESS;
    int lines = 0;
    const double a = info.dAngleLast[side];
    // For an unrecognised sheet in this branch nothing is changed: the border stays in sample
    // pixels and lines stays 0.
    if (side == 1 && info.nCSTerminateState == 0 && info.DoCropReferFront != 0) {
        if (recognised) {
            TakeMirroredFront(info, width);
            lines = info.nCSFrontRequestLines;
            // The rear takes the front's reset flag, so it is treated as its front was.
            info.nNeedReset[1] = info.nNeedReset[0];
        }
    } else {
        // s and c rotate by the negated deskew angle, and t is its tangent, which both clamps use.
        const double s = std::sin(cdcRadians(-a));
        const double c = std::cos(cdcRadians(-a));
        const double t = s / c;

        bool verticalDone = false;
        if (Distance(info.nBorderPos_T_X, info.nBorderPos_T_Y, info.nBorderPos_B_X,
                     info.nBorderPos_B_Y) >= leastHeight) {
            const auto extraT = static_cast<int32_t>(info.ExtraCropT * res);
            const auto extraB = static_cast<int32_t>(info.ExtraCropB * res);
            // When the extension reports true, dBottomGap shrinks by the bottom extra projected
            // onto the vertical axis, in inches: extraB 20 px, c 1, res 200 gives 0.1.
            if (cdcExtendVertical(info, extraT, extraB, leastHeight, s, c))
                info.dBottomGap -= static_cast<double>(cdcRound(extraB * c)) / res;
            cdcClampVertical(info, a, t);
            verticalDone = true;
        }
        bool horizontalDone = false;
        if (Distance(info.nBorderPos_L_X, info.nBorderPos_L_Y, info.nBorderPos_R_X,
                     info.nBorderPos_R_Y) >= leastWidth) {
            const auto extraL = static_cast<int32_t>(info.ExtraCropL * res);
            const auto extraR = static_cast<int32_t>(info.ExtraCropR * res);
            cdcExtendHorizontal(info, extraL, extraR, leastWidth, s, c);
            cdcClampHorizontal(info, a, t);
            horizontalDone = true;
        }
        // nNeedReset is cleared only when both the height and the width reached their least
        // extents.
        if (verticalDone && horizontalDone) {
            info.nNeedReset[side] = 0;
        } else {
            info.nNeedReset[side] = 1;
            CDC_LOG(kCdcLogError, kCdcUnitCSCropDeskew, "Warning!! Too small document.\n");
            // Only the short direction is put back; the other keeps its extension and clamping.
            if (!horizontalDone) {
                info.nBorderPos_L_X = kept[1];
                info.nBorderPos_R_X = kept[2];
                info.nBorderPos_L_Y = kept[5];
                info.nBorderPos_R_Y = kept[6];
            }
            if (!verticalDone) {
                info.nBorderPos_T_X = kept[0];
                info.nBorderPos_B_X = kept[3];
                info.nBorderPos_T_Y = kept[4];
                info.nBorderPos_B_Y = kept[7];
                info.dBottomGap = keptGap;
            }
            result = CDC_WARNING;
        }

        // Pushes each point outward along the deskewed axes. At angle 0 (s 0, c 1) with M 20, T_Y
        // drops by 20, B_Y rises by 20, L_X drops by 20, R_X rises by 20, and dBottomGap falls by
        // 20/200 = 0.1 inch.
        if (M > 0) {
            const int32_t ms = cdcRound(M * s);
            const int32_t mc = cdcRound(M * c);
            info.nBorderPos_T_X += ms;
            info.nBorderPos_T_Y -= mc;
            info.nBorderPos_L_X -= mc;
            info.nBorderPos_L_Y -= ms;
            info.nBorderPos_R_X += mc;
            info.nBorderPos_R_Y += ms;
            info.nBorderPos_B_X -= ms;
            info.nBorderPos_B_Y += mc;
            info.dBottomGap -= static_cast<double>(mc) / res;
        }

        // Conversion comes after the extra crops and the margin, because both are measured in
        // sample pixels.
        cdcToSourcePoint(info, info.nBorderPos_T_X, info.nBorderPos_T_Y);
        cdcToSourcePoint(info, info.nBorderPos_L_X, info.nBorderPos_L_Y);
        cdcToSourcePoint(info, info.nBorderPos_R_X, info.nBorderPos_R_Y);
        cdcToSourcePoint(info, info.nBorderPos_B_X, info.nBorderPos_B_Y);
        // A side that needs a reset gets no bottom-corner search, so its request lines stay 0.
        if (info.nNeedReset[side] == 0)
            cdcFindBottomCorner(&info, a, &lines, width, height);
    }

    if (requestLines != nullptr)
        *requestLines = lines;
    // The front stores its final source-pixel corners, gap and lines so that a rear referring to
    // it can mirror them.
    if (side == 0 && info.DoCropReferFront != 0) {
        const auto front = FrontCornerFields(info);
        for (size_t i = 0; i < fields.size(); ++i)
            *front[i] = *fields[i];
        info.dCSFrontBottomGap = info.dBottomGap;
        info.nCSFrontRequestLines = lines;
    }
    CDC_LOG(kCdcLogSettings, kCdcUnitCSCropDeskew, "Out: Deskewing-Angle=%f\n", a);
    static const char* const kNames[8] = {"T_X", "L_X", "R_X", "B_X", "T_Y", "L_Y", "R_Y", "B_Y"};
    // Logs each point's x and then its y: T, L, R, B.
    for (int i : {0, 4, 1, 5, 2, 6, 3, 7})
        CDC_LOG(kCdcLogSettings, kCdcUnitCSCropDeskew, "Out: Cropping-Info->nBorderPos_%s=%d\n",
                kNames[i], *fields[i]);
    CDC_LOG(kCdcLogSettings, kCdcUnitCSCropDeskew, "Out: nRequestHeight=%d\n", lines);
    CDC_LOG(kCdcLogHelper, kCdcUnitCSCropDeskew, "MSGOut: %d\n", result);
    return result;
}
