// ZTspectrum - magnitude spectra of complex values, plain and normalised
// to a chosen first value (the orientation engine compares descriptors
// whose first value is 10000).
#include "frame/ZTfourier.h"

#include "frame/ZToutputBlock.h"

#include <cmath>

extern "C" {

int ZTFTSpectrum(const ZTComplex* pValues, double** ppOutput, int nCount, const void* pKey)
{
    const int nCheck = ZTCheckCountedArguments(pValues, nCount, ppOutput);
    if (nCheck != ZT_OK)
        return nCheck;
    const int nResult = ZTProvideOutput(ppOutput, static_cast<uint64_t>(nCount), pKey);
    if (nResult != ZT_OK)
        return nResult;
    for (int64_t i = 0; i < nCount; ++i)
        (*ppOutput)[i] = std::sqrt(pValues[i].re * pValues[i].re + pValues[i].im * pValues[i].im);
    return ZT_OK;
}

int ZTFTNormalizedSpectrum(const ZTComplex* pValues, double** ppOutput, int nCount, double dScale,
                           const void* pKey)
{
    const int nResult = ZTFTSpectrum(pValues, ppOutput, nCount, pKey);
    if (nResult != ZT_OK)
        return nResult;
    double* pOut = *ppOutput;
    const double dReference = pOut[0];
    if (dReference <= 0.0)
        return ZT_ZERO_REFERENCE;
    pOut[0] = dScale;
    for (int64_t i = 1; i < nCount; ++i)
        pOut[i] = dScale / dReference * pOut[i];
    return ZT_OK;
}

}  // extern "C"
