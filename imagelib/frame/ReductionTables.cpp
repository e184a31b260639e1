// ReductionTables - the resolution-reduction helpers (see ReductionTables.h).
//
//   ARNarrowMask        q x q pattern of source positions in sixtieths
//   ARBilinearTable     fraction x pixel value products for that pattern
//   ARGrayScalingToBW   8-bit copy, binarisation, or 10-bit fixed-point resampling
//
// ARNarrowMask works in exact 64-bit integers: the whole part of c * j is
// (a * j) / b and its fraction ((a * j) mod b) * 60 / b, which are the
// truncations of the exact values; floating point would drop whole
// sixtieths (c = 2/3 at j = 2 gives 19 instead of 20 in double precision).
//
// The resampling of ARGrayScalingToBW maps destination index k of an axis
// of d pixels onto source position k * (s - 1) / (d - 2), so index d - 2
// lands on the last source pixel; the last two indexes take that pixel
// and no neighbour beyond it. Inside, a pixel mixes its 2 x 2 source
// neighbourhood; in the last two rows or columns it mixes along the other
// axis only, and the bottom-right 2 x 2 pixels are the last source pixel.
#include "frame/ReductionTables.h"

#include "lumenforge.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct Ratio {
    int64_t key;  // trunc(1000 * a / b)
    int32_t p, q;
};

constexpr Ratio kRatios[] = {
    {1000, 1, 1}, {833, 5, 6}, {800, 4, 5}, {750, 3, 4}, {666, 2, 3}, {600, 3, 5},
    {500, 1, 2},  {400, 2, 5}, {333, 1, 3}, {250, 1, 4}, {200, 1, 5}, {166, 1, 6},
};
constexpr int64_t kRatioKeyScale = 1000;

const Ratio* RatioOf(int64_t a, int64_t b)
{
    if (b == 0)
        return nullptr;
    const int64_t key = kRatioKeyScale * a / b;
    for (const Ratio& r : kRatios)
        if (r.key == key)
            return &r;
    return nullptr;
}

// A zero-filled block of the library's allocator, or empty when the size
// does not fit the allocator's 32 bits.
void* ZeroedBlock(uint64_t bytes)
{
    if (bytes > UINT32_MAX)
        return nullptr;
    return AllocateMemory(nullptr, static_cast<uint32_t>(bytes), LF_ALLOC_ZEROFILL);
}

constexpr int kNarrowMaskTables = 4;

// One source position of ARGrayScalingToBW's resampling along an axis.
struct AxisPosition {
    int64_t index;      // source pixel
    uint32_t fraction;  // weight of the next pixel, in 1024ths
    uint32_t next;      // 1, or 0 when no neighbour is mixed in
};

constexpr uint32_t kPositionOne = 1u << kGrayScalingPositionBits;

AxisPosition AxisPositionAt(int64_t k, int64_t s, int64_t d)
{
    if (s == 1 || k >= d - 2)
        return {s - 1, 0, 0};
    // k * (s - 1) / (d - 2) in 10-bit fixed point, without overflow.
    const int64_t span = k * (s - 1);
    const int64_t whole = span / (d - 2);
    const int64_t rest = span % (d - 2);
    return {whole, static_cast<uint32_t>((rest << kGrayScalingPositionBits) / (d - 2)), 1};
}

int32_t ResampleGray(const uint8_t* src, int64_t srcWidth, int64_t srcHeight, uint8_t* des,
                     int64_t desWidth, int64_t desHeight)
{
    const uint64_t entries = static_cast<uint64_t>(desWidth) + static_cast<uint64_t>(desHeight);
    auto* positions = static_cast<AxisPosition*>(ZeroedBlock(entries * sizeof(AxisPosition)));
    if (positions == nullptr)
        return ERR_LOWMEMORY;
    AxisPosition* columns = positions;
    AxisPosition* rows = positions + desWidth;
    for (int64_t k = 0; k < desWidth; ++k)
        columns[k] = AxisPositionAt(k, srcWidth, desWidth);
    for (int64_t k = 0; k < desHeight; ++k)
        rows[k] = AxisPositionAt(k, srcHeight, desHeight);

    constexpr uint32_t shift = 2 * kGrayScalingPositionBits;
    for (int64_t y = 0; y < desHeight; ++y) {
        const AxisPosition& row = rows[y];
        const uint8_t* upper = src + row.index * srcWidth;
        const uint8_t* lower = upper + row.next * srcWidth;
        uint8_t* out = des + y * desWidth;
        for (int64_t x = 0; x < desWidth; ++x) {
            const AxisPosition& col = columns[x];
            const int64_t i = col.index;
            const int64_t j = i + col.next;
            const uint32_t top = upper[i] * (kPositionOne - col.fraction) + upper[j] * col.fraction;
            const uint32_t bottom =
                lower[i] * (kPositionOne - col.fraction) + lower[j] * col.fraction;
            out[x] = static_cast<uint8_t>(
                (top * (kPositionOne - row.fraction) + bottom * row.fraction) >> shift);
        }
    }
    FreeMemory(positions);
    return ERR_SUCCESS;
}

}  // namespace

extern "C" {

int32_t ARNarrowMask(int32_t lSrcRes, int32_t lDesRes, int32_t** ppXFraction, int32_t** ppYFraction,
                     int32_t** ppXInteger, int32_t** ppYInteger, int32_t* plP, int32_t* plQ)
{
    if (lSrcRes % kNarrowMaskResolutionStep != 0 || lDesRes % kNarrowMaskResolutionStep != 0)
        return ERR_NOTSUPPORT;
    const int64_t a = lSrcRes;
    const int64_t b = lDesRes;
    const Ratio* ratio = RatioOf(a, b);
    if (ratio == nullptr) {
        *plQ = 0;
        return ERR_SUCCESS;
    }

    const int64_t q = ratio->q;
    int32_t** tables[kNarrowMaskTables] = {ppXFraction, ppYFraction, ppXInteger, ppYInteger};
    bool allocated[kNarrowMaskTables] = {};
    for (int t = 0; t < kNarrowMaskTables; ++t) {
        if (*tables[t] != nullptr)
            continue;
        *tables[t] =
            static_cast<int32_t*>(ZeroedBlock(static_cast<uint64_t>(q * q) * sizeof(int32_t)));
        if (*tables[t] == nullptr) {
            for (int u = 0; u < t; ++u)
                if (allocated[u]) {
                    FreeMemory(*tables[u]);
                    *tables[u] = nullptr;
                }
            return ERR_LOWMEMORY;
        }
        allocated[t] = true;
    }
    *plP = ratio->p;
    *plQ = ratio->q;

    for (int64_t i = 0; i < q; ++i)
        for (int64_t j = 0; j < q; ++j) {
            const int64_t entry = i * q + j;
            (*ppXInteger)[entry] = static_cast<int32_t>(a * j / b);
            (*ppXFraction)[entry] = static_cast<int32_t>(a * j % b * kNarrowMaskFractionUnits / b);
            (*ppYInteger)[entry] = static_cast<int32_t>(a * i / b);
            (*ppYFraction)[entry] = static_cast<int32_t>(a * i % b * kNarrowMaskFractionUnits / b);
        }
    return ERR_SUCCESS;
}

int32_t ARBilinearTable(const int32_t* pXFractions, const int32_t* pYFractions, int32_t lN,
                        int32_t (**ppXTable)[256], int32_t (**ppYTable)[256],
                        int32_t (**ppXYTable)[256])
{
    using Row = int32_t[256];
    const int64_t entries = static_cast<int64_t>(lN) * lN;
    const uint64_t bytes = static_cast<uint64_t>(entries) * sizeof(Row);
    auto* x = static_cast<Row*>(ZeroedBlock(bytes));
    auto* y = x != nullptr ? static_cast<Row*>(ZeroedBlock(bytes)) : nullptr;
    auto* xy = y != nullptr ? static_cast<Row*>(ZeroedBlock(bytes)) : nullptr;
    if (xy == nullptr) {
        FreeMemory(x);
        FreeMemory(y);
        return ERR_LOWMEMORY;
    }
    for (int64_t i = 0; i < entries; ++i) {
        const int64_t fx = pXFractions[i];
        const int64_t fy = pYFractions[i];
        for (int64_t v = 0; v < 256; ++v) {
            x[i][v] = static_cast<int32_t>(fx * v * kNarrowMaskFractionUnits);
            y[i][v] = static_cast<int32_t>(fy * kNarrowMaskFractionUnits * v);
            xy[i][v] = static_cast<int32_t>(fx * fy * v);
        }
    }
    *ppXTable = x;
    *ppYTable = y;
    *ppXYTable = xy;
    return ERR_SUCCESS;
}

int32_t ARGrayScalingToBW(const void* pSrc, int32_t lSrcWidth, int32_t lSrcHeight, void** ppDes,
                          int32_t lDesWidth, int32_t lDesHeight, int32_t lMode)
{
    if (pSrc == nullptr || ppDes == nullptr || *ppDes == nullptr)
        return ERR_ILLEGALINPUTBUFFER;
    if (lSrcWidth <= 0 || lSrcHeight <= 0 || lDesWidth <= 0 || lDesHeight <= 0)
        return ERR_BADVALUE;
    const auto* src = static_cast<const uint8_t*>(pSrc);
    auto* des = static_cast<uint8_t*>(*ppDes);
    if (lDesWidth == lSrcWidth && lDesHeight == lSrcHeight) {
        if (lMode == kGrayScalingKeepGray) {
            std::memmove(des, src,
                         static_cast<size_t>(lSrcWidth) * static_cast<size_t>(lSrcHeight));
            return ERR_SUCCESS;
        }
        return Gray2BW(des, src, static_cast<uint32_t>(lSrcHeight), lSrcWidth,
                       static_cast<uint32_t>((static_cast<int64_t>(lSrcWidth) + 7) / 8),
                       kGrayScalingThreshold, kGrayScalingBackground);
    }
    if (lMode != kGrayScalingKeepGray)
        return ERR_SUCCESS;
    return ResampleGray(src, lSrcWidth, lSrcHeight, des, lDesWidth, lDesHeight);
}

}  // extern "C"
