// COskarn: a CTamric that scans at 300 or 600 dpi and has the infrared and
// ultraviolet modes: its rule for the scan request, and its stage lists
// with the IR/UV list beside the image list. The first line's model only.
#include "device/ScannerModels.h"

#include "device/ModeBoundaries.h"
#include "device/RewriteSteps.h"
#include "device/ScanParameter.h"
#include "device/ScannerDeviceState.h"

namespace {

// COskarn compares the low 24 bits, with the JPEG and JBIG grey kinds as grey.
uint32_t OskarnModeKind(uint32_t scanMode)
{
    const uint32_t kind = ScanModeKind(scanMode);
    return IsIrUvKind(kind) ? kKindGray : kind;
}

}  // namespace

CScanner* COskarn::Create()
{
    return new COskarn();
}

COskarn::COskarn() : CTamric(OskarnFeatures)
{
    m_IRUVStages.Clear();
}

COskarn::~COskarn() = default;

void COskarn::GetIRUVImageProcessVariable(uint32_t* pCount,
                                          const CImageProcess_InitializeParameter** ppList)
{
    *pCount = m_IRUVStages.Count();
    *ppList = m_IRUVStages.Entries();
}

void COskarn::InitializeNewScanParameter()
{
    StartNewScanParameter();
    SCANPARAMETER_VER200& p = m_NewScanParameter.Ver200;
    const SCANPARAMETER_VER200& ap = m_APScanParameter.Ver200;

    // The device scans at 300 or 600 dpi.
    m_blGeometryChanged = false;
    bool changed = false;
    if (p.XRes != 300 && p.XRes != 600) {
        const uint16_t resolution = p.XRes < 300 ? 300 : 600;
        p.XRes = resolution;
        p.YRes = resolution;
        m_blGeometryChanged = true;
        changed = true;
    }

    if ((p.ScanMode == kKindHalftone && GetFeature(kFeatureHalftoneAsGray)) ||
        (p.ScanMode == kKindDiffusion && GetFeature(kFeatureDiffusionAsGray))) {
        MakeGray(p);
        changed = true;
    } else if (p.ScanMode == kKindIR || p.ScanMode == kScanModeIrGray) {
        p.ScanMode = kScanModeIrColor;
        p.BitsPerPixel = 24;
        changed = true;
    } else if (p.ScanMode == kScanModeUvIr || p.ScanMode == kScanModeIrUv ||
               p.ScanMode == kScanModeBothGray) {
        p.ScanMode = kScanModeBothColor;
        p.BitsPerPixel = 24;
        changed = true;
    }

    // IR/UV families count by their image kind.
    const uint32_t boundary =
        PixelBoundaryOfMode(m_Inquiry, ScanModeKind(ap.ScanMode), ap.BitsPerPixel, true);

    if (changed) {
        const uint32_t pixels = PixelsAt(p.XRes, p.Width, boundary);
        StoreNewPixelCount(pixels, false);
        p.BytesPerLine = pixels * (p.BitsPerPixel / 8u);
        m_dwDeviceLineCount = LinesAt(p.YRes, m_dwDeviceLength);
    }

    RoundLineCountToBoundary();
    FinishNewScanParameter();
}

// --- Stage lists.

bool COskarn::InitializeImageVariables(ScannerDeviceState*)
{
    ModelStageList& list = m_ImageStages;
    list.Clear();
    m_IRUVStages.Clear();
    const SCANPARAMETER_VER200& ap = m_APScanParameter.Ver200;
    const SCANPARAMETER_VER200& dp = m_NewScanParameter.Ver200;

    // No cut stage. The scaler works by rate also for a continuous scan; the
    // IR/UV plane is scaled as grey.
    if (m_blGeometryChanged) {
        const bool byRate = m_dwDeviceLineCount == kUnknownLength || IsContinuousScan(dp.CtrlMode);
        AddScaler(list, dp.PixelNum, byRate, dp.ScanMode, dp.BitsPerPixel);
        AddScaler(m_IRUVStages, dp.PixelNum, byRate, 2, 8); // grey
    }

    if ((dp.ScanMode == kScanModeBothColor && ap.ScanMode == kScanModeBothGray) ||
        (dp.ScanMode == kScanModeIrColor && ap.ScanMode == kScanModeIrGray)) {
        SetGreyWeights(list.AddColorToGray(kStageC24ToG8), ap.PixelNum, ap.ColorFilter);
    } else if (dp.ScanMode == kKindGray && ap.ScanMode != kKindGray) {
        if (ap.ScanMode == kKindLineArt || ap.ScanMode == kKindHalftone)
            AddGreyStep(list, ap.ScanMode, false);
        else if (ap.ScanMode == kKindDiffusion)
            list.AddPixel(kStageG8ToErrorDiffusion).Pixel = ap.PixelNum;
    }

    AddModifyWidth(list);
    return true;
}

void COskarn::AddBackgroundFormatSteps(ModelStageList& list, ScannerDeviceState*)
{
    const SCANPARAMETER_VER200& ap = m_APScanParameter.Ver200;
    const SCANPARAMETER_VER200& dp = m_NewScanParameter.Ver200;

    const uint32_t appMode = OskarnModeKind(ap.ScanMode);
    const uint32_t deviceMode = OskarnModeKind(dp.ScanMode);
    if (appMode == deviceMode || ap.BitsPerPixel == dp.BitsPerPixel)
        return;
    if (deviceMode == kKindColor && dp.BitsPerPixel == 24 && appMode == kKindGray &&
        ap.BitsPerPixel == 8)
        SetGreyWeights(list.AddColorToGray(kStageC24ToG8), ap.PixelNum, ap.ColorFilter);
    else if (deviceMode == kKindGray && dp.BitsPerPixel == 8 && appMode != kKindGray &&
             ap.BitsPerPixel != 8)
        AddGreyStep(list, appMode, true);
}
