// Forward DCT: the AAN (Arai, Agui, Nakajima) fast integer method, rows
// then columns, 32-bit arithmetic; the constants 181, 98, 139 and 334 are
// 0.707, 0.383, 0.541 and 1.307 in 8-bit fixed point, products shifted
// right without rounding and no scaling between the passes. The AAN
// scale factors (and the factor 8 the passes leave) live in the divisors.
//
// Quantisation rounds the quotient half away from zero (T.81 A.3.4), the
// same for both signs, so flat areas keep their level.
//
// Inputs are level-shifted samples (-128..127): no intermediate value
// comes near 32 bits, and every transform result is below 2^16 in size,
// so the divisions run as exact multiply-and-shift (dividends below 2^24:
// with l = ceil(log2 d), m = ceil(2^(24 + l) / d), x / d = (x m) >> (24 + l)).
#include "jpeg/JpgFdct.h"

namespace {

inline int32_t Mul(int32_t v, int32_t k)
{
    return (v * k) >> 8;
}

// One 8-point pass over d[0], d[step], ..., d[7 * step], in place.
inline void Pass(int32_t* d, int step)
{
    const int32_t t0 = d[0] + d[7 * step];
    const int32_t t7 = d[0] - d[7 * step];
    const int32_t t1 = d[step] + d[6 * step];
    const int32_t t6 = d[step] - d[6 * step];
    const int32_t t2 = d[2 * step] + d[5 * step];
    const int32_t t5 = d[2 * step] - d[5 * step];
    const int32_t t3 = d[3 * step] + d[4 * step];
    const int32_t t4 = d[3 * step] - d[4 * step];
    // Even part.
    const int32_t t10 = t0 + t3;
    const int32_t t13 = t0 - t3;
    const int32_t t11 = t1 + t2;
    const int32_t t12 = t1 - t2;
    d[0] = t10 + t11;
    d[4 * step] = t10 - t11;
    const int32_t z1 = Mul(t12 + t13, 181);
    d[2 * step] = t13 + z1;
    d[6 * step] = t13 - z1;
    // Odd part.
    const int32_t u10 = t4 + t5;
    const int32_t u11 = t5 + t6;
    const int32_t u12 = t6 + t7;
    const int32_t z5 = Mul(u10 - u12, 98);
    const int32_t z2 = z5 + Mul(u10, 139);
    const int32_t z4 = z5 + Mul(u12, 334);
    const int32_t z3 = Mul(u11, 181);
    const int32_t z11 = t7 + z3;
    const int32_t z13 = t7 - z3;
    d[5 * step] = z13 + z2;
    d[3 * step] = z13 - z2;
    d[step] = z11 + z4;
    d[7 * step] = z11 - z4;
}

constexpr int kDividendBits = 24;

}  // namespace

void jpgBuildReciprocals(const int32_t* pDivisor, JpgReciprocals* p)
{
    for (int k = 0; k < 64; ++k) {
        const uint64_t d = static_cast<uint64_t>(pDivisor[k] < 1 ? 1 : pDivisor[k]);
        int l = 0;
        while ((uint64_t{1} << l) < d)
            ++l;
        const int shift = kDividendBits + l;
        p->multiplier[k] = ((uint64_t{1} << shift) + d - 1) / d;
        p->shift[k] = static_cast<uint8_t>(shift);
        p->shiftWide[k] = static_cast<uint64_t>(shift);
        p->half[k] = static_cast<uint32_t>(d >> 1);
    }
}

void jpgFdctQuantise(const uint8_t* pSamples, int stride, const JpgReciprocals& r, int32_t* pCoef)
{
    int32_t d[64];
    for (int r = 0; r < 8; ++r) {
        const uint8_t* s = pSamples + r * stride;
        for (int c = 0; c < 8; ++c)
            d[8 * r + c] = static_cast<int32_t>(s[c]) - 128;
        Pass(d + 8 * r, 1);
    }
    for (int c = 0; c < 8; ++c)
        Pass(d + c, 8);
    for (int k = 0; k < 64; ++k) {
        const int32_t v = d[k];
        const uint64_t magnitude = static_cast<uint32_t>(v < 0 ? -v : v) + r.half[k];
        const int32_t q = static_cast<int32_t>((magnitude * r.multiplier[k]) >> r.shift[k]);
        pCoef[k] = v < 0 ? -q : q;
    }
}

void jpgFdctQuantisePair(const uint8_t* pSamples, int stride, const JpgReciprocals& r,
                         int32_t* pCoef)
{
    jpgFdctQuantise(pSamples, stride, r, pCoef);
    jpgFdctQuantise(pSamples + 8, stride, r, pCoef + 64);
}
