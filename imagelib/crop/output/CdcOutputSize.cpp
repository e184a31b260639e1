/*
 * Works out the output geometry of one side once the analysis has its border points and skew
 * angle. When the side is not marked for reset, the border points are turned by minus the last
 * angle to give the deskewed document's size and origin and where its bottom falls against the
 * strip's end. DoCrop and DoDeskew then choose the crop window, which SetWindow stores with the
 * output size. Any size refused by Limits marks the side for reset. A marked side, or a refused
 * window, gets the whole strip with its carried lines instead.
 */
#include "crop/output/CdcOutputSize.h"

#include "crop/output/CdcOrientation.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// End minus Beg is the span's size, so End lies one past the last point covered.
struct Window {
    int32_t xBeg, xEnd, yBeg, yEnd;
};

bool IsQuarterTurn(int32_t rotation)
{
    return rotation == 90 || rotation == 270;
}

// The minima come from the resolution, for example 300 dpi times 0.8 gives 240 pixels. The maximum
// is the same for both edges.
struct Limits {
    int32_t minW, minH;
    bool Refuse(int32_t w, int32_t h) const
    {
        // Callers pass sizes already swapped for a quarter turn, so minW is checked against the
        // output width.
        return w < minW || h < minH || w > kCdcMaximumOutputEdge || h > kCdcMaximumOutputEdge;
    }
};

// Stores the window and the output size it gives; the size turned for a
// quarter turn.
void SetWindow(CDCOutputInfo& out, const Window& w, int* OutWidth, int* OutHeight)
{
    out.CropPosX_Beg = w.xBeg;
    out.CropPosX_End = w.xEnd;
    out.CropPosY_Beg = w.yBeg;
    out.CropPosY_End = w.yEnd;
    int32_t outW = w.xEnd - w.xBeg;
    int32_t outH = w.yEnd - w.yBeg;
    if (IsQuarterTurn(out.nOutRotation))
        std::swap(outW, outH);
    out.OutWidth = outW;
    out.OutHeight = outH;
    if (OutWidth != nullptr)
        *OutWidth = outW;
    if (OutHeight != nullptr)
        *OutHeight = outH;
}

// Truncates toward zero, so -2.7 gives -2, not -3.
int32_t Trunc(double x)
{
    return static_cast<int32_t>(x);
}

}  // namespace

int cdcGetOutputImageSize(int IsRearSide, CDCInputInfo* pInput, CDCInfo* pInfo, CDCDocInfo* pDoc,
                          CDCOutputInfo* pOut, int orientation, int width, int lines, int* OutWidth,
                          int* OutHeight)
{
    CDC_LOG(kCdcLogHelper, kCdcUnitReadData, "In\n");
    const int side = cdcSide(IsRearSide);
    CDCInputInfo& in = *pInput;
    CDCInfo& info = *pInfo;
    CDCDocInfo& doc = *pDoc;
    CDCOutputInfo& out = *pOut;

    // A negative count of carried lines counts as none. With 16 carried lines and 1000 request
    // lines, the whole strip spans lines -16 to 1000, which is 1016 lines.
    const int32_t carried = std::max(0, in.nTopImageLines);
    const Window wholeStrip{0, width, -carried, lines};
    out.nOutRotation = cdcReduceOrientation(orientation);
    int result = CDC_SUCCESS;
    bool fallback = true;

    // The document record is reset to cover the whole strip. fallback stays true, so the
    // whole-strip window is used.
    if (info.nNeedReset[side] != 0) {
        info.dAngleLast[side] = 0;
        doc.dDocAngle = 0;
        doc.nDocOriginX = 0;
        doc.nDocOriginY = 0;
        doc.nDocWidth = width;
        doc.nDocHeight = lines + carried;
        info.dBottomGap = 0;
        info.nLastImageBottomLeftPos[side] = 0;
        info.nLastImageBottomPos[side] = 0;
        CDC_LOG(kCdcLogError, kCdcUnitReadData, "Warning!! No edge.\n");
        result = CDC_NO_EDGE;
    } else {
        const double theta = info.dAngleLast[side];
        doc.dDocAngle = theta;
        // Each point is turned by minus the skew: y' = y c - x s and x' = x c + y s. At an angle
        // of 0 (c 1, s 0), the window is simply the border positions.
        const double phi = -cdcRadians(theta);
        const double c = std::cos(phi);
        const double s = std::sin(phi);
        const int32_t yT = Trunc(info.nBorderPos_T_Y * c - info.nBorderPos_T_X * s);
        const int32_t yB = Trunc(info.nBorderPos_B_Y * c - info.nBorderPos_B_X * s);
        const int32_t xL = Trunc(info.nBorderPos_L_X * c + info.nBorderPos_L_Y * s);
        const int32_t xR = Trunc(info.nBorderPos_R_X * c + info.nBorderPos_R_Y * s);
        doc.nDocWidth = xR - xL;
        doc.nDocHeight = yB - yT;
        int32_t w = doc.nDocWidth;
        int32_t h = doc.nDocHeight;
        if (IsQuarterTurn(out.nOutRotation))
            std::swap(w, h);
        const Limits limits{Trunc(in.XResolution * kCdcMinimumDocumentInch),
                            Trunc(in.YResolution * kCdcMinimumDocumentInch)};
        // A refused size still leaves the origin computed below, but skips the window and falls
        // back to the whole strip.
        if (limits.Refuse(w, h))
            info.nNeedReset[side] = 1;
        doc.nDocOriginX = Trunc((info.nBorderPos_L_Y - info.nBorderPos_T_Y) * c * s +
                                info.nBorderPos_T_X * s * s + info.nBorderPos_L_X * c * c);
        doc.nDocOriginY = Trunc((info.nBorderPos_L_X - info.nBorderPos_T_X) * c * s +
                                info.nBorderPos_T_Y * c * c + info.nBorderPos_L_Y * s * s);

        if (info.nNeedReset[side] == 0) {
            out.dOutAngle[side] = theta;
            SetWindow(out, {xL, xR, yT, yB}, OutWidth, OutHeight);

            const int32_t ys = Trunc(c * yB + s * xR);
            const int32_t xs = Trunc(xR * c - yB * s);
            // Lines from the strip's end to the document's bottom: the bottom gap times
            // YResolution, less the strip's lines.
            const int32_t toStripEnd = Trunc(in.YResolution * info.dBottomGap) - lines;
            info.nLastImageBottomLeftPos[side] =
                Trunc(xs * std::tan(cdcRadians(theta)) + ys + 0.5) + toStripEnd;
            info.nLastImageBottomPos[side] =
                (theta > 0 ? Trunc(ys - doc.nDocWidth * s + 0.5) : ys) + toStripEnd;

            bool checkWindow = false;
            // Crop with deskew keeps the deskewed rectangle set just above. Its size already
            // passed the check at the top.
            if (info.DoCrop != 0 && info.DoDeskew != 0) {
                fallback = false;
            } else if (info.DoDeskew != 0) {
                const Window turned = theta >= 0 ? Window{Trunc(lines * s), Trunc(width * c), 0,
                                                          Trunc(lines * c - width * s)}
                                                 : Window{0, Trunc(width * c + lines * s),
                                                          Trunc(-width * s), Trunc(lines * c)};
                out.dOutAngle[side] = theta;
                SetWindow(out, turned, OutWidth, OutHeight);
                checkWindow = true;
            } else if (info.DoCrop != 0) {
                out.dOutAngle[side] = 0;
                Window box = theta > 0 ? Window{Trunc(xL * c - yT * s), Trunc(xR * c - yB * s),
                                                Trunc(yT * c + xR * s), Trunc(yB * c + xL * s)}
                                       : Window{Trunc(xL * c - yB * s), Trunc(xR * c - yT * s),
                                                Trunc(yT * c + xL * s), Trunc(yB * c + xR * s)};
                // On a new page the box may not start above the strip's first line.
                if (in.nIsNewPage != 0 && box.yBeg < 0)
                    box.yBeg = 0;
                SetWindow(out, box, OutWidth, OutHeight);
                checkWindow = true;
            }
            // A refused window marks the side for reset and leaves fallback set.
            if (checkWindow) {
                if (limits.Refuse(out.OutWidth, out.OutHeight))
                    info.nNeedReset[side] = 1;
                else
                    fallback = false;
            }
        }
    }

    // The whole strip, with the carried lines above it, drawn unturned.
    if (fallback) {
        out.dOutAngle[side] = 0;
        SetWindow(out, wholeStrip, OutWidth, OutHeight);
    }
    CDC_LOG(kCdcLogSettings, kCdcUnitReadData, "Out: CropPosY_Beg=%d\n", out.CropPosY_Beg);
    CDC_LOG(kCdcLogSettings, kCdcUnitReadData, "Out: CropPosY_End=%d\n", out.CropPosY_End);
    CDC_LOG(kCdcLogSettings, kCdcUnitReadData, "Out: CropPosX_Beg=%d\n", out.CropPosX_Beg);
    CDC_LOG(kCdcLogSettings, kCdcUnitReadData, "Out: CropPosX_End=%d\n", out.CropPosX_End);
    CDC_LOG(kCdcLogSettings, kCdcUnitReadData, "Out: OutWidth=%d\n", out.OutWidth);
    CDC_LOG(kCdcLogSettings, kCdcUnitReadData, "Out: OutHeight=%d\n", out.OutHeight);
    CDC_LOG(kCdcLogHelper, kCdcUnitReadData, "MSGOut: %d\n", result);
    return result;
}
