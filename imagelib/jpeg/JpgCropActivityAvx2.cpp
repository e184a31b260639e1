// The activity count's two per-pixel steps with AVX2, bit for bit the scalar
// steps of JpgCropActivity.cpp (source unit JPGInfoSettings).
//
//   jpgRgbLuminanceRowAvx2  (R + 2G + B) / 4 of a row, 32 pixels a step
//   jpgCountActivityAvx2    a strip's active pixels, 32 columns a step
//
// Method: luminance is one multiply-add of byte pairs (R, G) x (1, 2) and
// (B, 0) x (1, 0), one of the word pairs, and a shift; eight pixels come
// from two 16-byte loads. The count compares in bytes (background and
// luminance both lie in 0..255): a pixel is active where the absolute
// difference is at least the threshold, max(d, t) == d. The strip's
// per-column counts are kept in bytes and added to the 32-bit histogram
// every 255 rows and at the strip's end; a row's count is the popcount of
// its masks.
#include "jpeg/JpgCropActivity.h"
#include "jpeg/JpgAvx2Pixels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstddef>
#include <cstdlib>

namespace {

using jpgavx2::LoadRgbPixels;

// R + 2G + B of eight pixels, one per 32-bit lane.
__attribute__((target("avx2"))) inline __m256i Weighted(const uint8_t* p)
{
    const __m256i factors = _mm256_set1_epi32(0x00010201);  // bytes 1, 2, 1, 0
    const __m256i pairs = _mm256_maddubs_epi16(LoadRgbPixels(p), factors);
    return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
}

// The pixels of 32 columns whose bytes differ by at least t (0..255).
__attribute__((target("avx2"))) inline __m256i AtLeast(__m256i a, __m256i b, __m256i t)
{
    const __m256i d = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
    return _mm256_cmpeq_epi8(_mm256_max_epu8(d, t), d);
}

// Adds the byte counts of width columns to the histogram and clears them.
__attribute__((target("avx2"))) void Flush(uint8_t* pCounts, int32_t width, int32_t* pColumns)
{
    int32_t j = 0;
    for (; j + 8 <= width; j += 8) {
        const __m256i counts =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pCounts + j)));
        __m256i* column = reinterpret_cast<__m256i*>(pColumns + j);
        _mm256_storeu_si256(column, _mm256_add_epi32(_mm256_loadu_si256(column), counts));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pCounts + j), _mm_setzero_si128());
    }
    for (; j < width; ++j) {
        pColumns[j] += pCounts[j];
        pCounts[j] = 0;
    }
}

}  // namespace

__attribute__((target("avx2"))) void jpgRgbLuminanceRowAvx2(const uint8_t* pRgb, int32_t width,
                                                            uint8_t* pOut)
{
    // The last group's loads reach 4 bytes past its eighth pixel.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int32_t x = 0;
    for (; 3 * static_cast<int64_t>(x) + 100 <= 3 * static_cast<int64_t>(width); x += 32) {
        const uint8_t* p = pRgb + 3 * static_cast<ptrdiff_t>(x);
        const __m256i a = _mm256_srli_epi32(Weighted(p), 2);
        const __m256i b = _mm256_srli_epi32(Weighted(p + 24), 2);
        const __m256i c = _mm256_srli_epi32(Weighted(p + 48), 2);
        const __m256i d = _mm256_srli_epi32(Weighted(p + 72), 2);
        // The packs interleave the lanes' groups of four; the permute
        // restores the pixels' order.
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pOut + x),
                            _mm256_permutevar8x32_epi32(bytes, order));
    }
    jpgRgbLuminanceRow(pRgb + 3 * static_cast<ptrdiff_t>(x), width - x, pOut + x);
}

__attribute__((target("avx2"))) void
jpgCountActivityAvx2(const uint8_t* pPlane, int32_t stride, int32_t width, int32_t rows,
                     int32_t edgeRows, int32_t gap, const uint8_t* pBackground,
                     int32_t backgroundThreshold, int32_t edgeThreshold, uint8_t* pCounts,
                     int32_t* pColumns, int32_t* pRowCounts)
{
    const __m256i backgroundAt = _mm256_set1_epi8(static_cast<char>(backgroundThreshold));
    const __m256i edgeAt = _mm256_set1_epi8(static_cast<char>(edgeThreshold));
    int32_t pending = 0;  // rows in the byte counts
    for (int32_t i = 0; i < rows; ++i) {
        const bool edge = i < edgeRows;
        if (!edge && pBackground == nullptr)
            continue;
        const uint8_t* lum = pPlane + static_cast<ptrdiff_t>(i) * stride;
        const uint8_t* below = edge ? lum + static_cast<ptrdiff_t>(gap) * stride : lum;
        int32_t active = 0;
        int32_t j = 0;
        for (; j + 32 <= width; j += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lum + j));
            __m256i on = _mm256_setzero_si256();
            if (pBackground != nullptr)
                on = AtLeast(v,
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pBackground + j)),
                             backgroundAt);
            if (edge)
                on = _mm256_or_si256(
                    on, AtLeast(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + j)),
                                edgeAt));
            __m256i* counts = reinterpret_cast<__m256i*>(pCounts + j);
            _mm256_storeu_si256(counts, _mm256_sub_epi8(_mm256_loadu_si256(counts), on));
            active += __builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(on)));
        }
        for (; j < width; ++j) {
            const int32_t on = (pBackground != nullptr &&
                                std::abs(lum[j] - pBackground[j]) >= backgroundThreshold) |
                               (edge && std::abs(lum[j] - below[j]) >= edgeThreshold);
            pCounts[j] = static_cast<uint8_t>(pCounts[j] + on);
            active += on;
        }
        pRowCounts[i] += active;
        if (++pending == 255) {
            Flush(pCounts, width, pColumns);
            pending = 0;
        }
    }
    if (pending > 0)
        Flush(pCounts, width, pColumns);
}

#endif
