// ZTresampling - ZTScalingSampleNumberDouble: a closed sequence (the value
// after the last is the first) read at D evenly spaced positions. Position
// i x S / D is split exactly in integers into its sample c and fraction
// f / D, so no rounding of a floating position can pick a wrong sample.
#include "frame/ZTcontourTransforms.h"

#include <algorithm>
#include <cstring>

extern "C" {

int ZTScalingSampleNumberDouble(double* pDestination, int nDestinationCount, int nPeak,
                                const double* pSource, int nSourceCount)
{
    if (pDestination == nullptr || pSource == nullptr || nDestinationCount <= 0 ||
        nSourceCount <= 0)
        return ZT_BAD_ARGUMENT;
    const int64_t nD = nDestinationCount;
    const int64_t nS = nSourceCount;
    if (nD == nS) {
        std::memmove(pDestination, pSource, static_cast<size_t>(nD) * sizeof(double));
    } else {
        for (int64_t i = 0; i < nD; ++i) {
            const int64_t c = i * nS / nD;
            const int64_t f = i * nS % nD;
            const int64_t next = c + 1 == nS ? 0 : c + 1;
            pDestination[i] = (static_cast<double>(nD - f) * pSource[c] +
                               static_cast<double>(f) * pSource[next]) /
                              static_cast<double>(nD);
        }
    }
    const double dLargest = *std::max_element(pDestination, pDestination + nD);
    // A sequence of zeros has no peak to scale to; it stays as it is.
    if (dLargest == 0.0)
        return ZT_OK;
    for (int64_t i = 0; i < nD; ++i)
        pDestination[i] = pDestination[i] / dLargest * nPeak;
    return ZT_OK;
}

}  // extern "C"
