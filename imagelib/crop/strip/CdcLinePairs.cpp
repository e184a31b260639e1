// Method: the line-pairs test sums, per column, the step to the left
// neighbour over all lines and the step to the line above over the lines
// below the first; stripes show as large horizontal and small vertical
// means. The profile is a per-column mean over a window of lines.
#include "crop/strip/CdcLinePairs.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcBackgroundLuminance.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A column is level below this mean vertical step and striped above the
// horizontal one; the shares of columns that must be so.
constexpr int64_t kLevelBelow = 11;
constexpr int64_t kStripedAbove = 13;
constexpr double kLevelShare = 0.9;
constexpr double kStripedShare = 0.4;
// Least resolution the profile is measured at.
constexpr int kMinProfileResolution = 50;

int32_t StripeLevel(const uint8_t* p, bool colour)
{
    return colour ? cdcStripeWeight(p) : *p;
}

// Difference of two pixels as the line-pairs test weighs it: colour sums
// are brought back to the grey scale with a shift that rounds downwards.
int64_t StripeStep(const uint8_t* a, const uint8_t* b, bool colour)
{
    const int32_t d = StripeLevel(a, colour) - StripeLevel(b, colour);
    return std::abs(colour ? d >> 2 : d);
}

}  // namespace

int cdcIsLinePairsBGImage(const uint8_t* pStrip, int bitsPerSample, int samplesPerPixel, int width,
                          int lines, int WidthStep, int /*XResolution*/, int YResolution,
                          int32_t* pIsLinePair)
{
    const CdcLogSite site = CDC_LOG_SITE(kCdcLogHelper, kCdcUnitBackground, "");
    CDC_LOG(kCdcLogHelper, kCdcUnitBackground, "In\n");
    if (pIsLinePair != nullptr)
        *pIsLinePair = 0;
    if (bitsPerSample != 8 || (samplesPerPixel != 1 && samplesPerPixel != 3)) {
        cdcLogLine(site, kCdcLogError, "Error!! Unsopported mode.\n");
        return cdcLogResult(site, CDC_NOT_SUPPORTED);
    }
    if (width < 2 || pStrip == nullptr || pIsLinePair == nullptr ||
        WidthStep < static_cast<int64_t>(samplesPerPixel) * width) {
        cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
        return cdcLogResult(site, CDC_BAD_PARAMETER);
    }
    if (lines < std::max(2, cdcRound(kCdcMinBackgroundInch * YResolution))) {
        cdcLogLine(site, kCdcLogError, "Warning!! No background.\n");
        return cdcLogResult(site, CDC_NO_BACKGROUND);
    }

    // Horizontal sums at [x], vertical ones at [width + x].
    CdcScopedBlock<int64_t> sums(2 * static_cast<uint64_t>(width));
    if (!sums) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(2 * static_cast<uint64_t>(width) * sizeof(int64_t)));
        return cdcLogResult(site, CDC_NO_MEMORY);
    }
    int64_t* horizontal = sums.get();
    int64_t* vertical = sums.get() + width;
    std::fill(horizontal, horizontal + 2 * static_cast<size_t>(width), 0);

    const bool colour = samplesPerPixel == 3;
    for (int32_t y = 0; y < lines; ++y) {
        const uint8_t* line = pStrip + static_cast<size_t>(y) * WidthStep;
        const uint8_t* above = line - (y > 0 ? WidthStep : 0);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = line + static_cast<size_t>(x) * samplesPerPixel;
            if (x > 0)
                horizontal[x] += StripeStep(p, p - samplesPerPixel, colour);
            if (y > 0)
                vertical[x] +=
                    StripeStep(p, above + static_cast<size_t>(x) * samplesPerPixel, colour);
        }
    }

    int32_t level = 0;
    int32_t striped = 0;
    for (int32_t x = 0; x < width; ++x) {
        level += (vertical[x] + lines / 2) / (lines - 1) < kLevelBelow;
        striped += (horizontal[x] + lines / 2) / lines > kStripedAbove;
    }
    *pIsLinePair =
        level >= cdcRound(kLevelShare * width) && striped >= cdcRound(kStripedShare * width);
    return cdcLogResult(site, CDC_SUCCESS);
}

int cdcGetLinePairsBackground(int32_t* pProfile, int width, const uint8_t* pStrip, int bitsPerPixel,
                              int lines, int WidthStep, int /*XResolution*/, int YResolution,
                              int firstLine, int mostLines)
{
    const CdcLogSite site = CDC_LOG_SITE(kCdcLogHelper, kCdcUnitBackground, "");
    CDC_LOG(kCdcLogHelper, kCdcUnitBackground, "In\n");
    if (bitsPerPixel != 8 && bitsPerPixel != 24) {
        cdcLogLine(site, kCdcLogError, "Error!! Unsopported mode.\n");
        return cdcLogResult(site, CDC_NOT_SUPPORTED);
    }
    const int32_t bytesPerPixel = bitsPerPixel / 8;
    if (pProfile == nullptr || pStrip == nullptr || width < 1 || lines < 1 || firstLine < 0 ||
        YResolution < kMinProfileResolution ||
        WidthStep < static_cast<int64_t>(bytesPerPixel) * width) {
        cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
        return cdcLogResult(site, CDC_BAD_PARAMETER);
    }
    const int64_t end = std::min<int64_t>(lines, static_cast<int64_t>(firstLine) + mostLines);
    const int64_t n = end - firstLine;
    if (n < cdcRound(kCdcMinBackgroundInch * YResolution) || n < 1) {
        cdcLogLine(site, kCdcLogError, "Warning!! No background.\n");
        return cdcLogResult(site, CDC_NO_BACKGROUND);
    }

    // Column by column, so each sum stays in 64 bits without a work array.
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = pStrip + static_cast<size_t>(x) * bytesPerPixel;
        int64_t sum = 0;
        for (int64_t y = firstLine; y < end; ++y)
            sum += cdcBackgroundLuminanceRounded(p + static_cast<size_t>(y) * WidthStep,
                                                 bytesPerPixel);
        pProfile[x] = static_cast<int32_t>(std::clamp<int64_t>((sum + n / 2) / n, 0, 255));
    }
    return cdcLogResult(site, CDC_SUCCESS);
}
