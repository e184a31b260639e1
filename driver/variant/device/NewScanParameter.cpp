// The second line's rules that turn the application's scan request into
// the device's: CVelmor's (which CFalk runs), CTamric's (CVelmor's with the
// fixed resolutions) and the base rule, which no model of the device table
// uses. They are made of the steps of device/Scanner.cpp.
//
// A request of unknown length (LineNum and Length 0xFFFFFFFF, the sheet's
// end decides) keeps its unknown line count through every step, so the job
// still scans to the end of the sheet; the rules store the counts unless
// both are 0xFFFF.
#include "device/ScannerModels.h"

#include "device/ModeBoundaries.h"
#include "device/RewriteSteps.h"
#include "device/ScanParameter.h"

namespace {

constexpr uint16_t kMinimumResolution = 75;

// Background lines a count of 0 becomes: 2 for YCC, 1 for plain data,
// none for anything else.
uint8_t BackgroundLinesFor(uint32_t selector, bool ycc)
{
    return ycc ? 2 : selector == 0 ? 1 : 0;
}

// Modes and resolutions the base rule widens by a pixel boundary at each
// side (feature 32).
bool TakesSideMargins(const SCANPARAMETER_VER200& p)
{
    const bool mode =
        (p.ScanMode == kKindColor && p.BitsPerPixel == 24) ||
        (p.ScanMode == kKindGray && p.BitsPerPixel == 8) ||
        ((p.ScanMode == kKindLineArt || p.ScanMode == kKindHalftone) && p.BitsPerPixel == 1);
    const bool resolution =
        p.XRes == 75 || p.XRes == 150 || p.XRes == 200 || p.XRes == 300 || p.XRes == 600;
    return mode && resolution && p.XRes == p.YRes;
}

}  // namespace

void CScanner::RewriteByVelmorRule(bool fixedResolutions)
{
    CopyRequestToDevice(true);
    SCANPARAMETER_VER200& p = m_NewScanParameter.Ver200;
    const SCANPARAMETER_VER200& ap = m_APScanParameter.Ver200;

    if (GetFeature(kFeatureBackgroundLines)) {  // whatever the method
        const uint32_t family = ScanModeFamily(p.ScanMode);
        CorrectBackgroundLines(BackgroundLinesFor(family, IsYccFamily(family)));
    }
    RearPageAsDuplex();

    // The flag is cleared before the resolution step, so a changed
    // resolution keeps it and the pipeline scales back to the request.
    m_blGeometryChanged = false;
    bool changed = fixedResolutions && ScanAtFixedResolution();
    if (RewriteHalftoneLikeAsGrey())
        changed = true;

    if (changed) {
        const uint32_t boundary =
            PixelBoundaryOfMode(m_Inquiry, ap.ScanMode, ap.BitsPerPixel, false);
        StoreNewPixelCount(static_cast<uint16_t>(PixelsAt(p.XRes, p.Width, boundary)), true);
        if (m_dwDeviceLineCount != kUnknownLength)
            m_dwDeviceLineCount = LinesAt(p.YRes, m_dwDeviceLength);
    }

    ResetColourMode(false);
    SimulateContinuousScan();
    RoundLineCountToBoundary();
    MakeYccCountsEven();
    StoreDeviceCounts(kUnknownLength16);
}

void CVelmor::InitializeNewScanParameter()
{
    RewriteByVelmorRule(false);
}

void CTamric::InitializeNewScanParameter()
{
    RewriteByVelmorRule(true);
}

void CScanner::InitializeNewScanParameter()
{
    CopyRequestToDevice(true);
    SCANPARAMETER_VER200& p = m_NewScanParameter.Ver200;
    const SCANPARAMETER_VER200& ap = m_APScanParameter.Ver200;

    // Feeder scans only, chosen by the high byte of Compression (1: YCC).
    if (GetFeature(kFeatureBackgroundLines) && IsFeederMethod(p.ScanMethod)) {
        const uint32_t selector = (p.Compression >> 8) & 0xFF;
        CorrectBackgroundLines(BackgroundLinesFor(selector, selector == 1));
    }
    RearPageAsDuplex();

    m_blGeometryChanged = false;
    bool changed = false;
    if (p.XRes < kMinimumResolution || p.YRes < kMinimumResolution) {
        p.XRes = kMinimumResolution;
        p.YRes = kMinimumResolution;
        m_blGeometryChanged = true;
        changed = true;
        if (p.ScanMode == kKindLineArt || p.ScanMode == kKindHalftone)
            MakeGray(p);
    }
    if (RewriteHalftoneLikeAsGrey())
        changed = true;

    // Rounded up: the device scans at least the requested width.
    const uint32_t boundary = PixelBoundaryOfMode(m_Inquiry, ap.ScanMode, ap.BitsPerPixel, false);
    if (changed) {
        const uint64_t pixels = uint64_t{p.XRes} * p.Width / kLengthUnit + boundary - 1;
        StoreNewPixelCount(static_cast<uint16_t>(pixels - pixels % boundary), false);
        if (m_dwDeviceLineCount != kUnknownLength)
            m_dwDeviceLineCount = LinesAt(p.YRes, m_dwDeviceLength);
    }

    if (GetFeature(kFeatureSideMargins) && TakesSideMargins(p)) {
        Job.dwCutLeft += boundary;
        Job.dwAddedPixels += boundary;
        p.PixelNum += 2 * boundary;
        const uint16_t shift = static_cast<uint16_t>(uint64_t{boundary} * kLengthUnit / p.XRes);
        p.Left = p.Left > shift ? p.Left - shift : 0;
    }

    ResetColourMode(true);
    RoundLineCountToBoundary();
    if (p.Compression == kCompressionYcc420)
        MakeLineCountEven();
    if (p.ScanMode == kKindIR)
        MakeBackgroundLinesEven();
    StoreDeviceCounts(kUnknownLength16);
}
