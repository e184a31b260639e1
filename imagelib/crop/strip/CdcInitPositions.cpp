#include "crop/strip/CdcInitPositions.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcEdges.h"

#include "frame/debug.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kLogLevel = kCdcLogHelper;
constexpr int32_t kColumnsAt100Dpi = 20;  // columns of the coarse pass at 100 dpi
constexpr int32_t kFinePasses = 20;       // columns of the fine pass
constexpr int32_t kLeastColumns = 3;      // columns that must meet an edge
constexpr int32_t kTrimOffset = 8;        // a kept end column has edges this far inward
constexpr int32_t kTrimLeastEdges = 4;
constexpr int32_t kTopRows = 10;        // rows checked for edges at the very top
constexpr int32_t kTopLeastEdges = 50;  // more: the document starts at the top
constexpr int32_t kTopLeastMean = 50;   // a mean first edge this low starts below the top
constexpr int32_t kTopLeastRow = 11;    // first-edge rows above this are not the top
constexpr int32_t kTopLead = 50;        // rows kept above the top edge
constexpr int32_t kBottomBand = 10;     // rows per band of the bottom search
constexpr int32_t kBottomGrowth = 50;   // edge growth that marks the bottom
constexpr double kLeastExtentInch = 0.8;
constexpr uint32_t kDumpLevel = 5;

struct EdgeMap {
    const uint8_t* origin;
    int64_t step;
    int32_t width, height;

    bool Edge(int32_t x, int32_t y) const { return origin[y * step + x] >= kCdcEdgePoint; }
    int32_t Column(int32_t x) const
    {
        int32_t n = 0;
        if (x < 0 || x >= width)
            return 0;
        for (int32_t y = 0; y < height; ++y)
            n += Edge(x, y);
        return n;
    }
    // Rows from .. to inclusive; rows outside the map hold no edge.
    int32_t Rows(int32_t from, int32_t to) const
    {
        int32_t n = 0;
        for (int32_t y = std::max(from, 0); y <= std::min(to, height - 1); ++y)
            for (int32_t x = 0; x < width; ++x)
                n += Edge(x, y);
        return n;
    }
};

// First-edge rows of the columns from, from + step, .. up to `last`.
int32_t Record(const EdgeMap& map, int32_t from, int32_t last, int32_t step, int32_t* xs,
               int32_t* ys)
{
    int32_t count = 0;
    for (int32_t x = from; x <= last; x += step) {
        for (int32_t y = 0; y < map.height; ++y) {
            if (map.Edge(x, y)) {
                xs[count] = x;
                ys[count] = y;
                ++count;
                break;
            }
        }
    }
    return count;
}

// Fills nDocPos_* from the recorded columns; returns the result.
int FindExtent(CDCInfo* pInfo, const EdgeMap& map, int32_t* xs, int32_t* ys)
{
    const int32_t W = map.width, H = map.height;
    int32_t step = std::max(1, W / cdcRound(pInfo->SampleResolution * kColumnsAt100Dpi / 100.0));
    int32_t count = Record(map, 0, W - 1, step, xs, ys);
    if (count < kLeastColumns) {
        const int32_t first = count > 0 ? xs[0] : 0;
        const int32_t last = count > 0 ? xs[count - 1] : 0;
        count = 0;
        if (first < last) {
            step = std::max(1, (last - first) / kFinePasses);
            count = Record(map, first, last, step, xs, ys);
        }
        if (count < kLeastColumns) {
            CDC_LOG(kLogLevel, kCdcUnitFindBoundary, "Warning!! No edge.\n");
            return CDC_NO_EDGE;
        }
    }

    int32_t begin = 0, end = count;  // kept entries [begin, end)
    bool leftKept = false;
    while (end - begin >= 2) {
        if (map.Column(xs[begin] + kTrimOffset) >= kTrimLeastEdges) {
            leftKept = true;
            break;
        }
        ++begin;
    }
    while (leftKept && end - begin >= 2) {
        if (map.Column(xs[end - 1] - kTrimOffset) >= kTrimLeastEdges)
            break;
        --end;
    }

    int64_t rowSum = 0;
    for (int32_t i = begin; i < end; ++i)
        rowSum += ys[i];
    const int64_t meanRow = rowSum / (end - begin);
    if (map.Rows(0, std::min(kTopRows, H) - 1) <= kTopLeastEdges || meanRow >= kTopLeastMean) {
        std::sort(ys + begin, ys + end);
        const int32_t* top = std::lower_bound(ys + begin, ys + end, kTopLeastRow);
        if (top != ys + end)
            pInfo->nDocPos_Top = std::max(*top - kTopLead, 0);
    }

    pInfo->nDocPos_Left = std::max(xs[begin] - step, 0);
    pInfo->nDocPos_Right = std::min(xs[end - 1] + step, W);

    int32_t before = 0;
    for (int32_t y = H; y > 0; y -= kBottomBand) {
        const int32_t band = map.Rows(std::max(y - kBottomBand, 0), y);
        if (band - before > kBottomGrowth) {
            pInfo->nDocPos_Bottom = std::min(y + kBottomBand, H);
            break;
        }
        before = band;
    }
    return CDC_SUCCESS;
}

}  // namespace

int cdcFindInitPositions(CDCInfo* pInfo)
{
    CDC_LOG(kLogLevel, kCdcUnitFindBoundary, "In\n");
    const int32_t W = pInfo->SampleWidth, H = pInfo->SampleHeight;
    const double R = pInfo->SampleResolution;
    pInfo->nDocPos_Top = 1;
    pInfo->nDocPos_Left = 1;
    pInfo->nDocPos_Right = W - 1;
    pInfo->nDocPos_Bottom = H - 1;

    if (pInfo->pEdgeOrigin == nullptr || W < 1 || H < 1 || R <= 0 || pInfo->nEdgeWidthStep < W) {
        CDC_LOG(kCdcLogError, kCdcUnitFindBoundary, "Error!! Wrong parameters.\n");
        return CDC_BAD_PARAMETER;
    }
    int result = CDC_NO_MEMORY;
    const uint64_t entries = static_cast<uint64_t>(std::max(W, H)) + 2;
    CdcScopedBlock<int32_t> xs(entries);
    CdcScopedBlock<int32_t> ys(entries);
    if (!xs || !ys) {
        CDC_LOG(kCdcLogError, kCdcUnitFindBoundary,
                "Error!! - Memory allocated. AllocatedSize=%u\n",
                static_cast<unsigned>(entries * sizeof(int32_t)));
    } else {
        const EdgeMap map{pInfo->pEdgeOrigin, pInfo->nEdgeWidthStep, W, H};
        result = FindExtent(pInfo, map, xs.get(), ys.get());
    }

    if ((pInfo->nDocPos_Bottom - pInfo->nDocPos_Top) / R < kLeastExtentInch) {
        pInfo->nDocPos_Top = 1;
        pInfo->nDocPos_Bottom = H - 1;
    }
    if ((pInfo->nDocPos_Right - pInfo->nDocPos_Left) / R < kLeastExtentInch) {
        pInfo->nDocPos_Left = 1;
        pInfo->nDocPos_Right = W - 1;
    }
    // The whole block, margins included; its rows are the map's line step.
    const int32_t step = pInfo->nEdgeWidthStep;
    MDBG_IMGLv(kDumpLevel, pInfo->pEdgeOrigin - (kCdcEdgeMargin * step + kCdcEdgeMargin), step,
               H + 2 * kCdcEdgeMargin, pInfo->SampleResolution, pInfo->SampleResolution,
               LF_DUMP_GRAY, "LFDeskewCropCont_edgeWhole.tif");
    CDC_LOG(kLogLevel, kCdcUnitFindBoundary, "MSGOut: %d\n", result);
    return result;
}
