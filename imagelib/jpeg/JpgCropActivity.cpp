// Activity histograms of the JPEG-domain crop (source unit JPGInfoSettings).
//
//   jpgPositionHistogram  one strip's active pixels per column and per row
//   jpgGetPosition        the extent of a histogram by a windowed threshold
//   jpgRgbLuminanceRow    the luminance of a row (scalar reference)
//
// Method: a document on the scanner's background shows as pixels that
// differ from the background (its mean over the page's first rows) or
// from the pixel a few rows further down (an edge). Counting them per
// column and per row gives two profiles whose windowed sums rise above a
// threshold only where the document is.
#include "jpeg/JpgCropActivity.h"

#include <cstdlib>
#include <cstring>

#include "frame/Public.h"
#include "jpeg/JpgCodec.h"
#include "jpeg/JpgVectorChoice.h"

namespace {

template <int Channels>
inline int32_t Luminance(const uint8_t* p)
{
    if constexpr (Channels == 1)
        return p[0];
    else
        return (p[0] + 2 * p[1] + p[2]) >> 2;
}

inline int32_t Luminance(const uint8_t* p, int32_t channels)
{
    return channels == 1 ? Luminance<1>(p) : Luminance<3>(p);
}

// Counts one row's active pixels into the column histogram; returns them.
// pBackground or pBelow may be absent (that test is then off). Branch-free
// per pixel, so the compiler keeps the loop tight.
template <int Channels, bool Background, bool Edge>
int32_t CountRow(const uint8_t* p, const uint8_t* pBelow, const int32_t* pBackground, int32_t width,
                 int32_t backgroundThreshold, int32_t edgeThreshold, int32_t* pColumns)
{
    int32_t active = 0;
    for (int32_t j = 0; j < width; ++j) {
        const int32_t lum = Luminance<Channels>(p + static_cast<ptrdiff_t>(j) * Channels);
        int32_t on = 0;
        if constexpr (Background)
            on |= std::abs(pBackground[j] - lum) >= backgroundThreshold;
        if constexpr (Edge)
            on |= std::abs(Luminance<Channels>(pBelow + static_cast<ptrdiff_t>(j) * Channels) -
                           lum) >= edgeThreshold;
        pColumns[j] += on;
        active += on;
    }
    return active;
}

template <int Channels>
int32_t CountRow(const uint8_t* p, const uint8_t* pBelow, const int32_t* pBackground, int32_t width,
                 int32_t backgroundThreshold, int32_t edgeThreshold, int32_t* pColumns)
{
    if (pBackground != nullptr && pBelow != nullptr)
        return CountRow<Channels, true, true>(p, pBelow, pBackground, width, backgroundThreshold,
                                              edgeThreshold, pColumns);
    if (pBackground != nullptr)
        return CountRow<Channels, true, false>(p, pBelow, pBackground, width, backgroundThreshold,
                                               edgeThreshold, pColumns);
    return CountRow<Channels, false, true>(p, pBelow, pBackground, width, backgroundThreshold,
                                           edgeThreshold, pColumns);
}

void LuminanceRow(const uint8_t* p, int32_t channels, int32_t width, uint8_t* pOut)
{
    if (channels == 1)
        std::memcpy(pOut, p, static_cast<size_t>(width));
    else
        jpgRgbLuminanceRow(p, width, pOut);
}

// The same count on rows of luminance bytes: the form the vectoriser takes.
template <bool Background, bool Edge>
int32_t CountLuminanceRow(const uint8_t* __restrict pLum, const uint8_t* __restrict pBelow,
                          const int32_t* __restrict pBackground, int32_t width,
                          int32_t backgroundThreshold, int32_t edgeThreshold,
                          int32_t* __restrict pColumns)
{
    int32_t active = 0;
    for (int32_t j = 0; j < width; ++j) {
        const int32_t lum = pLum[j];
        int32_t on = 0;
        if constexpr (Background)
            on |= std::abs(pBackground[j] - lum) >= backgroundThreshold;
        if constexpr (Edge)
            on |= std::abs(pBelow[j] - lum) >= edgeThreshold;
        pColumns[j] += on;
        active += on;
    }
    return active;
}

int32_t CountLuminanceRow(const uint8_t* pLum, const uint8_t* pBelow, const int32_t* pBackground,
                          int32_t width, int32_t backgroundThreshold, int32_t edgeThreshold,
                          int32_t* pColumns)
{
    if (pBackground != nullptr && pBelow != nullptr)
        return CountLuminanceRow<true, true>(pLum, pBelow, pBackground, width, backgroundThreshold,
                                             edgeThreshold, pColumns);
    if (pBackground != nullptr)
        return CountLuminanceRow<true, false>(pLum, pBelow, pBackground, width, backgroundThreshold,
                                              edgeThreshold, pColumns);
    return CountLuminanceRow<false, true>(pLum, pBelow, pBackground, width, backgroundThreshold,
                                          edgeThreshold, pColumns);
}

// The AVX2 count of a strip's n rows (rows to edgeRows also get the edge
// test). False, with nothing counted, when the background row holds a value
// outside 0..255 (the byte compare would differ) or no memory is left.
bool CountWithVectors(const uint8_t* pRows, int32_t channels, int32_t width, int32_t rowStride,
                      int32_t n, int32_t edgeRows, int32_t gap, const int32_t* pBackground,
                      int32_t backgroundThreshold, int32_t edgeThreshold, int32_t* pColumns,
                      int32_t* pRowCounts)
{
    if (pBackground != nullptr) {
        for (int32_t j = 0; j < width; ++j) {
            if (pBackground[j] < 0 || pBackground[j] > 255)
                return false;
        }
        if (backgroundThreshold > 255)
            pBackground = nullptr;  // no difference of bytes reaches it
    }
    // Colour rows become a luminance plane; grey rows are counted in place.
    const uint64_t planeSize =
        channels == 1 ? 0 : static_cast<uint64_t>(n) * static_cast<uint64_t>(width);
    const uint64_t size = planeSize + 2 * static_cast<uint64_t>(width);
    auto* block = static_cast<uint8_t*>(LFAllocateSize(nullptr, size, 0));
    if (block == nullptr)
        return false;
    uint8_t* counts = block + planeSize;
    uint8_t* background = counts + width;
    std::memset(counts, 0, static_cast<size_t>(width));
    if (pBackground != nullptr) {
        for (int32_t j = 0; j < width; ++j)
            background[j] = static_cast<uint8_t>(pBackground[j]);
    }
    const uint8_t* plane = pRows;
    int32_t stride = rowStride;
    if (channels != 1) {
        for (int32_t i = 0; i < n; ++i)
            jpgRgbLuminanceRowAvx2(pRows + static_cast<ptrdiff_t>(i) * rowStride, width,
                                   block + static_cast<size_t>(i) * width);
        plane = block;
        stride = width;
    }
    jpgCountActivityAvx2(plane, stride, width, n, edgeRows, gap,
                         pBackground != nullptr ? background : nullptr,
                         backgroundThreshold < 0 ? 0 : backgroundThreshold, edgeThreshold, counts,
                         pColumns, pRowCounts);
    FreeMemory(block);
    return true;
}

}  // namespace

void jpgRgbLuminanceRow(const uint8_t* pRgb, int32_t width, uint8_t* pOut)
{
    for (int32_t j = 0; j < width; ++j)
        pOut[j] = static_cast<uint8_t>(Luminance<3>(pRgb + static_cast<ptrdiff_t>(j) * 3));
}

int32_t jpgPositionHistogram(const uint8_t* pRows, int32_t bitsPerChannel, int32_t channels,
                             int32_t width, int32_t pageHeight, int32_t rowStride, int32_t firstRow,
                             int32_t stripRows, int32_t gap, int32_t* pColumnHistogram,
                             int32_t* pRowHistogram, int32_t* pBackgroundRow,
                             int32_t backgroundRows, int32_t backgroundThreshold,
                             int32_t edgeThreshold)
{
    if (static_cast<int64_t>(firstRow) >= static_cast<int64_t>(pageHeight) - gap)
        return 1;
    if (bitsPerChannel != 8 || pRows == nullptr || (channels != 1 && channels != 3) ||
        pageHeight < 1 || width < 1 || firstRow < 0 ||
        rowStride < static_cast<int64_t>(width) * channels || gap < 1 || stripRows < 1 ||
        gap >= stripRows || edgeThreshold < 8 || edgeThreshold > 64 ||
        pColumnHistogram == nullptr || pRowHistogram == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitSettings, "Error!!Wrong parameters.\n");
        return JPGMsg_BadParameter;
    }
    const int32_t n = stripRows < pageHeight - firstRow ? stripRows : pageHeight - firstRow;
    const bool useBackground = pBackgroundRow != nullptr && backgroundRows > 0;
    const auto row = [&](int32_t i) { return pRows + static_cast<ptrdiff_t>(i) * rowStride; };

    if (firstRow == 0 && useBackground) {
        const int32_t k = backgroundRows < n ? backgroundRows : n;
        for (int32_t j = 0; j < width; ++j) {
            int64_t sum = 0;
            for (int32_t i = 0; i < k; ++i)
                sum += Luminance(row(i) + static_cast<ptrdiff_t>(j) * channels, channels);
            pBackgroundRow[j] = static_cast<int32_t>((sum + k / 2) / k);
        }
    }
    const int32_t* background = useBackground ? pBackgroundRow : nullptr;
    if (jpgVectorPathsOn() && CountWithVectors(pRows, channels, width, rowStride, n, n - gap, gap,
                                               background, backgroundThreshold, edgeThreshold,
                                               pColumnHistogram, pRowHistogram + firstRow))
        return 1;
    // The strip's luminance once, as bytes; without memory for it the
    // pixels are read directly (the same counts, more slowly).
    const uint64_t planeSize = static_cast<uint64_t>(n) * static_cast<uint64_t>(width);
    auto* plane = static_cast<uint8_t*>(LFAllocateSize(nullptr, planeSize, 0));
    if (plane != nullptr) {
        for (int32_t i = 0; i < n; ++i)
            LuminanceRow(row(i), channels, width, plane + static_cast<size_t>(i) * width);
    }
    for (int32_t i = 0; i < n; ++i) {
        const bool edgeTest = i < n - gap;
        if (!edgeTest && !useBackground)
            continue;
        int32_t active;
        if (plane != nullptr) {
            const uint8_t* lum = plane + static_cast<size_t>(i) * width;
            active = CountLuminanceRow(
                lum, edgeTest ? lum + static_cast<size_t>(gap) * width : nullptr, background, width,
                backgroundThreshold, edgeThreshold, pColumnHistogram);
        } else {
            const uint8_t* below = edgeTest ? row(i + gap) : nullptr;
            active = channels == 1
                         ? CountRow<1>(row(i), below, background, width, backgroundThreshold,
                                       edgeThreshold, pColumnHistogram)
                         : CountRow<3>(row(i), below, background, width, backgroundThreshold,
                                       edgeThreshold, pColumnHistogram);
        }
        pRowHistogram[firstRow + i] += active;
    }
    FreeMemory(plane);
    return 1;
}

int32_t jpgGetPosition(const int32_t* pHistogram, int32_t count, int32_t halfWindow,
                       int32_t threshold, int32_t minimumSpan, int32_t* pFirst, int32_t* pEnd)
{
    if (count < 1 || pHistogram == nullptr || threshold < 0 || halfWindow < 0 || minimumSpan < 1 ||
        pFirst == nullptr || pEnd == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitSettings, "Error!!Wrong parameters.\n");
        if (pFirst != nullptr)
            *pFirst = 0;
        if (pEnd != nullptr)
            *pEnd = count;
        return JPGMsg_BadParameter;
    }
    int32_t first = -1;
    int32_t end = -1;
    for (int32_t k = 0; k < count; ++k) {
        int64_t sum = pHistogram[k];
        for (int32_t m = 1; m <= halfWindow; ++m)
            sum += static_cast<int64_t>(pHistogram[k - m]) + pHistogram[k + m];
        if (sum >= threshold) {
            if (first < 0)
                first = k;
            end = k + 1;
        }
    }
    if (first < 0 || end - first < minimumSpan) {
        first = 0;
        end = count;
    }
    *pFirst = first;
    *pEnd = end;
    return 1;
}
