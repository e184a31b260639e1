// Luminance and chrominance sample rows with AVX2, eight samples a step,
// byte for byte cdcSampleRowScalar.
//
// Method: each neighbour of eight samples is gathered as eight loads of
// four bytes at the samples' byte offsets, which the processors at hand
// run faster than the gather instruction. Grey keeps the low byte; colour
// keeps R, G, B, whose luminance tables are linear (entry v is v x
// weight), so two multiply-adds of 16-bit pairs (R, B) and (G, 0) give the
// tables' sum; Cb and Cr likewise, and their magnitude is one gather from
// Q. A load reads four bytes, so the run stops at the first eight samples
// whose reads would pass lineBytes; the scalar reference ends the row.
#include "crop/strip/CdcSampleRow.h"

#include "crop/strip/CdcColourTables.h"
#include "frame/VectorChoice.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

constexpr int32_t kLanes = 8;
constexpr int32_t kGatherBytes = 4;

// Mean Cb and Cr lie in [-128, 127]: a gather of Q at the largest
// cb^2 + cr^2 stays inside the table.
constexpr int32_t kLargestMagnitudeIndex = 2 * 128 * 128;
static_assert(kLargestMagnitudeIndex + kGatherBytes <= kCdcChromaTableSize);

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

template <bool Colour, bool LinePair>
__attribute__((target("avx2"))) int32_t SampleRunAs(const CdcSampleRowJob& job)
{
    // Offsets above this would read past lineBytes.
    const __m256i lastOffset = _mm256_set1_epi32(job.lineBytes - kGatherBytes);
    int32_t j = 0;
    for (; j + kLanes <= job.count; j += kLanes) {
        const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.near + j));
        __m256i beyond = _mm256_cmpgt_epi32(near, lastOffset);
        __m256i far = near;
        if constexpr (!LinePair) {
            far = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.far + j));
            beyond = _mm256_or_si256(beyond, _mm256_cmpgt_epi32(far, lastOffset));
        }
        if (!_mm256_testz_si256(beyond, beyond))
            break;
        const int32_t* nearAt = job.near + j;
        const int32_t* farAt = job.far + j;
        __m256i sum = _mm256_add_epi32(Luminance<Colour>(Gather(job.upper, nearAt)),
                                       Luminance<Colour>(Gather(job.lower, nearAt)));
        if constexpr (LinePair) {
            sum = _mm256_srli_epi32(sum, 1);
        } else {
            sum = _mm256_add_epi32(sum, Luminance<Colour>(Gather(job.upper, farAt)));
            sum = _mm256_add_epi32(sum, Luminance<Colour>(Gather(job.lower, farAt)));
            sum = _mm256_srli_epi32(sum, 2);
        }
        StoreBytes(job.out + j, sum);
    }
    return j;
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

__attribute__((target("avx2"))) int32_t ChromaRun(const CdcSampleRowJob& job)
{
    const __m256i lastOffset = _mm256_set1_epi32(job.lineBytes - kGatherBytes);
    int32_t j = 0;
    for (; j + kLanes <= job.count; j += kLanes) {
        const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.near + j));
        const __m256i beyond = _mm256_cmpgt_epi32(near, lastOffset);
        if (!_mm256_testz_si256(beyond, beyond))
            break;
        const __m256i upper = Gather(job.upper, job.near + j);
        const __m256i lower = Gather(job.lower, job.near + j);
        const __m256i cb = _mm256_srai_epi32(_mm256_add_epi32(Cb(upper), Cb(lower)), 1);
        const __m256i cr = _mm256_srai_epi32(_mm256_add_epi32(Cr(upper), Cr(lower)), 1);
        const __m256i index =
            _mm256_add_epi32(_mm256_mullo_epi32(cb, cb), _mm256_mullo_epi32(cr, cr));
        const __m256i magnitude = _mm256_and_si256(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(job.magnitude), index, 1),
            _mm256_set1_epi32(0xFF));
        StoreBytes(job.out + j, magnitude);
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
    }
    return 0;
}

#else

int32_t cdcSampleRowAvx2(CdcSampleKind, const CdcSampleRowJob&)
{
    return 0;
}

#endif
