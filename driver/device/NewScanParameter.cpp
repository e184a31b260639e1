// The first line's rules that turn the application's scan request into the
// device's: the base rule (CVelmor, CPridal, CFalk) and CTamric's, made of
// the steps of device/Scanner.cpp. COskarn's rule is its own
// (device/Oskarn.cpp). The second line replaces this file with its own
// rules (variant/device/NewScanParameter.cpp).
#include "device/ScannerModels.h"

#include "device/ModeBoundaries.h"
#include "device/RewriteSteps.h"

// The base rule (CVelmor, CPridal, CFalk): copy the request, correct the
// background lines of a feeder scan, round the line count to the device's
// line boundary and make YCC counts even.
void CScanner::InitializeNewScanParameter()
{
    CopyRequestToDevice(false);
    if (GetFeature(kFeatureBackgroundLines) && IsFeederMethod(m_NewScanParameter.Ver200.ScanMethod))
        ResetBackgroundLines();
    RoundLineCountToBoundary();
    MakeYccCountsEven();
    StoreDeviceCounts(kUnknownLength);
}

void CTamric::InitializeNewScanParameter()
{
    StartNewScanParameter();
    SCANPARAMETER_VER200& p = m_NewScanParameter.Ver200;
    const SCANPARAMETER_VER200& ap = m_APScanParameter.Ver200;

    RearPageAsDuplex();
    m_blGeometryChanged = false;
    bool changed = ScanAtFixedResolution();
    if (RewriteHalftoneLikeAsGrey())
        changed = true;
    if (changed) {
        const uint32_t boundary =
            PixelBoundaryOfMode(m_Inquiry, ap.ScanMode, ap.BitsPerPixel, false);
        StoreNewPixelCount(PixelsAt(p.XRes, p.Width, boundary), true);
        m_dwDeviceLineCount = LinesAt(p.YRes, m_dwDeviceLength);
    }
    ResetColourMode(false);
    SimulateContinuousScan();
    RoundLineCountToBoundary();
    MakeYccCountsEven();
    FinishNewScanParameter();
}
