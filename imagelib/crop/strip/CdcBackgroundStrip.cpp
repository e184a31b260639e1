// Method: each column's top is the first line whose luminance differs from
// the line r below by more than the threshold, less a margin d. A column
// whose top lies far above the mean of its neighbours' is dust on the
// background (an outlier): it does not shorten the strip and its pixels
// are taken from the column to its left. The strip is as deep as the
// shallowest other column.
#include "crop/strip/CdcBackgroundStrip.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcBackgroundLuminance.h"
#include "crop/strip/CdcLinePairs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Row distance and margin from this resolution on, and below it.
constexpr int kFineResolution = 300;
constexpr int32_t kFineRowDistance = 5, kFineMargin = 6;
constexpr int32_t kCoarseRowDistance = 3, kCoarseMargin = 3;
// Neighbour columns on each side of a column, from and below 300 dpi.
constexpr int32_t kFineNeighbours = 4, kCoarseNeighbours = 2;
// Added to the caller's threshold.
constexpr int32_t kThresholdRaise = 12;
// An outlier's top lies this far (inches) above its neighbours' mean; at
// most this share of the columns may be outliers.
constexpr double kOutlierInch = 0.1;
constexpr double kOutlierShare = 0.3;

struct Geometry {
    int32_t width, lines, bytesPerPixel, step;
};

// First line of the document per column (F when none was seen).
void FindTops(const uint8_t* strip, const Geometry& g, int32_t wanted, int32_t distance,
              int32_t margin, int32_t threshold, int32_t* top)
{
    const int32_t lastLine = std::min(wanted + margin, g.lines - distance);
    for (int32_t x = 0; x < g.width; ++x) {
        const uint8_t* p = strip + static_cast<size_t>(x) * g.bytesPerPixel;
        top[x] = wanted;
        for (int32_t y = 0; y < lastLine; ++y) {
            const int32_t a =
                cdcBackgroundLuminance(p + static_cast<size_t>(y) * g.step, g.bytesPerPixel);
            const int32_t b = cdcBackgroundLuminance(p + static_cast<size_t>(y + distance) * g.step,
                                                     g.bytesPerPixel);
            if (std::abs(a - b) > threshold) {
                top[x] = std::max(y - margin, 0);
                break;
            }
        }
    }
}

// Mean top of the up to 2k columns around x, x itself left out.
int32_t NeighbourMean(const int32_t* top, int32_t width, int32_t x, int32_t k)
{
    int64_t sum = 0;
    int32_t n = 0;
    for (int32_t c = std::max(x - k, 0); c <= std::min(x + k, width - 1); ++c) {
        if (c != x) {
            sum += top[c];
            ++n;
        }
    }
    return n > 0 ? static_cast<int32_t>(sum / n) : top[x];
}

struct Depth {
    bool reached;  // some column reached the least length
    int32_t lines;
    int32_t outliers;
};

// Marks outliers in `outlier` and finds the strip's depth.
Depth MeasureDepth(const int32_t* top, const int32_t* mean, int32_t width, int32_t least,
                   int32_t outlierRise, uint8_t* outlier)
{
    Depth d{false, 0, 0};
    for (int32_t x = 0; x < width; ++x) {
        outlier[x] = top[x] < least && mean[x] - top[x] > outlierRise;
        if (outlier[x]) {
            ++d.outliers;
        } else if (d.reached) {
            d.lines = std::min(d.lines, top[x]);
        } else if (top[x] >= least) {
            d.reached = true;
            d.lines = top[x];
        }
    }
    return d;
}

// Each outlier column takes the pixel of the column to its left; a first
// outlier column the first good one's.
void RepairOutliers(uint8_t* dst, int32_t dstStep, int32_t lines, int32_t columns,
                    int32_t bytesPerPixel, const uint8_t* outlier)
{
    int32_t firstGood = 0;
    while (firstGood < columns && outlier[firstGood])
        ++firstGood;
    if (firstGood == columns)
        return;
    for (int32_t y = 0; y < lines; ++y) {
        uint8_t* line = dst + static_cast<size_t>(y) * dstStep;
        for (int32_t x = 0; x < columns; ++x) {
            if (!outlier[x])
                continue;
            const int32_t from = x == 0 ? firstGood : x - 1;
            std::memcpy(line + static_cast<size_t>(x) * bytesPerPixel,
                        line + static_cast<size_t>(from) * bytesPerPixel, bytesPerPixel);
        }
    }
}

// Lines copied..least-1 mirror the copied ones upwards from the last; once
// the mirror passes line 0 they repeat line 0.
void MirrorUp(uint8_t* dst, int32_t dstStep, int32_t copied, int32_t least, size_t bytes)
{
    for (int32_t j = copied; j < least; ++j) {
        const int32_t from = std::max(2 * copied - 1 - j, 0);
        std::memcpy(dst + static_cast<size_t>(j) * dstStep,
                    dst + static_cast<size_t>(from) * dstStep, bytes);
    }
}

int Measure(const CdcLogSite& site, const uint8_t* pStrip, uint8_t* pDst, const Geometry& g,
            int32_t XResolution, int32_t YResolution, int32_t wanted, int32_t dstStep,
            int32_t threshold, int32_t least, int32_t* found)
{
    const bool fine = YResolution >= kFineResolution;
    const int32_t distance = fine ? kFineRowDistance : kCoarseRowDistance;
    const int32_t margin = fine ? kFineMargin : kCoarseMargin;
    const int32_t k = XResolution >= kFineResolution ? kFineNeighbours : kCoarseNeighbours;

    const uint64_t columnBytes = static_cast<uint64_t>(g.width) * (2 * sizeof(int32_t) + 1);
    CdcScopedBlock<uint8_t> work(columnBytes);
    if (!work) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(columnBytes));
        return CDC_NO_MEMORY;
    }
    auto* top = reinterpret_cast<int32_t*>(work.get());
    int32_t* mean = top + g.width;
    auto* outlier = reinterpret_cast<uint8_t*>(mean + g.width);

    FindTops(pStrip, g, wanted, distance, margin, threshold + kThresholdRaise, top);
    for (int32_t x = 0; x < g.width; ++x)
        mean[x] = NeighbourMean(top, g.width, x, k);
    const Depth depth =
        MeasureDepth(top, mean, g.width, least, cdcRound(kOutlierInch * YResolution), outlier);
    if (!depth.reached || depth.lines < distance ||
        depth.outliers > cdcRound(kOutlierShare * g.width))
        return CDC_NO_BACKGROUND;

    const int32_t copied = std::min(depth.lines, wanted);
    const size_t bytes = static_cast<size_t>(
        std::min<int64_t>({static_cast<int64_t>(g.width) * g.bytesPerPixel, g.step, dstStep}));
    for (int32_t y = 0; y < copied; ++y)
        std::memcpy(pDst + static_cast<size_t>(y) * dstStep,
                    pStrip + static_cast<size_t>(y) * g.step, bytes);
    MirrorUp(pDst, dstStep, copied, least, bytes);
    *found = std::max(copied, least);
    RepairOutliers(pDst, dstStep, *found, static_cast<int32_t>(bytes / g.bytesPerPixel),
                   g.bytesPerPixel, outlier);
    return CDC_SUCCESS;
}

}  // namespace

int cdcGetBackground(const uint8_t* pStrip, uint8_t* pDst, int width, int lines, int bitsPerPixel,
                     int WidthStep, int XResolution, int YResolution, int mostLines, int dstStep,
                     int threshold, int32_t* pBgLines)
{
    const CdcLogSite site = CDC_LOG_SITE(kCdcLogHelper, kCdcUnitBackground, "");
    CDC_LOG(kCdcLogHelper, kCdcUnitBackground, "In\n");
    const int32_t least = cdcRound(kCdcMinBackgroundInch * YResolution);
    const int32_t bytesPerPixel = bitsPerPixel / 8;
    int32_t found = 0;
    int result = CDC_SUCCESS;
    if (bitsPerPixel != 8 && bitsPerPixel != 24) {
        cdcLogLine(site, kCdcLogError, "Error!! Unsopported mode.\n");
        result = CDC_NOT_SUPPORTED;
    } else if (pStrip == nullptr || pDst == nullptr || width < 1 || lines < 1 || dstStep < 1 ||
               XResolution < 1 || YResolution < 1 ||
               WidthStep < static_cast<int64_t>(bytesPerPixel) * width) {
        cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
        result = CDC_BAD_PARAMETER;
    } else {
        const int32_t wanted = std::min(std::max(mostLines, least), lines);
        if (wanted >= least)
            result = Measure(site, pStrip, pDst, Geometry{width, lines, bytesPerPixel, WidthStep},
                             XResolution, YResolution, wanted, dstStep, threshold, least, &found);
        else
            result = CDC_NO_BACKGROUND;
    }
    // Whatever happened, fewer lines than the least length is no background.
    if (found < least) {
        found = 0;
        result = CDC_NO_BACKGROUND;
    }
    if (result == CDC_NO_BACKGROUND)
        cdcLogLine(site, kCdcLogError, "Warning!! No background.\n");
    if (pBgLines != nullptr)
        *pBgLines = found;
    return cdcLogResult(site, result);
}
