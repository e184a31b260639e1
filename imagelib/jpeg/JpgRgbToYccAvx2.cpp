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
#include "jpeg/JpgVectorChoice.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

// Pixels p[0..7] as R | G << 8 | B << 16 per lane (reads 28 bytes).
__attribute__((target("avx2"))) inline __m256i LoadPixels(const uint8_t* p)
{
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i bytes =
        _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    return _mm256_shuffle_epi8(bytes, spread);
}

}  // namespace

__attribute__((target("avx2"))) void jpgRgbLineToComponentAvx2(const uint8_t* pRgb, int count,
                                                               int step, const JpgRgbTables& tables,
                                                               int component, uint8_t* pOut)
{
    if (step != 1 && step != 2) {
        jpgRgbLineToComponent(pRgb, count, step, tables, component, pOut);
        return;
    }
    const int32_t* const terms[3][3] = {{tables.yR, tables.yG, tables.yB},
                                        {tables.cbR, tables.cbG, tables.cbB},
                                        {tables.crR, tables.crG, tables.crB}};
    const int32_t *tr = terms[component][0], *tg = terms[component][1], *tb = terms[component][2];
    const int32_t cR = tr[1] - tr[0], cG = tg[1] - tg[0], cB = tb[1] - tb[0];
    const auto fits16 = [](int32_t c) { return c >= -32768 && c <= 32767; };
    if (!fits16(cR) || !fits16(cG) || !fits16(cB)) {
        jpgRgbLineToComponent(pRgb, count, step, tables, component, pOut);
        return;
    }
    const __m256i base = _mm256_set1_epi32(tr[0] + tg[0] + tb[0]);
    // (R, G) and (B, 0) as 16-bit pairs, their factors likewise.
    const __m256i factorsRG = _mm256_set1_epi32(
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(cR)) |
                             static_cast<uint32_t>(static_cast<uint16_t>(cG)) << 16));
    const __m256i factorB = _mm256_set1_epi32(static_cast<uint16_t>(cB));
    const __m256i spreadRG =
        _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1, 4,
                         -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m128i shift = _mm_cvtsi32_si128(tables.shift);
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i order = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
    // Bytes of the line from the first pixel to the last sample's pixel.
    const int64_t lineBytes = 3 * (static_cast<int64_t>(count - 1) * step + 1);
    int x = 0;
    for (; 3 * static_cast<int64_t>(x + 8) * step + 4 <= lineBytes; x += 8) {
        const uint8_t* p = pRgb + 3 * x * step;
        __m256i px = LoadPixels(p);
        if (step == 2) {
            const __m256i first = _mm256_permutevar8x32_epi32(px, even);
            const __m256i second = _mm256_permutevar8x32_epi32(LoadPixels(p + 24), even);
            px = _mm256_blend_epi32(first, second, 0xF0);
        }
        // R | G << 16 and B per lane (px is R | G << 8 | B << 16).
        const __m256i rg = _mm256_shuffle_epi8(px, spreadRG);
        const __m256i b = _mm256_srli_epi32(px, 16);
        __m256i sum = _mm256_add_epi32(base, _mm256_madd_epi16(rg, factorsRG));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(b, factorB));
        const __m256i v = _mm256_and_si256(_mm256_sra_epi32(sum, shift), byte);
        const __m256i words = _mm256_packus_epi32(v, v);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut + x),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, order)));
    }
    jpgRgbLineToComponent(pRgb + 3 * x * step, count - x, step, tables, component, pOut + x);
}

JpgRgbLineFunction jpgSelectRgbLine()
{
    return jpgVectorPathsOn() ? jpgRgbLineToComponentAvx2 : jpgRgbLineToComponent;
}

#else

JpgRgbLineFunction jpgSelectRgbLine()
{
    return jpgRgbLineToComponent;
}

#endif
