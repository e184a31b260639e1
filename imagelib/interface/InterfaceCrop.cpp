// InterfaceCrop - the exported strip crop-and-deskew calls.
//
//   DeskewCropCont           hands the crop engine one source (a page, or a
//                            strip of a continuous scan) to analyse
//   GetDeskewCropContImage   fetches the cropped and deskewed image that
//                            the analysis prepared
//
// Both hold the engine's busy mark for the whole call and reach the engine
// through g_lfCropEngine (CropEngineSeam.h). OutImage.AutoCrop bit 0x10
// chooses the plain engine; without it the carrier-sheet twin runs, which
// in duplex also merges the two sides of a carrier sheet into the rear
// side's image. Every negative result resets the engine.
//
// The per-process state below (image counter, first-page product
// settings) is plain data: it is touched only while the busy mark is held.
#include "interface/CropEngineSeam.h"
#include "interface/InterfaceFrame.h"
#include "interface/ModelIdentity.h"
#include "frame/PublicDefaults.h"

namespace {

// OutImage.AutoCrop bits.
constexpr uint8_t kAutoCropCrop = 0x01;
constexpr uint8_t kAutoCropNotA5Sheet = 0x08;  // clear: the carrier sheet is A5
// When this bit is set, cropDeskewCont does the analysis and ChooseReader picks the plain reader.
// When it is clear, the carrier-sheet calls run, and only that path can merge sides.
constexpr uint8_t kAutoCropPlainEngine = 0x10;
// This bit counts only when cropping is on and the scan is duplex. For a front-only or rear-only
// scan, RunAnalysis always clears nDoCropReferFront.
constexpr uint8_t kAutoCropNoReferFront = 0x40;

// OutImage.Merge2Side bits, read when a duplex carrier sheet may be merged.
constexpr uint8_t kMergeSides = 0x01;
// Side recognition is turned off only when both kMergeSides and 0x08 are set. kMergeSideInvert is
// read only in that case.
constexpr uint8_t kMergeNoSideRecognition = 0x09;  // both bits
constexpr uint8_t kMergeSideInvert = 0x10;
constexpr uint8_t kMergeSideRotate = 0x20;
// This mask shares 0x20 with kMergeSideRotate. So a vertical merge that rotates also sets
// nFrontVerticalNoFlip.
constexpr uint8_t kMergeNoFlipBits = 0x60;  // either, with a vertical merge
constexpr uint8_t kMergeVertical = 0x80;

// InImage.ScanType.
constexpr uint8_t kScanFront = 1;
// In duplex, the side comes from the image count: an odd nImageNum is the front and an even one is
// the rear.
constexpr uint8_t kScanDuplex = 2;
constexpr uint8_t kScanRear = 3;

// OutImage.Rotate: no deskew, deskew only, deskew with the orientation
// found by DetectAngle, deskew with a fixed turn of 90, 270 or 180 degrees.
constexpr uint8_t kRotateDeskew = 1;
constexpr uint8_t kRotateDetect = 2;
constexpr uint8_t kRotate90 = 3;
constexpr uint8_t kRotate270 = 4;
constexpr uint8_t kRotate180 = 5;

// DetectAngle's angle type for whole degrees (x 128) and its whole-page mode.
constexpr int32_t kDetectWholeDegrees = 1;
constexpr uint32_t kDetectWholePage = 0;
// For example, a reported angle of 11520 >> 7 gives 90 degrees.
constexpr int32_t kDetectAngleShift = 7;  // 1/128 degree

// The dumps of both calls carry the analysis's name.
constexpr const char* kDumpName = "DeskewCropCont";

// These values last across calls. nImageNum counts the images of the current job, nHasInitialized
// marks that DeskewCropCont has returned once, and nDoCheckState marks that the carrier-sheet type
// was registered.
struct StripCropState {
    int32_t nImageNum = 1;
    int32_t nHasInitialized = 0;
    int32_t nDoCheckState = 0;
    // A value of 1 lets the engine use its own settings, and RunAnalysis then passes zero shadow
    // margins. It becomes 0 only when the product table matches the model.
    int32_t nDoInternalSettings = 1;
    int32_t nDoKeepShadow = 0;
    int32_t nDoSwitchBackground = 0;
    int32_t nIsPageMode = 0;
    int32_t nDoUseBackgroundLum = 0;
    int32_t nDoUseBackgroundChr = 0;
    // Shadow margins per edge: F for the front side and R for the rear side. RunAnalysis picks one
    // set through nIsRearSide.
    int32_t lAdjCropF_T = 0, lAdjCropF_L = 0, lAdjCropF_R = 0, lAdjCropF_B = 0;
    int32_t lAdjCropR_T = 0, lAdjCropR_L = 0, lAdjCropR_R = 0, lAdjCropR_B = 0;
    int32_t nDoFillBadPixels = 1;
    int32_t nDoErodeDarkBorder = 0;
};

StripCropState s_strip;

// Registers the model's carrier-sheet type with the engine once per process. Nothing in this file
// clears nDoCheckState, so later model changes are not registered.
void ReadCarrierSheetTypeOnce(const char (&model)[24])
{
    if (s_strip.nDoCheckState != 0)
        return;
    g_lfCropEngine.setCarrierSheetType(1, LFRegisteredCarrierSheetType(LFModelText(model)));
    s_strip.nDoCheckState = 1;
}

// The product switches and shadow margins of a first page; all 0 (and the
// engine's own settings) unless the product table matches Model.
void ReadProductDefaults(const char (&model)[24])
{
    const LFModelText id(model);
    int32_t match = 0;
    // A nonzero match means the table knows the model. The later reads pass no model and take
    // consecutive item numbers, so the order of the switches and shadows arrays must follow the
    // table's item order.
    GetIPDefaultSetting(nullptr, id.text, LF_IPDEF_PRODUCT_MATCH, &match);
    s_strip.nDoInternalSettings = match == 0 ? 1 : 0;
    int32_t* const switches[] = {&s_strip.nDoKeepShadow, &s_strip.nDoSwitchBackground,
                                 &s_strip.nIsPageMode, &s_strip.nDoUseBackgroundLum,
                                 &s_strip.nDoUseBackgroundChr};
    int32_t* const shadows[] = {&s_strip.lAdjCropF_T, &s_strip.lAdjCropF_L, &s_strip.lAdjCropF_R,
                                &s_strip.lAdjCropF_B, &s_strip.lAdjCropR_T, &s_strip.lAdjCropR_L,
                                &s_strip.lAdjCropR_R, &s_strip.lAdjCropR_B};
    uint32_t item = LF_IPDEF_CROP_SWITCHES;
    for (int32_t* pSwitch : switches) {
        int32_t value = 0;
        // Without a match, no item is read and every switch and margin is set to 0.
        if (match != 0)
            GetIPDefaultSetting(nullptr, nullptr, item++, &value);
        *pSwitch = value != 0 ? 1 : 0;
    }
    item = LF_IPDEF_CROP_SHADOWS;
    for (int32_t* pShadow : shadows) {
        int32_t value = 0;
        if (match != 0)
            GetIPDefaultSetting(nullptr, nullptr, item++, &value);
        *pShadow = value;
    }
    // These two switches are fixed whatever the table holds.
    s_strip.nDoFillBadPixels = 1;
    s_strip.nDoErodeDarkBorder = 0;
}

struct Orientation {
    int32_t lOrientationAngle = 0;
    int32_t nDoDeskewing = 0;
};

// Maps OutImage.Rotate to a turn angle and a deskew flag. Rotate 0, or any value above 5, turns
// deskewing off.
Orientation OrientationOf(const NIDATA& ni, void* pSrc)
{
    const NIDATA_INIMAGE& in = ni.InImage;
    switch (ni.OutImage.Rotate) {
    case kRotateDeskew:
        return {0, 1};
    case kRotateDetect: {
        // If DetectAngle is null, fails, or reports a negative angle, the result falls back to
        // deskew only with no turn.
        if (DetectAngle == nullptr)
            return {0, 1};
        int32_t angle = 0;
        const int32_t found =
            DetectAngle(pSrc, &angle, in.BitsPerPixel, LFClampToInt32(in.Pixel),
                        LFClampToInt32(in.Line), LFSourceBytesPerLine(in), in.XRes, nullptr,
                        nullptr, kDetectWholeDegrees, kDetectWholePage, 0, 0, 0, 0);
        if (found < 0 || angle < 0)
            return {0, 1};
        // The angle is reduced to whole degrees below 360 and negated. For example, 34560 >> 7 =
        // 270 gives -270, and 46080 gives 360 % 360 = 0.
        return {-((angle >> kDetectAngleShift) % 360), 1};
    }
    case kRotate90:
        return {90, 1};
    case kRotate270:
        return {270, 1};
    case kRotate180:
        return {180, 1};
    default:
        return {0, 0};
    }
}

// What the engine is told about the sheet's two sides.
struct MergeArguments {
    int32_t nIsMergeMode = 0;
    int32_t nIsVerticalMerge = 0;
    int32_t nDisableSideRecognize = 0;
    int32_t nDoSideInvert = 0;
    int32_t nFrontRotateAngle = 0;
    int32_t nRearRotateAngle = 0;
    int32_t nFrontVerticalNoFlip = 0;
};

// The orientation angle goes to the side now being analysed when kMergeSideRotate is set; the
// other side's angle stays 0.
MergeArguments MergeArgumentsOf(uint8_t merge2Side, bool rearSide, int32_t lOrientationAngle)
{
    MergeArguments m;
    m.nIsMergeMode = (merge2Side & kMergeSides) != 0;
    m.nIsVerticalMerge = (merge2Side & kMergeVertical) != 0;
    m.nDisableSideRecognize = (merge2Side & kMergeNoSideRecognition) == kMergeNoSideRecognition;
    // Inverting the sides is allowed only when side recognition is turned off.
    m.nDoSideInvert = m.nDisableSideRecognize && (merge2Side & kMergeSideInvert) != 0;
    if ((merge2Side & kMergeSideRotate) != 0)
        (rearSide ? m.nRearRotateAngle : m.nFrontRotateAngle) = lOrientationAngle;
    m.nFrontVerticalNoFlip =
        (merge2Side & kMergeVertical) != 0 && (merge2Side & kMergeNoFlipBits) != 0;
    return m;
}

// What the engine writes back.
struct AnalysisOutput {
    float angle = 0;
    // The line count the engine asks for, handed back through plSrcRequestLines.
    int32_t lines = 0;
    int32_t width = 0;
    int32_t height = 0;
    LF_STATUS status = SS_SUCCESS;
};

// Steps from the device identity to the engine call; returns false (codes
// set) when ScanType is refused, true once the engine has answered.
bool RunAnalysis(LFPageCall& c, AnalysisOutput& out)
{
    NIDATA& ni = *c.pNi;
    const NIDATA_INIMAGE& in = ni.InImage;
    const NIDATA_OUTIMAGE& outImage = ni.OutImage;
    const LFDeviceIdentity id = LFIdentityFromModel(ni.Model);

    const int32_t nDoCropping = (outImage.AutoCrop & kAutoCropCrop) != 0;
    // This is 1 when cropping is off or bit 0x40 is clear. A front-only or rear-only scan resets
    // it to 0 below.
    int32_t nDoCropReferFront =
        nDoCropping == 0 || (outImage.AutoCrop & kAutoCropNoReferFront) == 0 ? 1 : 0;
    const Orientation turn = OrientationOf(ni, c.pSrc);

    const bool plainEngine = (outImage.AutoCrop & kAutoCropPlainEngine) != 0;
    int32_t nIsRearSide = 0;
    int32_t nIsFirstDoc = 0;
    int32_t nIsDuplex = 0;
    bool mergeCheck = false;
    if (in.ScanType == kScanFront || in.ScanType == kScanRear) {
        nIsRearSide = in.ScanType == kScanRear;
        // With one side per image, only image 1 of a job is a first document.
        nIsFirstDoc = s_strip.nImageNum < 2;
        nDoCropReferFront = 0;
    } else if (in.ScanType == kScanDuplex) {
        nIsDuplex = 1;
        // Images 1, 2, 3 are read as front, rear, front. Images 1 and 2, one sheet, both count as
        // the first document.
        nIsRearSide = s_strip.nImageNum % 2 == 0;
        nIsFirstDoc = s_strip.nImageNum <= 2;
        mergeCheck = !plainEngine;
    } else {
        // ScanType is neither 1, 2 nor 3. Fail returns false, and the caller leaves the outputs
        // untouched.
        return c.Fail(ERR_NOTSUPPORT, SS_ILLEGALDATA);
    }
    // The first call of the process is always treated as a first document.
    if (s_strip.nHasInitialized == 0)
        nIsFirstDoc = 1;

    // The product defaults are reloaded on the process's first call, and on a first document whose
    // CurPages is below 2.
    if (s_strip.nHasInitialized == 0 || (nIsFirstDoc != 0 && in.CurPages < 2))
        ReadProductDefaults(ni.Model);

    const StripCropState& s = s_strip;
    // The shadow margins apply only when the product table matched; otherwise all four stay 0.
    const bool useShadows = s.nDoInternalSettings == 0;
    const int32_t shadowTop = !useShadows ? 0 : nIsRearSide ? s.lAdjCropR_T : s.lAdjCropF_T;
    const int32_t shadowBottom = !useShadows ? 0 : nIsRearSide ? s.lAdjCropR_B : s.lAdjCropF_B;
    const int32_t shadowLeft = !useShadows ? 0 : nIsRearSide ? s.lAdjCropR_L : s.lAdjCropF_L;
    const int32_t shadowRight = !useShadows ? 0 : nIsRearSide ? s.lAdjCropR_R : s.lAdjCropF_R;
    const NIDATA_ADJCROP& adj = outImage.AdjCrop;
    // Each extra crop is scaled by the resolution of its own axis: YRes for top and bottom, XRes
    // for left and right.
    const int32_t extraTop = LFExtraCrop(adj.Top, in.YRes);
    const int32_t extraBottom = LFExtraCrop(adj.Bottom, in.YRes);
    const int32_t extraLeft = LFExtraCrop(adj.Left, in.XRes);
    const int32_t extraRight = LFExtraCrop(adj.Right, in.XRes);
    // An 8-bit page fills with its single grey background on all three channels. Anything else
    // uses the colour triple.
    const bool grey = in.BitsPerPixel == 8;
    const uint8_t fillR = grey ? outImage.Gray.BackgroundColor : outImage.Color.BackgroundColorR;
    const uint8_t fillG = grey ? outImage.Gray.BackgroundColor : outImage.Color.BackgroundColorG;
    const uint8_t fillB = grey ? outImage.Gray.BackgroundColor : outImage.Color.BackgroundColorB;
    const int32_t bytesPerLine = LFSourceBytesPerLine(in);
    const int32_t width = LFClampToInt32(in.Pixel);
    const int32_t height = LFClampToInt32(in.Line);
    MergeArguments merge;
    if (mergeCheck) {
        merge = MergeArgumentsOf(outImage.Merge2Side, nIsRearSide != 0, turn.lOrientationAngle);
        // mergeCheck stays set only for the front side of a merge. The rear goes through the
        // merged reader later.
        mergeCheck = nIsRearSide == 0 && merge.nIsMergeMode != 0;
    }

    auto* pSrc = static_cast<uint8_t*>(c.pSrc);
    LF_MSG msg;
    if (plainEngine) {
        msg = g_lfCropEngine.cropDeskewCont(
            id.wVID, id.wPID, pSrc, nIsRearSide, s.nDoInternalSettings, nIsFirstDoc, nDoCropping,
            nDoCropReferFront, turn.nDoDeskewing, 0, s.nDoKeepShadow, s.nDoSwitchBackground, 1,
            s.nDoFillBadPixels, s.nDoErodeDarkBorder, s.nIsPageMode, s.nDoUseBackgroundLum,
            s.nDoUseBackgroundChr, in.BitsPerPixel, width, height, bytesPerLine, in.XRes, in.YRes,
            in.EOPGap, kLFEngineLengthUnit, extraTop, extraBottom, extraLeft, extraRight, shadowTop,
            shadowBottom, shadowLeft, shadowRight, turn.lOrientationAngle, fillR, fillG, fillB,
            &out.angle, &out.lines, &out.width, &out.height, &out.status);
    } else {
        // A clear bit marks the carrier sheet as A5.
        const int32_t nIsA5Sheet = (outImage.AutoCrop & kAutoCropNotA5Sheet) == 0;
        msg = g_lfCropEngine.carrierSheet(
            id.wVID, id.wPID, pSrc, nIsDuplex, nIsRearSide, s.nDoInternalSettings, nIsFirstDoc,
            nDoCropping, nDoCropReferFront, turn.nDoDeskewing, 0, s.nDoKeepShadow,
            s.nDoSwitchBackground, 1, s.nDoFillBadPixels, s.nDoErodeDarkBorder, s.nIsPageMode,
            s.nDoUseBackgroundLum, s.nDoUseBackgroundChr, nIsA5Sheet, merge.nIsMergeMode,
            merge.nIsVerticalMerge, merge.nDisableSideRecognize, merge.nDoSideInvert,
            merge.nFrontRotateAngle, merge.nRearRotateAngle, merge.nFrontVerticalNoFlip,
            in.BitsPerPixel, width, height, bytesPerLine, in.XRes, in.YRes, kLFEngineLengthUnit,
            extraTop, extraBottom, extraLeft, extraRight, shadowTop, shadowBottom, shadowLeft,
            shadowRight, turn.lOrientationAngle, fillR, fillG, fillB, &out.angle, &out.lines,
            &out.width, &out.height, &out.status);
    }
    // This records the engine's message and status even on success; the false that Fail returns is
    // ignored here.
    c.Fail(msg, out.status);
    // This checks the engine's carrier-sheet result for the sheet just analysed.
    if (mergeCheck && g_lfCropEngine.isCarrierSheet() != 0) {
        // The front of a merged sheet yields no image of its own.
        c.status = SS_BLANKPAGE;
        out.width = 0;
        out.height = 0;
    }
    // The result is true even when the engine's message is negative, so AnalyseStrip still copies
    // the engine's outputs.
    return true;
}

// The analysis from its source checks on (the steps that log their result).
void AnalyseStrip(LFPageCall& c, float* pfSkewedAngle, int32_t* plSrcRequestLines)
{
    NIDATA& ni = *c.pNi;
    // The source is dumped only when the depth named by ScanMode fits within BitsPerPixel.
    if (c.pSrc != nullptr && LFSourceDumpable(ni.InImage))
        c.DumpNamed(kDumpName, c.pSrc, ni.InImage.Pixel, ni.InImage.Line, "pSrc");
    c.LogSourceDetails();
    // The count restarts at 1 when CurPages is below 2 and otherwise grows by one. This happens
    // before any check, so a refused page still advances it.
    s_strip.nImageNum = ni.InImage.CurPages < 2 ? 1 : s_strip.nImageNum + 1;
    c.Log(LF_LV_INTERFACE, __LINE__, " nImageNum=%d\n", s_strip.nImageNum);

    AnalysisOutput out;
    // Checks run in order: the source buffer only, then the scan mode, the carrier-sheet
    // registration, the depth, the record, and the analysis. On any failure the outputs keep their
    // values and the log shows zeros.
    if (c.CheckBuffers(true, false) && c.CheckGrayOrColour()) {
        ReadCarrierSheetTypeOnce(ni.Model);
        if (c.CheckDepth8or24() && c.CheckRecord() && RunAnalysis(c, out)) {
            if (pfSkewedAngle != nullptr)
                *pfSkewedAngle = out.angle;
            *plSrcRequestLines = out.lines;
            // Through locals: NIDATA is packed.
            const uint32_t width = static_cast<uint32_t>(std::max(out.width, 0));
            const uint32_t height = static_cast<uint32_t>(std::max(out.height, 0));
            ni.OutImage.ImageWidth = width;
            ni.OutImage.ImageHeight = height;
        }
    }
    c.Log(LF_LV_INTERFACE, __LINE__,
          " Out: pfSkewedAngle=%f, plSrcRequestLines=%d, OutImage.ImageWidth=%d, "
          "OutImage.ImageHeight=%d\n",
          static_cast<double>(out.angle), out.lines, static_cast<int>(ni.OutImage.ImageWidth),
          static_cast<int>(ni.OutImage.ImageHeight));
}

// Which reader GetDeskewCropContImage uses.
enum class Reader { Plain, CarrierSide, MergedFront, MergedRear };

// Chooses the reader from ScanType; false (codes set) when it is refused.
bool ChooseReader(LFPageCall& c, Reader& reader)
{
    const NIDATA& ni = *c.pNi;
    // This must agree with RunAnalysis so the reader matches the engine that did the analysis.
    const bool plainEngine = (ni.OutImage.AutoCrop & kAutoCropPlainEngine) != 0;
    const uint8_t scanType = ni.InImage.ScanType;
    if (scanType != kScanFront && scanType != kScanRear && scanType != kScanDuplex)
        return c.Fail(ERR_NOTSUPPORT, SS_ILLEGALDATA);
    if (plainEngine) {
        reader = Reader::Plain;
        return true;
    }
    reader = Reader::CarrierSide;
    // The merged readers are used only for duplex carrier scans with merging on, once the engine
    // reports a carrier sheet.
    if (scanType == kScanDuplex && (ni.OutImage.Merge2Side & kMergeSides) != 0 &&
        g_lfCropEngine.isCarrierSheet() != 0) {
        // Here the side comes from the parity of CurPages, with even meaning rear, not from
        // nImageNum.
        const bool rearSide = ni.InImage.CurPages % 2 == 0;
        reader = rearSide ? Reader::MergedRear : Reader::MergedFront;
    }
    return true;
}

void ReadStrip(LFPageCall& c, void* pSrcRequest, int32_t lSrcRequestLines)
{
    NIDATA& ni = *c.pNi;
    const NIDATA_INIMAGE& in = ni.InImage;
    Reader reader = Reader::Plain;
    // Unlike the analysis, this step also requires ppDes.
    if (!c.CheckBuffers(true, true) || !c.CheckGrayOrColour() || !c.CheckDepth8or24() ||
        !c.CheckRecord() || !ChooseReader(c, reader))
        return;

    // A negative line request is passed as 0.
    const int32_t lines = std::max(lSrcRequestLines, 0);
    auto* pSrc = static_cast<uint8_t*>(c.pSrc);
    auto* pRequest = static_cast<uint8_t*>(pSrcRequest);
    // The engine gets pImage by address and may replace it; the result goes back to *ppDes after
    // the switch.
    auto* pImage = static_cast<uint8_t*>(*c.ppDes);
    LF_STATUS status = SS_SUCCESS;
    LF_MSG msg = ERR_SUCCESS;
    switch (reader) {
    // There is no engine call here, so the message stays ERR_SUCCESS.
    case Reader::MergedFront:
        // The merged image comes with the rear side.
        status = SS_BLANKPAGE;
        ni.OutImage.ImageWidth = 0;
        ni.OutImage.ImageHeight = 0;
        break;
    case Reader::MergedRear:
        msg = g_lfCropEngine.csReadMergedImage(&pImage, in.BitsPerPixel, &status);
        break;
    case Reader::Plain:
    case Reader::CarrierSide: {
        // The two readers share one signature, so only the function differs.
        const auto read =
            reader == Reader::Plain ? g_lfCropEngine.readImage : g_lfCropEngine.csReadImage;
        msg = read(pSrc, pRequest, &pImage, in.BitsPerPixel, LFClampToInt32(in.Pixel),
                   LFClampToInt32(in.Line), lines, LFSourceBytesPerLine(in), in.XRes, in.YRes,
                   &status);
        break;
    }
    }
    *c.ppDes = pImage;
    // This sets the reader's message and status. A refused check has already set codes and returns
    // before this line.
    c.Fail(msg, status);
}

// The end both calls share: the status, the reset after a failure.
void WriteStatusAndReset(LFPageCall& c)
{
    if (c.pStatus != nullptr)
        *c.pStatus = c.status;
    // Any negative message resets the engine, including a check that failed before the engine was
    // reached.
    if (c.msg < 0) {
        c.Log(LF_LV_INTERFACE, __LINE__, " Reset.\n");
        g_lfCropEngine.resetCDC();
    }
}

// stop() ends the busy mark that run() began, so every path after run() must pass through here.
LF_MSG ReleaseAndReturn(LFPageCall& c)
{
    g_lfCropEngine.stop();
    c.Log(LF_LV_INTERFACE, __LINE__, " Out: msg=%d, status=%d\n", c.msg, c.status);
    return c.msg;
}

}  // namespace

extern "C" {

LF_MSG DeskewCropCont(void* pSrc, void** ppDes, NIDATA* pNi, float* pfSkewedAngle,
                      LF_STATUS* pStatus, int32_t* plSrcRequestLines)
{
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.LogIn();
    // run() begins the busy mark before any engine or state access inside Guard.
    g_lfCropEngine.run();
    call.Guard([&](LFPageCall& c) {
        c.Log(LF_LV_INTERFACE, __LINE__,
              " In: pSrc=%p, pDes=%p, pNi=%p, pfSkewedAngle=%p, plSrcRequestLines=%p\n", pSrc,
              static_cast<void*>(ppDes), static_cast<void*>(pNi), static_cast<void*>(pfSkewedAngle),
              static_cast<void*>(plSrcRequestLines));
        // pfSkewedAngle may be null; plSrcRequestLines and pNi may not.
        if (plSrcRequestLines == nullptr || pNi == nullptr) {
            c.Log(LF_LV_INTERFACE, __LINE__, " Error!!Bad value: pNi=%p, plSrcRequestLines=%p\n",
                  static_cast<void*>(pNi), static_cast<void*>(plSrcRequestLines));
            c.Fail(ERR_BADVALUE, SS_BADNIDATA);
            return;
        }
        AnalyseStrip(c, pfSkewedAngle, plSrcRequestLines);
    });
    WriteStatusAndReset(call);
    // This is set after the first call whatever its result, even a refused one, so that call alone
    // gets the first-call treatment.
    s_strip.nHasInitialized = 1;
    return ReleaseAndReturn(call);
}

LF_MSG GetDeskewCropContImage(void* pSrc, void** ppDes, NIDATA* pNi, void* pSrcRequest,
                              LF_STATUS* pStatus, int32_t lSrcRequestLines)
{
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.LogIn();
    g_lfCropEngine.run();
    call.Guard([&](LFPageCall& c) {
        c.Log(LF_LV_INTERFACE, __LINE__,
              " In: pSrc=%p, pDes=%p, pNi=%p, pSrcRequest=%p, lSrcRequestLines=%d\n", pSrc,
              static_cast<void*>(ppDes), static_cast<void*>(pNi), pSrcRequest, lSrcRequestLines);
        // The buffer, mode and depth checks follow in ReadStrip.
        if (!c.CheckNidata())
            return;
        if (pSrcRequest != nullptr && lSrcRequestLines > 0)
            c.DumpNamed(kDumpName, pSrcRequest, pNi->InImage.Pixel,
                        static_cast<uint32_t>(lSrcRequestLines), "pSrcRequest");
        c.LogSourceDetails();
        ReadStrip(c, pSrcRequest, lSrcRequestLines);
        c.LogResults();
        if (ppDes != nullptr) {
            c.Log(LF_LV_INTERFACE, __LINE__, " Out: *pDes=%p\n", *ppDes);
            // The output is dumped only after success and when a destination pointer came back.
            if (c.msg >= 0 && *ppDes != nullptr)
                c.DumpNamed(kDumpName, *ppDes, pNi->OutImage.ImageWidth, pNi->OutImage.ImageHeight,
                            "pDes");
        }
    });
    WriteStatusAndReset(call);
    return ReleaseAndReturn(call);
}

}  // extern "C"
