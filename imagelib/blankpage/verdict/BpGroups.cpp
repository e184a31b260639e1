// BpGroups - grouping of content points (contract in BpGroups.h).
#include "blankpage/verdict/BpGroups.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint8_t kNothing = 255;
// All eight neighbours are still 255, so nothing is marked around the point.
constexpr int32_t kAllNeighboursEmpty = 8 * 255;
// This is the sum that seven empty neighbours and one 0 (a point not yet grouped) give.
constexpr int32_t kOneNeighbourMarked = 7 * 255;
constexpr int32_t kMarkStep = 10;
// A group's mark is (id x 10 + 20) mod 256. For example, id 1 gives 30, id 23 gives 250, and id 24
// wraps round to 4.
constexpr int32_t kMarkBase = 20;

// The centre is left out; only the eight neighbours are summed.
int32_t NeighbourSum(const uint8_t* K, int32_t w, int32_t x, int32_t y)
{
    int32_t sum = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                sum += K[int64_t{y + dy} * w + x + dx];
    return sum;
}

// The centre is cleared along with its neighbours.
void ClearBlock(uint8_t* K, int32_t w, int32_t x, int32_t y)
{
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            K[int64_t{y + dy} * w + x + dx] = kNothing;
}

// True when the point is dropped.
bool Isolated(uint8_t* K, int32_t w, int32_t x, int32_t y)
{
    const int32_t sum = NeighbourSum(K, w, x, y);
    // A lone point clears only itself.
    if (sum == kAllNeighboursEmpty) {
        K[int64_t{y} * w + x] = kNothing;
        return true;
    }
    // The point and its single neighbour are dropped together.
    if (sum == kOneNeighbourMarked) {
        ClearBlock(K, w, x, y);
        return true;
    }
    return false;
}

// The first group whose seed lies nearer than D, or 0.
int32_t NearGroup(const BpInfoRecord* groups, int32_t nGroups, int32_t x, int32_t y, int32_t D)
{
    // Distance is measured in steps across and down to the group's seed, not to its box. The first
    // group within D wins, even if a later one is nearer.
    for (int32_t id = 1; id <= nGroups; ++id) {
        const int32_t* g = groups[id].lWord;
        if (std::abs(x - g[kBpGroupSeedX]) + std::abs(y - g[kBpGroupSeedY]) < D)
            return id;
    }
    return 0;
}

}  // namespace

void bpGroupPoints(BpCall* pCall, int32_t count, bool isolationFilter)
{
    BpCall& call = *pCall;
    BpVerdictValues& V = call.verdict;
    const int32_t w = call.w;
    const int32_t D = std::max(call.derived.W_dif8, call.derived.H_dif8);
    V.nGroups = 0;
    V.InfoDataClassNumMax = 0;
    V.nLargestGroup = 0;
    // Every point may open a group, and ids start at 1.
    count = std::min(count, kBpMostRecordedPoints);
    for (int32_t p = 0; p < count; ++p) {
        int32_t* point = call.BPInfoData[p].lWord;
        const int32_t x = point[kBpPointX], y = point[kBpPointY];
        // Isolated rewrites K while earlier points already carry group marks. The result therefore
        // depends on the order of the points.
        if (isolationFilter && Isolated(call.K, w, x, y))
            continue;
        int32_t id = NearGroup(call.BPInfoClass, V.nGroups, x, y, D);
        int32_t* g = nullptr;
        if (id != 0) {
            g = call.BPInfoClass[id].lWord;
            ++g[kBpGroupCount];
            g[kBpGroupMinX] = std::min(g[kBpGroupMinX], x);
            g[kBpGroupMinY] = std::min(g[kBpGroupMinY], y);
            g[kBpGroupMaxX] = std::max(g[kBpGroupMaxX], x);
            g[kBpGroupMaxY] = std::max(g[kBpGroupMaxY], y);
        } else {
            id = ++V.nGroups;
            g = call.BPInfoClass[id].lWord;
            g[kBpGroupCount] = 1;
            g[kBpGroupSeedX] = g[kBpGroupMinX] = g[kBpGroupMaxX] = x;
            g[kBpGroupSeedY] = g[kBpGroupMinY] = g[kBpGroupMaxY] = y;
        }
        point[kBpPointGroup] = id;
        call.K[int64_t{y} * w + x] = static_cast<uint8_t>((id * kMarkStep + kMarkBase) % 256);
        // The strict > keeps the earlier group when two groups tie for the largest count.
        if (g[kBpGroupCount] > V.InfoDataClassNumMax) {
            V.InfoDataClassNumMax = g[kBpGroupCount];
            V.nLargestGroup = id;
        }
    }
}
