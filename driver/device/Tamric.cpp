// CTamric: a model that scans at a few fixed resolutions and lets the line
// pipeline scale back to the request (the geometry flag), scans
// halftone-like modes as grey, and may simulate a continuous scan. Its
// rule for the scan request is in device/NewScanParameter.cpp.
#include "device/ScannerModels.h"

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
    CopyRequestToDevice(true);
    if (GetFeature(kFeatureBackgroundLines))
        ResetBackgroundLines(); // for every method, the flatbed too
}

void CTamric::FinishNewScanParameter()
{
    StoreDeviceCounts(kUnknownLength16);
}
