// InterfaceMerge2Side - the exported Merge2Side: the front (pSrc) and rear
// (pSrc2) scan of a sheet carried in a carrier sheet merged into one image
// by the crop engine's two-side merge, written into *ppDes.
//
// The call translates NIDATA into the merge's arguments: OutImage.AutoCrop
// gives the crop flags, OutImage.Merge2Side the rear side's turn and the
// layout, OutImage.Rotate the front side's turn or the merged image's
// (fixed, or found by the DetectAngle hook). Turns are whole degrees;
// extra crops are 1/300 inch. Both sides share InImage's geometry.
//
// It holds the crop engine's busy mark from its second log line to its
// last but one; the process-wide settings below are touched only then.
// Every negative result resets the merge, so the next call starts clean.
#include "interface/InterfaceMerge2Side.h"

#include "frame/Angle.h"
#include "frame/debug.h"
#include "interface/InterfaceFrame.h"
#include "interface/ModelIdentity.h"

LFMergeTwoSidesFunc g_lfMergeTwoSides = m2sMergeTwoSides;
LFDefaultSettingFunc g_lfMergeJobDefaults = GetIPDefaultSetting;

namespace {

// OutImage.Merge2Side bits.
constexpr uint8_t kMergeRequested = 0x01;
constexpr uint8_t kRearTurn90 = 0x02;
constexpr uint8_t kRearTurn270 = 0x04;  // with kRearTurn90: 180
constexpr uint8_t kSideRecognitionOff = 0x08;
constexpr uint8_t kSideInvert = 0x10;  // only with kSideRecognitionOff
constexpr uint8_t kTurnEachSide = 0x20;
constexpr uint8_t kFrontNoFlip = 0x40;  // only with kVerticalMerge
constexpr uint8_t kVerticalMerge = 0x80;

// OutImage.AutoCrop bits.
constexpr uint8_t kAutoCropOn = 0x01;
constexpr uint8_t kAutoCropNotA5 = 0x08;
constexpr uint8_t kAutoCropNoSheetCheck = 0x10;
constexpr uint8_t kAutoCropEachSide = 0x40;

// OutImage.Rotate values.
constexpr uint8_t kRotateDeskew = 1;
constexpr uint8_t kRotateDetect = 2;
constexpr uint8_t kRotate90 = 3;
constexpr uint8_t kRotate270 = 4;
constexpr uint8_t kRotate180 = 5;

constexpr uint8_t kDuplexScanType = 2;
constexpr int32_t kWholeDegreesAngle = 1;  // DetectAngle angle type: degrees x 128
constexpr uint32_t kWholePageArea = 0;     // DetectAngle area mode

// Product-defaults items of the job settings.
enum : uint32_t {
    kItemSwitchBackground = 24,
    kItemUseBackgroundLum = 25,
    kItemFirstShadow = 26,  // 26 to 33: front T, L, R, B, rear T, L, R, B
    kItemProductMatch = LF_IPDEF_PRODUCT_MATCH
};

// One side's shadow widths, in the merge's order.
struct SideShadows {
    int32_t top = 0, bottom = 0, left = 0, right = 0;
};

// The settings a job's first pages set and its later pages reuse.
struct MergeJobSettings {
    int32_t nDoSwitchBackground = 0;
    int32_t nDoUseBackgroundLum = 0;
    int32_t nDoErodeDarkBorder = 0;
    int32_t nDoFillBadPixels = 1;
    SideShadows front;  // lAdjCropF_T, _B, _L, _R
    SideShadows rear;   // lAdjCropR_T, _B, _L, _R
};

// Process-wide, touched only while the crop engine's busy mark is held.
int32_t nDoCheckState = 0;    // the carrier-sheet type was set
int32_t nHasInitialized = 0;  // a call has ended
MergeJobSettings jobSettings;

int32_t DefaultItem(const LFModelText& model, uint32_t item)
{
    int32_t value = 0;
    g_lfMergeJobDefaults(nullptr, model.text, item, &value);
    return value;
}

void RefreshJobSettings(const LFModelText& model)
{
    MergeJobSettings settings;
    if (DefaultItem(model, kItemProductMatch) != 0) {
        settings.nDoSwitchBackground = DefaultItem(model, kItemSwitchBackground) != 0;
        settings.nDoUseBackgroundLum = DefaultItem(model, kItemUseBackgroundLum) != 0;
        SideShadows* sides[] = {&settings.front, &settings.rear};
        uint32_t item = kItemFirstShadow;
        for (SideShadows* side : sides) {
            side->top = DefaultItem(model, item++);
            side->left = DefaultItem(model, item++);
            side->right = DefaultItem(model, item++);
            side->bottom = DefaultItem(model, item++);
        }
    }
    jobSettings = settings;
}

void SetCarrierSheetTypeOnce(const LFModelText& model)
{
    if (nDoCheckState != 0)
        return;
    m2sSetCarrierSheetType(1, LFRegisteredCarrierSheetType(model));
    nDoCheckState = 1;
}

struct CropFlags {
    int nDoCrop, nDoCropReferFront, nCheckCarrierSheet, nIsA5Sheet;
};

CropFlags CropFlagsOf(uint8_t autoCrop)
{
    CropFlags f;
    f.nDoCrop = (autoCrop & kAutoCropOn) != 0;
    f.nDoCropReferFront = (autoCrop & kAutoCropOn) == 0 || (autoCrop & kAutoCropEachSide) == 0;
    f.nCheckCarrierSheet = (autoCrop & kAutoCropNoSheetCheck) == 0;
    f.nIsA5Sheet = (autoCrop & kAutoCropNotA5) == 0;
    return f;
}

struct MergeLayout {
    int nRearRotateAngle, nDoVerticalMerge, nDisableSideRecognize, nDoSideInvert;
    int nFrontVerticalNoFlip;
    bool turnEachSide;
};

MergeLayout MergeLayoutOf(uint8_t merge)
{
    MergeLayout m;
    const bool turn90 = (merge & kRearTurn90) != 0, turn270 = (merge & kRearTurn270) != 0;
    m.nRearRotateAngle = turn90 && turn270 ? 180 : turn90 ? 90 : turn270 ? 270 : 0;
    m.turnEachSide = (merge & kTurnEachSide) != 0;
    m.nDoVerticalMerge = (merge & kVerticalMerge) != 0;
    m.nDisableSideRecognize = (merge & kSideRecognitionOff) != 0;
    m.nDoSideInvert =
        (merge & (kSideRecognitionOff | kSideInvert)) == (kSideRecognitionOff | kSideInvert);
    m.nFrontVerticalNoFlip = m.nDoVerticalMerge == 0 ? 0
                             : m.turnEachSide        ? 1
                                                     : (merge & kFrontNoFlip) != 0;
    return m;
}

struct Turns {
    int nFrontRotateAngle = 0, nRotateAngle = 0, nGetRotateAngle = 0, nDoDeskew = 0;
};

// The turn that sets a side upright, through the hook: -(d mod 360) for
// d whole degrees found; false when the hook finds none.
bool DetectTurn(void* pImage, const NIDATA_INIMAGE& in, int* pTurn)
{
    int32_t angle = 0;
    const int32_t result =
        DetectAngle(pImage, &angle, in.BitsPerPixel, LFClampToInt32(in.Pixel),
                    LFClampToInt32(in.Line), LFSourceBytesPerLine(in), in.XRes, nullptr, nullptr,
                    kWholeDegreesAngle, kWholePageArea, 0, 0, 0, 0);
    if (result < 0 || angle < 0)
        return false;
    *pTurn = -(LFAngle::FromUnits(angle).WholeDegrees() % 360);
    return true;
}

// The turns of OutImage.Rotate; with each side turned, a detected rear
// turn replaces layout.nRearRotateAngle.
Turns TurnsOf(uint8_t rotate, void* pSrc, void* pSrc2, const NIDATA_INIMAGE& in,
              MergeLayout* layout)
{
    Turns t;
    if (rotate == kRotateDeskew || (rotate == kRotateDetect && DetectAngle == nullptr)) {
        t.nDoDeskew = 1;
    } else if (rotate == kRotate90 || rotate == kRotate270 || rotate == kRotate180) {
        const int angle = rotate == kRotate90 ? 90 : rotate == kRotate270 ? 270 : 180;
        t.nDoDeskew = 1;
        t.nGetRotateAngle = 1;
        (layout->turnEachSide ? t.nFrontRotateAngle : t.nRotateAngle) = angle;
    } else if (rotate == kRotateDetect) {
        t.nDoDeskew = 1;
        int turn = 0;
        const bool found = DetectTurn(pSrc, in, &turn);
        t.nGetRotateAngle = found;
        (layout->turnEachSide ? t.nFrontRotateAngle : t.nRotateAngle) = turn;
        // A missing rear is not looked at; the merge refuses it.
        if (layout->turnEachSide && pSrc2 != nullptr && DetectTurn(pSrc2, in, &turn)) {
            layout->nRearRotateAngle = turn;
            t.nGetRotateAngle = 1;
        }
    }
    return t;
}

// The merge once the record is there: both sides dumped; the buffers, the
// scan mode, the depth with the merge request and the duplex scan checked;
// the job's settings refreshed on its first sheet; then the engine's merge
// with the arguments NIDATA gives, its size written back.
void MergeSides(LFPageCall& c, void* pSrc2)
{
    NIDATA& ni = *c.pNi;
    const NIDATA_INIMAGE& in = ni.InImage;
    if (LFSourceDumpable(in)) {
        c.DumpSource(c.pSrc, "pSrc1");
        c.Dump(pSrc2, in.Pixel, in.Line, "pSrc2");
    }
    if (!c.CheckBuffers(true, true))
        return;
    if ((in.ScanMode & kLFScanModeBits) <= kLFBlackAndWhiteScanMode) {
        c.Log(LF_LV_INTERFACE, __LINE__, " Error!!Bad value: pNi->InImage.ScanMode=0x%d\n",
              in.ScanMode);
        c.Fail(ERR_BADVALUE, SS_BADSCANMODE);
        return;
    }
    const LFModelText model(ni.Model);
    SetCarrierSheetTypeOnce(model);
    const uint8_t merge = ni.OutImage.Merge2Side;
    if ((in.BitsPerPixel != 8 && in.BitsPerPixel != 24) || (merge & kMergeRequested) == 0) {
        c.Log(LF_LV_INTERFACE, __LINE__, " Error!!Bad value: pNi->InImage.BitsPerPixel=0x%d\n",
              in.BitsPerPixel);
        c.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
        return;
    }
    if (!c.CheckRecord())
        return;

    const LFDeviceIdentity id = LFIdentityFromModel(ni.Model);
    const CropFlags crop = CropFlagsOf(ni.OutImage.AutoCrop);
    MergeLayout layout = MergeLayoutOf(merge);
    const Turns turns = TurnsOf(ni.OutImage.Rotate, c.pSrc, pSrc2, in, &layout);
    if (in.ScanType != kDuplexScanType) {
        c.Fail(ERR_NOTSUPPORT, SS_ILLEGALDATA);
        return;
    }

    const int nIsFirstScan = nHasInitialized == 0 || in.CurPages <= 2;
    if (nIsFirstScan != 0 && in.CurPages <= 2)
        RefreshJobSettings(model);
    const MergeJobSettings& job = jobSettings;

    const NIDATA_ADJCROP& adj = ni.OutImage.AdjCrop;
    const bool colour = in.BitsPerPixel == 24;
    const NIDATA_COLOR& fill = ni.OutImage.Color;
    const uint8_t gray = ni.OutImage.Gray.BackgroundColor;
    int32_t width = 0, height = 0, bytesPerLine = 0;
    LF_STATUS status = SS_SUCCESS;
    auto* pOut = static_cast<uint8_t*>(*c.ppDes);
    const LF_MSG msg = g_lfMergeTwoSides(
        id.wVID, id.wPID, static_cast<uint8_t*>(c.pSrc), static_cast<uint8_t*>(pSrc2), &pOut,
        nIsFirstScan, crop.nDoCrop, crop.nDoCropReferFront, turns.nDoDeskew, 0,
        crop.nCheckCarrierSheet, crop.nIsA5Sheet, layout.nDoVerticalMerge,
        layout.nDisableSideRecognize, layout.nDoSideInvert, job.nDoSwitchBackground, 1,
        job.nDoFillBadPixels, job.nDoErodeDarkBorder, 1, job.nDoUseBackgroundLum, 0,
        turns.nFrontRotateAngle, layout.nRearRotateAngle, layout.nFrontVerticalNoFlip,
        turns.nGetRotateAngle, turns.nRotateAngle, job.front.top, job.front.bottom, job.front.left,
        job.front.right, job.rear.top, job.rear.bottom, job.rear.left, job.rear.right,
        in.BitsPerPixel, LFClampToInt32(in.Pixel), LFClampToInt32(in.Line),
        LFSourceBytesPerLine(in), in.XRes, in.YRes, kLFEngineLengthUnit,
        LFExtraCrop(adj.Top, in.YRes), LFExtraCrop(adj.Bottom, in.YRes),
        LFExtraCrop(adj.Left, in.XRes), LFExtraCrop(adj.Right, in.XRes),
        colour ? fill.BackgroundColorR : gray, colour ? fill.BackgroundColorG : gray,
        colour ? fill.BackgroundColorB : gray, &width, &height, &bytesPerLine, &status);
    *c.ppDes = pOut;
    ni.OutImage.ImageWidth = static_cast<uint32_t>(width);
    ni.OutImage.ImageHeight = static_cast<uint32_t>(height);
    c.Fail(msg, status);
}

}  // namespace

extern "C" {

LF_MSG Merge2Side(void* pSrc, void** ppDes, NIDATA* pNi, void* pSrc2, LF_STATUS* pStatus)
{
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.LogIn();
    {
        CdcEngineHold hold;
        call.Log(LF_LV_INTERFACE, __LINE__, " In: pSrc=%p, pDes=%p, pNi=%p, pSrc2=%p\n", pSrc,
                 static_cast<void*>(ppDes), static_cast<void*>(pNi), pSrc2);
        if (call.CheckNidata()) {
            call.Guard([&](LFPageCall& c) { MergeSides(c, pSrc2); });
            call.LogResults();
            call.LogDestination();
        }
        if (call.msg < 0) {
            call.Log(LF_LV_INTERFACE, __LINE__, " Reset.\n");
            m2sResetM2S();
        }
        nHasInitialized = 1;
    }
    return call.Finish();
}

}  // extern "C"
