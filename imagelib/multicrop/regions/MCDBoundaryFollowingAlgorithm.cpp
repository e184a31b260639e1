// MCDBoundaryFollowingAlgorithm - the region finder's entry: from the
// smoothed backing mark to one record a document, the steps in order, the
// lists and the log.
//
// The steps: trace the outlines (the region map keeps every accepted one),
// bound them, drop regions inside others, drop dark stripes along the
// edges, run the edge detector on each region and drop those it could not
// follow, join pieces of one document, drop regions inside others again,
// apply the crop adjustments, drop what is 10 mm or less, keep the page
// bounds on the page. Lists the caller left NULL are allocated here and
// become the caller's; each allocation is counted in the caller's byte
// count and peak. A failed allocation takes back what this call allocated
// and answers -2, which the driver reports as its own allocation failure.
// Every line goes to the default log with the step prefix at the step
// level, under this unit's name; the run time at the run-time level.
#include "multicrop/regions/McdRegionFinder.h"

#include "frame/Public.h"
#include "multicrop/edges/McdEdgeState.h"
#include "multicrop/records/McdLog.h"
#include "multicrop/records/McdResults.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr int32_t kMcdPointListSlack = 10;  // point-list entries beyond the trace limit
constexpr int32_t kMcdCornerValues = 4;     // corners and lines: four doubles a region
constexpr int32_t kMcdFound = 0, kMcdNoneFound = 1, kMcdNoMemory = -2;
constexpr const char* kMcdNoDocument = "Didn't find out any doc!:";

// The caller's lists this call allocated, and the byte count with its peak.
class McdListKeeper {
public:
    McdListKeeper(uint32_t* size, uint32_t* peak) : size_(size), peak_(peak) {}

    // Allocates count zero-filled entries into *list when it is NULL;
    // false when the allocation fails. No block for 0 entries.
    template <typename T>
    bool Provide(T** list, int64_t count)
    {
        if (*list != nullptr || count <= 0)
            return true;
        T* block = Allocate<T>(count);
        if (block == nullptr)
            return false;
        *list = block;
        Own(list);
        return true;
    }
    // A working block of count zero-filled entries, counted; NULL on failure.
    template <typename T>
    T* Allocate(int64_t count)
    {
        const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(T);
        void* block = LFAllocateSize(nullptr, bytes, LF_ALLOC_ZEROFILL);
        if (block != nullptr)
            Add(bytes);
        return static_cast<T*>(block);
    }
    void Add(uint64_t bytes)
    {
        *size_ += static_cast<uint32_t>(bytes);
        *peak_ = std::max(*peak_, *size_);
    }
    void Subtract(uint64_t bytes) { *size_ -= static_cast<uint32_t>(bytes); }
    // Releases every list this call allocated and clears its pointer.
    void ReleaseOwned()
    {
        for (int32_t** list : ints_)
            if (list != nullptr)
                MCDFreeMemoryInt(list);
        for (double** list : doubles_)
            if (list != nullptr)
                MCDFreeMemoryDouble(list);
    }

private:
    void Own(int32_t** list) { *std::find(std::begin(ints_), std::end(ints_), nullptr) = list; }
    void Own(double** list)
    {
        *std::find(std::begin(doubles_), std::end(doubles_), nullptr) = list;
    }

    uint32_t* size_;
    uint32_t* peak_;
    int32_t** ints_[9] = {};    // area_label, the four bounds, str_x ... end_y
    double** doubles_[5] = {};  // theta, slope, intercept, point_x, point_y
};

void mcdLogCount(int line, const char* message, int32_t count)
{
    MDBG(kMcdLogStep, "", kMcdStepPrefix, "\n [%s:%d] \n %s \n (*area_num): %d\n", kMcdUnitBoundary,
         line, message, count);
}

void mcdLogRecords(int line, const McdRegions& r)
{
    for (int32_t i = 0; i < r.count; ++i)
        MDBG(kMcdLogStep, "", kMcdStepPrefix,
             "\n [%s:%d] \n *(*str_x+%d): %d\n *(*str_y+%d): %d\n *(*end_x+%d): %d\n"
             " *(*end_y+%d): %d\n *(*min_x+%d): %d\n *(*min_y+%d): %d\n *(*max_x+%d): %d\n"
             " *(*max_y+%d): %d\n *(*theta+%d): %f\n",
             kMcdUnitBoundary, line, i, r.str_x[i], i, r.str_y[i], i, r.end_x[i], i, r.end_y[i], i,
             r.min_x[i], i, r.min_y[i], i, r.max_x[i], i, r.max_y[i], i, r.theta[i]);
}

}  // namespace

int32_t MCDBoundaryFollowingAlgorithm(
    const uint8_t* Erosion_image, int32_t label_width, int32_t label_height, int32_t** max_x,
    int32_t** max_y, int32_t** min_x, int32_t** min_y, uint8_t* label_image, void* unused9,
    void* unused10, double** point_x, double** point_y, int32_t* area_num, int32_t** str_x,
    int32_t** str_y, int32_t** end_x, int32_t** end_y, double** theta, double** slope,
    double** intercept, double ScaleRatio_X, double ScaleRatio_Y, int32_t** area_label,
    int32_t IsAutoCrop, int32_t option, double left_reduce_px, double up_reduce_px,
    double right_reduce_px, double down_reduce_px, int32_t resolution_X, int32_t resolution_Y,
    double between_two_doc_dist_mm, const uint8_t* gray_image, int32_t xsize, int32_t ysize,
    uint32_t* memory_size, uint32_t* max_memory_size, int32_t debug_level, int32_t background_in,
    int32_t loose_mode, const uint8_t* scale_image, int32_t scale_Width, int32_t scale_Height,
    int32_t adjcrop_top, int32_t adjcrop_bottom, int32_t adjcrop_left, int32_t adjcrop_right)
{
    static_cast<void>(unused9);
    static_cast<void>(unused10);
    static_cast<void>(IsAutoCrop);
    const uint16_t resX = static_cast<uint16_t>(resolution_X);
    const uint16_t resY = static_cast<uint16_t>(resolution_Y);
    const bool loose = static_cast<uint8_t>(loose_mode) == 1;
    const McdPage page{resX, resY, xsize, ysize};

    McdStarts starts;
    McdListKeeper keeper(memory_size, max_memory_size);
    int32_t* flag2 = nullptr;
    const auto noMemory = [&]() {
        keeper.ReleaseOwned();
        MCDFreeMemoryInt(&flag2);
        *area_num = 0;
        return kMcdNoMemory;
    };
    // The two returns without a document differ only by a trailing blank.
    const auto noneFound = [&](int line, bool afterNesting) {
        MCDFreeMemoryInt(area_label);
        MCDFreeMemoryInt(&flag2);
        MCDFreeMemoryInt(max_x);
        MCDFreeMemoryInt(max_y);
        MCDFreeMemoryInt(min_x);
        MCDFreeMemoryInt(min_y);
        *area_num = 0;
        if (afterNesting)
            MDBG(kMcdLogStep, "", kMcdStepPrefix, "\n [%s:%d] \n %s \n ", kMcdUnitBoundary, line,
                 kMcdNoDocument);
        else
            MDBG(kMcdLogStep, "", kMcdStepPrefix, "\n [%s:%d] \n %s \n", kMcdUnitBoundary, line,
                 kMcdNoDocument);
        return kMcdNoneFound;
    };

    // Discovery.
    McdTraceMaps maps;
    maps.mask = Erosion_image;
    maps.width = label_width;
    maps.height = label_height;
    maps.labels = label_image;
    maps.traceLimit = mcdTraceLimit(label_width, label_height);
    const int64_t pointEntries = int64_t{maps.traceLimit} + kMcdPointListSlack;
    maps.points = keeper.Allocate<int32_t>(pointEntries);
    if (maps.points == nullptr)
        return noMemory();
    McdStepLog log("MCDBoundaryFollowingAlgorithm", "MCDBFA", kMcdUnitBoundary, __LINE__);
    std::memset(label_image, kMcdNoOutline, static_cast<size_t>(label_width) * label_height);
    mcdDiscoverRegions(maps, mcdLeastOutline(loose, ScaleRatio_X, resX), starts, area_num);
    MDBG(kMcdLogStep, "", kMcdStepPrefix, "\n [%s:%d] \n (*area_num): %d\n", kMcdUnitBoundary,
         __LINE__, *area_num);
    if (nDebugLevel > 1)
        for (int32_t k = 0; k < *area_num; ++k)
            MDBG(kMcdLogStep, "", kMcdStepPrefix,
                 "\n [%s:%d] \n start_point_x: %d\n start_point_y: %d\n", kMcdUnitBoundary,
                 __LINE__, starts.x[k], starts.y[k]);
    MCDFreeMemoryInt(&maps.points);
    keeper.Subtract(static_cast<uint64_t>(pointEntries) * sizeof(int32_t));

    // Bounds on the map; regions inside others.
    const int32_t found = *area_num;
    if (!keeper.Provide(area_label, found) || !keeper.Provide(max_x, found) ||
        !keeper.Provide(max_y, found) || !keeper.Provide(min_x, found) ||
        !keeper.Provide(min_y, found))
        return noMemory();
    if (found > 0 && (flag2 = keeper.Allocate<int32_t>(found)) == nullptr)
        return noMemory();
    McdRegions r;
    r.area_label = *area_label;
    r.min_x = *min_x;
    r.min_y = *min_y;
    r.max_x = *max_x;
    r.max_y = *max_y;
    r.count = found;
    mcdBoundRegions(label_image, label_width, label_height, starts, r, flag2);
    mcdRemoveNested(r, McdCompaction::BoundsAndLabels);
    *area_num = r.count;
    mcdLogCount(__LINE__, "Find doc cantain to another 1 :", r.count);
    if (r.count == 0)
        return noneFound(__LINE__, true);

    const int32_t n = r.count;
    if (!keeper.Provide(theta, n) || !keeper.Provide(slope, int64_t{n} * kMcdCornerValues) ||
        !keeper.Provide(intercept, int64_t{n} * kMcdCornerValues) ||
        !keeper.Provide(point_x, int64_t{n} * kMcdCornerValues) ||
        !keeper.Provide(point_y, int64_t{n} * kMcdCornerValues) || !keeper.Provide(str_x, n) ||
        !keeper.Provide(str_y, n) || !keeper.Provide(end_x, n) || !keeper.Provide(end_y, n))
        return noMemory();
    r.str_x = *str_x;
    r.str_y = *str_y;
    r.end_x = *end_x;
    r.end_y = *end_y;
    r.theta = *theta;

    // Dark stripes along the test area's edges.
    McdStripeProbe probe;
    probe.mapWidth = label_width;
    probe.mapHeight = label_height;
    probe.bandX = mcdEdgeBand(resX, ScaleRatio_X);
    probe.bandY = mcdEdgeBand(resY, ScaleRatio_Y);
    probe.scale_image = scale_image;
    probe.scale_Width = scale_Width;
    probe.scale_Height = scale_Height;
    probe.left_reduce_px = left_reduce_px;
    probe.up_reduce_px = up_reduce_px;
    mcdDropDarkStripes(r, probe);
    *area_num = r.count;

    // The edge detector on every region; those it could not follow go.
    for (int32_t i = 0; i < r.count; ++i)
        MCDDetectEdgePartition(label_image, label_width, label_height, r.max_x, r.max_y, r.min_x,
                               r.min_y, i, r.area_label, r.theta, *point_x, *point_y, r.str_x,
                               r.str_y, r.end_x, r.end_y, *slope, *intercept, ScaleRatio_X,
                               ScaleRatio_Y, option, left_reduce_px, up_reduce_px, right_reduce_px,
                               down_reduce_px, resX, resY, gray_image, xsize, ysize, debug_level,
                               static_cast<uint8_t>(background_in));
    mcdDropUnfollowed(r);

    // Pieces of one document; regions inside others once more.
    if (between_two_doc_dist_mm != 0.0 && r.count >= 2)
        mcdMergePieces(r, page, between_two_doc_dist_mm, loose);
    mcdLogCount(__LINE__, "Find doc. that may be the same one! :", r.count);
    if (nDebugLevel > 1)
        mcdLogRecords(__LINE__, r);
    mcdRemoveNested(r, McdCompaction::FramesAndLabels);
    if (nDebugLevel > 1) {
        mcdLogCount(__LINE__, "Find doc cantain to another 2 :", r.count);
        mcdLogRecords(__LINE__, r);
    }

    // The caller's adjustments and the last filters.
    mcdAdjustCrop(r, page, McdAdjCrop{adjcrop_top, adjcrop_bottom, adjcrop_left, adjcrop_right});
    mcdDropSmall(r, page);
    mcdClampToPage(r, page);
    *area_num = r.count;
    if (r.count == 0)
        return noneFound(__LINE__, false);

    MCDFreeMemoryInt(&flag2);
    keeper.Subtract(static_cast<uint64_t>(r.count) * sizeof(int32_t));
    log.Finish(__LINE__);
    return kMcdFound;
}
