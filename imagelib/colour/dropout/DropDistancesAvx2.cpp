// DropDistances with AVX2, eight pixels a step, distance for distance the
// scalar reference.
//
// Method: the 24 bytes of eight pixels are read as exactly 16 + 8 bytes
// (nothing past the last pixel) and split into R, G and B lanes by byte
// shuffles. A plane's dot product is two multiply-adds of 16-bit pairs,
// (R, G) by (nr, ng) and (B, 0) by (nb, 0): pixels are 0..255 and normals
// within +-1024, so every pair and sum is exact in 32 bits, as in the
// reference. The shift is arithmetic like the reference's on int32_t.
#include "colour/dropout/DropDistances.h"

#include "frame/VectorChoice.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace dropout {

namespace {

constexpr int64_t kLanes = 8;
constexpr int kNormalShift = 10;

// Byte shuffles taking one channel of eight pixels into bytes 0..7: the
// first five or six samples from the low 16 bytes, the rest from the
// following 8 (0x80 clears a byte).
struct ChannelShuffle {
    __m128i low;
    __m128i high;
};

__attribute__((target("avx2"))) inline ChannelShuffle Shuffle(int channel)
{
    alignas(16) int8_t low[16], high[16];
    for (int i = 0; i < 16; ++i)
        low[i] = high[i] = static_cast<int8_t>(0x80);
    for (int k = 0; k < kLanes; ++k) {
        const int at = 3 * k + channel;
        if (at < 16)
            low[k] = static_cast<int8_t>(at);
        else
            high[k] = static_cast<int8_t>(at - 16);
    }
    return {_mm_load_si128(reinterpret_cast<const __m128i*>(low)),
            _mm_load_si128(reinterpret_cast<const __m128i*>(high))};
}

__attribute__((target("avx2"))) inline __m256i Channel(__m128i low, __m128i high,
                                                       const ChannelShuffle& s)
{
    const __m128i bytes =
        _mm_or_si128(_mm_shuffle_epi8(low, s.low), _mm_shuffle_epi8(high, s.high));
    return _mm256_cvtepu8_epi32(bytes);
}

// 16-bit pair (lowWord, highWord) repeated in every lane.
__attribute__((target("avx2"))) inline __m256i Pair(int32_t lowWord, int32_t highWord)
{
    return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(highWord) << 16) |
                                                  (static_cast<uint32_t>(lowWord) & 0xFFFFu)));
}

__attribute__((target("avx2"))) int64_t Run(const uint8_t* src, int64_t pixels,
                                            const DistancePlanes& planes, uint16_t* out)
{
    const ChannelShuffle sr = Shuffle(0), sg = Shuffle(1), sb = Shuffle(2);
    __m256i rg[kDistancePlaneLimit], bz[kDistancePlaneLimit], offset[kDistancePlaneLimit];
    for (int32_t i = 0; i < planes.count; ++i) {
        const DistancePlane& n = planes.plane[i];
        rg[i] = Pair(n.r, n.g);
        bz[i] = Pair(n.b, 0);
        offset[i] = _mm256_set1_epi32(n.offset);
    }
    const __m256i cap = _mm256_set1_epi32(planes.cap);
    const int64_t steps = pixels / kLanes;
    for (int64_t s = 0; s < steps; ++s) {
        const uint8_t* at = src + 3 * kLanes * s;
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + 16));
        const __m256i r = Channel(low, high, sr);
        const __m256i g = Channel(low, high, sg);
        const __m256i b = Channel(low, high, sb);
        const __m256i pairRG = _mm256_or_si256(r, _mm256_slli_epi32(g, 16));
        __m256i d = cap;
        for (int32_t i = 0; i < planes.count; ++i) {
            const __m256i dot =
                _mm256_add_epi32(_mm256_madd_epi16(pairRG, rg[i]), _mm256_madd_epi16(b, bz[i]));
            const __m256i shifted =
                _mm256_srai_epi32(_mm256_sub_epi32(dot, offset[i]), kNormalShift);
            d = _mm256_min_epi32(d, _mm256_abs_epi32(shifted));
        }
        // Distances are 0..499: packing to 16 bits is exact.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(d, d), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kLanes * s),
                         _mm256_castsi256_si128(packed));
    }
    return steps * kLanes;
}

}  // namespace

int64_t acdDistancesAvx2(const uint8_t* src, int64_t pixels, const DistancePlanes& planes,
                         uint16_t* out)
{
    if (!LFProcessorHasAvx2() || pixels < kLanes)
        return 0;
    return Run(src, pixels, planes, out);
}

}  // namespace dropout

#else

namespace dropout {

int64_t acdDistancesAvx2(const uint8_t*, int64_t, const DistancePlanes&, uint16_t*)
{
    return 0;
}

}  // namespace dropout

#endif
