// Luminance and chrominance sample rows with AVX2, eight samples a step,
// byte for byte cdcSampleRowScalar.
//
// Method: each neighbour of eight samples is gathered as eight loads of
// four bytes at the samples' byte offsets, which the processors at hand
// run faster than the gather instruction. Grey keeps the low byte; colour
// keeps R, G, B, whose luminance tables are linear (entry v is v x
// weight), so two multiply-adds of 16-bit pairs (R, B) and (G, 0) give the
// tables' sum; Cb and Cr likewise, and their magnitude is read from Q. A load reads four bytes, so
// the run stops at the first eight samples whose reads would pass lineBytes; the scalar reference
// ends the row. Where the far neighbours are the pixels right of the near ones, as on an unmapped
// sample, one read a sample takes both (eight bytes for colour, split by a byte shuffle); the
// colour kinds with chrominance take its near pixels from the luminance's reads.
#include "crop/strip/CdcSampleRow.h"

#include "crop/strip/CdcColourTables.h"
#include "frame/VectorChoice.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

constexpr int32_t kLanes = 8;
constexpr int32_t kGatherBytes = 4;
constexpr int32_t kPairBytes = 8;
// How far ahead of a step's reads both lines are fetched as well: the
// lines are read from start to end, and the fetch of the whole next lines
// before each row does not always arrive in time.
constexpr int32_t kAheadBytes = 1024;

// Mean Cb and Cr lie in [-128, 127]: Q at the largest cb^2 + cr^2 lies
// inside the table.
constexpr int32_t kLargestMagnitudeIndex = 2 * 128 * 128;
static_assert(kLargestMagnitudeIndex < kCdcChromaTableSize);

inline int32_t Load4(const uint8_t* p)
{
    int32_t v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// The four bytes at each of eight byte offsets of a line.
__attribute__((target("avx2"))) inline __m256i Gather(const uint8_t* line, const int32_t* offsets)
{
    return _mm256_setr_epi32(Load4(line + offsets[0]), Load4(line + offsets[1]),
                             Load4(line + offsets[2]), Load4(line + offsets[3]),
                             Load4(line + offsets[4]), Load4(line + offsets[5]),
                             Load4(line + offsets[6]), Load4(line + offsets[7]));
}

// R x wR + G x wG + B x wB of each pixel's R, G, B bytes; the weights are
// signed 16-bit.
__attribute__((target("avx2"))) inline __m256i Weighted(__m256i pixels, int32_t wR, int32_t wG,
                                                        int32_t wB)
{
    const __m256i rb = _mm256_and_si256(pixels, _mm256_set1_epi32(0x00FF00FF));
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(pixels, 8), _mm256_set1_epi32(0xFF));
    const __m256i weightsRB = _mm256_set1_epi32(
        static_cast<int32_t>(static_cast<uint32_t>(wB) << 16 | static_cast<uint16_t>(wR)));
    const __m256i weightG = _mm256_set1_epi32(static_cast<uint16_t>(wG));
    return _mm256_add_epi32(_mm256_madd_epi16(rb, weightsRB), _mm256_madd_epi16(g, weightG));
}

template <bool Colour>
__attribute__((target("avx2"))) inline __m256i Luminance(__m256i pixels)
{
    if constexpr (Colour) {
        const __m256i sum = Weighted(pixels, kCdcLumWeightR, kCdcLumWeightG, kCdcLumWeightB);
        return _mm256_srli_epi32(sum, kCdcLumShift);
    } else {
        return _mm256_and_si256(pixels, _mm256_set1_epi32(0xFF));
    }
}

// Eight 32-bit means (0..255) stored as eight bytes.
__attribute__((target("avx2"))) inline void StoreBytes(uint8_t* out, __m256i means)
{
    const __m128i words =
        _mm_packus_epi32(_mm256_castsi256_si128(means), _mm256_extracti128_si256(means, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// Where every far neighbour of eight samples is the pixel right of the
// near one, one read per sample takes both: four bytes for grey (near in
// byte 0, far in byte 1), eight for colour (near in bytes 0..2, far in
// 3..5), each within lineBytes.
template <bool Colour>
__attribute__((target("avx2"))) inline bool AdjacentPairs(__m256i near, __m256i far,
                                                          int32_t lineBytes)
{
    const int32_t depth = Colour ? 3 : 1;
    const int32_t readBytes = Colour ? kPairBytes : kGatherBytes;
    const __m256i next = _mm256_cmpeq_epi32(far, _mm256_add_epi32(near, _mm256_set1_epi32(depth)));
    const __m256i beyond = _mm256_cmpgt_epi32(near, _mm256_set1_epi32(lineBytes - readBytes));
    return _mm256_movemask_epi8(_mm256_andnot_si256(beyond, next)) == -1;
}

inline int64_t Load8(const uint8_t* p)
{
    int64_t v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// The near and far pixels of eight samples, each a 32-bit lane in sample
// order (the fourth byte unused).
struct Pixels {
    __m256i near, far;
};

// Eight bytes at each of four offsets, split per 128-bit half into the
// lanes near a, far a, near b, far b.
__attribute__((target("avx2"))) inline __m256i PairsOfFour(const uint8_t* line,
                                                           const int32_t* offsets)
{
    const __m256i bytes = _mm256_setr_epi64x(Load8(line + offsets[0]), Load8(line + offsets[1]),
                                             Load8(line + offsets[2]), Load8(line + offsets[3]));
    const __m256i split = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 8, 9, 10, -1, 11, 12, 13, -1,
                                           0, 1, 2, -1, 3, 4, 5, -1, 8, 9, 10, -1, 11, 12, 13, -1);
    return _mm256_shuffle_epi8(bytes, split);
}

__attribute__((target("avx2"))) inline Pixels ColourPairs(const uint8_t* line,
                                                          const int32_t* offsets)
{
    // Samples 0..3 and 4..7: the halves hold samples 0, 1 | 2, 3 and 4, 5 | 6, 7.
    const __m256 low = _mm256_castsi256_ps(PairsOfFour(line, offsets));
    const __m256 high = _mm256_castsi256_ps(PairsOfFour(line, offsets + 4));
    // Lanes 0, 1, 4, 5 | 2, 3, 6, 7, then the 64-bit quarters put in order.
    const __m256i near = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i far = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    return {_mm256_permute4x64_epi64(near, _MM_SHUFFLE(3, 1, 2, 0)),
            _mm256_permute4x64_epi64(far, _MM_SHUFFLE(3, 1, 2, 0))};
}

// The near and far pixels of samples j..j + 7 on one line: one read per
// sample with adjacent pairs, else two gathers.
template <bool Colour>
__attribute__((target("avx2"))) inline Pixels PixelsAt(const uint8_t* line, const int32_t* near,
                                                       const int32_t* far, bool pairs)
{
    if (!pairs)
        return {Gather(line, near), Gather(line, far)};
    if constexpr (Colour) {
        return ColourPairs(line, near);
    } else {
        const __m256i both = Gather(line, near);
        return {both, _mm256_srli_epi32(both, 8)};
    }
}

__attribute__((target("avx2"))) inline void FetchAhead(const CdcSampleRowJob& job, int32_t j)
{
    const int32_t at = std::min(job.near[j] + kAheadBytes, job.lineBytes - 1);
    _mm_prefetch(reinterpret_cast<const char*>(job.upper + at), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(job.lower + at), _MM_HINT_T0);
}

// The reads of samples j..j + 7 stay within lineBytes: with adjacent
// pairs (then pairs is set), else as four-byte gathers at near and far.
template <bool Colour, bool LinePair>
__attribute__((target("avx2"))) inline bool Readable(const CdcSampleRowJob& job, int32_t j,
                                                     bool* pairs)
{
    const __m256i lastOffset = _mm256_set1_epi32(job.lineBytes - kGatherBytes);
    const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.near + j));
    __m256i beyond = _mm256_cmpgt_epi32(near, lastOffset);
    *pairs = false;
    if constexpr (!LinePair) {
        const __m256i far = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.far + j));
        *pairs = AdjacentPairs<Colour>(near, far, job.lineBytes);
        if (*pairs)
            return true;
        beyond = _mm256_or_si256(beyond, _mm256_cmpgt_epi32(far, lastOffset));
    }
    return _mm256_testz_si256(beyond, beyond);
}

// The mean luminance of samples j..j + 7 (four neighbours or line pairs)
// and the near pixels of both lines for the chrominance.
template <bool Colour, bool LinePair>
__attribute__((target("avx2"), always_inline)) inline __m256i
MeanLuminance(const CdcSampleRowJob& job, int32_t j, bool pairs, __m256i* upperNear,
              __m256i* lowerNear)
{
    const int32_t* nearAt = job.near + j;
    if constexpr (LinePair) {
        *upperNear = Gather(job.upper, nearAt);
        *lowerNear = Gather(job.lower, nearAt);
        const __m256i sum =
            _mm256_add_epi32(Luminance<Colour>(*upperNear), Luminance<Colour>(*lowerNear));
        return _mm256_srli_epi32(sum, 1);
    } else {
        const int32_t* farAt = job.far + j;
        const Pixels upper = PixelsAt<Colour>(job.upper, nearAt, farAt, pairs);
        const Pixels lower = PixelsAt<Colour>(job.lower, nearAt, farAt, pairs);
        *upperNear = upper.near;
        *lowerNear = lower.near;
        __m256i sum =
            _mm256_add_epi32(Luminance<Colour>(upper.near), Luminance<Colour>(lower.near));
        sum = _mm256_add_epi32(sum, Luminance<Colour>(upper.far));
        sum = _mm256_add_epi32(sum, Luminance<Colour>(lower.far));
        return _mm256_srli_epi32(sum, 2);
    }
}

__attribute__((target("avx2"))) inline __m256i Cb(__m256i pixels)
{
    return _mm256_srai_epi32(Weighted(pixels, kCdcCbWeightR, kCdcCbWeightG, kCdcCbWeightB),
                             kCdcChromaShift);
}

__attribute__((target("avx2"))) inline __m256i Cr(__m256i pixels)
{
    return _mm256_srai_epi32(Weighted(pixels, kCdcCrWeightR, kCdcCrWeightG, kCdcCrWeightB),
                             kCdcChromaShift);
}

// Q[cb^2 + cr^2] of the mean Cb and Cr of eight upper and lower pixels,
// stored as eight bytes: the table is read by eight byte loads, which the
// processors at hand run faster than the gather instruction.
__attribute__((target("avx2"))) inline void StoreMagnitudes(uint8_t* out, __m256i upper,
                                                            __m256i lower, const uint8_t* magnitude)
{
    const __m256i cb = _mm256_srai_epi32(_mm256_add_epi32(Cb(upper), Cb(lower)), 1);
    const __m256i cr = _mm256_srai_epi32(_mm256_add_epi32(Cr(upper), Cr(lower)), 1);
    alignas(32) int32_t index[kLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index),
                       _mm256_add_epi32(_mm256_mullo_epi32(cb, cb), _mm256_mullo_epi32(cr, cr)));
    for (int32_t k = 0; k < kLanes; ++k)
        out[k] = magnitude[index[k]];
}

__attribute__((target("avx2"))) int32_t ChromaRun(const CdcSampleRowJob& job)
{
    int32_t j = 0;
    bool pairs = false;
    for (; j + kLanes <= job.count && Readable<true, true>(job, j, &pairs); j += kLanes) {
        const __m256i upper = Gather(job.upper, job.near + j);
        const __m256i lower = Gather(job.lower, job.near + j);
        StoreMagnitudes(job.out + j, upper, lower, job.magnitude);
    }
    return j;
}

// The luminance row, with Chroma also the chrominance row from the same
// reads of the pixels.
template <bool Colour, bool LinePair, bool Chroma = false>
__attribute__((target("avx2"))) int32_t SampleRunAs(const CdcSampleRowJob& job)
{
    int32_t j = 0;
    bool pairs = false;
    for (; j + kLanes <= job.count && Readable<Colour, LinePair>(job, j, &pairs); j += kLanes) {
        FetchAhead(job, j);
        __m256i upperNear, lowerNear;
        StoreBytes(job.out + j,
                   MeanLuminance<Colour, LinePair>(job, j, pairs, &upperNear, &lowerNear));
        if constexpr (Chroma)
            StoreMagnitudes(job.chroma + j, upperNear, lowerNear, job.magnitude);
    }
    return j;
}

}  // namespace

int32_t cdcSampleRowAvx2(CdcSampleKind kind, const CdcSampleRowJob& job)
{
    if (!LFProcessorHasAvx2())
        return 0;
    switch (kind) {
    case CdcSampleKind::Grey:
        return SampleRunAs<false, false>(job);
    case CdcSampleKind::GreyLinePair:
        return SampleRunAs<false, true>(job);
    case CdcSampleKind::Colour:
        return SampleRunAs<true, false>(job);
    case CdcSampleKind::ColourLinePair:
        return SampleRunAs<true, true>(job);
    case CdcSampleKind::Chrominance:
        return ChromaRun(job);
    case CdcSampleKind::ColourWithChrominance:
        return SampleRunAs<true, false, true>(job);
    case CdcSampleKind::ColourLinePairWithChrominance:
        return SampleRunAs<true, true, true>(job);
    }
    return 0;
}

#else

int32_t cdcSampleRowAvx2(CdcSampleKind, const CdcSampleRowJob&)
{
    return 0;
}

#endif
