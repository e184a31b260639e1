// BlockReduction - block reduction and tone conversion, the binarisation's
// second stage.
//
//   Convert100dpiGamma .. Convert600dpiGamma, ConvertNdpiGamma   dispatchers
//   thrBuildToneTable
//
// One pass over the source writes the full-resolution gray image (every
// pixel, leftover rows and columns included) and the reduced image (the
// truncated average of each whole k x k block), and counts the reduced
// samples into a histogram. The new level is one past the first level at
// which that count exceeds a pixel budget T: p hundredths of a percent of
// the page's pixels (the plain 8-bit path: 1 %, or 0.5 % when some block is
// 0). T counts full-resolution pixels against reduced samples on purpose.
//
// The source's rows lie thrSourceStride apart; the gray image is packed.
//
// Pages with a mean above 165 convert plainly unless the light-page flag
// forces the tone path; the tone table maps the mean to 165 and keeps 0 and
// 255 in place.
#include "threshold/BlockReduction.h"
#include "threshold/Histogram.h"

#include "frame/ImageView.h"
#include "frame/PixelConvert.h"
#include "frame/debug.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kFullTone = 255;

// Gray of one source pixel.
enum class Source { Gray, Weighted, Red, Green, Blue };

Source SourceOf(const NIDATA* pNi)
{
    if (pNi->InImage.BitsPerPixel != 24)
        return Source::Gray;
    switch (pNi->OutImage.BW.ColorFilter) {
    case 0:
        return Source::Weighted;
    case 1:
        return Source::Red;
    case 2:
        return Source::Green;
    default:
        return Source::Blue;
    }
}

// Converts one source row into a gray row, through the tone table when
// Toned.
template <Source S, bool Toned>
void ConvertRow(const uint8_t* src, uint8_t* gray, size_t pixels, const uint8_t* table)
{
    if constexpr (S == Source::Gray && !Toned) {
        std::memcpy(gray, src, pixels);
        return;
    }
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t v;
        if constexpr (S == Source::Gray)
            v = src[i];
        else if constexpr (S == Source::Weighted)
            v = WeightedGray(src[3 * i], src[3 * i + 1], src[3 * i + 2]);
        else
            v = src[3 * i + (S == Source::Red ? 0 : S == Source::Green ? 1 : 2)];
        if constexpr (Toned)
            v = table[v];
        gray[i] = v;
    }
}

using RowConverter = void (*)(const uint8_t*, uint8_t*, size_t, const uint8_t*);

template <bool Toned>
RowConverter ConverterOf(Source s)
{
    switch (s) {
    case Source::Gray:
        return ConvertRow<Source::Gray, Toned>;
    case Source::Weighted:
        return ConvertRow<Source::Weighted, Toned>;
    case Source::Red:
        return ConvertRow<Source::Red, Toned>;
    case Source::Green:
        return ConvertRow<Source::Green, Toned>;
    case Source::Blue:
        break;
    }
    return ConvertRow<Source::Blue, Toned>;
}

// Averages of the whole blocks of one block row (rows `stride` apart),
// counted into the histogram. K is the block size when fixed, 0 for the
// run-time size k. Columns are summed down the block first, a stretch of
// the row at a time.
template <int K>
void AverageBlockRow(const uint8_t* gray, size_t stride, uint8_t* reduced, size_t W, int k,
                     uint32_t (&hist)[kGrayLevels])
{
    const size_t size = K != 0 ? K : static_cast<size_t>(k);
    const uint32_t area = static_cast<uint32_t>(size * size);
    constexpr size_t kStretch = 1024;
    uint32_t columns[kStretch];
    const size_t blocksPerStretch = std::max<size_t>(1, kStretch / size);
    for (size_t x0 = 0; x0 < W; x0 += blocksPerStretch) {
        const size_t blocks = std::min(blocksPerStretch, W - x0);
        if (size > kStretch) {
            // Blocks wider than a stretch: sum them pixel by pixel.
            const uint8_t* block = gray + x0 * size;
            uint64_t sum = 0;
            for (size_t r = 0; r < size; ++r)
                for (size_t c = 0; c < size; ++c)
                    sum += block[r * stride + c];
            const auto avg = static_cast<uint8_t>(sum / (uint64_t{size} * size));
            reduced[x0] = avg;
            ++hist[avg];
            continue;
        }
        const size_t width = blocks * size;
        const uint8_t* first = gray + x0 * size;
        for (size_t c = 0; c < width; ++c)
            columns[c] = first[c];
        for (size_t r = 1; r < size; ++r) {
            const uint8_t* row = first + r * stride;
            for (size_t c = 0; c < width; ++c)
                columns[c] += row[c];
        }
        for (size_t b = 0; b < blocks; ++b) {
            uint32_t sum = 0;
            for (size_t c = 0; c < size; ++c)
                sum += columns[b * size + c];
            const auto avg = static_cast<uint8_t>(sum / area);
            reduced[x0 + b] = avg;
            ++hist[avg];
        }
    }
}

void AverageAnyBlockRow(const uint8_t* gray, size_t stride, uint8_t* reduced, size_t W, int k,
                        uint32_t (&hist)[kGrayLevels])
{
    switch (k) {
    case 1:
        AverageBlockRow<1>(gray, stride, reduced, W, k, hist);
        break;
    case 2:
        AverageBlockRow<2>(gray, stride, reduced, W, k, hist);
        break;
    case 3:
        AverageBlockRow<3>(gray, stride, reduced, W, k, hist);
        break;
    case 4:
        AverageBlockRow<4>(gray, stride, reduced, W, k, hist);
        break;
    case 8:
        AverageBlockRow<8>(gray, stride, reduced, W, k, hist);
        break;
    default:
        AverageBlockRow<0>(gray, stride, reduced, W, k, hist);
        break;
    }
}

// The whole conversion: gray image, reduced image and histogram.
void ReducePage(uint8_t* gray, const uint8_t* src, uint8_t* reduced, const NIDATA* pNi, int k,
                const uint8_t* table, uint32_t (&hist)[kGrayLevels])
{
    const size_t pixels = pNi->InImage.Pixel;
    const size_t lines = pNi->InImage.Line;
    const Source source = SourceOf(pNi);
    const RowConverter convert =
        table != nullptr ? ConverterOf<true>(source) : ConverterOf<false>(source);
    const size_t srcStride = thrSourceStride(pNi);
    const size_t size = k > 0 ? static_cast<size_t>(k) : 0;
    const size_t W = size ? pixels / size : 0;
    const size_t H = size ? lines / size : 0;

    size_t row = 0;
    for (size_t y = 0; y < H; ++y) {
        for (size_t r = 0; r < size; ++r, ++row)
            convert(src + row * srcStride, gray + row * pixels, pixels, table);
        AverageAnyBlockRow(gray + y * size * pixels, pixels, reduced + y * W, W, k, hist);
    }
    for (; row < lines; ++row)  // leftover rows belong to no block
        convert(src + row * srcStride, gray + row * pixels, pixels, table);
}

// p hundredths of a percent of the page's pixels, truncated.
int64_t PercentOfPage(const NIDATA* pNi, int percent)
{
    const __int128 pagePixels = static_cast<__int128>(pNi->InImage.Pixel) * pNi->InImage.Line;
    return static_cast<int64_t>(percent * pagePixels / 10000);
}

int StoreLevel(int level, uint8_t* pbLevel)
{
    *pbLevel = static_cast<uint8_t>(level);
    return level;
}

// Plain member: the gray values as they are.
int Color2GrayNxN(uint8_t* pGray, const void* pSrc, uint8_t* pReduced, const NIDATA* pNi,
                  uint8_t* pbLevel, int lPercent, int n)
{
    uint32_t hist[kGrayLevels] = {};
    ReducePage(pGray, static_cast<const uint8_t*>(pSrc), pReduced, pNi, n, nullptr, hist);
    return StoreLevel(thrLevelAboveCount(hist, PercentOfPage(pNi, lPercent)), pbLevel);
}

// Tone member: the gray values through the table that maps lLevel to 165.
int ConvertGammaNxN(uint8_t* pGray, const void* pSrc, uint8_t* pReduced, const NIDATA* pNi,
                    int lLevel, uint8_t* pbLevel, int lPercent, int n)
{
    uint8_t table[256];
    thrBuildToneTable(lLevel, table);
    uint32_t hist[kGrayLevels] = {};
    ReducePage(pGray, static_cast<const uint8_t*>(pSrc), pReduced, pNi, n, table, hist);
    return StoreLevel(thrLevelAboveCount(hist, PercentOfPage(pNi, lPercent)), pbLevel);
}

// The 8-bit source into the packed gray image, as it is.
void CopyGrayPage(uint8_t* gray, const uint8_t* src, const NIDATA* pNi)
{
    const size_t pixels = pNi->InImage.Pixel;
    const size_t lines = pNi->InImage.Line;
    const size_t stride = thrSourceStride(pNi);
    if (stride == pixels) {
        std::memcpy(gray, src, pixels * lines);
        return;
    }
    for (size_t row = 0; row < lines; ++row)
        std::memcpy(gray + row * pixels, src + row * stride, pixels);
}

// The dispatchers' common body; k is the block size.
int Dispatch(uint8_t* gray, const void* pSrc, uint8_t* reduced, const NIDATA* pNi, uint8_t* pbLevel,
             int percent, int k, uint8_t lightPage, bool dumpToneGray)
{
    const int level = *pbLevel;
    if (thrKeepsGrayPage(pNi, *pbLevel, lightPage)) {
        CopyGrayPage(gray, static_cast<const uint8_t*>(pSrc), pNi);
        return thrReduceGrayPage(gray, reduced, pNi, pbLevel, k);
    }
    const bool plain = lightPage == 0 && level > kToneTarget;
    if (pNi->InImage.BitsPerPixel == 24) {
        return plain ? Color2GrayNxN(gray, pSrc, reduced, pNi, pbLevel, percent, k)
                     : ConvertGammaNxN(gray, pSrc, reduced, pNi, level, pbLevel, percent, k);
    }
    const int result = ConvertGammaNxN(gray, pSrc, reduced, pNi, level, pbLevel, percent, k);
    if (dumpToneGray)
        MDBG_IMG(gray, static_cast<int32_t>(pNi->InImage.Pixel),
                 static_cast<int32_t>(pNi->InImage.Line), LF_DUMP_GRAY, pNi->InImage.XRes,
                 "dynamic_gray1.tif");
    return result;
}

}  // namespace

uint64_t thrSourceRowBytes(const NIDATA* pNi)
{
    const uint64_t bytesPerPixel = pNi->InImage.BitsPerPixel == 24 ? 3 : 1;
    return bytesPerPixel * pNi->InImage.Pixel;
}

uint64_t thrSourceStride(const NIDATA* pNi)
{
    return LFRowStride(thrSourceRowBytes(pNi), pNi->InImage.BytesPerLine);
}

bool thrKeepsGrayPage(const NIDATA* pNi, uint8_t level, uint8_t lightPage)
{
    return pNi->InImage.BitsPerPixel != 24 && lightPage == 0 && level > kToneTarget;
}

int thrReduceGrayPage(const uint8_t* gray, uint8_t* reduced, const NIDATA* pNi, uint8_t* pbLevel,
                      int k)
{
    const size_t pixels = pNi->InImage.Pixel;
    const size_t size = k > 0 ? static_cast<size_t>(k) : 0;
    const size_t W = size ? pixels / size : 0;
    const size_t H = size ? pNi->InImage.Line / size : 0;
    uint32_t hist[kGrayLevels] = {};
    for (size_t y = 0; y < H; ++y)
        AverageAnyBlockRow(gray + y * size * pixels, pixels, reduced + y * W, W, k, hist);
    // A budget of 1 % of the pixels, halved when some block is black.
    const uint64_t pagePixels = uint64_t{pNi->InImage.Pixel} * pNi->InImage.Line;
    const uint64_t budget = hist[0] != 0 ? pagePixels / 200 : pagePixels / 100;
    return StoreLevel(thrLevelAboveCount(hist, static_cast<int64_t>(budget)), pbLevel);
}

void thrBuildToneTable(int q, uint8_t (&table)[256])
{
    if (q >= kFullTone) {
        // The exponent's limit as q approaches 255: only white stays white.
        for (int i = 0; i < 256; ++i)
            table[i] = i == kFullTone ? kFullTone : 0;
        return;
    }
    const double exponent = std::log(double{kToneTarget} / kFullTone) / std::log(q / 255.0);
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255.0 * std::pow(i / 255.0, exponent) + 0.5);
}

extern "C" {

#define BAND_DISPATCHER(name, blockSize)                                                           \
    int32_t name(uint8_t* pGray, const void* pSrc, uint8_t* pReduced, const NIDATA* pNi,           \
                 uint8_t* pbLevel, int32_t lPercent, uint8_t bLightPage)                           \
    {                                                                                              \
        return Dispatch(pGray, pSrc, pReduced, pNi, pbLevel, lPercent, blockSize, bLightPage,      \
                        false);                                                                    \
    }

BAND_DISPATCHER(Convert100dpiGamma, 1)
BAND_DISPATCHER(Convert200dpiGamma, 2)
BAND_DISPATCHER(Convert300dpiGamma, 3)
BAND_DISPATCHER(Convert600dpiGamma, 4)

int32_t ConvertNdpiGamma(uint8_t* pGray, const void* pSrc, uint8_t* pReduced, const NIDATA* pNi,
                         uint8_t* pbLevel, int32_t lPercent, int32_t lBlock, uint8_t bLightPage)
{
    // A block size below 1 has no blocks: the gray image is still converted.
    return Dispatch(pGray, pSrc, pReduced, pNi, pbLevel, lPercent, lBlock > 0 ? lBlock : 0,
                    bLightPage, true);
}

}  // extern "C"
