// ZTfourier - the shared angle tables and ZTDFT, the direct transform that
// serves as the reference form of ZT1DFFT: output k sums every input m
// against the table entry (m x k) mod n.
#include "frame/ZTfourier.h"

#include "frame/ZToutputBlock.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Full turn in radians; the step between table entries is this divided by the count.
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

void ZTFillAngleTables(double* pCos, double* pSin, int64_t n, double dSinSign)
{
    // Each angle adds the step to the previous one instead of computing j x step. For n = 4 the
    // angles are 0, pi/2, pi and 3 pi/2.
    const double dStep = kTwoPi / static_cast<double>(n);
    double dAngle = 0.0;
    for (int64_t j = 0; j < n; ++j) {
        pCos[j] = std::cos(dAngle);
        pSin[j] = dSinSign * std::sin(dAngle);
        dAngle += dStep;
    }
}

extern "C" {

// Output k is sum over m of x_m times (cos + i x sin) at index (m x k) mod n. With sign +1
// (direction 1) that is e^(+i ...), divided by n; with sign -1 (direction 2) it is e^(-i ...),
// left unscaled.
int ZTDFT(const double* pSource, ZTComplex** ppOutput, int n, int nDirection, int nKind,
          const void* pKey)
{
    const int nCheck = ZTCheckCountedArguments(pSource, n, ppOutput);
    if (nCheck != ZT_OK)
        return nCheck;
    const int64_t nCount = n;
    if (nCount * int64_t{sizeof(ZTComplex)} > INT_MAX)
        return ZT_NO_MEMORY;
    // The function's own address is the key for the two tables, which lets every exit hand pSelf
    // to the release call.
    const void* pSelf = reinterpret_cast<const void*>(&ZTDFT);
    double* pCos = reinterpret_cast<double*>(ZTAllocateOutput(nCount * sizeof(double), pSelf));
    double* pSin = reinterpret_cast<double*>(ZTAllocateOutput(nCount * sizeof(double), pSelf));
    if (pCos == nullptr || pSin == nullptr)
        return ZTReleaseResourcesWhenExitFunction(ZT_NO_MEMORY, pSelf);
    // A block the caller already holds is cleared first, so a direction other than 1 and 2 returns
    // it zeroed.
    if (*ppOutput != nullptr)
        std::memset(*ppOutput, 0, static_cast<size_t>(nCount) * sizeof(ZTComplex));
    else if (ZTProvideOutput(ppOutput, static_cast<uint64_t>(nCount), pKey) != ZT_OK)
        return ZTReleaseResourcesWhenExitFunction(ZT_NO_MEMORY, pSelf);
    if (nDirection != ZT_FT_FORWARD && nDirection != ZT_FT_INVERSE)
        return ZTReleaseResourcesWhenExitFunction(ZT_OK, pSelf);

    ZTFillAngleTables(pCos, pSin, nCount, nDirection == ZT_FT_FORWARD ? 1.0 : -1.0);
    ZTComplex* pOut = *ppOutput;
    for (int64_t k = 0; k < nCount; ++k) {
        double dRe = 0.0, dIm = 0.0;
        // Since k < n, one subtraction keeps the index below n. For n = 4, k = 3 it runs 0, 3, 2,
        // 1.
        int64_t nIndex = 0;  // (m x k) mod n, stepped by k
        for (int64_t m = 0; m < nCount; ++m) {
            const double c = pCos[nIndex], s = pSin[nIndex];
            // Any kind but ZT_FT_REAL reads interleaved re, im pairs.
            if (nKind == ZT_FT_REAL) {
                dRe += pSource[m] * c;
                dIm += pSource[m] * s;
            } else {
                const double xr = pSource[2 * m], xi = pSource[2 * m + 1];
                dRe += xr * c - xi * s;
                dIm += xr * s + xi * c;
            }
            nIndex += k;
            if (nIndex >= nCount)
                nIndex -= nCount;
        }
        if (nDirection == ZT_FT_FORWARD) {
            dRe /= static_cast<double>(nCount);
            dIm /= static_cast<double>(nCount);
        }
        pOut[k] = {dRe, dIm};
    }
    return ZTReleaseResourcesWhenExitFunction(ZT_OK, pSelf);
}

}  // extern "C"
