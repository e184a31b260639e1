// Method: the strip's top is scanned line by line, each line against the
// next. Columns whose luminance steps by the threshold are touched (the
// document, or noise; a column with three steps is dead and skipped); the
// untouched columns that differ from the learnt profile count as the
// line's mismatches. Mismatches summed over a window of lines reveal
// stripes that have shifted; the profile is then measured again on the
// following lines, stopping before the document, which shows as a line on
// which many columns are touched.
#include "crop/strip/CdcLinePairs.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcBackgroundLuminance.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMinResolution = 50;
// A column with this many steps is dead.
constexpr uint8_t kDeadAfterChanges = 3;
// Lengths of the scan, inches of the strip, and the share of the line.
constexpr double kMismatchWindowInch = 0.2;   // mismatches summed over (truncated)
constexpr double kRemeasureInch = 0.2;        // lines re-measured at most
constexpr double kDocumentStartInch = 0.14;   // least lines before the document
constexpr double kColourDelayInch = 0.06;     // colour strips start later
constexpr double kShiftedShare = 0.1;         // of the columns
constexpr double kDocumentColumnsInch = 0.4;  // touched columns of a document
// Lines a re-measurement has counted when the shift is found.
constexpr int32_t kCountedAtShift = 2;

struct Scan {
    int32_t window;     // t
    int32_t remeasure;  // o
    int32_t shifted;    // v
    int32_t document;   // u
    int32_t leastBeforeDocument;
    int32_t colourDelay;
};

struct ColumnState {
    uint8_t changes;
    uint8_t touched;
};

}  // namespace

int cdcCompensateLinePairsBg(const int32_t* pBgLine, int32_t* pBgLineCopy, const uint8_t* pStrip,
                             int bytesPerPixel, int bitsPerSample, int width, int lines,
                             int WidthStep, int XResolution, int YResolution, int mostLines,
                             int threshold)
{
    const CdcLogSite site = CDC_LOG_SITE(kCdcLogHelper, kCdcUnitBackground, "");
    CDC_LOG(kCdcLogHelper, kCdcUnitBackground, "In\n");
    if (pBgLine == nullptr || pBgLineCopy == nullptr || lines < mostLines) {
        cdcLogLine(site, kCdcLogError, "Warning!! No background.\n");
        return cdcLogResult(site, CDC_NO_BACKGROUND);
    }
    if (pStrip == nullptr || (bytesPerPixel != 1 && bytesPerPixel != 3) || width <= 0 ||
        bitsPerSample != 8 || XResolution < kMinResolution || YResolution < kMinResolution ||
        WidthStep < static_cast<int64_t>(bytesPerPixel) * width) {
        cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
        return cdcLogResult(site, CDC_BAD_PARAMETER);
    }

    std::memcpy(pBgLineCopy, pBgLine, static_cast<size_t>(width) * sizeof(int32_t));

    const Scan scan{static_cast<int32_t>(kMismatchWindowInch * YResolution),
                    cdcRound(kRemeasureInch * YResolution),
                    cdcRound(kShiftedShare * width),
                    cdcRound(kDocumentColumnsInch * XResolution),
                    cdcRound(kDocumentStartInch * YResolution),
                    cdcRound(kColourDelayInch * YResolution)};
    CdcScopedBlock<ColumnState> columns(static_cast<uint64_t>(width));
    CdcScopedBlock<int32_t> recent(static_cast<uint64_t>(scan.window));
    if (!columns || !recent) {
        const uint64_t size = static_cast<uint64_t>(width) * sizeof(ColumnState) +
                              static_cast<uint64_t>(scan.window) * sizeof(int32_t);
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(size));
        return cdcLogResult(site, CDC_NO_MEMORY);
    }
    std::fill(columns.get(), columns.get() + width, ColumnState{0, 0});
    std::fill(recent.get(), recent.get() + scan.window, 0);

    bool shifted = false;
    int64_t windowSum = 0;
    int64_t startLine = 0;
    int64_t counted = 0;
    for (int32_t i = 0; i + 1 < lines; ++i) {
        const uint8_t* line = pStrip + static_cast<size_t>(i) * WidthStep;
        const uint8_t* next = line + WidthStep;
        int32_t touched = 0;
        int32_t mismatches = 0;
        for (int32_t x = 0; x < width; ++x) {
            ColumnState& c = columns.get()[x];
            if (c.changes < kDeadAfterChanges) {
                const size_t at = static_cast<size_t>(x) * bytesPerPixel;
                const int32_t here = cdcBackgroundLuminanceRounded(line + at, bytesPerPixel);
                const int32_t below = cdcBackgroundLuminanceRounded(next + at, bytesPerPixel);
                if (std::abs(below - here) >= threshold) {
                    ++c.changes;
                    c.touched = 1;
                } else if (c.touched == 0 && std::abs(here - pBgLine[x]) >= threshold) {
                    ++mismatches;
                }
            }
            touched += c.touched;
        }

        if (touched >= scan.document) {
            if (shifted && counted >= scan.leastBeforeDocument)
                break;
            return cdcLogResult(site, CDC_SUCCESS);
        }
        if (shifted) {
            if (++counted >= scan.remeasure)
                break;
            continue;
        }
        if (scan.window > 0) {
            int32_t& slot = recent.get()[i % scan.window];
            windowSum += mismatches - slot;
            slot = mismatches;
        }
        if (windowSum >= scan.shifted) {
            shifted = true;
            const bool colour = bytesPerPixel == 3;
            startLine = colour ? i + scan.colourDelay : i;
            counted = colour ? kCountedAtShift - scan.colourDelay : kCountedAtShift;
            if (counted >= scan.remeasure)
                break;
        }
    }

    if (shifted && counted > 0) {
        const int32_t most = static_cast<int32_t>(std::min<int64_t>(mostLines, counted));
        return cdcLogResult(site,
                            cdcGetLinePairsBackground(pBgLineCopy, width, pStrip, bytesPerPixel * 8,
                                                      lines, WidthStep, XResolution, YResolution,
                                                      static_cast<int32_t>(startLine), most));
    }
    return cdcLogResult(site, CDC_SUCCESS);
}
