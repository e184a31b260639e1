// ZTfft - ZT1DFFT, radix 2 with decimation in frequency: each stage splits
// every group into sums and twiddled differences in place, which leaves
// the spectrum in bit-reversed order; the output is read back through the
// bit reversal and scaled by 1/sqrt N. A caller that keeps the tables and
// the work area between calls of one length allocates nothing.
#include "frame/ZTfourier.h"

#include "frame/ZToutputBlock.h"

#include <climits>
#include <cmath>

namespace {

// The largest log2 N whose shift stays inside int64_t; the block sizes
// are checked against INT_MAX below it.
constexpr int kLargestShift = 30;

// The nBits low bits of k in reverse order.
int64_t BitReversed(int64_t k, int nBits)
{
    int64_t r = 0;
    for (int b = 0; b < nBits; ++b, k >>= 1)
        r = (r << 1) | (k & 1);
    return r;
}

// The blocks of one call: each is the caller's kept block (allocated under
// the caller's key and stored through ppKept when that holds NULL) or,
// when ppKept is NULL, a temporary one without a record, freed when the
// call returns.
class CallBlocks {
public:
    CallBlocks() = default;
    CallBlocks(const CallBlocks&) = delete;
    CallBlocks& operator=(const CallBlocks&) = delete;
    ~CallBlocks()
    {
        for (int i = 0; i < m_nTemporaries; ++i)
            FreeMemory(m_apTemporaries[i]);
    }

    // NULL when the block cannot be had.
    template <typename T>
    T* Take(T** ppKept, uint64_t n, const void* pKey)
    {
        if (ppKept != nullptr)
            return ZTProvideOutput(ppKept, n, pKey) == ZT_OK ? *ppKept : nullptr;
        T* pBlock = reinterpret_cast<T*>(ZTAllocateOutput(n * sizeof(T), ZT_KEY_UNTRACKED));
        if (pBlock != nullptr)
            m_apTemporaries[m_nTemporaries++] = pBlock;
        return pBlock;
    }

private:
    void* m_apTemporaries[3] = {};
    int m_nTemporaries = 0;
};

// The butterfly stages over the work area, in place.
void Butterflies(ZTComplex* pWork, int nLog2N, const double* pCos, const double* pSin)
{
    const int64_t nN = int64_t{1} << nLog2N;
    for (int s = 0; s < nLog2N; ++s) {
        const int64_t nHalf = nN >> (s + 1);
        const int64_t nGroups = int64_t{1} << s;
        for (int64_t g = 0; g < nGroups; ++g) {
            ZTComplex* pGroup = pWork + g * 2 * nHalf;
            for (int64_t j = 0; j < nHalf; ++j) {
                const ZTComplex a = pGroup[j];
                const ZTComplex b = pGroup[j + nHalf];
                const double c = pCos[j * nGroups], sn = pSin[j * nGroups];
                const double dRe = a.re - b.re, dIm = a.im - b.im;
                pGroup[j] = {a.re + b.re, a.im + b.im};
                pGroup[j + nHalf] = {dRe * c - dIm * sn, dRe * sn + dIm * c};
            }
        }
    }
}

}  // namespace

extern "C" {

int ZT1DFFT(const double* pSource, ZTComplex** ppOutput, int nLog2N, int nDirection, int nKind,
            double** ppCos, double** ppSin, ZTComplex** ppWork, const void* pKey)
{
    if (nLog2N < 0 || ppOutput == nullptr || (nKind != ZT_FT_REAL && nKind != ZT_FT_COMPLEX) ||
        pSource == nullptr)
        return ZT_BAD_ARGUMENT;
    // The complex blocks are the largest; none may pass INT_MAX bytes.
    if (nLog2N > kLargestShift || (int64_t{sizeof(ZTComplex)} << nLog2N) > INT_MAX)
        return ZT_NO_MEMORY;
    const int64_t nN = int64_t{1} << nLog2N;
    const uint64_t nBlock = static_cast<uint64_t>(nN);

    CallBlocks blocks;
    double* pCos = blocks.Take(ppCos, nBlock, pKey);
    double* pSin = blocks.Take(ppSin, nBlock, pKey);
    ZTComplex* pWork = blocks.Take(ppWork, nBlock, pKey);
    if (pCos == nullptr || pSin == nullptr || pWork == nullptr ||
        ZTProvideOutput(ppOutput, nBlock, pKey) != ZT_OK)
        return ZT_NO_MEMORY;

    for (int64_t m = 0; m < nN; ++m)
        pWork[m] = nKind == ZT_FT_REAL ? ZTComplex{pSource[m], 0.0}
                                       : ZTComplex{pSource[2 * m], pSource[2 * m + 1]};
    if (nDirection == ZT_FT_FORWARD)
        ZTFillAngleTables(pCos, pSin, nN, -1.0);
    else if (nDirection == ZT_FT_INVERSE)
        ZTFillAngleTables(pCos, pSin, nN, 1.0);
    Butterflies(pWork, nLog2N, pCos, pSin);

    const double dRoot = std::sqrt(static_cast<double>(nN));
    ZTComplex* pOut = *ppOutput;
    for (int64_t k = 0; k < nN; ++k) {
        const ZTComplex w = pWork[BitReversed(k, nLog2N)];
        pOut[k] = {w.re / dRoot, w.im / dRoot};
    }
    return ZT_OK;
}

}  // extern "C"
