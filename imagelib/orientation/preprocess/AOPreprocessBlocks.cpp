// AOPreprocessBlocks - which blocks a page has and in which order the
// driver reads them.
//
//   AOP_ProcessingBlocksOrder            geometry, states, centre-out order
//   AOP_ReorderBlocksForBlackBackground  the inverted pass's order by holes
//   aoLogPreprocessCrash                 the unit's allocation-failure line
//
// Method: the blocks are laid in raster order and their centres measured
// against nine reference points, the page centre and eight points at
// the sixths of the page; the order takes the untaken block nearest to
// each point in turn, so the first blocks read lie spread over the page,
// starting at its centre. Squared distances are 64-bit: the same order
// as 32 bits wherever those are exact, and defined for every page.
// The inverted pass prefers blocks rich in holes: white text on a dark
// ground traces its letters as holes of the ground in the normal pass.
#include "orientation/preprocess/AOPreprocess.h"

#include "frame/Public.h"
#include "frame/debug.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr const char* kUnit = "AOPreprocess";
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

struct Geometry {
    int32_t step;
    int64_t size;  // block width and height
    int64_t columns;
    int64_t rows;
    int64_t count;
};

// ceiling(extent / size), none for an empty extent.
int64_t BlocksAcross(int32_t extent, int64_t size)
{
    return extent > 0 ? (extent + size - 1) / size : 0;
}

Geometry PageGeometry(int32_t width, int32_t height, int32_t resolution)
{
    Geometry g{};
    g.step = resolution > AOP_BASE_RESOLUTION ? resolution / AOP_BASE_RESOLUTION : 1;
    g.size = int64_t{AO_CANVAS_SIZE} * g.step;
    g.columns = BlocksAcross(width, g.size);
    g.rows = BlocksAcross(height, g.size);
    g.count = g.columns * g.rows;
    return g;
}

// Every block's box and the count fit the records' int32.
bool LayoutFits(const Geometry& g)
{
    return g.size <= kInt32Max && g.count <= kInt32Max && g.columns * g.size - 1 <= kInt32Max &&
           g.rows * g.size - 1 <= kInt32Max;
}

template <typename T>
T* AllocateZeroed(int64_t count)
{
    return static_cast<T*>(
        LFAllocateSize(nullptr, static_cast<uint64_t>(count) * sizeof(T), LF_ALLOC_ZEROFILL));
}

struct Box {
    int32_t strX, strY, endX, endY;
};

bool Disjoint(const AOPBlock& b, const Box& a)
{
    return b.strX > a.endX || b.endX < a.strX || b.strY > a.endY || b.endY < a.strY;
}

bool Within(const AOPBlock& b, const Box& a)
{
    return b.strX >= a.strX && b.endX <= a.endX && b.strY >= a.strY && b.endY <= a.endY;
}

int32_t BlockState(const AOPBlock& b, const Box& assigned, const Box& avoided)
{
    if (Disjoint(b, assigned) || Within(b, avoided))
        return AOP_BLOCK_SKIPPED;
    if (Within(b, assigned) && Disjoint(b, avoided))
        return AOP_BLOCK_WHOLE;
    return AOP_BLOCK_PARTIAL;
}

// A reference point's coordinate: the page's half, first sixth or fifth
// sixth across that axis.
enum Sixth { kHalf, kOneSixth, kFiveSixths };

struct ReferencePoint {
    Sixth x, y;
};

// The reference points in the order they take turns.
constexpr ReferencePoint kTurns[AOP_REFERENCE_POINTS] = {
    {kHalf, kHalf},              // centre
    {kHalf, kOneSixth},          // top
    {kHalf, kFiveSixths},        // bottom
    {kOneSixth, kHalf},          // left
    {kFiveSixths, kHalf},        // right
    {kOneSixth, kOneSixth},      // top left
    {kFiveSixths, kFiveSixths},  // bottom right
    {kFiveSixths, kOneSixth},    // top right
    {kOneSixth, kFiveSixths}};   // bottom left

int64_t At(Sixth where, int32_t extent)
{
    const int64_t e = extent;
    if (where == kHalf)
        return e / 2;
    if (where == kOneSixth)
        return e / 6;
    return 5 * e / 6;
}

// The order's work arrays; whichever exist go back when it ends.
struct OrderScratch {
    int32_t* order = nullptr;
    int32_t* taken = nullptr;
    int64_t* distances[AOP_REFERENCE_POINTS] = {};

    ~OrderScratch()
    {
        FreeMemory(order);
        FreeMemory(taken);
        for (int64_t* d : distances)
            FreeMemory(d);
    }
};

// Fills scratch.order with raster indices in processing order; the blocks
// hold their raster centres. false after logging a failed allocation.
bool OrderBlocks(const AOPBlock* raster, int32_t count, int32_t width, int32_t height,
                 OrderScratch& scratch)
{
    scratch.order = AllocateZeroed<int32_t>(count);
    if (scratch.order == nullptr) {
        aoLogPreprocessCrash(__LINE__);
        return false;
    }
    scratch.taken = AllocateZeroed<int32_t>(count);
    if (scratch.taken == nullptr) {
        aoLogPreprocessCrash(__LINE__);
        return false;
    }
    for (int32_t t = 0; t < AOP_REFERENCE_POINTS; ++t) {
        int64_t* d = AllocateZeroed<int64_t>(count);
        if (d == nullptr) {
            aoLogPreprocessCrash(__LINE__);
            return false;
        }
        scratch.distances[t] = d;
        const int64_t x = At(kTurns[t].x, width);
        const int64_t y = At(kTurns[t].y, height);
        for (int32_t k = 0; k < count; ++k) {
            const int64_t dx = raster[k].centreX - x;
            const int64_t dy = raster[k].centreY - y;
            d[k] = dx * dx + dy * dy;
        }
    }
    int32_t turn = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t* d = scratch.distances[turn];
        int32_t nearest = -1;
        for (int32_t k = 0; k < count; ++k) {
            if (scratch.taken[k] == 0 && (nearest < 0 || d[k] < d[nearest]))
                nearest = k;
        }
        scratch.order[i] = nearest;
        scratch.taken[nearest] = 1;
        turn = (turn + 1) % AOP_REFERENCE_POINTS;
    }
    return true;
}

// The hole-count classes of the inverted pass, in the order they are placed.
bool ManyHolesFewerShapes(const AOPBlockInfo& r)
{
    return r.innerCount >= 49 && r.innerCount <= 179 && r.innerCount >= r.outerCount;
}
bool ManyHolesMoreShapes(const AOPBlockInfo& r)
{
    return r.innerCount >= 49 && r.innerCount <= 179 && r.innerCount < r.outerCount;
}
bool SomeHoles(const AOPBlockInfo& r)
{
    return r.innerCount >= 17 && r.innerCount <= 48;
}
bool VeryManyHoles(const AOPBlockInfo& r)
{
    return r.innerCount >= 180 && r.innerCount <= 384;
}
bool CrowdedHoles(const AOPBlockInfo& r)
{
    return r.innerCount > 384;
}
bool AnyHole(const AOPBlockInfo& r)
{
    return r.innerCount >= 1;
}

constexpr bool (*kHoleClasses[])(const AOPBlockInfo&) = {
    ManyHolesFewerShapes, ManyHolesMoreShapes, SomeHoles, VeryManyHoles, CrowdedHoles, AnyHole};

}  // namespace

void aoLogPreprocessCrash(int32_t lLine)
{
    MDBG(1, AOP_DEBUG_LOG, "", "Crashed. [%s, %d]\n", kUnit, lLine);
}

int32_t aoProcessingBlocksOrder(int32_t ImgW, int32_t ImgH, int32_t Res, int32_t AssignedAreaStrX,
                                int32_t AssignedAreaStrY, int32_t AssignedAreaEndX,
                                int32_t AssignedAreaEndY, int32_t AvoidAreaStrX,
                                int32_t AvoidAreaStrY, int32_t AvoidAreaEndX, int32_t AvoidAreaEndY,
                                int32_t* pStep, int32_t* pBlockWidth, int32_t* pBlockHeight,
                                AOPBlock** ppBlocks, int32_t* pBlockCount)
{
    const Geometry g = PageGeometry(ImgW, ImgH, Res);
    const bool fits = LayoutFits(g);
    *pStep = g.step;
    *pBlockWidth = *pBlockHeight = g.size <= kInt32Max ? static_cast<int32_t>(g.size) : 0;
    *pBlockCount = fits ? static_cast<int32_t>(g.count) : 0;

    AOPBlock* blocks = fits ? AllocateZeroed<AOPBlock>(g.count) : nullptr;
    *ppBlocks = blocks;
    if (blocks == nullptr) {
        aoLogPreprocessCrash(__LINE__);
        return -1;
    }
    const auto count = static_cast<int32_t>(g.count);
    const auto size = static_cast<int32_t>(g.size);
    const auto columns = static_cast<int32_t>(g.columns);
    const int32_t half = size / 2;
    for (int32_t k = 0; k < count; ++k) {
        blocks[k].centreX = half + (k % columns) * size;
        blocks[k].centreY = half + (k / columns) * size;
    }

    OrderScratch scratch;
    if (!OrderBlocks(blocks, count, ImgW, ImgH, scratch))
        return -1;

    const Box assigned{AssignedAreaStrX, AssignedAreaStrY, AssignedAreaEndX, AssignedAreaEndY};
    const Box avoided{AvoidAreaStrX, AvoidAreaStrY, AvoidAreaEndX, AvoidAreaEndY};
    for (int32_t i = 0; i < count; ++i) {
        // The raster block's box, from its index: its centre is no longer
        // in the list once an earlier record has been rewritten.
        const int32_t k = scratch.order[i];
        AOPBlock& b = blocks[i];
        b.strX = (k % columns) * size;
        b.strY = (k / columns) * size;
        b.endX = b.strX + size - 1;
        b.endY = b.strY + size - 1;
        b.centreX = b.strX + half;
        b.centreY = b.strY + half;
        b.state = BlockState(b, assigned, avoided);
    }
    return 0;
}

void aoReorderBlocksForBlackBackground(AOPBlockInfoTable* pTable)
{
    AOPBlockInfo* records = pTable->entries;
    const int32_t n = pTable->count;
    int32_t placed = 0;
    for (const auto takes : kHoleClasses) {
        if (placed >= n)
            break;
        for (int32_t i = placed; i < n; ++i) {
            if (takes(records[i])) {
                std::swap(records[i], records[placed]);
                ++placed;
            }
        }
    }
    pTable->count = placed;
}

extern "C" {

int32_t AOP_ProcessingBlocksOrder(int32_t ImgW, int32_t ImgH, int32_t Res, int32_t AssignedAreaStrX,
                                  int32_t AssignedAreaStrY, int32_t AssignedAreaEndX,
                                  int32_t AssignedAreaEndY, int32_t AvoidAreaStrX,
                                  int32_t AvoidAreaStrY, int32_t AvoidAreaEndX,
                                  int32_t AvoidAreaEndY, int32_t* pStep, int32_t* pBlockWidth,
                                  int32_t* pBlockHeight, AOPBlock** ppBlocks, int32_t* pBlockCount)
{
    if (pStep == nullptr || pBlockWidth == nullptr || pBlockHeight == nullptr ||
        ppBlocks == nullptr || pBlockCount == nullptr)
        return -1;
    return aoProcessingBlocksOrder(ImgW, ImgH, Res, AssignedAreaStrX, AssignedAreaStrY,
                                   AssignedAreaEndX, AssignedAreaEndY, AvoidAreaStrX, AvoidAreaStrY,
                                   AvoidAreaEndX, AvoidAreaEndY, pStep, pBlockWidth, pBlockHeight,
                                   ppBlocks, pBlockCount);
}

int32_t AOP_ReorderBlocksForBlackBackground(AOPBlockInfoTable* pTable)
{
    if (pTable == nullptr || (pTable->entries == nullptr && pTable->count > 0))
        return -1;
    aoReorderBlocksForBlackBackground(pTable);
    return 0;
}

}  // extern "C"
