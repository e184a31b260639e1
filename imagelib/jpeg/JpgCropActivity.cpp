// Activity histograms of the JPEG-domain crop (source unit JPGInfoSettings).
//
//   jpgPositionHistogram  one strip's active pixels per column and per row
//   jpgGetPosition        the extent of a histogram by a windowed threshold
//
// Method: a document on the scanner's background shows as pixels that
// differ from the background (its mean over the page's first rows) or
// from the pixel a few rows further down (an edge). Counting them per
// column and per row gives two profiles whose windowed sums rise above a
// threshold only where the document is.
#include "jpeg/JpgCropActivity.h"

#include <cstdlib>

#include "jpeg/JpgCodec.h"

namespace {

inline int32_t Luminance(const uint8_t* p, int32_t channels)
{
    return channels == 1 ? p[0] : (p[0] + 2 * p[1] + p[2]) / 4;
}

}  // namespace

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
    for (int32_t i = 0; i < n; ++i) {
        const bool edgeTest = i < n - gap;
        if (!edgeTest && !useBackground)
            continue;
        const uint8_t* p = row(i);
        const uint8_t* below = edgeTest ? row(i + gap) : nullptr;
        int32_t active = 0;
        for (int32_t j = 0; j < width; ++j) {
            const int32_t lum = Luminance(p + static_cast<ptrdiff_t>(j) * channels, channels);
            bool on = useBackground && std::abs(pBackgroundRow[j] - lum) >= backgroundThreshold;
            if (!on && edgeTest)
                on = std::abs(Luminance(below + static_cast<ptrdiff_t>(j) * channels, channels) -
                              lum) >= edgeThreshold;
            if (on) {
                ++pColumnHistogram[j];
                ++active;
            }
        }
        pRowHistogram[firstRow + i] += active;
    }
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
