// The analysis pipeline: one strip from the request records to the border,
// the skew and the output size of its document.
//
//   LFCropDeskewCont          the whole analysis, stage by stage
//   cdcGetCSOutputImageSize   the size stage for the carrier-sheet pipeline
//   LFGetSkewedAngle          the current side's last angle
//
// A side learns its background on its first document, again after any
// failure (nNeedReset) and when its strips change width (the profile and
// the carried lines fit only strips of the width they came from): from
// the strip's top 0.3 inch, full width first,
// then the middle inch over 0.04 inch; without one, padding uses the
// request's colour. A rear whose crop refers to the front takes the front's
// output size, turned when the two sides' rotations differ by a quarter.
#include "crop/CdcPipeline.h"

#include "crop/border/CdcCropDeskew.h"
#include "crop/output/CdcOrientation.h"
#include "crop/output/CdcOutputSize.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcModelRules.h"
#include "crop/records/CdcRecordReset.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"
#include "crop/records/CdcScanInfo.h"
#include "crop/strip/CdcBackgroundStore.h"
#include "crop/strip/CdcBackgroundStrip.h"
#include "crop/strip/CdcLinePairs.h"
#include "crop/strip/CdcNextLines.h"
#include "crop/strip/CdcPreprocessing.h"
#include "crop/strip/CdcScanArea.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLeastResolution = 50;
// The top of a first document's strip where its background is looked for.
constexpr double kBackgroundProbeInch = 0.3;
// The luminance step cdcGetBackground takes as the document's top.
constexpr int kBackgroundStepThreshold = 20;

#define PIPELINE_STAGE(name) CDC_LOG(kCdcLogHelper, kCdcUnitCommon, name "\n")

// The request's flag word unpacked, with what the model rules may change.
struct WorkingFlags {
    int crop, deskew, keepShadow, switchBackground, pageMode, useLum, useChr;
    int noOutput, cropReferFront, deskewReferFront;
    int fillBadPixels, erodeDarkBorder, disableBadPixels;
    int detectTopCorner, detectBottomCorner, detectScanArea;
    double detectSideRange;
};

WorkingFlags UnpackFlags(uint32_t flags)
{
    auto bit = [flags](uint32_t mask) { return (flags & mask) != 0 ? 1 : 0; };
    WorkingFlags f{};
    f.crop = bit(CDC_FLAG_CROP);
    f.deskew = bit(CDC_FLAG_DESKEW);
    f.keepShadow = bit(CDC_FLAG_KEEP_SHADOW);
    f.switchBackground = bit(CDC_FLAG_SWITCH_BACKGROUND);
    f.pageMode = bit(CDC_FLAG_PAGE_MODE);
    f.useLum = bit(CDC_FLAG_USE_BACKGROUND_LUM);
    f.useChr = bit(CDC_FLAG_USE_BACKGROUND_CHR);
    f.noOutput = bit(CDC_FLAG_NO_OUTPUT);
    f.cropReferFront = bit(CDC_FLAG_CROP_REFER_FRONT);
    f.deskewReferFront = bit(CDC_FLAG_DESKEW_REFER_FRONT);
    f.fillBadPixels = bit(CDC_FLAG_FILL_BAD_PIXELS);
    // Erosion needs a straightened crop.
    f.erodeDarkBorder = f.crop != 0 && f.deskew != 0 ? bit(CDC_FLAG_ERODE_DARK_BORDER) : 0;
    f.detectTopCorner = f.detectBottomCorner = f.detectScanArea = 1;
    return f;
}

// Margins of the request in inches.
struct Margins {
    double gap, cropT, cropB, cropL, cropR, shadowT, shadowB, shadowL, shadowR;
};

Margins ToInches(const CDCParameters& p, const CDCSideParameters& s)
{
    const double unit = p.lResolutionUnit;
    Margins m{};
    m.gap = p.lEOPGapUnits < 1 ? kCdcDefaultEOPGapInch : p.lEOPGapUnits / unit;
    m.cropT = p.lExtraCrop_Top / unit;
    m.cropB = p.lExtraCrop_Bottom / unit;
    m.cropL = p.lExtraCrop_Left / unit;
    m.cropR = p.lExtraCrop_Right / unit;
    m.shadowT = s.lShadow_Top / unit;
    m.shadowB = s.lShadow_Bottom / unit;
    m.shadowL = s.lShadow_Left / unit;
    m.shadowR = s.lShadow_Right / unit;
    return m;
}

void ClearAnalysis(CDCRecordSet& set)
{
    cdcDeleteInputInfo(&set.in);
    cdcDeleteCDCInfo(&set.info);
}

// The strip as the pipeline was given it.
struct StripView {
    const uint8_t* pixels;
    int bytesPerPixel, width, height, step, xDpi, yDpi;
};

// Stores the colour of the background lines found, or only the request's
// padding when there are none or no colour is found in them.
int StoreBackground(CDCRecordSet& set, const CDCParameters& p, int side, const StripView& s,
                    const WorkingFlags& f, const uint8_t* lines, int lineWidth, int32_t lineCount,
                    int fullWidth, int isLinePair)
{
    int result = CDC_NO_BACKGROUND;
    if (lines != nullptr) {
        const int32_t pad[3] = {p.byFillR, p.byFillG, p.byFillB};
        PIPELINE_STAGE("cdcFindBackgroundColor");
        result = cdcFindBackgroundColor(&set.bg, &set.in, side, f.useLum, f.useChr, fullWidth,
                                        isLinePair, lines, 8, s.bytesPerPixel, lineWidth, lineCount,
                                        s.step, s.xDpi, s.yDpi, p.nDoSetPaddedColor, pad);
        if (result < 1) {
            cdcDeleteStripRecords(set);
            return result;
        }
    }
    if (result == CDC_NO_BACKGROUND) {
        PIPELINE_STAGE("cdcSetPaddingInfo");
        cdcSetPaddingInfo(&set.bg, p.nDoSetPaddedColor, static_cast<uint8_t>(p.byFillR),
                          static_cast<uint8_t>(p.byFillG), static_cast<uint8_t>(p.byFillB));
    }
    return CDC_SUCCESS;
}

// Cuts the background lines from the top `top` lines, full width and then
// the middle inch, and stores what they show.
int CutAndStoreBackground(CDCRecordSet& set, const CDCParameters& p, int side, const StripView& s,
                          const WorkingFlags& f, int top)
{
    const uint64_t bytes = static_cast<uint64_t>(s.step) * static_cast<uint64_t>(top);
    CdcScopedBlock<uint8_t> work(bytes);
    if (!work) {
        CDC_LOG(kCdcLogError, kCdcUnitCommon, "Error!! - Memory allocated. AllocatedSize=%u\n",
                static_cast<unsigned>(bytes));
        return CDC_NO_MEMORY;
    }
    int32_t lineCount = 0;
    PIPELINE_STAGE("cdcGetBackground");
    int result =
        cdcGetBackground(s.pixels, work.get(), s.width, s.height, 8 * s.bytesPerPixel, s.step,
                         s.xDpi, s.yDpi, top, s.step, kBackgroundStepThreshold, &lineCount);
    int lineWidth = s.width;
    int fullWidth = 1;
    const int inch = cdcRound(s.xDpi);
    if (result == CDC_NO_BACKGROUND && s.width > inch) {
        const int first = (s.width - inch) / 2;
        lineWidth = inch;
        fullWidth = 0;
        PIPELINE_STAGE("cdcGetBackground");
        result =
            cdcGetBackground(s.pixels + static_cast<uint64_t>(first) * s.bytesPerPixel, work.get(),
                             inch, s.height, 8 * s.bytesPerPixel, s.step, s.xDpi, s.yDpi,
                             std::min(s.height, cdcRound(kCdcMinBackgroundInch * s.yDpi)), s.step,
                             kBackgroundStepThreshold, &lineCount);
    }
    if (result == CDC_NO_BACKGROUND)
        return StoreBackground(set, p, side, s, f, nullptr, 0, 0, 0, 0);
    if (result < 1)
        return result;
    return StoreBackground(set, p, side, s, f, work.get(), lineWidth, lineCount, fullWidth, 0);
}

// Learns the side's background afresh: the model's background use, the
// side reset, the background lines, their colour or the padding, and the
// model's threshold adjustments.
int LearnBackground(CDCRecordSet& set, const CDCParameters& p, int side, int series,
                    const StripView& s, WorkingFlags& f)
{
    PIPELINE_STAGE("cdcCheckModelBg");
    cdcCheckModelBg(p.nDoInternalSettings, p.wVID, p.wPID, series, &f.useLum, &f.useChr);
    PIPELINE_STAGE("cdcResetInfo");
    cdcResetInfo(side, &set.bg, &set.in, &set.info, &set.doc, &set.out);
    set.bg.nBgStripWidth[side] = s.width;

    const int top = std::min(s.height, cdcRound(kBackgroundProbeInch * s.yDpi));
    int32_t isLinePair = 0;
    PIPELINE_STAGE("cdcIsLinePairsBGImage");
    int result = cdcIsLinePairsBGImage(s.pixels, 8, s.bytesPerPixel, s.width, top, s.step, s.xDpi,
                                       s.yDpi, &isLinePair);
    if (result < 1)
        return result;
    // Line pairs: the probed lines are all background.
    result = isLinePair != 0 ? StoreBackground(set, p, side, s, f, s.pixels, s.width, top, 1, 1)
                             : CutAndStoreBackground(set, p, side, s, f, top);
    if (result < 1)
        return result;
    PIPELINE_STAGE("cdcCheckModelBgAdjust");
    cdcCheckModelBgAdjust(side, p.nDoInternalSettings, p.wVID, p.wPID, series, p.nDoRoughCrop,
                          p.nDoRoughCropForCS, &set.bg);
    return CDC_SUCCESS;
}

// Scan settings, scan area, kept tail, preprocessing and the core (steps
// 11 to 14). Request lines stay 0 unless the core ran.
int FindDocument(CDCRecordSet& set, int side, const StripView& s, const WorkingFlags& f,
                 const Margins& m, int* requestLines)
{
    PIPELINE_STAGE("cdcSetScanInfo");
    int result = cdcSetScanInfo(
        side, f.crop, f.deskew, f.switchBackground, f.keepShadow, f.pageMode, f.useLum, f.useChr,
        f.noOutput, f.cropReferFront, f.deskewReferFront, f.disableBadPixels, f.fillBadPixels,
        f.erodeDarkBorder, &set.bg, &set.in, &set.info, s.step, s.xDpi, s.yDpi, m.gap, m.cropT,
        m.cropB, m.cropL, m.cropR, m.shadowT, m.shadowB, m.shadowL, m.shadowR);
    if (result != CDC_SUCCESS)
        return result;

    int32_t scanHeight = s.height;
    if (f.detectScanArea != 0) {
        PIPELINE_STAGE("cdcDetectScanArea");
        int32_t found = s.height;
        if (cdcDetectScanArea(s.pixels, 8 * s.bytesPerPixel, s.width, s.height, s.step, &found) <
            1) {
            CDC_LOG(kCdcLogError, kCdcUnitCommon,
                    "Detect the height of scan area failed. Use the original height.\n");
            found = s.height;
        }
        scanHeight = found;
    }

    PIPELINE_STAGE("cdcSetTopExImageNext");
    cdcSetTopExImageNext(&set.in, s.pixels, s.width, scanHeight, s.step);
    PIPELINE_STAGE("cdcPreprocessing");
    result = cdcPreprocessing(&set.bg, &set.in, &set.info, s.pixels, 8 * s.bytesPerPixel, s.width,
                              scanHeight, s.step, f.detectSideRange);
    if (result != CDC_SUCCESS)
        return result;

    PIPELINE_STAGE("cdcCropDeskew");
    result =
        cdcCropDeskew(set.bg.nIsBgReady[side], set.bg.backgroundVal[side], cdcGetCarrierSheetMode(),
                      f.detectTopCorner, f.detectBottomCorner, set.in.nIsNewPage, side,
                      set.in.IsPageMode, set.bg.DoDetectHorizontal[side], &set.info, requestLines,
                      s.width, scanHeight, set.in.SzEOPGap,
                      // A line-pairs background is never like paper.
                      set.bg.IsLinePair[side] != 0 ? -1 : set.bg.BackgroundLumDiff[side],
                      set.bg.DoUseBackgroundLum);
    // A whole page has no next strip to ask lines of.
    if (set.in.IsPageMode != 0)
        *requestLines = 0;
    return result;
}

// Half up, also below zero.
int32_t RoundHalfUp(double x)
{
    return static_cast<int32_t>(std::floor(x + 0.5));
}

// Carrier mode keeps its border in sample pixels; the size stage wants
// source pixels of the strip.
struct SampleBorder {
    int32_t values[8];
};

SampleBorder BorderToSource(CDCInfo& info)
{
    int32_t* const x[4] = {&info.nBorderPos_T_X, &info.nBorderPos_L_X, &info.nBorderPos_R_X,
                           &info.nBorderPos_B_X};
    int32_t* const y[4] = {&info.nBorderPos_T_Y, &info.nBorderPos_L_Y, &info.nBorderPos_R_Y,
                           &info.nBorderPos_B_Y};
    SampleBorder kept{};
    for (int i = 0; i < 4; ++i) {
        kept.values[i] = *x[i];
        kept.values[4 + i] = *y[i];
        *x[i] = RoundHalfUp(*x[i] * static_cast<double>(info.fScaleX));
        *y[i] = RoundHalfUp((*y[i] - info.nSmpOriginLine) * static_cast<double>(info.fScaleY));
    }
    return kept;
}

void RestoreBorder(CDCInfo& info, const SampleBorder& kept)
{
    int32_t* const points[8] = {&info.nBorderPos_T_X, &info.nBorderPos_L_X, &info.nBorderPos_R_X,
                                &info.nBorderPos_B_X, &info.nBorderPos_T_Y, &info.nBorderPos_L_Y,
                                &info.nBorderPos_R_Y, &info.nBorderPos_B_Y};
    for (int i = 0; i < 8; ++i)
        *points[i] = kept.values[i];
}

// What the front keeps of its output for the rear: the normal fields or
// their carrier-sheet twins.
struct FrontSize {
    int32_t& upright;
    int32_t& width;
    int32_t& height;
};

// The front keeps its size; a rear analysed after its front takes it over,
// turned when one side is upright and the other not, and widens its crop
// window by the difference.
void ReferFrontSize(int side, int cropReferFront, int lastSideRear, CDCOutputInfo& out,
                    const FrontSize& front, int* outWidth, int* outHeight)
{
    if (cropReferFront == 0)
        return;
    const int32_t upright = out.nOutRotation % 180 == 0 ? 1 : 0;
    if (side == 0) {
        front.upright = upright;
        front.width = *outWidth;
        front.height = *outHeight;
        return;
    }
    if (lastSideRear != 0)
        return;
    const bool same = upright == front.upright;
    const int32_t width = same ? front.width : front.height;
    const int32_t height = same ? front.height : front.width;
    // The window lies in the frame before the output's quarter turn.
    const int32_t growX = upright != 0 ? width - out.OutWidth : height - out.OutHeight;
    const int32_t growY = upright != 0 ? height - out.OutHeight : width - out.OutWidth;
    out.CropPosX_End += growX;
    out.CropPosY_End += growY;
    out.OutWidth = width;
    out.OutHeight = height;
    *outWidth = width;
    *outHeight = height;
}

// After the crop core: the output size, and a rear's size taken from the
// front's where its crop refers to the front.
int SizeDocument(CDCRecordSet& set, int side, int orientation, const StripView& s, int result,
                 int* outWidth, int* outHeight)
{
    const bool carrier = cdcGetCarrierSheetMode() != 0;
    SampleBorder kept{};
    if (carrier)
        kept = BorderToSource(set.info);
    PIPELINE_STAGE("cdcGetOutputImageSize");
    const int sized = cdcGetOutputImageSize(side, &set.in, &set.info, &set.doc, &set.out,
                                            orientation, s.width, s.height, outWidth, outHeight);
    if (carrier)
        RestoreBorder(set.info, kept);
    if (sized < 1) {
        *outWidth = *outHeight = 0;
        set.out.OutWidth = set.out.OutHeight = 0;
        ClearAnalysis(set);
        return sized;
    }
    CDCOutputInfo& out = set.out;
    ReferFrontSize(side, set.info.DoCropReferFront, set.info.nLastSideRear, out,
                   FrontSize{out.nFrontUpright, out.nFrontOutWidth, out.nFrontOutHeight}, outWidth,
                   outHeight);
    // The core's warning (a document too small) outlives the whole-strip size.
    return result == CDC_SUCCESS ? sized : result;
}

}  // namespace

int LFCropDeskewCont(CDCParameters* params, CDCSideParameters* sideParams, const uint8_t* src,
                     int bitsPerSample, int bytesPerPixel, int width, int height, int bytesPerLine,
                     int xDpi, int yDpi, float* angle, int* requestLines, int* outWidth,
                     int* outHeight)
{
    CDC_LOG(kCdcLogPipeline, kCdcUnitCommon, "In\n");
    CDCRecordSet& set = *cdcGetRecordSet();
    if (angle != nullptr)
        *angle = 0.0f;
    cdcDeleteStripRecords(set);

    if (params == nullptr || sideParams == nullptr || src == nullptr || outWidth == nullptr ||
        outHeight == nullptr || width < 1 || height < 1 || bytesPerLine < 1) {
        CDC_LOG(kCdcLogError, kCdcUnitCommon, "Error!! Wrong parameters.\n");
        CDC_LOG(kCdcLogPipeline, kCdcUnitCommon, "MSGOut: %d\n", CDC_BAD_PARAMETER);
        return CDC_BAD_PARAMETER;
    }
    const CDCParameters& p = *params;
    const int side = cdcSide(sideParams->nIsRearSide);
    int requests = 0;
    *outWidth = *outHeight = 0;
    // Failures of the request's own checks leave the side's state usable.
    bool requestRefused = true;
    int result = CDC_SUCCESS;
    if (bitsPerSample != 8 || (bytesPerPixel != 1 && bytesPerPixel != 3) ||
        xDpi < kLeastResolution || yDpi < kLeastResolution) {
        CDC_LOG(kCdcLogError, kCdcUnitCommon, "Error!! Wrong parameters.\n");
        result = CDC_NOT_SUPPORTED;
    }
    const int orientation = cdcReduceOrientation(p.lOrientationAngle);
    int series = 0;
    if (result == CDC_SUCCESS) {
        PIPELINE_STAGE("cdcCheckSeries");
        cdcCheckSeries(p.wVID, p.wPID, &series);
        if (p.lResolutionUnit < 1) {
            CDC_LOG(kCdcLogError, kCdcUnitCommon, "Error!! Wrong parameters.\n");
            result = CDC_BAD_PARAMETER;
        }
    }

    if (result == CDC_SUCCESS) {
        requestRefused = false;
        const StripView strip{src, bytesPerPixel, width, height, bytesPerLine, xDpi, yDpi};
        WorkingFlags f = UnpackFlags(p.nFlags);
        Margins m = ToInches(p, *sideParams);
        set.in.IsRearSide = side;
        const int32_t learntWidth = set.bg.nBgStripWidth[side];
        if (p.nIsFirstDoc != 0 || set.info.nNeedReset[side] != 0 ||
            (learntWidth != 0 && learntWidth != width))
            result = LearnBackground(set, p, side, series, strip, f);
        if (result >= 1) {
            PIPELINE_STAGE("cdcCheckModel");
            cdcCheckModel(p.nDoInternalSettings, p.wVID, p.wPID, series, p.nIsFirstDoc, side,
                          &set.bg, 8 * bytesPerPixel, xDpi, yDpi, p.nDoRoughCrop,
                          p.nDoRoughCropForCS, &f.crop, &f.deskew, &f.keepShadow,
                          &f.switchBackground, &f.disableBadPixels, &f.fillBadPixels, &f.pageMode,
                          &f.useLum, &f.useChr, &f.detectTopCorner, &f.detectBottomCorner,
                          &f.detectScanArea, &f.detectSideRange, &m.cropT, &m.cropB, &m.cropL,
                          &m.cropR, &m.shadowT, &m.shadowB, &m.shadowL, &m.shadowR);
            result = FindDocument(set, side, strip, f, m, &requests);
            if (result < 1) {
                requests = 0;
                ClearAnalysis(set);
            } else {
                result = SizeDocument(set, side, orientation, strip, result, outWidth, outHeight);
            }
        }
    }

    if ((p.nFlags & (CDC_FLAG_CROP_REFER_FRONT | CDC_FLAG_DESKEW_REFER_FRONT)) != 0)
        set.info.nLastSideRear = side;
    if (*outWidth < 1 || *outHeight < 1) {
        if (!requestRefused)
            set.info.nNeedReset[side] = 1;
        *outWidth = width;
        *outHeight = height;
        if (result == CDC_SUCCESS) {
            CDC_LOG(kCdcLogError, kCdcUnitCommon, "Error!! No output image.\n");
            result = CDC_NO_OUTPUT_IMAGE;
        }
        requests = 0;
    }
    if (angle != nullptr)
        *angle = static_cast<float>(set.info.dAngleLast[side]);
    if (requestLines != nullptr)
        *requestLines = requests;
    CDC_LOG(kCdcLogPipeline, kCdcUnitCommon, "MSGOut: %d\n", result);
    return result;
}

int cdcGetCSOutputImageSize(int keepOrientation, int width, int height, int orientation,
                            int* outWidth, int* outHeight)
{
    CDC_LOG(kCdcLogHelper, kCdcUnitCommon, "In\n");
    CDCRecordSet& set = *cdcGetRecordSet();
    const int side = cdcSide(set.in.IsRearSide);
    int sizeWidth = 0;
    int sizeHeight = 0;
    const int result = cdcGetOutputImageSize(side, &set.in, &set.info, &set.doc, &set.out,
                                             keepOrientation != 0 ? 0 : orientation, width, height,
                                             &sizeWidth, &sizeHeight);
    if (outWidth != nullptr)
        *outWidth = sizeWidth;
    if (outHeight != nullptr)
        *outHeight = sizeHeight;
    if (result >= 1) {
        CDCOutputInfo& out = set.out;
        ReferFrontSize(side, set.info.DoCropReferFront, set.info.nCSTerminateState, out,
                       FrontSize{out.nCSFrontUpright, out.nCSFrontOutWidth, out.nCSFrontOutHeight},
                       &sizeWidth, &sizeHeight);
        if (outWidth != nullptr)
            *outWidth = sizeWidth;
        if (outHeight != nullptr)
            *outHeight = sizeHeight;
    }
    CDC_LOG(kCdcLogHelper, kCdcUnitCommon, "MSGOut: %d\n", result);
    return result;
}

double LFGetSkewedAngle()
{
    CDC_LOG(kCdcLogPipeline, kCdcUnitCommon, "In\n");
    const CDCRecordSet& set = *cdcGetRecordSet();
    const double angle = set.info.dAngleLast[cdcSide(set.in.IsRearSide)];
    CDC_LOG(kCdcLogPipeline, kCdcUnitCommon, "pCDCInfo->dAngleLast: %f\n", angle);
    return angle;
}
