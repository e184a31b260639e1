#include "crop/border/CdcRotatedBorder.h"

#include "crop/border/CdcBorderSearch.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kLogLevel = kCdcLogSettings;
// Below this skew (degrees) no document corner leaves the image.
constexpr double kLeastAngle = 0.1;

// One image side seen as a line of `length` pixels: pixel (along, inward)
// maps to the map position of that side.
struct Side {
    CdcEdgeMapView map;
    int32_t length;
    int kind;  // CdcBorderRecord

    uint8_t At(int32_t along, int32_t inward) const
    {
        switch (kind) {
        case kCdcBorderTop:
            return map.At(along, inward);
        case kCdcBorderBottom:
            return map.At(along, map.height - 1 - inward);
        case kCdcBorderLeft:
            return map.At(inward, along);
        default:
            return map.At(map.width - 1 - inward, along);
        }
    }
};

// Strong pixels met on `rows` steps from `end` along the run (direction
// +1 or -1) and inward.
int32_t StrongPixels(const Side& side, int32_t end, int direction, int rows)
{
    int32_t strong = 0;
    for (int32_t step = 0; step < rows; ++step)
        strong += side.At(end + direction * step, step) > kCdcStrongEdge;
    return strong;
}

// Splits the side's outer line into runs and stores, for every run longer
// than minRun, the strong pixels at its first (fromFirst) or last pixel.
void Collect(const Side& side, bool fromFirst, int32_t* profile, int rows, int gap, int minRun)
{
    int32_t along = 0;
    while (along < side.length) {
        if (side.At(along, 0) == 0) {
            ++along;
            continue;
        }
        const int32_t first = along;
        int32_t last = along;
        for (int32_t next = along + 1; next < side.length && next - last - 1 <= gap; ++next)
            if (side.At(next, 0) != 0)
                last = next;
        if (last - first + 1 > minRun) {
            const int32_t end = fromFirst ? first : last;
            profile[end] = StrongPixels(side, end, fromFirst ? 1 : -1, rows);
        }
        along = last + 1;
    }
}

}  // namespace

int cdcCompensateRotatedBorder(const uint8_t* pEdge, int width, int height, int edgeStep,
                               double angle, int32_t* top, int32_t* left, int32_t* right,
                               int32_t* bottom, int rows, int gap, int minRun)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitCropping, "Out");
    CDC_LOG(kLogLevel, kCdcUnitCropping, "In\n");
    if (top == nullptr || left == nullptr || right == nullptr || bottom == nullptr) {
        CDC_LOG(kCdcLogError, kCdcUnitCropping, "Error!! Wrong parameters - Null pointers.\n");
        return cdcLogResult(site, CDC_NO_MEMORY);
    }
    if (width >= 1 && height >= 1) {
        std::memset(top, 0, sizeof(int32_t) * static_cast<size_t>(width));
        std::memset(bottom, 0, sizeof(int32_t) * static_cast<size_t>(width));
        std::memset(left, 0, sizeof(int32_t) * static_cast<size_t>(height));
        std::memset(right, 0, sizeof(int32_t) * static_cast<size_t>(height));
    }
    if (std::fabs(angle) < kLeastAngle)
        return cdcLogResult(site, CDC_SUCCESS);
    if (pEdge == nullptr || width < minRun || height < minRun || edgeStep < width) {
        CDC_LOG(kCdcLogError, kCdcUnitCropping, "Error!! Wrong parameters - Bad edge image.\n");
        return cdcLogResult(site, CDC_BAD_PARAMETER);
    }
    if (gap >= minRun || rows >= minRun) {
        CDC_LOG(kCdcLogError, kCdcUnitCropping, "Error!! Wrong parameters.\n");
        return cdcLogResult(site, CDC_BAD_PARAMETER);
    }
    // rows < minRun < run length keeps every step inside the run.
    const CdcEdgeMapView map{pEdge, width, height, edgeStep};
    const bool positive = angle > 0;
    Collect(Side{map, width, kCdcBorderTop}, positive, top, rows, gap, minRun);
    Collect(Side{map, width, kCdcBorderBottom}, !positive, bottom, rows, gap, minRun);
    Collect(Side{map, height, kCdcBorderLeft}, !positive, left, rows, gap, minRun);
    Collect(Side{map, height, kCdcBorderRight}, positive, right, rows, gap, minRun);
    return cdcLogResult(site, CDC_SUCCESS);
}
