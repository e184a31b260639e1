// CVelmor and its model CFalk: the base rule for the scan request,
// de-multiplexed duplex data and flash-RAM CCD type 3.
#include "device/ScannerModels.h"

// --- CVelmor.

CScanner *CVelmor::Create()
{
    return new CVelmor();
}

CVelmor::CVelmor(const uint32_t *pFeatureList) : CScanner(pFeatureList)
{
    InitializeVariables();
}

void CVelmor::InitializeVariables()
{
    m_dwTransferSize = kTransferSize;
    m_bQualityMode = 1;
    m_bR2EOPStyle = 0;
    m_DuplexMode = 0;
}

void CVelmor::GetDeMuxDuplexInformation(bool *pblDeMux, uint16_t *pwValue)
{
    *pblDeMux = true;
    *pwValue = m_wDeMuxDuplex;
}

uint32_t CVelmor::GetFlashRAMCCDType()
{
    return kFlashRAMCCDType;
}

uint32_t CVelmor::GetEndorserErrorCancelLevel()
{
    return kEndorserErrorCancelLevel;
}

// --- CFalk.

CScanner *CFalk::Create()
{
    return new CFalk();
}

CFalk::CFalk() : CVelmor(FalkFeatures)
{
}
