// AOCPR_FontPosition - builds the font-position table and keeps the one
// process-wide copy.
//
//   AOCPR_InitFontsPosition   allocate the 61 records and fill them
//   AOCPR_FontsDataManager    build on first request, release at termination
//
// Method: set 0 of a record follows its 20 outline points P0..P19.
// Point k (0..19) is Pk and point 20 is P0 again; each has the inner box
// Pk +- 10 on both axes. The outer box of point 0 is the whole square
// (-1..101); that of point k (1..20) is the bounding box of the inner boxes
// of points k-1 and k, widened by 10. Point 21 is a sentinel: an inner box
// no sample enters (-1 on every bound) and the whole square as outer box.
// Set 1 is set 0 turned by 180 degrees about the square: each low bound is
// 99 minus the opposite high bound of set 0 and each high bound 99 minus
// the low one, point for point. A record without points stays all zero,
// so every walk through it fails.
#include "orientation/recognition/AOCPR_FontTemplates.h"
#include "orientation/recognition/AOContourPositionRecognition.h"
#include "orientation/records/AOTableAllocate.h"

#include "frame/Public.h"
#include "frame/debug.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kUnit = "AOContourPositionRecognition";
constexpr const char* kLogName = "AOP_Debug.txt";

constexpr int32_t kInnerReach = 10;   // inner box: the point +- 10
constexpr int32_t kOuterMargin = 10;  // outer box: joined inner boxes + 10
constexpr int32_t kWholeLow = -1;     // the outer box that holds every sample
constexpr int32_t kWholeHigh = 101;
constexpr int32_t kEmptyInner = -1;  // the sentinel's inner bounds

using Set = int32_t[AOCPR_ROWS][AOCPR_POINTS];

void SetBox(Set& set, int32_t point, int32_t firstRow, int32_t xLow, int32_t xHigh, int32_t yLow,
            int32_t yHigh)
{
    set[firstRow][point] = xLow;
    set[firstRow + 1][point] = xHigh;
    set[firstRow + 2][point] = yLow;
    set[firstRow + 3][point] = yHigh;
}

void FillUprightSet(const AOCPRTemplatePoint (&points)[AOCPR_TEMPLATE_POINTS], Set& set)
{
    for (int32_t k = 0; k <= AOCPR_CLOSING_POINT; ++k) {
        const AOCPRTemplatePoint& p = points[k % AOCPR_TEMPLATE_POINTS];
        SetBox(set, k, AOCPR_INNER_X_LOW, p.x - kInnerReach, p.x + kInnerReach, p.y - kInnerReach,
               p.y + kInnerReach);
    }
    SetBox(set, 0, AOCPR_OUTER_X_LOW, kWholeLow, kWholeHigh, kWholeLow, kWholeHigh);
    for (int32_t k = 1; k <= AOCPR_CLOSING_POINT; ++k) {
        const auto low = [&set, k](int32_t row) {
            return std::min(set[row][k - 1], set[row][k]) - kOuterMargin;
        };
        const auto high = [&set, k](int32_t row) {
            return std::max(set[row][k - 1], set[row][k]) + kOuterMargin;
        };
        SetBox(set, k, AOCPR_OUTER_X_LOW, low(AOCPR_INNER_X_LOW), high(AOCPR_INNER_X_HIGH),
               low(AOCPR_INNER_Y_LOW), high(AOCPR_INNER_Y_HIGH));
    }
    SetBox(set, AOCPR_SENTINEL_POINT, AOCPR_INNER_X_LOW, kEmptyInner, kEmptyInner, kEmptyInner,
           kEmptyInner);
    SetBox(set, AOCPR_SENTINEL_POINT, AOCPR_OUTER_X_LOW, kWholeLow, kWholeHigh, kWholeLow,
           kWholeHigh);
}

// Rows come in low/high pairs (even row low, the next one high).
void FillTurnedSet(const Set& upright, Set& turned)
{
    for (int32_t low = 0; low < AOCPR_ROWS; low += 2) {
        for (int32_t k = 0; k < AOCPR_POINTS; ++k) {
            turned[low][k] = AOCPR_SQUARE_MAX - upright[low + 1][k];
            turned[low + 1][k] = AOCPR_SQUARE_MAX - upright[low][k];
        }
    }
}

void FillRecord(const AOCPRFontTemplate& source, AOCPR_FontPosition& record)
{
    record.score = source.score;
    // The block is zero-filled: the name's NUL and tail are there already.
    std::memcpy(record.name, source.name, strnlen(source.name, AOCPR_NAME_SIZE - 1));
    if (!source.hasPoints)
        return;
    FillUprightSet(source.points, record.bounds[0]);
    FillTurnedSet(record.bounds[0], record.bounds[1]);
}

// The manager's state: the only pointer to the table, and a flag that
// keeps a nested request from building or releasing it a second time.
AOCPR_FontPosition* FontsData = nullptr;
int32_t lock = 0;

}  // namespace

extern "C" {

int32_t AOCPR_InitFontsPosition(AOCPR_FontPosition** ppTable)
{
    if (ppTable == nullptr)
        return -1;
    *ppTable = static_cast<AOCPR_FontPosition*>(g_aoTableAllocate(
        nullptr, AOCPR_FONT_COUNT * sizeof(AOCPR_FontPosition), LF_ALLOC_ZEROFILL));
    if (*ppTable == nullptr) {
        MDBG(1, kLogName, "", "Crashed. [%s, %d]\n", kUnit, __LINE__);
        return -1;
    }
    for (int32_t i = 0; i < AOCPR_FONT_COUNT; ++i)
        FillRecord(aocprFontTemplates[i], (*ppTable)[i]);
    return 0;
}

AOCPR_FontPosition* AOCPR_FontsDataManager(int32_t lRequest)
{
    if (lRequest == AOCPR_FONTS_GET) {
        if (lock != 0 || FontsData != nullptr)
            return FontsData;
        lock = 1;
        AOCPR_InitFontsPosition(&FontsData);
        lock = 0;
        return FontsData;
    }
    if (lRequest == AOCPR_FONTS_RELEASE) {
        if (lock != 0)
            return FontsData;
        if (FontsData == nullptr)
            return nullptr;
        lock = 1;
        FreeMemoryInternal(FontsData);
        FontsData = nullptr;
        lock = 0;
        return nullptr;
    }
    return FontsData;
}

}  // extern "C"
