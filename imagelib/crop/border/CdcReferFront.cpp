// Method: the rear of a sheet shows the front mirrored left to right, so
// its border is the front's kept border mirrored over the width. The rear
// may lie a little apart from the front's mirror image; the shift is the
// difference between the two documents' origins (the top-left corner of
// the deskewed document, from the left and top points under the turn),
// the rear's taken from its own left and top searches.
#include "crop/border/CdcReferFront.h"

#include "crop/border/CdcBorderFinish.h"
#include "crop/records/CdcFixedPoint.h"

#include <algorithm>

namespace {

int32_t Trunc(double x)
{
    return static_cast<int32_t>(x);
}

}  // namespace

void cdcMirrorFrontBorder(CDCInfo& info, int side, bool carrierMode, int width, double cosine,
                          double sine, bool searchFailed, int* requestLines)
{
    double mirrorWidth = width;
    double scale = info.fScaleY;
    if (carrierMode) {
        mirrorWidth = info.SampleWidth;
        scale = 1.0;
    } else {
        cdcToSourcePoint(info, info.nBorderPos_T_X, info.nBorderPos_T_Y);
        cdcToSourcePoint(info, info.nBorderPos_L_X, info.nBorderPos_L_Y);
    }
    const int32_t* f = info.nFrontBorderPos;  // T_X, L_X, R_X, B_X, T_Y, L_Y, R_Y, B_Y
    const double fTX = f[0], fLX = f[1], fRX = f[2], fBX = f[3];
    const double fTY = f[4], fLY = f[5], fRY = f[6], fBY = f[7];
    int32_t dx = 0, dy = 0;
    if (!searchFailed) {
        const double c = cosine, s = sine;
        const double LX = info.nBorderPos_L_X, LY = info.nBorderPos_L_Y;
        const double TX = info.nBorderPos_T_X, TY = info.nBorderPos_T_Y;
        dx = cdcRound(c * c * LX + s * s * TX + c * s * (LY - TY)) -
             cdcRound(c * c * (mirrorWidth - fRX) + s * s * (mirrorWidth - fTX) +
                      c * s * (fRY - fTY));
        dy = cdcRound(s * s * LY + c * c * TY + c * s * (LX - TX)) -
             cdcRound(s * s * fRY + c * c * fTY + c * s * (fTX - fRX));
    }
    info.nBorderPos_T_X = Trunc(mirrorWidth - fTX + dx);
    info.nBorderPos_T_Y = Trunc(fTY + dy);
    info.nBorderPos_L_X = Trunc(mirrorWidth + dx - fRX);
    info.nBorderPos_L_Y = Trunc(fRY + dy);
    info.nBorderPos_R_X = Trunc(mirrorWidth + dx - fLX);
    info.nBorderPos_R_Y = Trunc(fLY + dy);
    info.nBorderPos_B_X = Trunc(mirrorWidth + dx - fBX);
    info.nBorderPos_B_Y = Trunc(fBY + dy);
    info.dBottomGap = info.dFrontBottomGap - dy / (scale * info.SampleResolution);
    // dy is already in the border's units (source lines, or sample lines
    // in carrier mode). A rear lying higher than its front asks for no
    // lines rather than a negative count: the caller skips this many lines
    // of its next strip.
    *requestLines = std::max(0, info.nFrontRequestHeight + dy);
    info.nNeedReset[side] = info.nNeedReset[0];
}
