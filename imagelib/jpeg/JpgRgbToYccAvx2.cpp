// RGB -> one YCbCr component with AVX2, eight samples a step, bit for bit
// jpgRgbLineToComponent.
//
// Method: the tables are linear (entry i is i * c, plus the offset in the
// blue one), so a sample is base + R cR + G cG + B cB in 32 bits, the same
// sum the table lookups make; with the factors in 16 bits two multiply-adds
// of 16-bit pairs (R, G) and (B, 0) give it. Eight pixels come from two
// 16-byte loads (a byte shuffle per lane puts each pixel's R, G, B in a
// 32-bit lane); with step 2 sixteen pixels are loaded and their even lanes
// kept. The loads
// read a few bytes past the eighth pixel, so the end of a line stays with
// the scalar code; the low byte of the shifted sum is kept, as the scalar
// cast does.
#include "jpeg/JpgColourConvert.h"
#include "jpeg/JpgAvx2Pixels.h"
#include "jpeg/JpgVectorChoice.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

using jpgavx2::LoadRgbPixels;

// One component's factors: 8 samples a step from pixels in 32-bit lanes.
struct ComponentFactors {
    __m256i base, factorsRG, factorB;
    bool fit;  // every factor fits 16 bits (else the scalar code runs)
};

__attribute__((target("avx2"))) ComponentFactors FactorsOf(const JpgRgbTables& tables,
                                                           int component)
{
    const int32_t* const terms[3][3] = {{tables.yR, tables.yG, tables.yB},
                                        {tables.cbR, tables.cbG, tables.cbB},
                                        {tables.crR, tables.crG, tables.crB}};
    const int32_t *tr = terms[component][0], *tg = terms[component][1], *tb = terms[component][2];
    const int32_t cR = tr[1] - tr[0], cG = tg[1] - tg[0], cB = tb[1] - tb[0];
    const auto fits16 = [](int32_t c) { return c >= -32768 && c <= 32767; };
    ComponentFactors f;
    f.fit = fits16(cR) && fits16(cG) && fits16(cB);
    f.base = _mm256_set1_epi32(tr[0] + tg[0] + tb[0]);
    // (R, G) and (B, 0) as 16-bit pairs, their factors likewise.
    f.factorsRG = _mm256_set1_epi32(
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(cR)) |
                             static_cast<uint32_t>(static_cast<uint16_t>(cG)) << 16));
    f.factorB = _mm256_set1_epi32(static_cast<uint16_t>(cB));
    return f;
}

// The eight samples of px (R | G << 8 | B << 16 per lane) stored as bytes.
__attribute__((target("avx2"))) inline void StoreSamples(__m256i px, const ComponentFactors& f,
                                                         __m128i shift, uint8_t* pOut)
{
    const __m256i spreadRG =
        _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1, 4,
                         -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
    const __m256i rg = _mm256_shuffle_epi8(px, spreadRG);  // R | G << 16
    const __m256i b = _mm256_srli_epi32(px, 16);
    __m256i sum = _mm256_add_epi32(f.base, _mm256_madd_epi16(rg, f.factorsRG));
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(b, f.factorB));
    // The low byte of each lane, as the scalar cast keeps.
    const __m256i v = _mm256_and_si256(_mm256_sra_epi32(sum, shift), _mm256_set1_epi32(0xFF));
    const __m256i words = _mm256_packus_epi32(v, v);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m256i order = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut),
                     _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, order)));
}

// The even pixels of sixteen: pixels 0..7 in first, 8..15 in second.
__attribute__((target("avx2"))) inline __m256i EvenPixels(__m256i first, __m256i second)
{
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(first, even),
                              _mm256_permutevar8x32_epi32(second, even), 0xF0);
}

}  // namespace

__attribute__((target("avx2"))) void jpgRgbLineToComponentAvx2(const uint8_t* pRgb, int count,
                                                               int step, const JpgRgbTables& tables,
                                                               int component, uint8_t* pOut)
{
    const ComponentFactors f = FactorsOf(tables, component);
    if ((step != 1 && step != 2) || !f.fit) {
        jpgRgbLineToComponent(pRgb, count, step, tables, component, pOut);
        return;
    }
    const __m128i shift = _mm_cvtsi32_si128(tables.shift);
    // Bytes of the line from the first pixel to the last sample's pixel.
    const int64_t lineBytes = 3 * (static_cast<int64_t>(count - 1) * step + 1);
    int x = 0;
    for (; 3 * static_cast<int64_t>(x + 8) * step + 4 <= lineBytes; x += 8) {
        const uint8_t* p = pRgb + 3 * x * step;
        const __m256i px =
            step == 2 ? EvenPixels(LoadRgbPixels(p), LoadRgbPixels(p + 24)) : LoadRgbPixels(p);
        StoreSamples(px, f, shift, pOut + x);
    }
    jpgRgbLineToComponent(pRgb + 3 * x * step, count - x, step, tables, component, pOut + x);
}

__attribute__((target("avx2"))) void jpgRgbLineToYccAvx2(const uint8_t* pRgb, int width, int step,
                                                         const JpgRgbTables& tables, uint8_t* pY,
                                                         uint8_t* pCb, uint8_t* pCr)
{
    const ComponentFactors fy = FactorsOf(tables, 0);
    const ComponentFactors fcb = FactorsOf(tables, 1);
    const ComponentFactors fcr = FactorsOf(tables, 2);
    if ((step != 1 && step != 2) || !fy.fit || !fcb.fit || !fcr.fit) {
        jpgRgbLineToYcc(pRgb, width, step, tables, pY, pCb, pCr);
        return;
    }
    const __m128i shift = _mm_cvtsi32_si128(tables.shift);
    // Eight chroma samples a step, from 8 * step pixels loaded once.
    const int64_t lineBytes = 3 * static_cast<int64_t>(width);
    int x = 0;  // pixel
    for (; 3 * static_cast<int64_t>(x + 8 * step) + 4 <= lineBytes; x += 8 * step) {
        const uint8_t* p = pRgb + 3 * x;
        const __m256i first = LoadRgbPixels(p);
        StoreSamples(first, fy, shift, pY + x);
        __m256i chroma = first;
        if (step == 2) {
            const __m256i second = LoadRgbPixels(p + 24);
            StoreSamples(second, fy, shift, pY + x + 8);
            chroma = EvenPixels(first, second);
        }
        StoreSamples(chroma, fcb, shift, pCb + x / step);
        StoreSamples(chroma, fcr, shift, pCr + x / step);
    }
    jpgRgbLineToYcc(pRgb + 3 * x, width - x, step, tables, pY + x, pCb + x / step, pCr + x / step);
}

JpgRgbLineFunction jpgSelectRgbLine()
{
    return jpgVectorPathsOn() ? jpgRgbLineToComponentAvx2 : jpgRgbLineToComponent;
}

JpgRgbYccLineFunction jpgSelectRgbYccLine()
{
    return jpgVectorPathsOn() ? jpgRgbLineToYccAvx2 : jpgRgbLineToYcc;
}

#else

JpgRgbLineFunction jpgSelectRgbLine()
{
    return jpgRgbLineToComponent;
}

JpgRgbYccLineFunction jpgSelectRgbYccLine()
{
    return jpgRgbLineToYcc;
}

#endif
