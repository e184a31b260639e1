// Bilinear rotation helpers: the table builders, the two-level sampler,
// the image rotation with its tables, its destination and the background
// repaint.
//
// Method: a destination position is a sum of table entries (multiples of
// the sine and cosine steps), split into a source pixel by an arithmetic
// shift and into fractions by a mask. Position arithmetic wraps in 32 bits
// and is done unsigned, then read as signed; the bounds test that follows
// keeps every read inside the image whatever a position wrapped to. The
// blend's products of weight and sample come from a weight table.
#include "orientation/strokes/Mrotation.h"

#include "frame/CreateBuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace {

constexpr uint32_t kBwFractionMask = (1u << AO_BW_FRACTION_BITS) - 1;
constexpr uint32_t kBwUnit = 1u << AO_BW_FRACTION_BITS;
constexpr uint32_t kRotationFractionMask = (1u << AO_ROTATION_FRACTION_BITS) - 1;
constexpr uint32_t kRotationUnit = 1u << AO_ROTATION_FRACTION_BITS;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// A 32-bit position read as signed.
int32_t Signed(uint32_t value)
{
    return static_cast<int32_t>(value);
}

// v x step from a multiplier table, for negative v the entry at -v
// negated; |v| lies inside the table.
uint32_t Multiple(const uint32_t* pTable, int64_t v)
{
    return v >= 0 ? pTable[v] : 0u - pTable[-v];
}

// The image rotation's tables, released together.
struct RotationTables {
    uint32_t* sine = nullptr;
    uint32_t* cosine = nullptr;
    uint32_t* rows = nullptr;      // entry y = y x source row stride
    uint32_t** weights = nullptr;  // [f][v] = f x v, f 0..2048
    uint32_t* columns = nullptr;   // depth 24: entry i = 3 x i

    RotationTables() = default;
    RotationTables(const RotationTables&) = delete;
    RotationTables& operator=(const RotationTables&) = delete;
    ~RotationTables()
    {
        MULDeleteArray(&sine);
        MULDeleteArray(&cosine);
        MULDeleteArray(&rows);
        MULDelete2DimensionBuffer(&weights);
        MULDeleteArray(&columns);
    }
};

// A table of count entries; false when the count does not fit the typed
// buffers or the block cannot be had.
bool CreateTable(int64_t count, uint32_t** ppTable)
{
    return count >= 0 && count <= INT_MAX && MULCreateArray(static_cast<int>(count), ppTable) != 0;
}

// Allocates and fills the tables for a window whose coordinates lie
// within -(n - 1)..n - 1; false when one cannot be made.
bool MakeRotationTables(RotationTables& t, int64_t n, int32_t lHeight, int64_t stride,
                        int32_t lWidth, bool colour, int32_t s, int32_t c)
{
    // Row offsets are 32-bit entries: an image whose offsets do not fit
    // them is as large as a table the typed buffers cannot hold.
    const bool rowsFit = int64_t{lHeight} * stride <= int64_t{UINT32_MAX};
    if (!CreateTable(n, &t.sine) || !CreateTable(n, &t.cosine) || !rowsFit ||
        !CreateTable(int64_t{lHeight} + 1, &t.rows) ||
        MULCreate2DimensionBuffer(AO_ROTATION_WEIGHT_ROWS, AO_WEIGHT_COLUMNS, &t.weights) == 0 ||
        (colour && !CreateTable(int64_t{lWidth} + 1, &t.columns)))
        return false;
    aoBuild1DMultiplier(t.sine, static_cast<int32_t>(n), s);
    aoBuild1DMultiplier(t.cosine, static_cast<int32_t>(n), c);
    aoBuild1DMultiplier(t.rows, lHeight + 1, static_cast<int32_t>(stride));
    aoBuild2DMultiplier(t.weights, AO_ROTATION_WEIGHT_ROWS, AO_WEIGHT_COLUMNS);
    if (colour)
        aoBuild1DMultiplier(t.columns, lWidth, 3);  // entry width stays 0
    return true;
}

// Writes the window's pixels, kChannels bytes each; the column table
// (depth 24) gives a pixel's byte offset in its row.
template <int kChannels>
void RotateWindow(const RotationTables& t, const uint8_t* pSource, uint8_t* pDest, int32_t lWidth,
                  int32_t lHeight, int32_t lFirstRow, int32_t lEndRow, int32_t lFirstColumn,
                  int32_t lEndColumn, uint8_t fill)
{
    const int64_t lastColumn = int64_t{lWidth} - 2;
    const int64_t lastRow = int64_t{lHeight} - 2;
    uint8_t* out = pDest;
    for (int64_t y = lFirstRow; y < lEndRow; ++y) {
        const uint32_t yCos = Multiple(t.cosine, y);
        const uint32_t ySin = Multiple(t.sine, y);
        for (int64_t x = lFirstColumn; x < lEndColumn; ++x, out += kChannels) {
            const uint32_t p = Multiple(t.cosine, x) + ySin;
            const uint32_t o = yCos - Multiple(t.sine, x);
            const int32_t c = Signed(p) >> AO_ROTATION_FRACTION_BITS;
            const int32_t r = Signed(o) >> AO_ROTATION_FRACTION_BITS;
            if (c > lastColumn || r > lastRow || c < 0 || r < 0) {
                for (int k = 0; k < kChannels; ++k)
                    out[k] = fill;
                continue;
            }
            const uint32_t fx = p & kRotationFractionMask;
            const uint32_t fy = o & kRotationFractionMask;
            const uint32_t* right = t.weights[fx];
            const uint32_t* left = t.weights[kRotationUnit - fx];
            const size_t here = kChannels == 1 ? size_t(c) : size_t(t.columns[c]);
            const size_t next = kChannels == 1 ? size_t(c) + 1 : size_t(t.columns[c + 1]);
            const uint8_t* upper = pSource + t.rows[r];
            const uint8_t* lower = pSource + t.rows[r + 1];
            for (int k = 0; k < kChannels; ++k) {
                const uint32_t top = right[upper[next + k]] + left[upper[here + k]];
                const uint32_t bottom = right[lower[next + k]] + left[lower[here + k]];
                out[k] = static_cast<uint8_t>(((kRotationUnit - fy) * top + fy * bottom) >>
                                              (2 * AO_ROTATION_FRACTION_BITS));
            }
        }
    }
}

}  // namespace

void aoBuild1DMultiplier(uint32_t* pTable, int32_t lCount, int32_t lStep)
{
    const uint32_t step = static_cast<uint32_t>(lStep);
    for (int32_t i = 0; i < lCount; ++i)
        pTable[i] = static_cast<uint32_t>(i) * step;
}

void aoBuild2DMultiplier(uint32_t** ppTable, int32_t lRows, int32_t lColumns)
{
    for (int32_t j = 0; j < lRows; ++j)
        for (int32_t i = 0; i < lColumns; ++i)
            ppTable[j][i] = static_cast<uint32_t>(i) * static_cast<uint32_t>(j);
}

void aoDeskewBilinearBW(const uint32_t* pSine, const uint32_t* pCosine, const uint32_t* pRows,
                        uint32_t** ppWeights, const uint8_t* pGray, uint8_t* pDest, int32_t lWidth,
                        int32_t lHeight, int32_t lStride, int32_t lY0, int32_t lX0,
                        int32_t lFirstRow, int32_t lLastRow, int32_t lFirstColumn,
                        int32_t lLastColumn, int32_t lThreshold)
{
    const int64_t rows = int64_t{lLastRow} - lFirstRow + 1;
    const int64_t columns = int64_t{lLastColumn} - lFirstColumn + 1;
    const uint32_t threshold = static_cast<uint8_t>(lThreshold);
    const int64_t lastColumn = int64_t{lWidth} - 1;  // first column a sample may not start at
    const int64_t lastRow = int64_t{lHeight} - 1;
    for (int64_t i = 0; i < rows; ++i) {
        uint8_t* out = pDest + i * lStride;
        for (int64_t j = 0; j < columns; ++j) {
            const uint32_t x = pSine[i] + pCosine[j];
            const uint32_t y = pCosine[i] - pSine[j];
            const int32_t c = Signed(static_cast<uint32_t>(lX0) +
                                     static_cast<uint32_t>(Signed(x) >> AO_BW_FRACTION_BITS));
            const int32_t r = Signed(static_cast<uint32_t>(lY0) +
                                     static_cast<uint32_t>(Signed(y) >> AO_BW_FRACTION_BITS));
            if (r >= lastRow || r < 0 || c >= lastColumn || c < 0) {
                out[j] = AO_BW_OUTSIDE;
                continue;
            }
            const uint32_t fx = x & kBwFractionMask;
            const uint32_t fy = y & kBwFractionMask;
            const uint8_t* upper = pGray + (size_t(pRows[r]) + size_t(c));
            const uint8_t* lower = upper + lWidth;
            const uint32_t top = ppWeights[fx][upper[1]] + ppWeights[kBwUnit - fx][upper[0]];
            const uint32_t bottom = ppWeights[fx][lower[1]] + ppWeights[kBwUnit - fx][lower[0]];
            const uint32_t v = (bottom * fy + top * (kBwUnit - fy)) >> (2 * AO_BW_FRACTION_BITS);
            out[j] = v < threshold ? AO_BW_INK : AO_BW_PAPER;
        }
    }
}

extern "C" {

void Build1DMultiplier(uint32_t* pTable, int32_t lCount, int32_t lStep)
{
    if (pTable == nullptr)
        return;
    aoBuild1DMultiplier(pTable, lCount, lStep);
}

void Build2DMultiplier(uint32_t** ppTable, int32_t lRows, int32_t lColumns)
{
    if (ppTable == nullptr || lColumns < 1)
        return;
    for (int32_t j = 0; j < lRows; ++j)
        if (ppTable[j] == nullptr)
            return;
    aoBuild2DMultiplier(ppTable, lRows, lColumns);
}

int32_t DeskewBilinearBW(const uint32_t* pSine, const uint32_t* pCosine, const uint32_t* pRows,
                         uint32_t** ppWeights, const uint8_t* pGray, uint8_t* pDest, int32_t lWidth,
                         int32_t lHeight, int32_t lStride, int32_t lY0, int32_t lX0,
                         int32_t lFirstRow, int32_t lLastRow, int32_t lFirstColumn,
                         int32_t lLastColumn, int32_t lThreshold)
{
    if (lLastRow < lFirstRow || lLastColumn < lFirstColumn)
        return 0;
    for (const void* p : {static_cast<const void*>(pSine), static_cast<const void*>(pCosine),
                          static_cast<const void*>(pRows), static_cast<const void*>(ppWeights),
                          static_cast<const void*>(pGray), static_cast<const void*>(pDest)})
        if (p == nullptr)
            return AO_ROTATION_BAD_ARGUMENT;
    if (lStride < int64_t{lLastColumn} - lFirstColumn + 1)
        return AO_ROTATION_BAD_ARGUMENT;
    aoDeskewBilinearBW(pSine, pCosine, pRows, ppWeights, pGray, pDest, lWidth, lHeight, lStride,
                       lY0, lX0, lFirstRow, lLastRow, lFirstColumn, lLastColumn, lThreshold);
    return 0;
}

int32_t DeskewBilinear(const uint8_t* pSource, uint8_t* pDest, int32_t lDepth, int32_t lWidth,
                       int32_t lHeight, double dAngle, int32_t lFirstRow, int32_t lEndRow,
                       int32_t lFirstColumn, int32_t lEndColumn, int32_t lFill)
{
    if (lDepth != 8 && lDepth != 24)
        return AO_ROTATION_BAD_DEPTH;
    if (pSource == nullptr || pDest == nullptr)
        return AO_ROTATION_BAD_ARGUMENT;
    const bool colour = lDepth == 24;
    const int64_t stride = colour ? 3 * int64_t{lWidth} : int64_t{lWidth};

    const double theta = -dAngle * kRadiansPerDegree;
    const auto s = static_cast<int32_t>(std::trunc(kRotationUnit * std::sin(theta)));
    const auto c = static_cast<int32_t>(std::trunc(kRotationUnit * std::cos(theta)));

    // The tables cover every coordinate of the window, negative ones
    // included (read at -x and -y there).
    int64_t reach = 0;
    for (const int64_t v :
         {int64_t{lFirstRow}, int64_t{lEndRow}, int64_t{lFirstColumn}, int64_t{lEndColumn}})
        reach = std::max(reach, v < 0 ? -v : v);
    RotationTables tables;
    if (!MakeRotationTables(tables, reach + 1, lHeight, stride, lWidth, colour, s, c))
        return AO_ROTATION_NO_TABLE;

    const auto fill = static_cast<uint8_t>(lFill);
    if (colour)
        RotateWindow<3>(tables, pSource, pDest, lWidth, lHeight, lFirstRow, lEndRow, lFirstColumn,
                        lEndColumn, fill);
    else
        RotateWindow<1>(tables, pSource, pDest, lWidth, lHeight, lFirstRow, lEndRow, lFirstColumn,
                        lEndColumn, fill);
    return 0;
}

int32_t CreateDestinationImageBuffer(uint8_t** ppImage, int32_t* pWidth, int32_t* pHeight,
                                     int32_t lDepth, int32_t lFirstRow, int32_t lEndRow,
                                     int32_t lFirstColumn, int32_t lEndColumn)
{
    if (ppImage == nullptr || pWidth == nullptr || pHeight == nullptr)
        return AO_ROTATION_BAD_ARGUMENT;
    if (lEndColumn <= lFirstColumn || lEndRow <= lFirstRow)
        return AO_DESTINATION_EMPTY;
    const int64_t width = int64_t{lEndColumn} - lFirstColumn;
    const int64_t height = int64_t{lEndRow} - lFirstRow;
    const int64_t channels = lDepth == 8 ? 1 : 3;
    // A size beyond the typed buffers' int count is memory that cannot be
    // had; each extent is checked first so the product cannot overflow.
    if (width > INT_MAX || height > INT_MAX || width * height > INT_MAX / channels)
        return AO_DESTINATION_NO_MEMORY;
    unsigned char* pImage = nullptr;
    if (MUCCreateArray(static_cast<int>(channels * width * height), &pImage) == 0)
        return AO_DESTINATION_NO_MEMORY;
    *ppImage = pImage;
    *pWidth = static_cast<int32_t>(width);
    *pHeight = static_cast<int32_t>(height);
    return 0;
}

int32_t MSwitchBackground(uint8_t* pImage, int32_t lDepth, int32_t lWidth, int32_t lHeight,
                          int32_t lValue)
{
    if (lDepth != 8 && lDepth != 24)
        return AO_ROTATION_BAD_DEPTH;
    const size_t channels = lDepth == 24 ? 3 : 1;
    const auto value = static_cast<uint8_t>(lValue);
    if (lWidth <= 0 || lHeight <= 0)
        return 0;
    if (pImage == nullptr)
        return AO_ROTATION_BAD_ARGUMENT;
    const size_t width = size_t(lWidth);
    auto paint = [&](uint8_t* pixel) {
        for (size_t k = 0; k < channels; ++k)
            pixel[k] = value;
    };
    for (size_t y = 0; y < size_t(lHeight); ++y) {
        uint8_t* row = pImage + y * width * channels;
        for (size_t x = 0; x < width && row[x * channels] != value; ++x)
            paint(row + x * channels);
        for (size_t back = width; back > 0 && row[(back - 1) * channels] != value; --back)
            paint(row + (back - 1) * channels);
    }
    return 0;
}

}  // extern "C"
