// Scaling - LFScaling (see Scaling.h).
//
// The resampler is separable. Every destination column gets its source
// position once, in a column table (a byte offset and, for the bilinear
// type, the weights of that pixel and of the next one); every destination
// row is computed from one or two source rows. For destination index k on
// an axis of source size s and destination size d the exact position is
// k * s / d: its whole part and remainder come from 64-bit integers, so the
// pixel loops do only look-ups, multiplications and shifts, one loop per
// pixel size. Interpolated values are shifted right, never rounded.
#include "frame/Scaling.h"

#include "lumenforge.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kWeightOne = kScalingWeightOne;
constexpr uint32_t kColumnShift = kScalingWeightBits;
constexpr uint32_t kRowAndColumnShift = 2 * kScalingWeightBits;

struct Position {
    int64_t whole;  // floor(k * s / d)
    int64_t rest;   // (k * s) mod d
};

Position PositionOf(int64_t k, int64_t s, int64_t d)
{
    const int64_t ks = k * s;
    return {ks / d, ks % d};
}

// Enlarging: the first destination index past the interpolated part,
// K = d * (s - 1) / s.
int64_t EnlargeLimit(int64_t s, int64_t d)
{
    return d * (s - 1) / s;
}

// Nearest by truncation: enlarging floor(k * s / d), shrinking the first
// source index that reaches k, ceil(k * s / d).
int64_t TruncatedIndex(int64_t k, int64_t s, int64_t d)
{
    if (d >= s)
        return k * s / d;
    return (k * s + d - 1) / d;
}

// Nearest by rounding (half = (d + 1) / 2). When enlarging, indexes past
// lastRounded show the last source pixel.
int64_t RoundedIndex(int64_t k, int64_t s, int64_t d, int64_t lastRounded)
{
    if (k == 0)
        return 0;
    if (d > s && k > lastRounded)
        return s - 1;
    const Position p = PositionOf(k, s, d);
    return p.whole + (p.rest >= (d + 1) / 2 ? 1 : 0);
}

struct BilinearColumn {
    size_t offset;   // byte offset of the left pixel in a row
    uint32_t left;   // weight of that pixel
    uint32_t right;  // weight of the next pixel
};

BilinearColumn BilinearColumnAt(int64_t k, int64_t s, int64_t d, int64_t bytesPerPixel)
{
    // A one-pixel source: every column is that pixel, nothing beside it is read.
    if (k == 0 || s == 1)
        return {0, kWeightOne, 0};
    if (d > s && k >= EnlargeLimit(s, d))
        return {static_cast<size_t>((s - 2) * bytesPerPixel), 0, kWeightOne};
    const Position p = PositionOf(k, s, d);
    const auto right = static_cast<uint32_t>(p.rest * kWeightOne / d);
    return {static_cast<size_t>(p.whole * bytesPerPixel), kWeightOne - right, right};
}

// Where a bilinear destination row comes from: one source row, or rows
// upper and upper + 1 with the lower row's weight.
struct BilinearRow {
    int64_t upper;
    uint32_t lowerWeight;
    bool single;
};

BilinearRow BilinearRowAt(int64_t k, int64_t s, int64_t d)
{
    if (k == 0)
        return {0, 0, true};
    if (d == s)
        return {k, 0, true};
    if (d > s && k >= EnlargeLimit(s, d))
        return {s - 1, 0, true};
    const Position p = PositionOf(k, s, d);
    return {p.whole, static_cast<uint32_t>(p.rest * kWeightOne / d), false};
}

struct Geometry {
    const uint8_t* src;
    int64_t srcWidth, srcHeight;
    ptrdiff_t srcStride;
    uint8_t* des;
    int64_t desWidth, desHeight;
    ptrdiff_t desStride;

    const uint8_t* SrcRow(int64_t row) const { return src + row * srcStride; }
    uint8_t* DesRow(int64_t row) const { return des + row * desStride; }
};

template <int Bpp>
void PickColumns(const uint8_t* row, uint8_t* out, const size_t* offsets, int64_t width)
{
    for (int64_t k = 0; k < width; ++k) {
        const uint8_t* pixel = row + offsets[k];
        for (int c = 0; c < Bpp; ++c)
            out[k * Bpp + c] = pixel[c];
    }
}

// next: bytes from a pixel to its right neighbour (0 for a one-pixel row).
template <int Bpp>
void MixColumns(const uint8_t* row, uint8_t* out, const BilinearColumn* columns, int64_t width,
                size_t next)
{
    for (int64_t k = 0; k < width; ++k) {
        const BilinearColumn& col = columns[k];
        const uint8_t* a = row + col.offset;
        const uint8_t* b = a + next;
        for (int c = 0; c < Bpp; ++c)
            out[k * Bpp + c] =
                static_cast<uint8_t>((col.left * a[c] + col.right * b[c]) >> kColumnShift);
    }
}

template <int Bpp>
void MixRowsAndColumns(const uint8_t* upper, const uint8_t* lower, uint32_t lowerWeight,
                       uint8_t* out, const BilinearColumn* columns, int64_t width, size_t next)
{
    const uint32_t upperWeight = kWeightOne - lowerWeight;
    for (int64_t k = 0; k < width; ++k) {
        const BilinearColumn& col = columns[k];
        const uint8_t* ua = upper + col.offset;
        const uint8_t* la = lower + col.offset;
        for (int c = 0; c < Bpp; ++c) {
            const uint32_t left = ua[c] * upperWeight + la[c] * lowerWeight;
            const uint32_t right = ua[next + c] * upperWeight + la[next + c] * lowerWeight;
            out[k * Bpp + c] =
                static_cast<uint8_t>((left * col.left + right * col.right) >> kRowAndColumnShift);
        }
    }
}

void MixRows(const uint8_t* upper, const uint8_t* lower, uint32_t lowerWeight, uint8_t* out,
             size_t bytes)
{
    const uint32_t upperWeight = kWeightOne - lowerWeight;
    for (size_t i = 0; i < bytes; ++i)
        out[i] =
            static_cast<uint8_t>((upper[i] * upperWeight + lower[i] * lowerWeight) >> kColumnShift);
}

// A column table on the library's allocator, released on every path.
class ColumnTable {
public:
    explicit ColumnTable(uint64_t bytes)
    {
        if (bytes <= UINT32_MAX)
            block_ = AllocateMemory(nullptr, static_cast<uint32_t>(bytes), 0);
    }
    ~ColumnTable() { FreeMemory(block_); }
    ColumnTable(const ColumnTable&) = delete;
    ColumnTable& operator=(const ColumnTable&) = delete;

    template <typename Entry>
    Entry* As() const
    {
        return static_cast<Entry*>(block_);
    }

private:
    void* block_ = nullptr;
};

// Types 1 and 2. columns is null when the widths are equal.
template <int Bpp>
void ScaleNearest(const Geometry& g, int32_t type, const size_t* columns)
{
    const bool equalWidths = columns == nullptr;
    const int64_t limit = EnlargeLimit(g.srcHeight, g.desHeight);
    // Rounded rows stop one earlier when the columns are resampled too.
    const int64_t lastRoundedRow = equalWidths ? limit : limit - 1;
    for (int64_t k = 0; k < g.desHeight; ++k) {
        const int64_t row = type == LF_SCALE_TRUNCATE
                                ? TruncatedIndex(k, g.srcHeight, g.desHeight)
                                : RoundedIndex(k, g.srcHeight, g.desHeight, lastRoundedRow);
        if (equalWidths)
            std::memcpy(g.DesRow(k), g.SrcRow(row), static_cast<size_t>(g.desWidth * Bpp));
        else
            PickColumns<Bpp>(g.SrcRow(row), g.DesRow(k), columns, g.desWidth);
    }
}

// Type 3. columns is null when the widths are equal.
template <int Bpp>
void ScaleBilinear(const Geometry& g, const BilinearColumn* columns)
{
    const size_t next = g.srcWidth == 1 ? 0 : Bpp;
    const auto rowBytes = static_cast<size_t>(g.desWidth * Bpp);
    for (int64_t k = 0; k < g.desHeight; ++k) {
        const BilinearRow r = BilinearRowAt(k, g.srcHeight, g.desHeight);
        const uint8_t* upper = g.SrcRow(r.upper);
        uint8_t* out = g.DesRow(k);
        if (columns == nullptr) {
            if (r.single)
                std::memcpy(out, upper, rowBytes);
            else
                MixRows(upper, upper + g.srcStride, r.lowerWeight, out, rowBytes);
        } else if (r.single) {
            MixColumns<Bpp>(upper, out, columns, g.desWidth, next);
        } else {
            MixRowsAndColumns<Bpp>(upper, upper + g.srcStride, r.lowerWeight, out, columns,
                                   g.desWidth, next);
        }
    }
}

// Builds the type's column table (none for equal widths) and scales.
// false when the table cannot be allocated.
template <int Bpp>
bool ScaleResized(const Geometry& g, int32_t type)
{
    const bool equalWidths = g.srcWidth == g.desWidth;
    const auto width = static_cast<uint64_t>(g.desWidth);
    if (type == LF_SCALE_BILINEAR) {
        if (equalWidths) {
            ScaleBilinear<Bpp>(g, nullptr);
            return true;
        }
        ColumnTable table(width * sizeof(BilinearColumn));
        auto* columns = table.As<BilinearColumn>();
        if (columns == nullptr)
            return false;
        for (int64_t k = 0; k < g.desWidth; ++k)
            columns[k] = BilinearColumnAt(k, g.srcWidth, g.desWidth, Bpp);
        ScaleBilinear<Bpp>(g, columns);
        return true;
    }
    if (equalWidths) {
        ScaleNearest<Bpp>(g, type, nullptr);
        return true;
    }
    ColumnTable table(width * sizeof(size_t));
    auto* offsets = table.As<size_t>();
    if (offsets == nullptr)
        return false;
    const int64_t lastRounded = EnlargeLimit(g.srcWidth, g.desWidth);
    for (int64_t k = 0; k < g.desWidth; ++k) {
        const int64_t column = type == LF_SCALE_TRUNCATE
                                   ? TruncatedIndex(k, g.srcWidth, g.desWidth)
                                   : RoundedIndex(k, g.srcWidth, g.desWidth, lastRounded);
        offsets[k] = static_cast<size_t>(column * Bpp);
    }
    ScaleNearest<Bpp>(g, type, offsets);
    return true;
}

void CopyEqualSize(const Geometry& g, int64_t bytesPerPixel)
{
    if (g.srcStride == g.desStride) {
        std::memmove(g.des, g.src, static_cast<size_t>(g.srcStride * g.desHeight));
        return;
    }
    for (int64_t k = 0; k < g.desHeight; ++k)
        std::memmove(g.DesRow(k), g.SrcRow(k), static_cast<size_t>(g.desWidth * bytesPerPixel));
}

}  // namespace

extern "C" {

int32_t LFScaling(const void* pSrc, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcStride,
                  void** ppDes, int32_t lDesWidth, int32_t lDesHeight, int32_t lDesStride,
                  int32_t lBits, int32_t lType)
{
    if (lBits != 8 && lBits != 24 && lBits != 32)
        return SS_BADSCANMODE;
    if (pSrc == nullptr || ppDes == nullptr)
        return SS_ILLEGALINPUTBUFFER;
    const int64_t bytesPerPixel = lBits / 8;
    if (lSrcWidth <= 0 || lSrcHeight <= 0 || lDesWidth <= 0 || lDesHeight <= 0 ||
        lSrcStride < lSrcWidth * bytesPerPixel || lDesStride < lDesWidth * bytesPerPixel)
        return SS_ILLEGALDATA;

    bool allocated = false;
    if (*ppDes == nullptr) {
        const uint64_t bytes =
            static_cast<uint64_t>(lDesStride) * static_cast<uint64_t>(lDesHeight);
        void* block = bytes <= UINT32_MAX
                          ? AllocateMemory(nullptr, static_cast<uint32_t>(bytes), LF_ALLOC_ZEROFILL)
                          : nullptr;
        if (block == nullptr)
            return SS_LOWMEMORY;
        *ppDes = block;
        allocated = true;
    }
    if (lType != LF_SCALE_TRUNCATE && lType != LF_SCALE_ROUND && lType != LF_SCALE_BILINEAR)
        return SS_SUCCESS;

    const Geometry g{static_cast<const uint8_t*>(pSrc), lSrcWidth, lSrcHeight, lSrcStride,
                     static_cast<uint8_t*>(*ppDes),     lDesWidth, lDesHeight, lDesStride};
    if (lSrcWidth == lDesWidth && lSrcHeight == lDesHeight) {
        CopyEqualSize(g, bytesPerPixel);
        return SS_SUCCESS;
    }
    bool scaled = false;
    switch (bytesPerPixel) {
    case 1:
        scaled = ScaleResized<1>(g, lType);
        break;
    case 3:
        scaled = ScaleResized<3>(g, lType);
        break;
    default:
        scaled = ScaleResized<4>(g, lType);
        break;
    }
    if (scaled)
        return SS_SUCCESS;
    if (allocated) {
        FreeMemory(*ppDes);
        *ppDes = nullptr;
    }
    return SS_LOWMEMORY;
}

}  // extern "C"
