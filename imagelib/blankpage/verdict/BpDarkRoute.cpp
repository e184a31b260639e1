// BpDarkRoute - the dark-page route (contract in BpDarkRoute.h).
//
// A box is the group's box grown by 3 on every side and kept inside the
// interior. Its rows step from S(x, y) to S(x + 1, y); its columns to
// S(x, y + 1) for the largest group, and to the lower-right neighbour
// S(x + 1, y + 1) for the others.
#include "blankpage/verdict/BpDarkRoute.h"

#include "blankpage/entry/BpLog.h"
#include "blankpage/verdict/BpGroups.h"
#include "frame/Public.h"
#include "frame/debug.h"

#include "lumenforge.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kStretchOffset = 10;        // c lies this far below the reference level
constexpr int32_t kStretchLowReference = 10;  // at or below: the fixed stretch
constexpr int32_t kFixedC = 50;
constexpr int32_t kFixedK = 5222;
constexpr double kStretchTop = 255.0;
constexpr double kFixedPointOne = 1024.0;
constexpr int kFixedPointShift = 10;
constexpr int32_t kInkBelow = 221;  // a stretched level below this is ink

constexpr int32_t kExtremeLeastPoints = 21;
constexpr int32_t kLeastPoints = 15;
constexpr int32_t kLeastLargestGroup = 15;
constexpr int32_t kBoxGrowth = 3;
constexpr int32_t kLeastStepsInLine = 4;  // a line counts with more than 3 steps
constexpr int32_t kLeastOtherGroup = 20;  // smaller groups are not looked at

struct Box {
    int32_t left, top, right, bottom;
};

Box GroupBox(const BpCall& call, int32_t id)
{
    const int32_t* g = call.BPInfoClass[id].lWord;
    const int32_t m = call.EdgeMargin;
    Box b{std::max(g[kBpGroupMinX] - kBoxGrowth, m), std::max(g[kBpGroupMinY] - kBoxGrowth, m),
          g[kBpGroupMaxX] + kBoxGrowth, g[kBpGroupMaxY] + kBoxGrowth};
    if (b.right >= call.w - m)
        b.right = call.w - 1 - m;
    if (b.bottom >= call.h - m)
        b.bottom = call.h - 1 - m;
    return b;
}

bool Steps(uint8_t a, uint8_t b, int32_t threshold)
{
    return std::abs(int32_t{a} - int32_t{b}) > threshold;
}

// Rows of the box with more than three steps to the right neighbour, and
// columns with more than three steps to the neighbour (dx, 1).
bool BoxReachesBounds(const BpCall& call, const Box& b, int32_t dx)
{
    const uint8_t* S = call.S;
    const int32_t w = call.w, th = call.thresholds.TransitionTH;
    int32_t rows = 0, columns = 0;
    for (int32_t y = b.top; y < b.bottom; ++y) {
        const uint8_t* row = S + int64_t{y} * w;
        int32_t steps = 0;
        for (int32_t x = b.left; x < b.right; ++x)
            steps += Steps(row[x], row[x + 1], th);
        rows += steps >= kLeastStepsInLine;
    }
    for (int32_t x = b.left; x < b.right; ++x) {
        int32_t steps = 0;
        for (int32_t y = b.top; y < b.bottom; ++y)
            steps += Steps(S[int64_t{y} * w + x], S[int64_t{y + 1} * w + x + dx], th);
        columns += steps >= kLeastStepsInLine;
    }
    return columns >= std::abs(b.left - b.right) / 4 + 1 ||
           rows >= std::abs(b.top - b.bottom) / 4 + 1;
}

void SecondScan(BpCall& call)
{
    BpVerdictValues& V = call.verdict;
    const int32_t w = call.w, h = call.h, m = call.EdgeMargin;
    const int32_t LevelTH = call.thresholds.LevelTH;
    V.SecondCount = 0;
    for (int32_t y = m; y < h - m; ++y) {
        const uint8_t* row = call.S + int64_t{y} * w;
        for (int32_t x = m; x < w - m; ++x) {
            if (!Steps(row[x], row[x + 1], LevelTH))
                continue;
            if (V.SecondCount <= kBpMostRecordedPoints) {
                BpInfoRecord& point = call.BPInfoData[V.SecondCount];
                point.lWord[kBpPointX] = x;
                point.lWord[kBpPointY] = y;
            }
            ++V.SecondCount;
        }
    }
    V.N = std::max(V.NumInfo, V.SecondCount);
    MDBG(LF_LV_INTERFACE, "", nullptr, "NumInfo = %ld\t\t\n", static_cast<long>(V.N));
}

}  // namespace

BpStretch bpStretchFor(int32_t nMaxHistIndex)
{
    if (nMaxHistIndex <= kStretchLowReference)
        return {kFixedC, kFixedK};
    const int32_t c = nMaxHistIndex - kStretchOffset;
    return {c, static_cast<int32_t>(kStretchTop / c * kFixedPointOne)};
}

uint8_t bpStretchLevel(const BpStretch& stretch, uint8_t v)
{
    if (v >= stretch.c)
        return 255;
    return ((int32_t{v} * stretch.k) >> kFixedPointShift) < kInkBelow ? 0 : 255;
}

void bpStretchPage(const uint8_t* G, int64_t count, const BpStretch& stretch, uint8_t* S)
{
    uint8_t table[kBpLevels];
    for (int v = 0; v < kBpLevels; ++v)
        table[v] = bpStretchLevel(stretch, static_cast<uint8_t>(v));
    for (int64_t i = 0; i < count; ++i)
        S[i] = table[G[i]];
}

int32_t bpDarkPageVerdict(BpCall* pCall)
{
    BpCall& call = *pCall;
    const int64_t size = int64_t{call.w} * call.h;
    FreeMemory(call.S);
    call.S = static_cast<uint8_t*>(
        LFAllocateSize(nullptr, static_cast<uint64_t>(size), LF_ALLOC_ZEROFILL));
    if (call.S == nullptr)
        return ERR_LOWMEMORY;
    bpStretchPage(call.G, size - 1, bpStretchFor(call.levels.nMaxHistIndex), call.S);
    SecondScan(call);

    const BpVerdictValues& V = call.verdict;
    if (call.bExtreme)
        return V.N < kExtremeLeastPoints ? 1 : 0;
    if (V.N < kLeastPoints)
        return 1;
    if (V.N > kBpMostRecordedPoints)
        return 0;
    bpGroupPoints(&call, V.N, false);
    if (V.InfoDataClassNumMax < kLeastLargestGroup)
        return 1;
    if (BoxReachesBounds(call, GroupBox(call, V.nLargestGroup), 0))
        return 0;
    for (int32_t id = 1; id <= V.nGroups; ++id) {
        const int32_t count = call.BPInfoClass[id].lWord[kBpGroupCount];
        if (count == V.InfoDataClassNumMax || count < kLeastOtherGroup)
            continue;
        if (BoxReachesBounds(call, GroupBox(call, id), 1))
            return 0;
    }
    return 1;
}
