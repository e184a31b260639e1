// ZTfourier - discrete Fourier transforms and magnitude spectra.
//
//   ZTDFT                    direct O(n^2) transform (ZTfourier.cpp)
//   ZT1DFFT                  radix-2 decimation-in-frequency FFT (ZTfft.cpp)
//   ZTFTSpectrum             |c| of each value (ZTspectrum.cpp)
//   ZTFTNormalizedSpectrum   the same, scaled so the first is a given value
//
// Conventions, kept as the orientation engine's descriptors expect them:
// ZTDFT direction 1 is (1/n) sum x_m e^(+i 2 pi m k / n) and direction 2
// sum x_m e^(-i 2 pi m k / n); ZT1DFFT direction 1 is (1/sqrt N) sum x_m
// e^(-i 2 pi m k / N) and direction 2 its inverse, with the same factor.
// Input kind 1 is n real values; 2 is n complex values. Outputs follow the
// output-pointer convention of ZToutputBlock.h. Results are the ZT codes.
#pragma once

#include "frame/ZTresources.h"

#include <cstdint>

struct ZTComplex {
    double re;
    double im;
};
static_assert(sizeof(ZTComplex) == 16, "ZTComplex is two doubles");

enum {
    ZT_FT_FORWARD = 1,  // direction 1
    ZT_FT_INVERSE = 2,  // direction 2
    ZT_FT_REAL = 1,     // input kind: real values
    ZT_FT_COMPLEX = 2   // input kind: complex values
};

extern "C" {

// Any direction but 1 and 2 leaves the output cleared. Any input kind but
// 1 reads complex values. A count of 0 is ZT_EMPTY_INPUT.
LF_API int ZTDFT(const double* pSource, ZTComplex** ppOutput, int n, int nDirection, int nKind,
                 const void* pKey);

// N = 2^nLog2N values. Each of ppCos, ppSin (N doubles) and ppWork (N
// complex values) is either kept by the caller (the block it holds is
// used, a NULL one allocated under the key and stored through it) or
// NULL (a temporary block, released before the return). A direction other
// than 1 and 2 uses the tables as the caller's blocks hold them. Blocks
// above INT_MAX bytes fail as ZT_NO_MEMORY.
int ZT1DFFT(const double* pSource, ZTComplex** ppOutput, int nLog2N, int nDirection, int nKind,
            double** ppCos, double** ppSin, ZTComplex** ppWork, const void* pKey);

LF_API int ZTFTSpectrum(const ZTComplex* pValues, double** ppOutput, int nCount, const void* pKey);
// The first magnitude becomes dScale and every other scale / |c0| x |ci|.
// ZT_ZERO_REFERENCE when |c0| is 0, the plain spectrum still written.
int ZTFTNormalizedSpectrum(const ZTComplex* pValues, double** ppOutput, int nCount, double dScale,
                           const void* pKey);

}  // extern "C"

// The angle tables both transforms share: a_j = a_(j-1) + 2 pi / n from
// a_0 = 0, accumulated in double; pCos[j] = cos a_j and pSin[j] =
// dSinSign x sin a_j for j < n.
void ZTFillAngleTables(double* pCos, double* pSin, int64_t n, double dSinSign);
