// GrayDocument - the grey-document tone curve: a gray or colour page to a
// gray page whose tones are stretched for a document.
//
//   GrayDocument          the call (colour/Colour.h)
//   GrayDocumentToneOf    the tone points of a histogram
//
// Method: the page's histogram gives a highlight point H, where the top
// tail (level 255 left out, so a white border does not count) holds 1 % of
// the pixels, and a shadow point from the bottom tail. A dark page whose
// mean lies near H becomes black; a light page whose mean lies near the
// half tail becomes white, but only at gamma 220. Otherwise the shadow and
// highlight, capped, make a BuildGammaTable stretch that is passed through
// the document curve, and every pixel is mapped through that one table.
//
// Two passes over the page: the histogram (which also extracts a colour
// page's gray plane into a work copy) and the mapping. Each output byte
// depends only on the same input byte, so the call works in place.
// Counts, tails and sums are 64-bit: a large page at a large percent passes
// 2^32 in the tail product.
#include "colour/Colour.h"
#include "colour/graydocument/GrayDocument.h"

#include "frame/PixelConvert.h"
#include "frame/debug.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kUnit[] = "GrayDocument";
constexpr uint32_t kLogLevel = 1;

constexpr uint16_t kDefaultPercent = 100;  // 1 % of the pixels in each tail
constexpr uint16_t kMaxPercent = 9999;
constexpr uint64_t kPercentScale = 10000;
constexpr int kTopLevel = 254;         // the highlight scan starts below 255
constexpr int kDarkHighlight = 63;     // black page: H at most this ...
constexpr int kNearMean = 15;          // ... and within 14 levels of the mean
constexpr int kLightHalfTail = 196;    // white page: L2 above this ...
constexpr uint16_t kWhiteGamma = 220;  // ... and only at this gamma
constexpr int kDeepShadow = 164;       // a bottom tail above this: shadow 0
constexpr int kShadowGap = 5;          // L2 this far below L becomes the shadow
constexpr int kDefaultHighlightCap = 230;
constexpr int kNarrowRange = 71;  // Hc - S at most this: S at most ...
constexpr int kNarrowShadowCap = 96;
constexpr uint8_t kColourScanMode = 4;

// Pixels a colour chunk holds: extracted and counted while in cache.
constexpr uint64_t kChunk = 64 * 1024;
// Pixels counted in 32-bit partial counters before they are folded in.
constexpr uint64_t kCountBlock = uint64_t{1} << 30;

// Adds the levels of n bytes to the histogram. Four partial histograms
// keep repeated levels from waiting on each other's increments.
void CountLevels(const uint8_t* p, uint64_t n, GrayDocumentHistogram& histogram)
{
    while (n > 0) {
        const uint64_t m = std::min(n, kCountBlock);
        uint32_t part[4][256] = {};
        uint64_t i = 0;
        for (; i + 4 <= m; i += 4) {
            ++part[0][p[i]];
            ++part[1][p[i + 1]];
            ++part[2][p[i + 2]];
            ++part[3][p[i + 3]];
        }
        for (; i < m; ++i)
            ++part[0][p[i]];
        for (int v = 0; v < 256; ++v)
            histogram.count[v] += uint64_t{part[0][v]} + part[1][v] + part[2][v] + part[3][v];
        p += m;
        n -= m;
    }
}

// The gray plane of n RGB pixels by the gray output's colour filter.
void ExtractGray(const uint8_t* rgb, uint8_t* gray, uint64_t n, uint8_t filter)
{
    if (filter == 0) {
        for (uint64_t i = 0; i < n; ++i, rgb += 3)
            gray[i] = WeightedGray(rgb[0], rgb[1], rgb[2]);
        return;
    }
    const int channel = filter == 1 ? 0 : filter == 2 ? 1 : 2;  // 3 and above: blue
    for (uint64_t i = 0; i < n; ++i)
        gray[i] = rgb[3 * i + channel];
}

// The highlight point: counting down from 254, the first level at which
// the tail reaches T; level 0 when levels 0 to 254 hold fewer.
int HighlightOf(const GrayDocumentHistogram& h, uint64_t tail)
{
    uint64_t total = 0;
    for (int level = kTopLevel; level > 0; --level) {
        total += h.count[level];
        if (total >= tail)
            return level;
    }
    return 0;
}

// The shadow points below the highlight: L2 where the tail first passes
// T2 (a hit at level 0 leaves it for the next level), L where it reaches T
// or, at the latest, H.
void LowTailOf(const GrayDocumentHistogram& h, GrayDocumentTone& tone)
{
    tone.low = tone.lowHalf = 0;
    if (tone.highlight == 0)
        return;
    uint64_t total = 0;
    for (int level = 0;; ++level) {
        if (level == tone.highlight) {
            tone.low = level;
            return;
        }
        total += h.count[level];
        if (tone.lowHalf == 0 && total > tone.halfTail)
            tone.lowHalf = level;
        if (total >= tone.tail) {
            tone.low = level;
            return;
        }
    }
}

bool NearMean(int level, int mean)
{
    return level < mean + kNearMean && level > mean - kNearMean;
}

}  // namespace

uint64_t GrayDocumentHistogram::Pixels() const
{
    uint64_t n = 0;
    for (uint64_t c : count)
        n += c;
    return n;
}

uint64_t GrayDocumentHistogram::Sum() const
{
    uint64_t sum = 0;
    for (int v = 0; v < 256; ++v)
        sum += count[v] * static_cast<uint64_t>(v);
    return sum;
}

GrayDocumentTone GrayDocumentToneOf(const GrayDocumentHistogram& histogram, uint16_t wPercent,
                                    uint16_t wGamma, uint8_t bBackgroundLevel)
{
    const uint64_t percent = wPercent == 0 || wPercent > kMaxPercent ? kDefaultPercent : wPercent;
    const uint64_t pixels = histogram.Pixels();
    const uint64_t product = percent * pixels;

    GrayDocumentTone tone;
    tone.tail = product / kPercentScale;
    tone.halfTail = product / (2 * kPercentScale);
    tone.mean = pixels == 0 ? 0 : static_cast<int>(histogram.Sum() / pixels);
    tone.highlight = HighlightOf(histogram, tone.tail);
    if (tone.highlight <= kDarkHighlight && NearMean(tone.highlight, tone.mean)) {
        tone.fill = GrayDocumentFill::Black;
        return tone;
    }
    LowTailOf(histogram, tone);
    if (NearMean(tone.lowHalf, tone.mean) && tone.lowHalf > kLightHalfTail &&
        wGamma == kWhiteGamma) {
        tone.fill = GrayDocumentFill::White;
        return tone;
    }

    if (tone.low > kDeepShadow)
        tone.shadow = 0;
    else if (tone.lowHalf + kShadowGap < tone.low)
        tone.shadow = tone.lowHalf;
    else
        tone.shadow = tone.low;
    const int cap = bBackgroundLevel != 0 ? bBackgroundLevel : kDefaultHighlightCap;
    tone.highlightCap = std::min(tone.highlight, cap);
    if (tone.shadow > tone.highlightCap || tone.highlightCap - tone.shadow <= kNarrowRange)
        tone.shadow = std::min(tone.shadow, kNarrowShadowCap);
    return tone;
}

LF_MSG GrayDocument(const void* pSrc, void* pDes, NIDATA* pNi, uint16_t wPercent,
                    int32_t lBrightness, int32_t lContrast, uint16_t wGamma)
{
    MDBG(kLogLevel, "", "", " : [%s:%d] GrayDocument in\n", kUnit, __LINE__);
    MDBG(kLogLevel, "", "", " : [%s:%d] Brightness=%d, Contrast=%d, gamma=%d, percent=%d\n", kUnit,
         __LINE__, lBrightness, lContrast, wGamma, wPercent);

    const NIDATA_INIMAGE& in = pNi->InImage;
    const uint64_t pixels = uint64_t{in.Pixel} * in.Line;
    const auto* src = static_cast<const uint8_t*>(pSrc);
    auto* des = static_cast<uint8_t*>(pDes);

    GrayDocumentHistogram histogram;
    uint8_t* work = nullptr;
    const uint8_t* plane = src;
    if (in.ScanMode == kColourScanMode && pixels > 0) {
        if (pixels <= UINT32_MAX)
            work = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(pixels), 0));
        if (work == nullptr)
            return ERR_LOWMEMORY;
        const uint8_t filter = pNi->OutImage.Gray.ColorFilter;
        for (uint64_t done = 0; done < pixels; done += kChunk) {
            const uint64_t n = std::min(kChunk, pixels - done);
            ExtractGray(src + 3 * done, work + done, n, filter);
            CountLevels(work + done, n, histogram);
        }
        plane = work;
    } else {
        CountLevels(src, pixels, histogram);
    }

    const GrayDocumentTone tone =
        GrayDocumentToneOf(histogram, wPercent, wGamma, pNi->OutImage.Gray.BackgroundLevel);
    const bool whole = tone.fill != GrayDocumentFill::None;
    if (whole) {
        std::memset(des, tone.fill == GrayDocumentFill::Black ? 0 : 255, pixels);
    } else {
        MDBG(kLogLevel, "", "",
             " : [%s:%d] Brightness=%d, Contrast=%d, Highlight=%d, Shadow=%d, gamma=%d\n", kUnit,
             __LINE__, lBrightness, lContrast, tone.highlightCap, tone.shadow, wGamma);
        uint8_t table[256];
        BuildGammaTable(table, lBrightness, lContrast, static_cast<uint8_t>(tone.highlightCap),
                        static_cast<uint8_t>(tone.shadow), wGamma, nullptr);
        for (uint8_t& level : table)
            level = GrayDocumentCurve[level];
        for (uint64_t i = 0; i < pixels; ++i)
            des[i] = table[plane[i]];
    }
    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    FreeMemory(work);
    if (!whole)
        MDBG(kLogLevel, "", "", " : [%s:%d] GrayDocument out\n", kUnit, __LINE__);
    return ERR_SUCCESS;
}
