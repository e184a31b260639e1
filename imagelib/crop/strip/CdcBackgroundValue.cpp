// Method: the strip is reduced to a 100-dpi grey sample. The luminance
// search runs the background measurement's step operator at rising
// thresholds and counts the edges it finds in the side region (the sample
// without its middle 44 columns), at first with horizontal steps too. It
// drops the horizontal steps for good when they add many edges that the
// vertical ones do not see, and it stops once the count is small or has
// stopped falling. The chrominance search does the same with the
// chrominance operator over the whole sample.
#include "crop/strip/CdcBackgroundValue.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcEdges.h"
#include "crop/strip/CdcResize.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSampleResolution = 100;
// The side region leaves out this many sample columns each side of the
// middle; the side levels are measured over this many columns.
constexpr int32_t kMiddleHalfWidth = 22;
constexpr int32_t kSideLevelColumns = 20;

// Background classes by level: dark from 65, grey from 97, light above 160.
constexpr int32_t kDarkFrom = 65;
constexpr int32_t kGreyFrom = 97;
constexpr int32_t kLightAbove = 160;

// The luminance search: first threshold, its retry, the last one and the
// step between rounds; a count falling by less than this has converged.
constexpr int32_t kFirstThreshold = 10;
constexpr int32_t kRetryThreshold = 9;
constexpr int32_t kLastThreshold = 18;
constexpr int32_t kThresholdStep = 2;
constexpr int64_t kConvergedFall = 5;
// Margins added to the converged threshold, and the extra base without
// horizontal steps.
constexpr int32_t kVerticalMargin = 3;
constexpr int32_t kVerticalBaseExtra = 4;
constexpr int32_t kLeastVerticalDiff = 10;
// The chrominance search's thresholds and the margin of the result.
constexpr int32_t kFirstChromaThreshold = 8;
constexpr int32_t kLastChromaThreshold = 21;
constexpr int32_t kChromaMargin = 3;
constexpr int32_t kChromaNotFound = 25;

// The largest luminance threshold a background of this level may need.
int32_t Ceiling(int32_t level)
{
    if (level < kDarkFrom)
        return 28;
    if (level < kGreyFrom)
        return 26;
    return level <= kLightAbove ? 25 : 23;
}

// Margin added to a threshold found with horizontal steps.
int32_t HorizontalMargin(int32_t level)
{
    if (level < kGreyFrom)
        return 9;
    return level <= kLightAbove ? 7 : 10;
}

// Limits of the searches, from the sample's size.
struct Limits {
    int64_t converged;      // M1: few enough edges
    int64_t chroma;         // M2
    int64_t fewVertical;    // M3
    int64_t horizontalAdd;  // M4: edges the horizontal steps may add
    int64_t horizontalFew;  // M5
    Limits(int32_t w, int32_t h)
    {
        const double a = static_cast<double>(w) * h;
        const double b = static_cast<double>(w - 8) * std::max(h - 4, 1);
        converged = std::max(cdcRound(0.0016 * a), 20);
        chroma = std::max(cdcRound(0.0028 * a), 40);
        fewVertical = std::max(cdcRound(0.0005 * a), 4);
        horizontalAdd = std::max(cdcRound(0.08 * b), 20);
        horizontalFew = std::max(cdcRound(0.04 * b), 20);
    }
};

struct Sample {
    const uint8_t* pixels;
    uint8_t* edges;  // a map of the sample's size
    int32_t width, height;
};

int64_t CountEdges(const Sample& s, bool sidesOnly)
{
    const int32_t middleFrom = s.width / 2 - kMiddleHalfWidth;
    const int32_t middleTo = s.width / 2 + kMiddleHalfWidth;
    int64_t n = 0;
    for (int32_t y = 0; y < s.height; ++y) {
        const uint8_t* row = s.edges + static_cast<size_t>(y) * s.width;
        for (int32_t x = 0; x < s.width; ++x)
            if (!sidesOnly || x < middleFrom || x >= middleTo)
                n += row[x] >= kCdcEdgePoint;
    }
    return n;
}

void ClearEdges(const Sample& s)
{
    std::memset(s.edges, 0, static_cast<size_t>(s.width) * s.height);
}

int32_t MeanOfColumns(const Sample& s, int32_t from, int32_t to)
{
    int64_t sum = 0;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = from; x < to; ++x)
            sum += s.pixels[static_cast<size_t>(y) * s.width + x];
    return cdcRound(static_cast<double>(sum) / (static_cast<double>(to - from) * s.height));
}

struct Levels {
    int32_t middle, left, right;
};

Levels MeasureLevels(const Sample& s, bool sides)
{
    const int32_t all = MeanOfColumns(s, 0, s.width);
    if (!sides)
        return {all, all, all};
    const int32_t c = std::min(s.width, kSideLevelColumns);
    return {all, MeanOfColumns(s, 0, c), MeanOfColumns(s, s.width - c, s.width)};
}

struct LuminanceSearch {
    int result;
    bool horizontal;
    int32_t candidate;
};

// Side-region edges of the step operator at threshold a.
int CountStepEdges(const CdcLogSite& site, const Sample& s, int useLum, bool horizontal, int32_t a,
                   const Levels& levels, int64_t* count)
{
    ClearEdges(s);
    cdcLogLine(site, kCdcLogStage, "cdcGetEdges\n");
    const int r = cdcGetEdges(useLum, horizontal ? 1 : 0, s.pixels, s.edges, s.width, s.height,
                              s.width, s.width, a, levels.left, levels.right);
    *count = CountEdges(s, true);
    return r;
}

LuminanceSearch SearchLuminance(const CdcLogSite& site, const Sample& s, int useLum,
                                const Levels& levels, const Limits& m)
{
    const int32_t ceiling = Ceiling(levels.middle);
    bool horizontal = true;
    bool retried = false;
    bool havePrevious = false;
    int64_t previousWith = 0, previousWithout = 0;
    int32_t a = kFirstThreshold;
    for (;;) {
        int64_t with = 0, without = 0;
        if (horizontal) {
            const int r = CountStepEdges(site, s, useLum, true, a, levels, &with);
            if (r < CDC_SUCCESS)
                return {r, horizontal, 0};
        }
        const int r = CountStepEdges(site, s, useLum, false, a, levels, &without);
        if (r < CDC_SUCCESS)
            return {r, horizontal, 0};

        if (horizontal) {
            const int64_t added = with - without;
            const bool stays =
                levels.middle >= kGreyFrom ||
                (added <= m.horizontalAdd && (without > m.fewVertical || added <= m.horizontalFew));
            // A first round without any vertical edge looks once more just
            // below the first threshold.
            if (!havePrevious && !retried && stays && without == 0 && with <= m.horizontalFew) {
                retried = true;
                a = kRetryThreshold;
                continue;
            }
            horizontal = stays;
        }

        const int64_t count = horizontal ? with : without;
        const int64_t previous = horizontal ? previousWith : previousWithout;
        const bool converged =
            count <= m.converged || (havePrevious && previous - count < kConvergedFall);
        havePrevious = true;
        previousWith = with;
        previousWithout = without;
        if (converged) {
            const int32_t candidate =
                horizontal ? a + HorizontalMargin(levels.middle) : a + kVerticalMargin;
            if (!horizontal || candidate <= ceiling)
                return {CDC_SUCCESS, horizontal, candidate};
        }
        if (a + kThresholdStep > kLastThreshold)
            return {CDC_SUCCESS, horizontal, a + kThresholdStep};
        a += kThresholdStep;
    }
}

// BackgroundChrDiff from the chrominance sample, or kChromaNotFound.
int SearchChrominance(const CdcLogSite& site, const Sample& chroma, const Limits& m,
                      int32_t* chrDiff)
{
    int64_t previous = 0;
    for (int32_t j = kFirstChromaThreshold; j <= kLastChromaThreshold; ++j) {
        ClearEdges(chroma);
        cdcLogLine(site, kCdcLogStage, "cdcGetEdgesChrominance\n");
        const int r = cdcGetEdgesChrominance(chroma.pixels, chroma.edges, chroma.width,
                                             chroma.height, chroma.width, chroma.width, j);
        if (r < CDC_SUCCESS)
            return r;
        const int64_t count = CountEdges(chroma, false);
        if (j != kFirstChromaThreshold && count <= m.chroma && previous - count < kConvergedFall) {
            *chrDiff = j + kChromaMargin;
            return CDC_SUCCESS;
        }
        previous = count;
    }
    *chrDiff = kChromaNotFound;
    return CDC_SUCCESS;
}

}  // namespace

CdcBackgroundValues cdcStartBackgroundValues()
{
    return {1,
            kCdcUnknownBackgroundLevel,
            kCdcUnknownBackgroundLevel,
            kCdcUnknownBackgroundLevel,
            kCdcResetLumDiff,
            kCdcResetLumVDiff,
            kCdcResetChrDiff};
}

int cdcGetBackgroundValue(int DoUseBackgroundLum, int DoUseBackgroundChr, int DoDetectSide,
                          const uint8_t* pStrip, const uint16_t* pColumnMap, int bitsPerPixel,
                          int width, int lines, int WidthStep, int XResolution, int YResolution,
                          int32_t* pDoDetectHorizontal, int32_t* pBackgroundVal,
                          int32_t* pBackgroundValL, int32_t* pBackgroundValR,
                          int32_t* pBackgroundLumDiff, int32_t* pBackgroundLumVDiff,
                          int32_t* pBackgroundChrDiff)
{
    const CdcLogSite site = CDC_LOG_SITE(kCdcLogHelper, kCdcUnitBackground, "");
    CDC_LOG(kCdcLogHelper, kCdcUnitBackground, "In\n");
    if (pDoDetectHorizontal == nullptr || pBackgroundVal == nullptr || pBackgroundValL == nullptr ||
        pBackgroundValR == nullptr || pBackgroundLumDiff == nullptr ||
        pBackgroundLumVDiff == nullptr || pBackgroundChrDiff == nullptr) {
        cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
        return cdcLogResult(site, CDC_BAD_PARAMETER);
    }
    CdcBackgroundValues v = cdcStartBackgroundValues();
    const auto write = [&](bool all) {
        *pDoDetectHorizontal = v.DoDetectHorizontal;
        if (!all)
            return;
        *pBackgroundVal = v.backgroundVal;
        *pBackgroundValL = v.backgroundValL;
        *pBackgroundValR = v.backgroundValR;
        *pBackgroundLumDiff = v.BackgroundLumDiff;
        *pBackgroundLumVDiff = v.BackgroundLumVDiff;
        *pBackgroundChrDiff = v.BackgroundChrDiff;
    };
    write(true);

    const float scaleX = static_cast<float>(XResolution) / kSampleResolution;
    const float scaleY = static_cast<float>(YResolution) / kSampleResolution;
    int32_t sw = 0, sh = 0;
    const int sized = cdcGetResizeInfo(width, lines, 0, &sw, &sh, nullptr, scaleX, scaleY);
    if (sized == CDC_NO_OUTPUT_SIZE)
        return cdcLogResult(site, CDC_SUCCESS);
    if (sized < CDC_SUCCESS)
        return cdcLogResult(site, sized);

    const uint64_t plane = static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh);
    CdcScopedBlock<uint8_t> work(2 * plane);
    if (!work) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(2 * plane));
        return cdcLogResult(site, CDC_NO_MEMORY);
    }
    uint8_t* pixels = work.get();
    const Sample sample{pixels, pixels + plane, sw, sh};
    cdcLogLine(site, kCdcLogStage, "cdcResize\n");
    int r = cdcResize(pStrip, pColumnMap, pixels, bitsPerPixel, width, lines, WidthStep, sw, sh, sw,
                      kSampleResolution, scaleX, scaleY);
    if (r < CDC_SUCCESS)
        return cdcLogResult(site, r);

    const Levels levels = MeasureLevels(sample, DoDetectSide != 0);
    v.backgroundVal = levels.middle;
    v.backgroundValL = levels.left;
    v.backgroundValR = levels.right;

    const Limits limits(sw, sh);
    const LuminanceSearch lum = SearchLuminance(site, sample, DoUseBackgroundLum, levels, limits);
    if (lum.result < CDC_SUCCESS)
        return cdcLogResult(site, lum.result);
    v.DoDetectHorizontal = lum.horizontal ? 1 : 0;
    const int32_t ceiling = Ceiling(levels.middle);
    if (lum.candidate > ceiling || (!lum.horizontal && lum.candidate > kLastThreshold)) {
        write(false);
        cdcLogLine(site, kCdcLogError, "Warning!! No background.\n");
        return cdcLogResult(site, CDC_NO_BACKGROUND);
    }

    const int32_t base = lum.candidate + (lum.horizontal ? 0 : kVerticalBaseExtra);
    const int32_t level = levels.middle;
    if (DoDetectSide != 0)
        v.BackgroundLumDiff = base;
    else if (level < kGreyFrom)
        v.BackgroundLumDiff = std::min(ceiling, base + 2);
    else
        v.BackgroundLumDiff = base + (level <= kLightAbove ? 3 : 5);
    if (lum.horizontal)
        v.BackgroundLumVDiff = v.BackgroundLumDiff + 5;
    else if (level < kGreyFrom)
        v.BackgroundLumVDiff = std::max(kLeastVerticalDiff, lum.candidate + 5);
    else
        v.BackgroundLumVDiff = lum.candidate + (level <= kLightAbove ? 7 : 9);

    if (bitsPerPixel == 24 && DoUseBackgroundChr != 0) {
        cdcLogLine(site, kCdcLogStage, "cdcResizeChrominance\n");
        r = cdcResizeChrominance(pStrip, pColumnMap, pixels, bitsPerPixel, width, lines, WidthStep,
                                 sw, sh, sw, kSampleResolution, scaleX, scaleY);
        // Without a chrominance sample the side keeps the start value.
        if (r >= CDC_SUCCESS) {
            r = SearchChrominance(site, sample, limits, &v.BackgroundChrDiff);
            if (r < CDC_SUCCESS)
                return cdcLogResult(site, r);
        }
    }
    write(true);
    return cdcLogResult(site, CDC_SUCCESS);
}
