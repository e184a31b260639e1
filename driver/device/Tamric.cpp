// CTamric and COskarn: models that scan at a few fixed resolutions and let
// the line pipeline scale back to the request (the geometry flag), scan
// halftone-like modes as grey, and may simulate a continuous scan.
#include "device/ScannerModels.h"

#include "support/ByteOrder.h"
#include "support/DebugLog.h"

namespace {

constexpr uint32_t kLengthUnit = 300;  // dots per inch of Width and Length
constexpr uint32_t kNoLength16 = 0xFFFF; // LineNum and Length both: length not given

void MakeGray(SCANPARAMETER_VER200 &p)
{
    p.ScanMode = 2;
    p.BitsPerPixel = 8;
    p.DitherIndex = 0;
}

uint32_t PixelsAt(uint32_t resolution, uint32_t width, uint32_t boundary)
{
    const uint64_t pixels = uint64_t{resolution} * width / kLengthUnit;
    return static_cast<uint32_t>(pixels - pixels % boundary);
}

uint32_t LinesAt(uint32_t resolution, uint32_t length)
{
    return static_cast<uint32_t>(uint64_t{resolution} * length / kLengthUnit);
}

// The device's pixel boundary for an application mode (its image kind, 0
// to 7); modes 6 and 7 count as grey when sixSevenAsGray, else as 1. A
// device byte of 0 counts as 1.
uint32_t RequestPixelBoundary(const uint8_t *pInquiry, uint32_t mode, uint8_t bitsPerPixel,
                              bool sixSevenAsGray)
{
    uint32_t offset = 0;
    switch (mode) {
    case 0:
    case 3:
        offset = inquiry::kPixelBoundaryLineart;
        break;
    case 1:
        offset = inquiry::kPixelBoundaryHalftone;
        break;
    case 6:
    case 7:
        if (!sixSevenAsGray)
            return 1;
        [[fallthrough]];
    case 2:
        offset = bitsPerPixel == 4 ? inquiry::kPixelBoundaryGray4 : inquiry::kPixelBoundaryGray;
        break;
    case 4:
        offset = inquiry::kPixelBoundaryColor;
        break;
    case 5:
        offset = inquiry::kPixelBoundaryDiffusion;
        break;
    default:
        return 1;
    }
    return pInquiry[offset] != 0 ? pInquiry[offset] : 1;
}

} // namespace

// --- CTamric.

CScanner *CTamric::Create()
{
    return new CTamric();
}

CTamric::CTamric(const uint32_t *pFeatureList) : CScanner(pFeatureList)
{
    CTamric::InitializeVariables();
}

CTamric::~CTamric()
{
    CTamric::InitializeVariables();
}

void CTamric::InitializeVariables()
{
    m_dwTransferSize = kTransferSize;
    m_bQualityMode = 1;
    m_bR2EOPStyle = 0;
    m_DuplexMode = kDuplexMode;
}

uint32_t CTamric::GetJPEGSizeBoundary()
{
    return kJpegSizeBoundary;
}

void CTamric::GetDeMuxDuplexInformation(bool *pblDeMux, uint16_t *pwValue)
{
    *pblDeMux = true;
    *pwValue = m_wDeMuxDuplex;
}

void CTamric::StartNewScanParameter()
{
    m_NewScanParameter = m_APScanParameter;
    const SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    m_dwAddedLines = 0;
    m_dwDeviceLineCount = p.LineNum;
    m_dwDeviceLength = p.Length;
    Job.dwCutLeft = 0;
    Job.dwAddedPixels = 0;
    if (GetFeature(kFeatureBackgroundLines))
        ResetBackgroundLines(); // for every method, the flatbed too
}

void CTamric::FinishNewScanParameter()
{
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    if (!(p.LineNum == kNoLength16 && p.Length == kNoLength16)) {
        p.LineNum = m_dwDeviceLineCount;
        p.Length = m_dwDeviceLength;
    }
}

void CTamric::InitializeNewScanParameter()
{
    StartNewScanParameter();
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    const SCANPARAMETER_VER200 &ap = m_APScanParameter.Ver200;

    if (p.ScanMethod == kScanMethodFeederRear && GetFeature(kFeatureRearAsDuplex)) {
        p.ScanMethod = kScanMethodDuplex;
        DbgPrintf(2, "Device does not support rear page reset to duplex to simulate");
    }

    // The device scans at 200, 300 or 600 dpi.
    m_blGeometryChanged = false;
    bool changed = false;
    if (p.ScanMode <= 4 && p.XRes != 200 && p.XRes != 300 && p.XRes != 600) {
        const uint16_t resolution = p.XRes < 200 ? 200 : p.XRes < 300 ? 300 : 600;
        p.XRes = resolution;
        p.YRes = resolution;
        m_blGeometryChanged = true;
        changed = true;
    }

    if ((p.ScanMode == 1 && GetFeature(kFeatureHalftoneAsGray)) ||
        (p.ScanMode == 5 && GetFeature(kFeatureDiffusionAsGray)) ||
        ((p.ScanMode == 0 || p.ScanMode == 1 || p.ScanMode == 5) && GetFeature(kFeatureGrayOnly))) {
        MakeGray(p);
        changed = true;
    }

    const uint32_t boundary = RequestPixelBoundary(m_Inquiry, ap.ScanMode, ap.BitsPerPixel, false);

    if (changed) {
        const uint32_t pixels = PixelsAt(p.XRes, p.Width, boundary);
        if (!m_blGeometryChanged) {
            if (pixels > p.PixelNum)
                Job.dwAddedPixels += pixels - p.PixelNum;
            else
                m_blGeometryChanged = true;
        }
        p.PixelNum = pixels;
        m_dwDeviceLineCount = LinesAt(p.YRes, m_dwDeviceLength);
    }

    const bool ycc = HasYccSupport();
    if (p.ScanMode == 4 && ycc && m_bQualityMode == 0) {
        p.ScanMode = kScanModeYcc420;
        p.BitsPerPixel = 12;
        DbgPrintf(2, "Reset Scan Mode to YCC4:2:0");
    } else if (p.ScanMode == 6 && !ycc) {
        p.ScanMode = 4;
        p.BitsPerPixel = 24;
        DbgPrintf(2, "Reset Scan mode to RGB24");
    }

    if (GetFeature(kFeatureSimulatedContinuous) || GetFeature(kFeatureSimulatedContinuous2)) {
        p.Top = 0;
        m_dwDeviceLength = GetDevice24(m_Inquiry + inquiry::kFeederMaxLength);
        m_dwDeviceLineCount = LinesAt(p.YRes, m_dwDeviceLength);
        DbgPrintf(2, "Simulate continuous scan: reset length to %d/%dLine", m_dwDeviceLength,
                  m_dwDeviceLineCount);
    }

    RoundLineCountToBoundary();
    MakeYccCountsEven();
    FinishNewScanParameter();
}

// --- COskarn.

CScanner *COskarn::Create()
{
    return new COskarn();
}

COskarn::COskarn() : CTamric(OskarnFeatures)
{
    m_IRUVStages.Clear();
}

COskarn::~COskarn() = default;

void COskarn::GetIRUVImageProcessVariable(uint32_t *pCount,
                                          const CImageProcess_InitializeParameter **ppList)
{
    *pCount = m_IRUVStages.Count();
    *ppList = m_IRUVStages.Entries();
}

void COskarn::InitializeNewScanParameter()
{
    StartNewScanParameter();
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    const SCANPARAMETER_VER200 &ap = m_APScanParameter.Ver200;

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

    if ((p.ScanMode == 1 && GetFeature(kFeatureHalftoneAsGray)) ||
        (p.ScanMode == 5 && GetFeature(kFeatureDiffusionAsGray))) {
        MakeGray(p);
        changed = true;
    } else if (p.ScanMode == 6 || p.ScanMode == kScanModeIrGray) {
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
        RequestPixelBoundary(m_Inquiry, ap.ScanMode & 0xFFFFFF, ap.BitsPerPixel, true);

    if (changed) {
        const uint32_t pixels = PixelsAt(p.XRes, p.Width, boundary);
        if (!m_blGeometryChanged) {
            if (pixels < p.PixelNum)
                m_blGeometryChanged = true;
            else
                Job.dwAddedPixels += pixels - p.PixelNum;
        }
        p.PixelNum = pixels;
        p.BytesPerLine = pixels * (p.BitsPerPixel / 8u);
        m_dwDeviceLineCount = LinesAt(p.YRes, m_dwDeviceLength);
    }

    RoundLineCountToBoundary();
    FinishNewScanParameter();
}
