// Method: for a positive angle (negative for the right border) the rows
// run from the document's top to its bottom plus the end-of-page gap and
// the turn is taken from that lower reference row; otherwise from the top
// row down to the rows above the gap. Each column's total is the number of
// turned rows with an edge pixel on that column; the hit list holds the
// rows whose window met one, which the shadow measurement averages.
#include "crop/border/CdcCroppingSide.h"

#include "crop/border/CdcBorderSearch.h"
#include "crop/border/CdcShadowWidth.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kLogLevel = kCdcLogSettings;

struct SideArguments {
    uint32_t edgeMask, auxMask;
    CDCInfo* info;
    int32_t* found;
    int32_t* shadow;
    int keepShadow;
    double angle, tangent;
    const int32_t* sideProfile;
    int fractionBits;
    float angleLimit;
    double gap, extension;
    int listSize;
    double probeRatio;
    int probeWidth, minProbeHits, profileRange, window, shadowRows, inset, threshold;
    int shadowEnd, shadowBack, shadowRun, shadowSteps, shadowSum, shadowStep, shadowDrop;
};

// The left search and its mirror differ only in these choices.
struct Mirror {
    bool right;
    int direction;  // +1 the document lies to the right of the border, -1 to the left
};

int32_t SideSearch(const CdcLogSite& site, const SideArguments& a, const Mirror& m)
{
    CDCInfo& info = *a.info;
    const CdcEdgeMapView map = cdcEdgeMapOf(info);
    const int32_t W = info.SampleWidth;
    const int32_t H = info.SampleHeight;
    const int32_t R = info.SampleResolution;
    int32_t& borderX = m.right ? info.nBorderPos_R_X : info.nBorderPos_L_X;
    int32_t& borderY = m.right ? info.nBorderPos_R_Y : info.nBorderPos_L_Y;
    const int32_t middleY = (info.nDocPos_Top + info.nDocPos_Bottom) / 2;

    *a.found = 0;
    *a.shadow = 0;
    const int64_t listCapacity = std::max(a.listSize, 0);
    const uint64_t ints = static_cast<uint64_t>(listCapacity) + 2 * static_cast<uint64_t>(H);
    CdcScopedBlock<int32_t> block(ints);
    if (!block) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(ints * sizeof(int32_t)));
        return CDC_NO_MEMORY;
    }
    int32_t* list = block.get();
    int32_t* offsets = list + listCapacity;
    // Per row, what its window holds at the column under test: edge
    // entries in the low 16 bits, aux entries above (a window holds at
    // most kCdcColumnHistory). Moving one column on adds the entry entering
    // the window and takes away the one leaving it, instead of reading the
    // whole window again.
    int32_t* counts = offsets + H;
    constexpr int32_t kAuxUnit = 1 << 16;

    // Rows of the search and the reference row of the turn.
    const int64_t ext = static_cast<int64_t>((a.gap + a.extension) * R);
    const bool extended = m.right ? a.angle < 0 : a.angle > 0;
    int64_t ref, first, last;
    if (extended) {
        ref = std::min<int64_t>(int64_t{info.nDocPos_Bottom} + ext, H - 1);
        first = info.nDocPos_Top;
        last = std::min<int64_t>(ref, H - ext - 1);
    } else {
        ref = std::min(info.nDocPos_Top, H - 1);
        first = std::max<int64_t>(ref, 0);
        last = std::max<int64_t>(H - ext, 0) - 1;
    }
    const int64_t rangeRows = std::max<int64_t>(last - first + 1, 0);
    const int64_t firstRow = std::max<int64_t>(first, 0);
    const int64_t lastRow = std::min<int64_t>(last, H - 1);

    // Edge-touch probe over the outer columns.
    int64_t pixels = 0;
    int32_t n = 0;
    const int32_t probeFrom = m.right ? std::max(W - a.probeWidth, 0) : 0;
    const int32_t probeTo = m.right ? W : std::min(a.probeWidth, W);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        int32_t inRow = 0;
        for (int32_t x = probeFrom; x < probeTo; ++x)
            inRow += map.Edge(x, row, a.edgeMask);
        pixels += inRow;
        if (inRow > 0 && n < listCapacity)
            list[n++] = static_cast<int32_t>(row);
    }
    const int64_t touchHits = std::max<int64_t>(
        static_cast<int64_t>(a.probeWidth * rangeRows * a.probeRatio), a.minProbeHits);
    int32_t result = CDC_SUCCESS;
    if (pixels > touchHits && n > 0) {
        // The border point on the image side: where a long edge run touched
        // it, else a listed row toward the corner the skew points to.
        const float angle = static_cast<float>(a.angle);
        const bool down = m.right ? angle <= -a.angleLimit : angle >= a.angleLimit;
        const bool up = m.right ? angle >= a.angleLimit : angle <= -a.angleLimit;
        int32_t y = list[n / 2];
        if (down || up) {
            int32_t touched = -1;
            for (int32_t row = 0; row < H; ++row)
                if (a.sideProfile[row] >= 1 && (touched < 0 || down))
                    touched = row;
            y = touched >= 0 ? touched : list[down ? 3 * n / 4 : n / 4];
        }
        borderX = m.right ? W - 1 : 0;
        borderY = y;
        *a.found = 1;
    } else {
        const int32_t slope = cdcFixedSlope(a.tangent, a.fractionBits);
        for (int64_t row = firstRow; row <= lastRow; ++row)
            offsets[row] = cdcFixedOffset(row - ref, slope, a.fractionBits);
        const int32_t near = std::min(W, info.nDocPos_Right);  // left search: columns below
        const int32_t far = std::max(info.nDocPos_Left, 0);    // right search: columns from
        int32_t history[kCdcColumnHistory] = {};
        bool foundColumn = false;
        int32_t i = m.right ? W - 1 : 0;
        int32_t w = 0;
        // Columns a window reads: the left search's windows end at column
        // 1, the right search's at W - 1.
        const int64_t lowest = m.right ? 0 : 1;
        const auto entry = [&](int64_t x, int64_t row) {
            if (x < lowest || x >= W)
                return 0;
            const uint8_t v = map.At(x, row);
            return ((v & a.edgeMask) != 0 ? 1 : 0) + ((v & a.auxMask) != 0 ? kAuxUnit : 0);
        };
        const int64_t span = int64_t{a.window} * m.direction;
        bool started = false;
        for (; m.right ? i >= far : i < near; i += m.direction) {
            int32_t total = 0, aux = 0;
            int64_t profileSum = 0;
            n = 0;
            w = 0;
            for (int64_t row = firstRow; row <= lastRow; ++row) {
                // The window: columns d - s x direction for s below window.
                const int64_t d = int64_t{i} - offsets[row];
                if (started) {
                    counts[row] += entry(d, row) - entry(d - span, row);
                } else {
                    counts[row] = 0;
                    for (int32_t s = 0; s < a.window; ++s)
                        counts[row] += entry(d - int64_t{s} * m.direction, row);
                }
                if (m.right ? (d < far || d >= W) : (d <= 0 || d >= near))
                    continue;
                const int32_t k =
                    static_cast<int32_t>(std::min<int64_t>(a.window, m.right ? W - d : d));
                const bool listed = (counts[row] & (kAuxUnit - 1)) != 0;
                total += (map.At(d, row) & a.edgeMask) != 0;
                if (listed && n < listCapacity)
                    list[n++] = static_cast<int32_t>(row);
                aux += counts[row] / kAuxUnit;
                const bool nearSide = m.right ? d + a.window - 1 >= W - a.profileRange
                                              : d - a.window + 1 < a.profileRange;
                if (listed && nearSide && a.sideProfile[row] > 0) {
                    profileSum += a.sideProfile[row];
                    w = k - 1;
                }
            }
            started = true;
            std::copy_backward(history, history + a.window - 1, history + a.window);
            history[0] = total;
            int64_t evidence = profileSum + ((3 * int64_t{aux}) >> 2);
            for (int32_t c = 0; c < a.window; ++c)
                evidence += history[c];
            if (evidence > a.threshold) {
                foundColumn = true;
                break;
            }
        }
        if (!foundColumn) {
            borderX = m.right ? info.nDocPos_Right : info.nDocPos_Left;
            borderY = middleY;
            return CDC_SUCCESS;
        }
        if (!a.keepShadow) {
            result = cdcDetectShadowLR(m.direction, 0, a.shadow, info.pSmpImage, W, H,
                                       info.nSmpWidthStep, n, i, list, offsets, a.window,
                                       a.shadowRows, a.shadowEnd, a.shadowBack, a.shadowRun,
                                       a.shadowSteps, a.shadowSum, a.shadowStep, a.shadowDrop);
            if (result < 1)
                return result;
        }
        const int32_t y = n > 0 ? list[n / 2] : middleY;
        // The turn from the reference row to the point's row, rounded half
        // up on both sides: the right search meets negative values here,
        // which truncation toward zero would pull one column into the paper.
        const int32_t t =
            static_cast<int32_t>(std::floor(-static_cast<double>(ref - y) * a.tangent + 0.5));
        const int64_t x = m.right ? int64_t{i} + a.inset + w - t : int64_t{i} - a.inset - w - t + 1;
        borderX =
            static_cast<int32_t>(m.right ? std::min<int64_t>(x, W - 1) : std::max<int64_t>(x, 0));
        borderY = y;
        *a.found = 1;
    }
    if (m.right && cdcTooClose(info.nBorderPos_L_X, info.nBorderPos_L_Y, borderX, borderY, R)) {
        *a.found = 0;
        *a.shadow = 0;
        borderX = info.nDocPos_Right;
        borderY = middleY;
    }
    return result;
}

int32_t Run(const CdcLogSite& site, const SideArguments& a, const Mirror& m)
{
    cdcLogLine(site, kLogLevel, "In\n");
    if (a.window < 1 || a.window > kCdcColumnHistory || a.shadowRows < 1 ||
        !cdcFractionBitsValid(a.fractionBits) || !cdcSampleReady(a.info) || a.found == nullptr ||
        a.shadow == nullptr || a.sideProfile == nullptr) {
        cdcLogLine(site, kCdcLogError, "Error!! - Wrong parameters.\n");
        return cdcLogResult(site, CDC_BAD_PARAMETER);
    }
    return cdcLogResult(site, SideSearch(site, a, m));
}

}  // namespace

// Both entries hand their arguments on alike.
#define SIDE_ARGUMENTS                                                                             \
    edgeMask, auxMask, info, found, shadow, keepShadow, angle, tangent, sideProfile, fractionBits, \
        angleLimit, gap, extension, listSize, probeRatio, probeWidth, minProbeHits, profileRange,  \
        window, shadowRows, inset, threshold, shadowEnd, shadowBack, shadowRun, shadowSteps,       \
        shadowSum, shadowStep, shadowDrop

int cdcCroppingLeft(uint32_t edgeMask, uint32_t auxMask, CDCInfo* info, int32_t* found,
                    int32_t* shadow, int keepShadow, double angle, double tangent,
                    const int32_t* sideProfile, int fractionBits, float angleLimit, double gap,
                    double extension, int listSize, double probeRatio, int probeWidth,
                    int minProbeHits, int profileRange, int window, int shadowRows, int inset,
                    int threshold, int shadowEnd, int shadowBack, int shadowRun, int shadowSteps,
                    int shadowSum, int shadowStep, int shadowDrop)
{
    return Run(CDC_LOG_SITE(kLogLevel, kCdcUnitCropping, "Out"), SideArguments{SIDE_ARGUMENTS},
               Mirror{false, 1});
}

int cdcCroppingRight(uint32_t edgeMask, uint32_t auxMask, CDCInfo* info, int32_t* found,
                     int32_t* shadow, int keepShadow, double angle, double tangent,
                     const int32_t* sideProfile, int fractionBits, float angleLimit, double gap,
                     double extension, int listSize, double probeRatio, int probeWidth,
                     int minProbeHits, int profileRange, int window, int shadowRows, int inset,
                     int threshold, int shadowEnd, int shadowBack, int shadowRun, int shadowSteps,
                     int shadowSum, int shadowStep, int shadowDrop)
{
    return Run(CDC_LOG_SITE(kLogLevel, kCdcUnitCropping, "Out"), SideArguments{SIDE_ARGUMENTS},
               Mirror{true, -1});
}

#undef SIDE_ARGUMENTS
