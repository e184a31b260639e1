// Method: the side first goes through the engine's normal analysis on the
// carrier record set, which finds the sheet (or document) border and skew.
// The header at the top of the sheet then tells the sheet's type; with a
// sheet the border is searched again inside it, and the corners, request
// lines and output size are derived from that border. In merge mode each
// side is rendered at once (with a margin that gives the two sides room to
// be evened out) and kept until both are there. A side that yields no
// document of its own is handed through whole.
#include "crop/carrier/CdcsAnalysis.h"

#include "crop/CdcPipeline.h"
#include "crop/carrier/CdcsCropInSheet.h"
#include "crop/carrier/CdcsDocumentCorners.h"
#include "crop/carrier/CdcsMergeLayout.h"
#include "crop/carrier/CdcsRecognition.h"
#include "crop/carrier/CdcsSideSettings.h"
#include "crop/output/CdcOrientation.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcModelRules.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"
#include "crop/records/CdcScanInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// CheckCall refuses either resolution below this as not supported.
constexpr int32_t kLeastResolution = 50;
constexpr int32_t kSheetTypeLimit = 32;  // requested types are 0 .. 31
// ReadFlags keeps only the low 24 bits of the flag word; CheckCall tests the word as given.
constexpr uint32_t kFlagWordMask = 0xFFFFFF;
// The flags the engine's own analysis of the side is given.
constexpr uint32_t kEngineFlags = CDC_FLAG_CROP | CDC_FLAG_DESKEW | CDC_FLAG_KEEP_SHADOW |
                                  CDC_FLAG_SWITCH_BACKGROUND | CDC_FLAG_PAGE_MODE |
                                  CDC_FLAG_USE_BACKGROUND_LUM | CDC_FLAG_USE_BACKGROUND_CHR |
                                  CDC_FLAG_DESKEW_REFER_FRONT | CDC_FLAG_FILL_BAD_PIXELS |
                                  CDC_FLAG_ERODE_DARK_BORDER | CDC_FLAG_CROP_REFER_FRONT;
// Sheet-type bits: types 1 and 4 together, and type 4 alone, ask for the
// rough crop of the sheet.
constexpr int32_t kRoughCropBoth = 5;
// Without both bits of kRoughCropBoth, roughCrop_ is this bit of the type: 5 and 13 give 1 through
// the first test, 8 gives 1 through this bit, 4 gives 0.
constexpr int32_t kRoughCropBit = 3;
// Debug-dump level for MDBG_IMGLv in Render, and the format codes chosen by bytes per pixel.
constexpr int32_t kDumpLevel = 1;
constexpr int32_t kDumpGrey = 2;
constexpr int32_t kDumpColour = 4;

// Forgets the recognised type, inversion and both reference points; the pattern height and the
// other settings in the record are left as they are.
void ClearRecognition(CSImageInfo& sheet)
{
    sheet.IsCarrierSheet = 0;
    sheet.IsCSInvert = 0;
    sheet.CSLeftX = 0;
    sheet.CSLeftY = 0;
    sheet.CSRightX = 0;
    sheet.CSRightY = 0;
}

// Sheet types above 2 asked of the type 1/2 recognition: odd ones as 1,
// even ones as 2.
int ReducedToTypes12(int type)
{
    // 1 and 2 pass unchanged, and so do 0 and negatives; 3 becomes 1, 4 becomes 2.
    if (type <= 2)
        return type;
    return (type & 1) != 0 ? 1 : 2;
}

// How far a held side was trimmed on its left and top (and so how much
// room it has on every edge to give back).
void TrimmedMargin(const CSImage& side, int bytesPerPixel, int64_t* columns, int64_t* lines)
{
    // The data pointer's distance into its block, split by the line stride: with stride 3000, 3
    // bytes per pixel and an offset of 3000 * 20 + 150, the result is 20 lines and 50 columns. A
    // stride of 0 or less gives 0 for both.
    const int64_t offset = side.pData - side.pBlock;
    *lines = side.lBytesPerLine > 0 ? offset / side.lBytesPerLine : 0;
    *columns = side.lBytesPerLine > 0 ? offset % side.lBytesPerLine / bytesPerPixel : 0;
}

// The checked arguments of one LFCarrierSheet call; sheet and params refer to the caller's
// records, so a Call must not outlive that call.
struct Call {
    const CSSheetParameters& sheet;
    const CDCParameters& params;
    CDCSideParameters* side;
    const uint8_t* src;
    int width, height, bytesPerLine, bytesPerPixel, xDpi, yDpi;
};

// One analysis; each step answers whether the analysis goes on.
class SideAnalysis {
public:
    // carrierSet is kept so StartSheet can reselect the carrier record set after a full reset.
    SideAnalysis(const Call& call, CdcCarrierSetScope& carrierSet)
        : c_(call), carrierSet_(carrierSet)
    {}

    // Runs the steps in their fixed order and returns the result code; every early return leaves
    // the public fields for LFCarrierSheet to read.
    int Run(float* skewAngle);

    // Outputs read by LFCarrierSheet. terminateSet tells whether cdcSetCSTerminateState already
    // ran for this side; pageMode makes the caller zero the request lines.
    int result = CDC_SUCCESS;
    int ready = 0;
    int lines = 0;
    int outWidth = 0;
    int outHeight = 0;
    bool terminateSet = false;
    bool pageMode = false;

private:
    bool StartSheet();
    void ReadFlags();
    void SetAngles();
    bool Recognise();
    void DecideMerge();
    bool CropInSheet();
    void PassThrough();
    bool Render(float margin);
    bool HoldWhole();
    void Layout();
    // Every failing step goes through here, so a failed analysis never reports a ready image or a
    // size.
    void Fail(int code)
    {
        result = code;
        lines = outWidth = outHeight = 0;
        ready = 0;
    }

    const Call& c_;
    CdcCarrierSetScope& carrierSet_;
    // Refers to the global csImageInfo, so recognition, merge settings and angles carry over from
    // the front side to the rear side of a sheet.
    CSImageInfo& sheet_ = csImageInfo;
    // rear_ is 1 for a rear side; pair_ is 1 only when nIsDuplex is exactly 1.
    int rear_ = 0;
    int pair_ = 0;
    uint32_t flags_ = 0;
    bool switchBg_ = false;
    bool a5_ = false;
    bool mergeOnlyOnSheet_ = false;
    // vertical_, sideRecognitionOff_ and invert_ are set only in merge mode; DecideMerge may clear
    // vertical_ again.
    int vertical_ = 0;
    bool sideRecognitionOff_ = false;
    int invert_ = 0;
    int sheetType_ = 0;
    int roughCrop_ = 0;
    int doBlackBgPassCrop_ = 0;
    // Read from CDCInfo after the engine's analysis. CropInSheet moves both bottoms down, and Run
    // writes all three back once the terminate state is set.
    double angle_ = 0.0;
    int32_t bottomLeft_ = 0;
    int32_t bottom_ = 0;
    // The margin Render trimmed off, in pixels and lines; 0 when none. Layout uses it to limit how
    // far a side grows back.
    int64_t trimX_ = 0;
    int64_t trimY_ = 0;
};

int SideAnalysis::Run(float* skewAngle)
{
    rear_ = c_.side->nIsRearSide != 0 ? 1 : 0;
    pair_ = c_.sheet.nIsDuplex == 1 ? 1 : 0;
    // Only a new sheet is reset here; a failed reset ends the analysis with the reset's code.
    if (!StartSheet())
        return result;
    ReadFlags();
    SetAngles();
    sheet_.nDoSetPaddedColor = c_.params.nDoSetPaddedColor;
    if (c_.params.nDoSetPaddedColor == 1) {
        sheet_.byFillR = c_.params.byFillR;
        sheet_.byFillG = c_.params.byFillG;
        sheet_.byFillB = c_.params.byFillB;
    }
    // Sides are rendered with a margin only in merge mode without a background switch; everywhere
    // else the margin is 0.
    const float margin = sheet_.nIsMergeMode != 0 && !switchBg_ ? kCdcsMergeMarginInch : 0.0f;

    int series = 0;
    double gapMin = 0.0, gapMax = 0.0;
    CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "cdcCheckSeries\n");
    // The model's series, then its carrier-sheet settings, with sheetType_ and doBlackBgPassCrop_
    // passed by address; gapMin and gapMax are not used further here.
    cdcCheckSeries(c_.params.wVID, c_.params.wPID, &series);
    CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "cdcCheckModelCS\n");
    cdcCheckModelCS(c_.params.nDoInternalSettings, c_.params.wVID, c_.params.wPID, series,
                    &sheetType_, &gapMin, &gapMax, &doBlackBgPassCrop_);

    // Neither crop nor deskew is asked for and there is no background switch: the side is handed
    // through without analysis.
    if (!switchBg_ && (flags_ & (CDC_FLAG_CROP | CDC_FLAG_DESKEW)) == 0) {
        PassThrough();
        return result;
    }

    roughCrop_ =
        (sheetType_ & kRoughCropBoth) == kRoughCropBoth ? 1 : (sheetType_ >> kRoughCropBit) & 1;
    // The engine always works from its internal settings and gets only the flags in kEngineFlags,
    // whatever else the caller set.
    CDCParameters engine{};
    engine.wVID = c_.params.wVID;
    engine.wPID = c_.params.wPID;
    engine.nDoInternalSettings = 1;
    engine.nIsFirstDoc = c_.params.nIsFirstDoc;
    engine.nFlags = flags_ & kEngineFlags;
    engine.lResolutionUnit = c_.params.lResolutionUnit;
    engine.lEOPGapUnits =
        static_cast<int32_t>(c_.params.lResolutionUnit * kCdcsEOPGapPerUnit + 0.5);
    engine.nDoSetPaddedColor = c_.params.nDoSetPaddedColor;
    engine.byFillR = c_.params.byFillR;
    engine.byFillG = c_.params.byFillG;
    engine.byFillB = c_.params.byFillB;
    engine.lExtraCrop_Top = c_.params.lExtraCrop_Top;
    engine.lExtraCrop_Left = c_.params.lExtraCrop_Left;
    engine.lExtraCrop_Right = c_.params.lExtraCrop_Right;
    engine.lExtraCrop_Bottom = c_.params.lExtraCrop_Bottom;
    engine.nDoRoughCropForCS = roughCrop_;
    CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "LFCropDeskewCont\n");
    int w = 0, h = 0;
    // The engine's crop and deskew analysis; it leaves its findings in CDCInfo and the background
    // record, which are read next.
    result = LFCropDeskewCont(&engine, c_.side, c_.src, 8, c_.bytesPerPixel, c_.width, c_.height,
                              c_.bytesPerLine, c_.xDpi, c_.yDpi, nullptr, &lines, &w, &h);

    CDCInfo& info = *cdcGetCDCInfo();
    angle_ = info.dAngleLast[rear_];
    bottomLeft_ = info.nLastImageBottomLeftPos[rear_];
    bottom_ = info.nLastImageBottomPos[rear_];
    if (skewAngle != nullptr)
        *skewAngle = static_cast<float>(angle_);
    CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "cdcsGetCSParameters\n");
    cdcsGetCSParameters(rear_, &sheet_);
    const CDCBackground& bg = *cdcGetCDCBackground();
    // A ready background brighter than kCdcsRoughCropMaxBg cancels the rough crop, so Recognise
    // then also tries the type 3/4 recognition.
    if (bg.nIsBgReady[rear_] != 0 && bg.backgroundVal[rear_] > kCdcsRoughCropMaxBg)
        roughCrop_ = 0;

    // An engine failure or an empty result hands the side through; the engine's code is still
    // returned.
    if (result != CDC_SUCCESS || w < 1 || h < 1) {
        PassThrough();
        return result;
    }
    // Recognition runs only with the carrier-sheet flag; without it IsCarrierSheet keeps its value
    // and CropInSheet treats 0 as no sheet.
    if ((flags_ & CDC_FLAG_CARRIER_SHEET) != 0 && !Recognise())
        return result;
    DecideMerge();
    if (!CropInSheet())
        return result;

    CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "cdcsSetCSParameters\n");
    // Writes the sheet's settings and updates the request lines, counting the render margin.
    cdcsSetCSParameters(rear_, sheet_.IsCarrierSheet, sheet_.IsCSInvert, sheet_.nIsMergeMode,
                        c_.width, c_.height, &lines, margin);
    CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "cdcGetCSOutputImageSize\n");
    result = cdcGetCSOutputImageSize(sheet_.nIsMergeMode, c_.width, c_.height,
                                     sheet_.nMergeRotateAngle, &w, &h);
    // Set here so LFCarrierSheet does not set it a second time; the saved angle and bottoms are
    // written back only after it.
    cdcSetCSTerminateState(rear_);
    terminateSet = true;
    info.dAngleLast[rear_] = angle_;
    info.nLastImageBottomLeftPos[rear_] = bottomLeft_;
    info.nLastImageBottomPos[rear_] = bottom_;
    if (w < 1 || h < 1) {
        PassThrough();
        return result;
    }
    // Without merge the side is ready at the computed size and nothing is held.
    if (sheet_.nIsMergeMode == 0) {
        outWidth = w;
        outHeight = h;
        ready = 1;
        return result;
    }
    outWidth = w;
    outHeight = h;
    // In merge mode the side is rendered and held; Layout runs only when the render succeeded.
    if (Render(margin))
        Layout();
    return result;
}

bool SideAnalysis::StartSheet()
{
    // A sheet starts with every simplex side and with the front of a duplex pair; for an nIsDuplex
    // other than 0 and 1, no side starts one.
    const bool newSheet = c_.sheet.nIsDuplex == 0 || (rear_ == 0 && pair_ != 0);
    if (!newSheet)
        return true;
    // Only the first document gets a full reset. LFResetCDCS opens a scope of its own, so this
    // call's carrier record set is selected again afterwards.
    if (c_.params.nIsFirstDoc != 0) {
        CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "Reset CDCS function.\n");
        const int reset = LFResetCDCS();
        carrierSet_.Reselect();
        // Reset results of 0 or below are failures and end the analysis.
        if (reset <= 0) {
            Fail(reset);
            return false;
        }
    }
    // Every new sheet drops the previous recognition, both held sides and the merged output.
    ClearRecognition(sheet_);
    cdcsResetImage(&csImageA);
    cdcsResetImage(&csImageB);
    csImageOut = CSOutputInfo{};
    result = CDC_SUCCESS;
    return true;
}

void SideAnalysis::ReadFlags()
{
    flags_ = c_.params.nFlags & kFlagWordMask;
    pageMode = (flags_ & CDC_FLAG_PAGE_MODE) != 0;
    switchBg_ = (flags_ & CDC_FLAG_SWITCH_BACKGROUND) != 0;
    a5_ = (flags_ & CDC_FLAG_A5_SHEET) != 0;
    mergeOnlyOnSheet_ = (flags_ & CDC_FLAG_MERGE_ONLY_ON_SHEET) != 0;
    sheet_.nIsMergeMode = (flags_ & CDC_FLAG_MERGE) != 0 ? 1 : 0;
    // Types of 32 or more are treated as 0.
    sheetType_ = c_.sheet.CarrierSheetType < kSheetTypeLimit ? c_.sheet.CarrierSheetType : 0;
    if (sheet_.nIsMergeMode != 0) {
        vertical_ = (flags_ & CDC_FLAG_VERTICAL_MERGE) != 0 ? 1 : 0;
        // With side recognition off, the inversion comes from the flag alone; DecideMerge applies
        // it.
        if ((flags_ & CDC_FLAG_NO_SIDE_RECOGNITION) != 0) {
            sideRecognitionOff_ = true;
            invert_ = (flags_ & CDC_FLAG_SIDE_INVERT) != 0 ? 1 : 0;
        }
    }
    // CheckCall already accepts only 8-bit samples.
    sheet_.lBitsPerSample = 8;
    sheet_.lXResolution = c_.xDpi;
    sheet_.lBytesPerPixel = c_.bytesPerPixel;
    sheet_.lYResolution = c_.yDpi;
}

void SideAnalysis::SetAngles()
{
    // The rear side of a merge keeps the merge angle the front side set.
    if (sheet_.nIsMergeMode == 0 || rear_ == 0) {
        sheet_.nMergeRotateAngle = cdcReduceOrientation(c_.params.lOrientationAngle);
        sheet_.nFrontRotateAngle = cdcReduceOrientation(c_.sheet.nFrontRotateAngle);
        sheet_.nRearRotateAngle = cdcReduceOrientation(c_.sheet.nRearRotateAngle);
    }
    // On the rear of a pair the merge angle is zeroed when merging only on a sheet and the front
    // found one; the rear angle is always read again.
    if (rear_ != 0 && pair_ != 0) {
        if (mergeOnlyOnSheet_ && sheet_.IsCarrierSheet != 0)
            sheet_.nMergeRotateAngle = 0;
        sheet_.nRearRotateAngle = cdcReduceOrientation(c_.sheet.nRearRotateAngle);
    }
    sheet_.nFrontVerticalNoFlip = c_.sheet.nFrontVerticalNoFlip;
    // Any user rotation of either side turns off the vertical flip of the front page.
    if (sheet_.nFrontRotateAngle != 0 || sheet_.nRearRotateAngle != 0) {
        CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet,
                "Because user sets rotated angle, disable to flip front page on vertical "
                "merged.\n");
        sheet_.nFrontVerticalNoFlip = 1;
    }
}

bool SideAnalysis::Recognise()
{
    // Starts from the stored recognition; a type already set, for example by the front of a pair,
    // skips the recognisers.
    int type = sheet_.IsCarrierSheet;
    int invert = sheet_.IsCSInvert;
    int leftX = sheet_.CSLeftX, leftY = sheet_.CSLeftY;
    int rightX = sheet_.CSRightX, rightY = sheet_.CSRightY;
    double patternHeight = sheet_.CSPtnHeight;
    if (type == 0) {
        CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "cdcsCSRecognition_T5\n");
        // Tried in order: T5, then T3/T4 unless the rough crop is on, then T1/T2 with the type
        // reduced to 1 or 2. Each later step runs only while the result is positive and the type
        // is still 0.
        int found = cdcsCSRecognition_T5(0, rear_, pair_, sheetType_, &type, &invert, &leftX,
                                         &leftY, &rightX, &rightY, &patternHeight);
        if (found > 0 && type == 0 && roughCrop_ == 0) {
            CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "cdcsCSRecognition_T3T4\n");
            found = cdcsCSRecognition_T3T4(rear_, pair_, sheetType_, &type, &invert, &leftX, &leftY,
                                           &rightX, &rightY, &patternHeight);
        }
        if (found > 0 && type == 0) {
            CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "cdcsCSRecognition_T1T2\n");
            found =
                cdcsCSRecognition_T1T2(0, rear_, pair_, ReducedToTypes12(sheetType_), &type,
                                       &invert, &leftX, &leftY, &rightX, &rightY, &patternHeight);
        }
        // A positive result with type 0 is not a failure: the side goes on as having no sheet.
        if (found <= 0) {
            Fail(found);
            return false;
        }
    }
    // Only a front or simplex side stores what it found; the inversion is kept only in merge mode.
    if (rear_ == 0 || pair_ == 0) {
        sheet_.IsCarrierSheet = type;
        if (sheet_.nIsMergeMode != 0)
            sheet_.IsCSInvert = invert;
        sheet_.CSPtnHeight = patternHeight;
        sheet_.CSLeftX = leftX;
        sheet_.CSLeftY = leftY;
        sheet_.CSRightX = rightX;
        sheet_.CSRightY = rightY;
    }
    return true;
}

void SideAnalysis::DecideMerge()
{
    // With merge allowed only on a sheet, no sheet turns merging off for this side.
    if (mergeOnlyOnSheet_ && sheet_.IsCarrierSheet == 0) {
        sheet_.nIsMergeMode = 0;
        vertical_ = 0;
    }
    if (mergeOnlyOnSheet_ && rear_ == 0 && sheet_.IsCarrierSheet != 0)
        sheet_.nMergeRotateAngle = 0;
    if (sideRecognitionOff_ && sheet_.nIsMergeMode != 0)
        sheet_.IsCSInvert = invert_;
    // Adding 540 modulo 360 turns by half a circle: 90 becomes 270, 0 becomes 180.
    if (sheet_.nIsMergeMode != 0 && rear_ == 0 && vertical_ != 0 &&
        c_.params.nGetRotateAngle != 0 && sheet_.IsCSInvert == 0)
        sheet_.nMergeRotateAngle = (sheet_.nMergeRotateAngle + 540) % 360;
}

bool SideAnalysis::CropInSheet()
{
    CDCInfo& info = *cdcGetCDCInfo();
    // Without a sheet the side borders are only widened to the side positions found at the bottom:
    // left to the smaller column, right to the larger.
    if (sheet_.IsCarrierSheet == 0) {
        info.nBorderPos_L_X = std::min(info.nBorderPos_L_X, info.nSidePosBottom_L_X);
        info.nBorderPos_R_X = std::max(info.nBorderPos_R_X, info.nSidePosBottom_R_X);
        return true;
    }
    const int bgReady = rear_ != 0 ? sheet_.nRearBgReady : sheet_.nFrontBgReady;
    const int bgVal = rear_ != 0 ? sheet_.nRearBgVal : sheet_.nFrontBgVal;
    // The background counts as dark only when it is ready and its value is at most
    // kCdcsDarkBackgroundMax; the A5 handling is used only on a background that is not dark.
    const int dark = bgReady != 0 && bgVal <= kCdcsDarkBackgroundMax ? 1 : 0;
    const int a5 = a5_ && dark == 0 ? 1 : 0;
    double offset = 0.0;
    CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "cdcsCSCropDeskew\n");
    const int cropped =
        cdcsCSCropDeskew(&offset, rear_, pair_, doBlackBgPassCrop_, dark, a5, sheet_.nIsMergeMode,
                         sheet_.IsCarrierSheet, 0, sheet_.CSLeftX, sheet_.CSLeftY, sheet_.CSRightX,
                         sheet_.CSRightY, sheet_.CSPtnHeight);
    // A crop result of 0 or below ends the analysis with that code.
    if (cropped <= 0) {
        Fail(cropped);
        return false;
    }
    // The bottom positions move down by a fixed allowance, rounded to lines at yDpi; outside page
    // mode, the crop's offset converted to lines is added as well.
    int32_t below = static_cast<int32_t>(kCdcsBottomAllowanceInch * c_.yDpi + 0.5);
    if (!pageMode)
        below += static_cast<int32_t>(offset * c_.yDpi + 0.5);
    bottomLeft_ += below;
    bottom_ += below;
    return true;
}

void SideAnalysis::PassThrough()
{
    // Request lines are dropped and the recognition is cleared, so the whole input is the output.
    lines = 0;
    sheet_.nPassThrough = 1;
    ClearRecognition(sheet_);
    // Without merge the output is the input's size, and it is ready only when that size is at
    // least 1 by 1.
    if (sheet_.nIsMergeMode == 0) {
        outWidth = c_.width;
        outHeight = c_.height;
        ready = outWidth >= 1 && outHeight >= 1 ? 1 : 0;
        return;
    }
    if (HoldWhole())
        Layout();
}

// The side rendered into its held block, then the margin trimmed off.
bool SideAnalysis::Render(float margin)
{
    CSImage& held = rear_ != 0 ? csImageB : csImageA;
    cdcsResetImage(&held);
    // Lines are packed without padding; a stride above INT32_MAX is refused because lBytesPerLine
    // is 32-bit.
    const uint64_t step = static_cast<uint64_t>(outWidth) * c_.bytesPerPixel;
    const uint64_t size = static_cast<uint64_t>(outHeight) * step;
    auto* block =
        step <= INT32_MAX ? static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size)) : nullptr;
    if (block == nullptr) {
        CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet,
                "Error!! - Memory allocated. AllocatedSize=%u\n", static_cast<unsigned>(size));
        Fail(CDC_NO_MEMORY);
        return false;
    }
    held.pBlock = block;
    held.pData = block;
    held.lWidth = outWidth;
    held.lHeight = outHeight;
    held.lBytesPerLine = static_cast<int32_t>(step);
    CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "LFReadCDCImage\n");
    // The engine's cropped and deskewed image is written into the new block at the packed stride.
    const int rendered = LFReadCDCImage(c_.src, nullptr, held.pBlock, 8, c_.bytesPerPixel, c_.width,
                                        c_.height, 0, c_.bytesPerLine, held.lBytesPerLine);
    if (rendered <= 0) {
        // The held side is reset so a failed render is not treated as held.
        cdcsResetImage(&held);
        Fail(rendered);
        return false;
    }
    held.nIsReady = 1;
    MDBG_IMGLv(kDumpLevel, held.pData, held.lWidth, held.lHeight, c_.xDpi, c_.yDpi,
               c_.bytesPerPixel == 3 ? kDumpColour : kDumpGrey,
               rear_ != 0 ? "LFMerge2Side_0002_pOutputSide.tif"
                          : "LFMerge2Side_0001_pOutputSide.tif");
    // At 300 dpi a quarter-inch margin gives X = 75: pData moves 75 pixels right and 75 lines
    // down, and the width shrinks by 150. The trim is recorded for Layout.
    if (margin > 0) {
        const auto X = static_cast<int64_t>(c_.xDpi * margin);
        const auto Y = static_cast<int64_t>(c_.yDpi * margin);
        if (2 * X < held.lWidth && 2 * Y < held.lHeight) {
            held.pData += X * c_.bytesPerPixel + Y * held.lBytesPerLine;
            held.lWidth -= static_cast<int32_t>(2 * X);
            held.lHeight -= static_cast<int32_t>(2 * Y);
            trimX_ = X;
            trimY_ = Y;
        } else {
            // Nothing would be left: the layout refuses the empty side.
            held.lWidth = 0;
            held.lHeight = 0;
        }
    }
    return true;
}

bool SideAnalysis::HoldWhole()
{
    CSImage& held = rear_ != 0 ? csImageB : csImageA;
    CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "cdcsSetCSImage\n");
    // The input is copied whole into the held side, without any margin trim.
    const int kept =
        cdcsSetCSImage(&held, c_.src, c_.bytesPerPixel, c_.width, c_.height, c_.bytesPerLine);
    if (kept <= 0) {
        Fail(kept);
        return false;
    }
    return true;
}

// Both sides evened out by what their trimmed margins give back, then the
// merged layout.
void SideAnalysis::Layout()
{
    // With inversion the rear side is laid out first.
    const bool invert = sheet_.IsCSInvert != 0;
    CSImage& first = invert ? csImageB : csImageA;
    CSImage& second = invert ? csImageA : csImageB;
    // Sides are evened out only when both are held and there is no background switch.
    if (!switchBg_ && first.nIsReady != 0 && second.nIsReady != 0) {
        int64_t firstX, firstY, secondX, secondY;
        TrimmedMargin(first, c_.bytesPerPixel, &firstX, &firstY);
        TrimmedMargin(second, c_.bytesPerPixel, &secondX, &secondY);
        if (vertical_ == 0) {
            // Side by side, the shorter side grows downwards by the height difference, but never
            // by more than this call's trim or its own top trim. Heights 1000 and 970, with trims
            // 40, give 1000 for both.
            const int64_t diff = std::llabs(int64_t{first.lHeight} - second.lHeight);
            if (second.lHeight < first.lHeight)
                second.lHeight += static_cast<int32_t>(std::min({diff, trimY_, secondY}));
            else
                first.lHeight += static_cast<int32_t>(std::min({diff, trimY_, firstY}));
        } else {
            // Stacked, a narrower second side grows to the right. A narrower first side grows to
            // the left by moving its data pointer back into its trimmed margin.
            const int64_t diff = std::llabs(int64_t{first.lWidth} - second.lWidth);
            if (second.lWidth < first.lWidth) {
                second.lWidth += static_cast<int32_t>(std::min({diff, trimX_, secondX}));
            } else {
                const int64_t give = std::min({diff, trimX_, firstX});
                first.pData -= give * c_.bytesPerPixel;
                first.lWidth += static_cast<int32_t>(give);
            }
        }
    }
    CDC_LOG(kCdcLogHelper, kCdcUnitCsCarrierSheet, "cdcsGetCSSize\n");
    // Builds the merged layout into csImageOut; a failure leaves nothing ready.
    result = cdcsGetCSSize(&sheet_, &first, &second, &csImageOut, vertical_);
    if (result != CDC_SUCCESS) {
        ready = 0;
        outWidth = outHeight = 0;
        return;
    }
    outWidth = csImageOut.nWidth;
    outHeight = csImageOut.nHeight;
    ready = 1;
}

// The argument checks in their order; 0 when all pass.
int CheckCall(const CSSheetParameters* pSheet, const CDCParameters* pParams,
              const CDCSideParameters* pSide, const uint8_t* src, int width, int height,
              int bytesPerLine, int bitsPerSample, int bytesPerPixel, int xDpi, int yDpi,
              const int* outWidth, const int* outHeight)
{
    // Checked in order: the records and outputs, then the source image, then the sample format and
    // resolution, then the mode flags, then the resolution unit.
    if (pSheet == nullptr || pParams == nullptr || pSide == nullptr || outWidth == nullptr ||
        outHeight == nullptr) {
        CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet,
                "Error!! Wrong parameters - Bad CDCInfo or bad output.\n");
        return CDC_BAD_PARAMETER;
    }
    if (width < 1 || src == nullptr || bytesPerLine < 1 || height < 1) {
        CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet, "Error!! Wrong parameters - Bad srcImage.\n");
        return CDC_BAD_PARAMETER;
    }
    // Only 8-bit grey or 3-byte colour at 50 dpi or more in both directions is supported.
    if (bitsPerSample != 8 || (bytesPerPixel != 3 && bytesPerPixel != 1) ||
        yDpi < kLeastResolution || xDpi < kLeastResolution) {
        CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet, "Error!! Wrong parameters.\n");
        return CDC_NOT_SUPPORTED;
    }
    const uint32_t flags = pParams->nFlags;
    // Merge needs a duplex sheet and an output image. Without merge the carrier-sheet flag is
    // required, and an output is still needed.
    if ((flags & CDC_FLAG_MERGE) != 0) {
        if ((flags & CDC_FLAG_NO_OUTPUT) != 0 || pSheet->nIsDuplex == 0) {
            CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet,
                    "Error!! Wrong parameters - Wrong settings.\n");
            return (flags & CDC_FLAG_NO_OUTPUT) != 0 ? CDC_NOT_SUPPORTED : CDC_BAD_PARAMETER;
        }
    } else if ((flags & CDC_FLAG_CARRIER_SHEET) == 0) {
        CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet, "Error!! Unsupported mode.\n");
        return CDC_NOT_SUPPORTED;
    } else if ((flags & CDC_FLAG_NO_OUTPUT) != 0) {
        CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet,
                "Error!! Wrong parameters - Wrong settings.\n");
        return CDC_NOT_SUPPORTED;
    }
    if (pParams->lResolutionUnit < 1) {
        CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet, "Error!! Wrong parameters.\n");
        return CDC_BAD_PARAMETER;
    }
    return 0;
}

}  // namespace

int LFCarrierSheet(const CSSheetParameters* pSheet, const CDCParameters* pParams,
                   CDCSideParameters* pSide, const uint8_t* src, int width, int height,
                   int bytesPerLine, int bitsPerSample, int bytesPerPixel, int xResolution,
                   int yResolution, int* ready, float* skewAngle, int* requestLines, int* outWidth,
                   int* outHeight)
{
    CDC_LOG(kCdcLogPipeline, kCdcUnitCsCarrierSheet, "In\n");
    // Holds the carrier record set for the whole call, so the globals touched below belong to it.
    CdcCarrierSetScope carrierSet;
    // The pass-through mark is cleared on every call; PassThrough sets it again.
    csImageInfo.nPassThrough = 0;
    if (skewAngle != nullptr)
        *skewAngle = 0.0f;

    int result = CDC_SUCCESS;
    int isReady = 0, lines = 0, w = 0, h = 0;
    int rear = 0;
    bool terminateSet = false, pageMode = false, frontOfMergedPair = false;
    const int refused =
        CheckCall(pSheet, pParams, pSide, src, width, height, bytesPerLine, bitsPerSample,
                  bytesPerPixel, xResolution, yResolution, outWidth, outHeight);
    if (refused != 0) {
        result = refused;
    } else {
        const Call call{*pSheet, *pParams,     pSide,         src,         width,
                        height,  bytesPerLine, bytesPerPixel, xResolution, yResolution};
        SideAnalysis analysis(call, carrierSet);
        result = analysis.Run(skewAngle);
        rear = pSide->nIsRearSide != 0 ? 1 : 0;
        isReady = analysis.ready;
        lines = analysis.lines;
        w = analysis.outWidth;
        h = analysis.outHeight;
        terminateSet = analysis.terminateSet;
        pageMode = analysis.pageMode;
        // The front of a merged duplex pair may end without output, because it waits for the rear
        // side.
        frontOfMergedPair = csImageInfo.nIsMergeMode != 0 && rear == 0 && pSheet->nIsDuplex == 1;
    }

    // Runs even for a refused call, then for the front side.
    if (!terminateSet)
        cdcSetCSTerminateState(rear);
    if (pageMode)
        lines = 0;
    // An empty size clears the lines. Except on the front of a merged pair, it also clears
    // readiness and turns a positive result into CDC_NO_OUTPUT_IMAGE; error codes stay.
    if (w < 1 || h < 1) {
        w = h = lines = 0;
        if (!frontOfMergedPair) {
            isReady = 0;
            if (result > 0) {
                CDC_LOG(kCdcLogError, kCdcUnitCsCarrierSheet, "Error!! No output image.\n");
                result = CDC_NO_OUTPUT_IMAGE;
            }
        }
    }
    // Each output is written only when given, refused calls included.
    if (ready != nullptr)
        *ready = isReady;
    if (requestLines != nullptr)
        *requestLines = lines;
    if (outWidth != nullptr)
        *outWidth = w;
    if (outHeight != nullptr)
        *outHeight = h;
    CDC_LOG(kCdcLogPipeline, kCdcUnitCsCarrierSheet, "MSGOut: %d\n", result);
    return result;
}

int LFResetCDCS()
{
    CDC_LOG(kCdcLogPipeline, kCdcUnitCsCarrierSheet, "In\n");
    int result;
    {
        // The reset and the clearing act on the carrier record set; the scope closes before the
        // exit is logged.
        CdcCarrierSetScope carrierSet;
        result = LFResetCDC();
        // Unlike ClearRecognition, this clears the whole record, merge settings and angles
        // included.
        csImageInfo = CSImageInfo{};
        cdcsResetImage(&csImageA);
        cdcsResetImage(&csImageB);
        csImageOut = CSOutputInfo{};
    }
    CDC_LOG(kCdcLogPipeline, kCdcUnitCsCarrierSheet, "MSGOut: %d\n", result);
    return result;
}
