// McdRegionBounds - the regions' boxes on the map, and the removal of a
// region from the lists.
//
//   mcdRemoveRegion   moves the later entries of the chosen lists down
//   mcdBoundRegions   the boxes from the labelled outlines
//   mcdRemoveNested   regions lying inside others removed
//   mcdDropUnfollowed regions the edge detector gave up on removed
//
// A region is removed by moving the later entries of some lists down one
// place; which lists depends on the stage (McdCompaction): the corner,
// line and label lists keep the numbering of the edge-detection calls.
#include "multicrop/regions/McdRegionFinder.h"

#include "multicrop/records/McdLog.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

template <typename T>
void mcdMoveDown(T* list, int32_t index, int32_t count)
{
    std::copy(list + index + 1, list + count, list + index);
}

// Box k inside box j widened by one pixel on every side.
bool mcdInsideWidened(const McdRegions& r, int32_t k, int32_t j)
{
    return r.max_x[k] <= r.max_x[j] + 1 && r.max_y[k] <= r.max_y[j] + 1 &&
           r.min_x[k] >= r.min_x[j] - 1 && r.min_y[k] >= r.min_y[j] - 1;
}

}  // namespace

void mcdRemoveRegion(McdRegions& r, int32_t index, McdCompaction lists)
{
    const int32_t n = r.count;
    for (int32_t* list : {r.min_x, r.min_y, r.max_x, r.max_y})
        mcdMoveDown(list, index, n);
    if (lists != McdCompaction::Frames)
        mcdMoveDown(r.area_label, index, n);
    if (lists != McdCompaction::BoundsAndLabels) {
        for (int32_t* list : {r.str_x, r.str_y, r.end_x, r.end_y})
            mcdMoveDown(list, index, n);
        mcdMoveDown(r.theta, index, n);
    }
    --r.count;
}

void mcdBoundRegions(uint8_t* labels, int32_t width, int32_t height, const McdStarts& starts,
                     McdRegions& r, int32_t* flag2)
{
    // The first region carrying each label value; -1 for none.
    int32_t regionOf[256];
    std::fill(std::begin(regionOf), std::end(regionOf), -1);
    for (int32_t k = r.count - 1; k >= 0; --k) {
        r.area_label[k] = starts.label[k];
        if (starts.label[k] >= 0 && starts.label[k] <= 255)
            regionOf[starts.label[k]] = k;
    }
    std::fill(flag2, flag2 + r.count, 0);
    for (int32_t k = 0; k < r.count; ++k)
        r.min_x[k] = r.min_y[k] = r.max_x[k] = r.max_y[k] = 0;

    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = labels + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t k = regionOf[row[x]];
            if (k < 0) {
                row[x] = kMcdNoOutline;
                continue;
            }
            if (flag2[k] == 0) {
                // The box opens at the start point; this pixel is not taken in.
                r.min_x[k] = r.max_x[k] = starts.x[k];
                r.min_y[k] = r.max_y[k] = starts.y[k];
                flag2[k] = 1;
                continue;
            }
            r.min_x[k] = std::min(r.min_x[k], x);
            r.max_x[k] = std::max(r.max_x[k], x);
            r.min_y[k] = std::min(r.min_y[k], y);
            r.max_y[k] = std::max(r.max_y[k], y);
        }
    }
    if (nDebugLevel > 1)
        for (int32_t k = 0; k < r.count; ++k)
            MDBG(kMcdLogStep, "", kMcdStepPrefix,
                 "\n [%s:%d] \n flag2: %d\n min_x: %d\n min_y: %d\n max_x: %d\n max_y: %d\n",
                 kMcdUnitBoundary, __LINE__, flag2[k], r.min_x[k], r.min_y[k], r.max_x[k],
                 r.max_y[k]);
    std::fill(flag2, flag2 + r.count, 0);
}

void mcdRemoveNested(McdRegions& r, McdCompaction lists)
{
    int32_t k = 1;
    while (k < r.count) {
        bool removed = false;
        for (int32_t j = 0; j < k && !removed; ++j) {
            if (mcdInsideWidened(r, k, j)) {
                mcdRemoveRegion(r, k, lists);
                removed = true;
            } else if (mcdInsideWidened(r, j, k)) {
                mcdRemoveRegion(r, j, lists);
                removed = true;
            }
        }
        // A removal leaves k as it is: the pass goes on with whatever
        // region index k now holds, from j = 0.
        if (!removed)
            ++k;
    }
}

void mcdDropUnfollowed(McdRegions& r)
{
    mcdRemoveWhere(r, McdCompaction::Frames,
                   [&](int32_t i) { return r.end_x[i] < r.str_x[i] || r.end_y[i] < r.str_y[i]; });
}
