// The first line's rules that turn the application's scan request into the
// device's: the base rule (CVelmor, CPridal, CFalk) and CTamric's. COskarn's
// rule is its own (device/Oskarn.cpp).
#include "device/ScannerModels.h"

#include "device/RewriteSteps.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"

// The base rule (CVelmor, CPridal, CFalk): copy the request, correct the
// background lines of a feeder scan, round the line count to the device's
// line boundary and make YCC counts even.
void CScanner::InitializeNewScanParameter()
{
    m_NewScanParameter = m_APScanParameter;
    SCANPARAMETER_VER200& p = m_NewScanParameter.Ver200;
    m_dwAddedLines = 0;
    m_dwDeviceLineCount = p.LineNum;
    m_dwDeviceLength = p.Length;

    if (GetFeature(kFeatureBackgroundLines) && IsFeederMethod(p.ScanMethod))
        ResetBackgroundLines();
    RoundLineCountToBoundary();
    MakeYccCountsEven();

    if (!(p.LineNum == kUnknownLength && p.Length == kUnknownLength)) {
        p.LineNum = m_dwDeviceLineCount;
        p.Length = m_dwDeviceLength;
    }
}

void CTamric::InitializeNewScanParameter()
{
    StartNewScanParameter();
    SCANPARAMETER_VER200& p = m_NewScanParameter.Ver200;
    const SCANPARAMETER_VER200& ap = m_APScanParameter.Ver200;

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
