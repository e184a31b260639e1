// Small checks of the stroke analyser.
//
//   AO_Compare           qsort order of int32 tallies, largest first
//   GetBetterStroke      of two stroke sets, the one with the longer
//                        slanted stroke
//   CheckRunlength       where the ink under a stroke changes near a point;
//                        the stroke erased from there in a target image
//   FindVerticalP        a left-falling stroke hanging from the lower end
//                        of a vertical one
//   TakeBoundaryPoint, StrokeAnalysisCount   no effect
//
// CheckRunlength reaches pixels by walking: from a point's own position
// one row and one column at a time towards each following point, so a
// stroke of 8-neighbour points is walked pixel by pixel.
#include "orientation/strokes/AOstrokeSteps.h"

#include <algorithm>
#include <climits>

namespace {

// Points CheckRunlength compares: two before the index to two after it.
constexpr int32_t kCheckReach = 2;
constexpr int32_t kPaper = 255;
constexpr int32_t kCut = 2;
// Classes above the straight ones' mask are slanted (4 and 8).
constexpr int32_t kStraightClasses = AO_ORI_HORIZONTAL | AO_ORI_VERTICAL;
// A left-falling stroke hangs from (R, C) when its first point lies in
// rows R..R + 2 and columns C - 2..C.
constexpr int32_t kHangReach = 2;

int32_t aoPointsRead(const AOStroke& s)
{
    return std::min(s.pointCount, int32_t(AO_STROKE_MAX_POINTS));
}

// A position in an image of rows width bytes apart that moves towards the
// stroke's points one row and one column at a time.
class AoStrokeWalk {
public:
    AoStrokeWalk(const AOStroke& s, int32_t index, int32_t width)
        : s_(s), row_(s.list_x[index]), column_(s.list_y[index]), width_(width)
    {}
    void StepTowards(int32_t index)
    {
        row_ += (s_.list_x[index] > row_) - (s_.list_x[index] < row_);
        column_ += (s_.list_y[index] > column_) - (s_.list_y[index] < column_);
    }
    int64_t Offset() const { return int64_t(row_) * width_ + column_; }

private:
    const AOStroke& s_;
    int32_t row_, column_, width_;
};

int32_t aoCheckRunlength(const uint8_t* source, uint8_t* target, const AOStroke& s, int32_t width,
                         int32_t* pPointIndex)
{
    const int32_t n = aoPointsRead(s);
    const int32_t i = *pPointIndex;
    if (i <= kCheckReach || i > n - 2)
        return 0;
    const int32_t from = i - kCheckReach;
    const int32_t last = std::min(i + kCheckReach, n - 2);

    bool ink[2 * kCheckReach + 1];
    AoStrokeWalk walk(s, from, width);
    for (int32_t k = from; k <= last; ++k) {
        if (k > from)
            walk.StepTowards(k);
        ink[k - from] = source[walk.Offset()] != kPaper;
    }
    int32_t change = from + 1;
    while (change <= last && ink[change - from] == ink[0])
        ++change;
    if (change > last)
        return 0;

    *pPointIndex = change;
    AoStrokeWalk erase(s, change, width);
    for (int32_t k = change; k < n; ++k) {
        if (k > change)
            erase.StepTowards(k);
        target[erase.Offset()] = kPaper;
    }
    return kCut;
}

// Whether a listed stroke among strokes[0..count - 1] starts at rows
// row..row + 2 and columns column - 2..column.
bool aoListedStrokeHangs(const AOStroke* strokes, int32_t count, const int32_t* ids,
                         int32_t idCount, int32_t row, int32_t column)
{
    idCount = std::clamp(idCount, 0, int32_t(AO_WORD_LIST_MAX));
    for (int32_t k = 0; k < idCount; ++k) {
        if (ids[k] < 0 || ids[k] >= count)
            continue;
        const AOStroke& l = strokes[ids[k]];
        if (l.list_x[0] >= row && l.list_x[0] <= row + kHangReach &&
            l.list_y[0] >= column - kHangReach && l.list_y[0] <= column)
            return true;
    }
    return false;
}

int32_t aoFindVerticalP(const AOStroke* strokes, const AOWord& word, int32_t count)
{
    if (int64_t(word.leftFallBend1Count) + word.leftFallOtherCount <= 0 || count <= 0)
        return 0;
    int32_t result = 0;
    for (int32_t v = 0; v < count; ++v) {
        const AOStroke& s = strokes[v];
        if (s.ori != AO_ORI_VERTICAL || s.pointCount < 1)
            continue;
        const int32_t lastPoint = aoPointsRead(s) - 1;
        const int32_t lower = s.list_x[0] < s.list_x[lastPoint] ? lastPoint : 0;
        const int32_t row = s.list_x[lower], column = s.list_y[lower];
        if (aoListedStrokeHangs(strokes, count, word.leftFallBend1, word.leftFallBend1Count, row,
                                column) ||
            aoListedStrokeHangs(strokes, count, word.leftFallOther, word.leftFallOtherCount, row,
                                column))
            result = lower == 0 ? -1 : 1;
    }
    return result;
}

// The longest slanted stroke of a set; 0 when it has none.
int32_t aoLongestSlanted(const AOStroke* set, int32_t count)
{
    int32_t longest = 0;
    for (int32_t k = 0; set != nullptr && k < count; ++k)
        if (set[k].ori > kStraightClasses && set[k].pointCount > longest)
            longest = set[k].pointCount;
    return longest;
}

}  // namespace

int32_t aoCompare(const int32_t* pA, const int32_t* pB)
{
    const int64_t difference = int64_t(*pB) - int64_t(*pA);
    return int32_t(std::clamp(difference, int64_t(INT32_MIN), int64_t(INT32_MAX)));
}

int aoCompareDescending(const void* pA, const void* pB)
{
    return aoCompare(static_cast<const int32_t*>(pA), static_cast<const int32_t*>(pB));
}

extern "C" {

int32_t AO_Compare(const int32_t* pA, const int32_t* pB)
{
    if (pA == nullptr || pB == nullptr)
        return 0;
    return aoCompare(pA, pB);
}

AOStroke* GetBetterStroke(AOStroke* pSetA, int32_t lCountA, AOStroke* pSetB, int32_t lCountB)
{
    const int32_t longestA = aoLongestSlanted(pSetA, lCountA);
    if (longestA == 0 || aoLongestSlanted(pSetB, lCountB) > longestA)
        return pSetB;
    return pSetA;
}

void TakeBoundaryPoint(void) {}

void StrokeAnalysisCount(void) {}

int32_t CheckRunlength(const uint8_t* pSource, uint8_t* pTarget, const AOStroke* pStroke,
                       int32_t /*lUnused1*/, int32_t /*lUnused2*/, int32_t lWidth,
                       int32_t* pPointIndex)
{
    if (pSource == nullptr || pTarget == nullptr || pStroke == nullptr || pPointIndex == nullptr)
        return 0;
    return aoCheckRunlength(pSource, pTarget, *pStroke, lWidth, pPointIndex);
}

int32_t FindVerticalP(const AOStroke* pStrokes, const AOWord* pWord, int32_t lCount)
{
    if (pStrokes == nullptr || pWord == nullptr)
        return 0;
    return aoFindVerticalP(pStrokes, *pWord, lCount);
}

}  // extern "C"
