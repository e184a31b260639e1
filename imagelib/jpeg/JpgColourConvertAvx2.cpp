// YCbCr -> RGB lines with AVX2, 32 pixels a step, bit for bit the scalar
// rule of JpgColourConvert.cpp at shift 12.
//
// Method: samples widen to 16 bits. The red and blue terms are
// (c (v - 128)) >> 12, which is the high half of the 16 x 16-bit product
// of (v - 128) << 4 and c; the green term sums two products in 32 bits
// (madd) before its shift, as the scalar code does. Y plus a term lies in
// -384..639, so 16 bits hold it and the saturating pack to bytes is the
// scalar limit to 0..255. A byte shuffle per 128-bit lane interleaves
// R, G and B. The pixels past the last whole step take the scalar path.
#include "jpeg/JpgColourConvert.h"

#include "jpeg/JpgVectorChoice.h"

#if defined(__x86_64__)
#include <cstddef>
#include <immintrin.h>

namespace {

using v16 = __m256i;

constexpr int kVectorShift = 12;
constexpr int kPixelsPerStep = 32;

// pshufb masks that gather 16 pixels' R, G, B bytes into the three 16-byte
// pieces of their 48 interleaved bytes: mask[piece][channel].
struct InterleaveMasks {
    alignas(32) uint8_t mask[3][3][32];
    InterleaveMasks()
    {
        for (int piece = 0; piece < 3; ++piece) {
            for (int channel = 0; channel < 3; ++channel) {
                for (int i = 0; i < 32; ++i) {
                    const int at = 16 * piece + i % 16;  // both lanes alike
                    mask[piece][channel][i] =
                        at % 3 == channel ? static_cast<uint8_t>(at / 3) : 0x80;
                }
            }
        }
    }
};
const InterleaveMasks kMasks;

__attribute__((target("avx2"))) inline v16 Mask(int piece, int channel)
{
    return _mm256_load_si256(reinterpret_cast<const v16*>(kMasks.mask[piece][channel]));
}

// 16 samples (as 16-bit values v - 128) shifted left by 4 for the product.
__attribute__((target("avx2"))) inline v16 Centred(__m128i bytes)
{
    const v16 v = _mm256_cvtepu8_epi16(bytes);
    return _mm256_slli_epi16(_mm256_sub_epi16(v, _mm256_set1_epi16(128)), 16 - kVectorShift);
}

// R, G, B of 16 pixels as 16-bit values before the limit.
struct Rgb16 {
    v16 r, g, b;
};

__attribute__((target("avx2"))) inline Rgb16 Pixels16(__m128i y, __m128i cb, __m128i cr,
                                                      const JpgYccTables& t)
{
    const v16 yv = _mm256_cvtepu8_epi16(y);
    const v16 cbv = Centred(cb);
    const v16 crv = Centred(cr);
    Rgb16 p;
    p.r = _mm256_add_epi16(yv,
                           _mm256_mulhi_epi16(crv, _mm256_set1_epi16(static_cast<int16_t>(t.cR))));
    p.b = _mm256_add_epi16(yv,
                           _mm256_mulhi_epi16(cbv, _mm256_set1_epi16(static_cast<int16_t>(t.cB))));
    // Green: cbG (Cb - 128) + crG (Cr - 128) in 32 bits, then >> 12; the
    // << 4 of Centred is undone by shifting 4 more.
    const v16 k = _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(t.crG) << 16) |
                                                         (static_cast<uint32_t>(t.cbG) & 0xFFFF)));
    const v16 lo = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(cbv, crv), k), 16);
    const v16 hi = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(cbv, crv), k), 16);
    p.g = _mm256_add_epi16(yv, _mm256_packs_epi32(lo, hi));
    return p;
}

// Limits two 16-pixel halves to bytes: lane 0 pixels 0-15, lane 1 16-31.
__attribute__((target("avx2"))) inline v16 Limit32(v16 first, v16 second)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

__attribute__((target("avx2"))) inline void Store96(uint8_t* pRgb, v16 r, v16 g, v16 b)
{
    v16 piece[3];
    for (int k = 0; k < 3; ++k) {
        piece[k] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(r, Mask(k, 0)), _mm256_shuffle_epi8(g, Mask(k, 1))),
            _mm256_shuffle_epi8(b, Mask(k, 2)));
    }
    // Lane 0 holds pixels 0-15 (bytes 0-47), lane 1 pixels 16-31.
    auto* out = reinterpret_cast<v16*>(pRgb);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(piece[0], piece[1], 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(piece[2], piece[0], 0x30));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(piece[1], piece[2], 0x31));
}

__attribute__((target("avx2"))) inline void Convert32(const uint8_t* pY, __m128i cb0, __m128i cr0,
                                                      __m128i cb1, __m128i cr1, uint8_t* pRgb,
                                                      const JpgYccTables& t)
{
    const __m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pY));
    const __m128i y1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pY + 16));
    const Rgb16 a = Pixels16(y0, cb0, cr0, t);
    const Rgb16 b = Pixels16(y1, cb1, cr1, t);
    Store96(pRgb, Limit32(a.r, b.r), Limit32(a.g, b.g), Limit32(a.b, b.b));
}

}  // namespace

__attribute__((target("avx2"))) void jpgConvertLineYCbCrAvx2(const uint8_t* pY, const uint8_t* pCb,
                                                             const uint8_t* pCr, uint8_t* pRgb,
                                                             int width, const JpgYccTables& t)
{
    int x = 0;
    if (t.shift == kVectorShift) {
        for (; x + kPixelsPerStep <= width; x += kPixelsPerStep) {
            const auto* cb = reinterpret_cast<const __m128i*>(pCb + x);
            const auto* cr = reinterpret_cast<const __m128i*>(pCr + x);
            Convert32(pY + x, _mm_loadu_si128(cb), _mm_loadu_si128(cr), _mm_loadu_si128(cb + 1),
                      _mm_loadu_si128(cr + 1), pRgb + 3 * static_cast<std::ptrdiff_t>(x), t);
        }
    }
    if (x < width)
        jpgConvertLineYCbCr(pY + x, pCb + x, pCr + x, pRgb + 3 * static_cast<std::ptrdiff_t>(x),
                            width - x, t);
}

__attribute__((target("avx2"))) void
jpgConvertLineYCbCrHalfChromaAvx2(const uint8_t* pY, const uint8_t* pCb, const uint8_t* pCr,
                                  uint8_t* pRgb, int width, const JpgYccTables& t)
{
    int x = 0;
    if (t.shift == kVectorShift) {
        for (; x + kPixelsPerStep <= width; x += kPixelsPerStep) {
            // 16 chroma samples serve 32 pixels: each one twice.
            const __m128i cb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pCb + x / 2));
            const __m128i cr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pCr + x / 2));
            Convert32(pY + x, _mm_unpacklo_epi8(cb, cb), _mm_unpacklo_epi8(cr, cr),
                      _mm_unpackhi_epi8(cb, cb), _mm_unpackhi_epi8(cr, cr),
                      pRgb + 3 * static_cast<std::ptrdiff_t>(x), t);
        }
    }
    if (x < width)
        jpgConvertLineYCbCrHalfChroma(pY + x, pCb + x / 2, pCr + x / 2,
                                      pRgb + 3 * static_cast<std::ptrdiff_t>(x), width - x, t);
}

JpgYccLineFunctions jpgSelectYccLine()
{
    if (jpgVectorPathsOn())
        return {jpgConvertLineYCbCrAvx2, jpgConvertLineYCbCrHalfChromaAvx2};
    return {jpgConvertLineYCbCr, jpgConvertLineYCbCrHalfChroma};
}

#else

JpgYccLineFunctions jpgSelectYccLine()
{
    return {jpgConvertLineYCbCr, jpgConvertLineYCbCrHalfChroma};
}

#endif
