// The stroke-based Chinese orientation path: its entry, the set-up and
// tear-down of one call, the cut-out of a character and its stroke depth.
#include "orientation/strokes/AOChineseProc.h"

#include "frame/CreateBuffer.h"
#include "frame/ImageConvert.h"
#include "frame/debug.h"
#include "orientation/strokes/AOstrokeSteps.h"
#include "orientation/strokes/Mrotation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Tags printed after the source name in this file's debug messages: entry, accepted character,
// counter dump and exit.
constexpr int32_t kEntryIn = 54;
constexpr int32_t kEntryNum = 95;
constexpr int32_t kEntryCounter = 156;
constexpr int32_t kEntryOut = 164;
constexpr const char* kSource = "AOChineseProc";

// π / 180, which turns the working angle into radians for std::cos and std::sin.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr int64_t kFarCoordinate = 10240000;  // turned coordinates stay below it
constexpr int32_t kFixedThreshold = 128;      // the cut-out's threshold at angle 0.0
constexpr int32_t kNoDepth = 30;              // the depth when half the runs are never reached
constexpr int32_t kDepthSpread = 4;           // depths closer than this take the larger
constexpr int32_t kCanvasSections = 12;       // canvas block = 12 x s x s bytes
constexpr int32_t kWorkSection = 2;           // the work area starts 2 x s x s bytes in

// The working angle in degrees: 270 and above once made 270 less.
double WorkingAngle(double dAngle)
{
    // Example: 300.0 becomes 30.0 and 120.0 stays 120.0. The set-up and the cut-out both take
    // their sine and cosine through here, so the two agree.
    return dAngle >= 270.0 ? dAngle - 270.0 : dAngle;
}

// trunc(scale x cos) and trunc(scale x sin) of the working angle.
void Trig(double dAngle, double scale, int32_t& c, int32_t& s)
{
    const double theta = WorkingAngle(dAngle) * kRadiansPerDegree;
    // The cast truncates toward zero. At 30 degrees with scale 128, the cosine gives 110.85, which
    // becomes 110, and the sine gives 64.
    c = static_cast<int32_t>(scale * std::cos(theta));
    s = static_cast<int32_t>(scale * std::sin(theta));
}

// The width of the gray image the path works on.
int32_t WorkingWidth(int32_t lWidth, int32_t lMode)
{
    // In black-and-white mode the width is rounded down to a multiple of 8, so 1203 becomes 1200.
    // Other modes keep it. Init's row table and AOChineseProc's cut-out calls both use this width.
    return lMode == AO_CHINESE_MODE_BW ? lWidth / 8 * 8 : lWidth;
}

// D and s of a table: D from the union box of all contours in image
// coordinates (the box starting from the image's extent), s from the
// largest contour side.
struct TableSpans {
    int64_t d;
    int64_t s;
};

TableSpans Spans(const AOPContourTable& table, int32_t lColumnOffset, int32_t lRowOffset,
                 int32_t lWidth, int32_t lHeight)
{
    // The box starts inverted, with left at the image width and right at 0. An empty table
    // therefore leaves right - left negative and gives a negative D.
    int64_t left = lWidth, right = 0, top = lHeight, bottom = 0, side = 0;
    for (int32_t i = 0; i < table.count; ++i) {
        const AOPContour& c = table.contours[i];
        left = std::min<int64_t>(left, int64_t{lColumnOffset} + c.minX);
        right = std::max<int64_t>(right, int64_t{lColumnOffset} + c.maxX);
        top = std::min<int64_t>(top, int64_t{lRowOffset} + c.minY);
        bottom = std::max<int64_t>(bottom, int64_t{lRowOffset} + c.maxY);
        side = std::max<int64_t>(side, int64_t{c.maxX} - c.minX);
        side = std::max<int64_t>(side, int64_t{c.maxY} - c.minY);
    }
    // Example: a union box over columns 100..300 and rows 50..150 gives spanX 200 and spanY 100,
    // so D = max(150, 300) = 300. A largest side of 40 gives s = 80.
    const int64_t spanX = right - left;
    const int64_t spanY = bottom - top;
    return {std::max(spanY + (spanY >> 1), spanX + (spanX >> 1)), 2 * side};
}

// Sums a vote into a counter with the wrap of 32-bit arithmetic.
int32_t Add(int32_t counter, int32_t vote)
{
    // Adding as unsigned means an overflowing counter wraps modulo 2^32 instead of being signed
    // overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(vote));
}

}  // namespace

// AOChineseProc scores each accepted character through this pointer. Assigning another
// AoStrokeProcFunc replaces the stroke step without changing the loop.
AoStrokeProcFunc g_aoChineseStrokeProc = aoStrokeProc;

int32_t aoChineseInit(int32_t lWidth, int32_t lHeight, int32_t lBytesPerRow, int32_t lMode,
                      int32_t lColumnOffset, int32_t lRowOffset, const AOPContourTable& table,
                      double dAngle, uint8_t* pSource, uint8_t** ppGray, uint8_t** ppCanvas,
                      uint8_t** ppSecond, uint8_t** ppWork, int32_t* pSize, int32_t* pSize2,
                      uint32_t** ppSine, uint32_t** ppCosine, uint32_t** ppRows,
                      uint32_t*** pppWeights)
{
    // The set-up's trig is at scale 128, while the cut-out works at 1024.
    int32_t c128 = 0, s128 = 0;
    Trig(dAngle, 128.0, c128, s128);
    const int32_t width = WorkingWidth(lWidth, lMode);
    const TableSpans spans = Spans(table, lColumnOffset, lRowOffset, width, lHeight);
    // An empty table has an inverted union box: its sections would start
    // before the block.
    const int64_t entries = int64_t{lHeight} + 2 * spans.d + 3;
    // A table whose size does not fit an int fails with the same code, AO_CHINESE_NO_TABLES, as an
    // empty one.
    if (spans.d < 0 || entries < 0 || entries > INT_MAX)
        return AO_CHINESE_NO_TABLES;
    const int32_t d = static_cast<int32_t>(spans.d);

    // One block holds three tables: sine at [0, D], cosine at [D+1, 2D+1] and rows at [2D+2,
    // 2D+2+lHeight]. With D = 300 and lHeight = 1000 that is 1603 entries.
    uint32_t* tables = nullptr;
    if (!MULCreateArray(static_cast<int>(entries), &tables))
        return AO_CHINESE_NO_TABLES;
    // Each failure from here on releases what was already made, in reverse order, and returns its
    // own code. The outputs stay unwritten.
    uint32_t** weights = nullptr;
    if (!MULCreate2DimensionBuffer(AO_BW_WEIGHT_ROWS, AO_WEIGHT_COLUMNS, &weights)) {
        MULDeleteArray(&tables);
        return AO_CHINESE_NO_WEIGHTS;
    }
    // Other modes take pSource as the gray image itself. BW and RGB modes get a converted copy,
    // which this call then owns.
    uint8_t* gray = pSource;
    if (lMode == AO_CHINESE_MODE_BW || lMode == AO_CHINESE_MODE_RGB) {
        int32_t outWidth = 0, outHeight = 0;
        const bool made =
            lMode == AO_CHINESE_MODE_BW
                ? MBWToBWGrayScale(pSource, &gray, lWidth, lHeight, lBytesPerRow, &outWidth,
                                   &outHeight, 1) != 0
                : MColorToGrayScale(pSource, &gray, lWidth, lHeight, &outWidth, &outHeight, 1) != 0;
        if (!made) {
            MULDelete2DimensionBuffer(&weights);
            MULDeleteArray(&tables);
            return lMode == AO_CHINESE_MODE_BW ? AO_CHINESE_NO_BW_COPY : AO_CHINESE_NO_RGB_COPY;
        }
    }
    // Only a converted copy is freed, because pSource belongs to the caller.
    const auto releaseGray = [&] {
        if (gray != pSource)
            MUCDeleteArray(&gray);
    };
    // The canvas is twelve s × s sections; s = 80 gives 76,800 bytes. The size is checked in 64
    // bits before it is narrowed to int.
    const int64_t canvasBytes = kCanvasSections * spans.s * spans.s;
    uint8_t* canvas = nullptr;
    if (canvasBytes > INT_MAX || !MUCCreateArray(static_cast<int>(canvasBytes), &canvas)) {
        releaseGray();
        MULDelete2DimensionBuffer(&weights);
        MULDeleteArray(&tables);
        return AO_CHINESE_NO_CANVAS;
    }
    // Every canvas byte starts at 255 before any character is sampled into it.
    std::memset(canvas, 255, static_cast<size_t>(canvasBytes));

    // sine is the block's base pointer, so freeing through ppSine also releases cosine and rows.
    // Those two are never freed on their own.
    uint32_t* sine = tables;
    uint32_t* cosine = tables + d + 1;
    uint32_t* rows = tables + 2 * int64_t{d} + 2;
    // The trig tables get magnitudes only, since std::abs drops the sign. The row table is built
    // over lHeight + 1 rows of the working width.
    aoBuild1DMultiplier(cosine, d + 1, std::abs(c128));
    aoBuild1DMultiplier(sine, d + 1, std::abs(s128));
    aoBuild1DMultiplier(rows, lHeight + 1, width);
    aoBuild2DMultiplier(weights, AO_BW_WEIGHT_ROWS, AO_WEIGHT_COLUMNS);

    // s fits int32, since 12 s² passed the INT_MAX check. The second section starts s × s bytes in
    // and the work area 2 s × s bytes in, both inside the canvas, so only ppCanvas is freed. pSize
    // and pSize2 both receive s.
    const int32_t s = static_cast<int32_t>(spans.s);
    *ppGray = gray;
    *ppCanvas = canvas;
    *ppSecond = canvas + int64_t{s} * s;
    *ppWork = canvas + kWorkSection * int64_t{s} * s;
    *pSize = s;
    *pSize2 = s;
    *ppSine = sine;
    *ppCosine = cosine;
    *ppRows = rows;
    *pppWeights = weights;
    // Outputs are written only on success; on any failure they keep what the caller put in them.
    return 0;
}

void aoChineseTerminate(uint8_t** ppGray, uint8_t** ppCanvas, uint32_t** ppSine,
                        uint32_t*** pppWeights)
{
    // Each pointer may be null to skip that release. AOChineseProc passes a null gray pointer when
    // the gray image is the caller's source.
    if (ppGray != nullptr)
        MUCDeleteArray(ppGray);
    if (ppCanvas != nullptr)
        MUCDeleteArray(ppCanvas);
    if (ppSine != nullptr)
        MULDeleteArray(ppSine);
    if (pppWeights != nullptr)
        MULDelete2DimensionBuffer(pppWeights);
}

int32_t aoGetACharacter(const uint32_t* pSine, const uint32_t* pCosine, const uint32_t* pRows,
                        uint32_t** ppWeights, const uint8_t* pGray, uint8_t* pCanvas,
                        int32_t lColumnOffset, int32_t lRowOffset, const AOPContourTable& table,
                        int32_t lWidth, int32_t lHeight, int32_t lSize, int32_t* pCharW,
                        int32_t* pCharH, double dAngle, int32_t lIndex)
{
    if (lIndex < 0 || lIndex >= table.count)
        return AO_CHINESE_REJECTED;
    int32_t c = 0, s = 0;
    // At scale 1024 the turned coordinates below are 1024 times too large until they are shifted
    // right by 10.
    Trig(dAngle, 1024.0, c, s);
    const int64_t C = c, S = s;
    const AOPContour& contour = table.contours[lIndex];
    if (contour.pointCount < 1 || contour.points == nullptr)
        return AO_CHINESE_REJECTED;

    const int64_t left = int64_t{lColumnOffset} + contour.minX;
    const int64_t right = int64_t{lColumnOffset} + contour.maxX;
    const int64_t top = int64_t{lRowOffset} + contour.minY;
    const int64_t bottom = int64_t{lRowOffset} + contour.maxY;
    const int64_t w = right - left, h = bottom - top;
    // Boxes more elongated than 4 to 1 are no characters.
    const int32_t area = static_cast<int32_t>(static_cast<uint32_t>(w * h));
    // For a width-to-height ratio r the test is 2(r + 1) > 5√r, which is an equality at r = 4. A
    // box of 80 × 20 gives 200 against 200 and stays; 90 × 20 gives 220 against 212.1 and is
    // rejected. A flat box with one side zero and the other not is always rejected.
    if (static_cast<double>(2 * (w + h)) > 5.0 * std::sqrt(static_cast<double>(area)))
        return AO_CHINESE_REJECTED;

    // At angle 0.0 the image box is used directly, with u along rows and v along columns, and with
    // the fixed threshold.
    int64_t uMin = top, uMax = bottom, vMin = left, vMax = right;
    int32_t threshold = kFixedThreshold;
    if (dAngle != 0.0) {
        // The first points of smallest and largest U and V, and the
        // brightest gray value under the contour.
        int64_t lowU = kFarCoordinate, highU = -kFarCoordinate;
        int64_t lowV = kFarCoordinate, highV = -kFarCoordinate;
        int32_t iLowU = 0, iHighU = 0, iLowV = 0, iHighV = 0;
        int32_t brightest = 0;
        for (int32_t i = 0; i < contour.pointCount; ++i) {
            const AOPContourPoint p = contour.points[i];
            const int64_t x = int64_t{lColumnOffset} + p.x, y = int64_t{lRowOffset} + p.y;
            if (x >= 0 && x < lWidth && y >= 0 && y < lHeight)
                brightest = std::max<int32_t>(brightest, pGray[y * lWidth + x]);
            // u and v are the block coordinates turned by the working angle, still at scale 1024.
            const int64_t u = S * p.x + C * p.y;
            const int64_t v = C * p.x - S * p.y;
            // One point at or beyond kFarCoordinate rejects the whole contour.
            if (std::llabs(u) >= kFarCoordinate || std::llabs(v) >= kFarCoordinate)
                return AO_CHINESE_REJECTED;
            // The strict comparisons keep the first point that reaches each extreme.
            if (u < lowU) {
                lowU = u;
                iLowU = i;
            }
            if (u > highU) {
                highU = u;
                iHighU = i;
            }
            if (v < lowV) {
                lowV = v;
                iLowV = i;
            }
            if (v > highV) {
                highV = v;
                iHighV = i;
            }
        }
        // Adding the offsets moves every u and v by the same amount, so the extreme points found
        // in block coordinates are also the extremes in image coordinates. Only those four points
        // are turned again and shifted back to cells.
        const auto turnedU = [&](int32_t i) {
            const AOPContourPoint p = contour.points[i];
            return (S * (int64_t{lColumnOffset} + p.x) + C * (int64_t{lRowOffset} + p.y)) >> 10;
        };
        const auto turnedV = [&](int32_t i) {
            const AOPContourPoint p = contour.points[i];
            return (C * (int64_t{lColumnOffset} + p.x) - S * (int64_t{lRowOffset} + p.y)) >> 10;
        };
        uMin = turnedU(iLowU);
        uMax = turnedU(iHighU);
        vMin = turnedV(iLowV);
        vMax = turnedV(iHighV);
        // Example: a brightest value of 200 gives 50 + 96 = 146. When no point lies inside the
        // image, brightest stays 0 and the fixed 128 is used.
        threshold = brightest > 0 ? (brightest >> 2) + 96 : kFixedThreshold;
    }

    // The window adds a cell on each side plus one, so vMin 100 and vMax 139 give charW 42.
    const int64_t charW = vMax - vMin + 3;
    const int64_t charH = uMax - uMin + 3;
    // The stroke window (two cells larger) must fit the canvas and the
    // strokes' 8-bit coordinates; the sampler reads charH sine and charW
    // cosine entries of the D + 1 the set-up made.
    const int64_t fit = std::min<int64_t>(lSize, AO_CHINESE_MAX_CELLS);
    if (charW + 2 > fit || charH + 2 > fit)
        return AO_CHINESE_REJECTED;
    // D is recomputed the way the set-up made it. The two agree when lWidth is the working width
    // passed there, as AOChineseProc does.
    const int64_t d = Spans(table, lColumnOffset, lRowOffset, lWidth, lHeight).d;
    if (charW - 1 > d || charH - 1 > d)
        return AO_CHINESE_REJECTED;
    // The turn matrix is its own inverse up to scale, since S² + C² ≈ 1024². The same products
    // therefore map the window's corner (uMin - 1, vMin - 1) back to image column x0 and row y0.
    const int64_t x0 = (S * (uMin - 1) + C * (vMin - 1)) >> 10;
    const int64_t y0 = (C * (uMin - 1) - S * (vMin - 1)) >> 10;
    // Every value is narrowed to int32 for the sampler, so any value that would not fit rejects
    // the character.
    const auto outside32 = [](int64_t v) { return v < INT_MIN || v > INT_MAX; };
    if (outside32(x0) || outside32(y0) || outside32(uMin - 1) || outside32(uMax + 1) ||
        outside32(vMin - 1) || outside32(vMax + 1))
        return AO_CHINESE_REJECTED;

    // The sampler takes the row before the column: y0, then x0.
    aoDeskewBilinearBW(pSine, pCosine, pRows, ppWeights, pGray, pCanvas, lWidth, lHeight, lSize,
                       static_cast<int32_t>(y0), static_cast<int32_t>(x0),
                       static_cast<int32_t>(uMin - 1), static_cast<int32_t>(uMax + 1),
                       static_cast<int32_t>(vMin - 1), static_cast<int32_t>(vMax + 1), threshold);
    *pCharW = static_cast<int32_t>(charW);
    *pCharH = static_cast<int32_t>(charH);
    // 1 means later contours remain and 0 means this was the last. A rejection at any index
    // returns AO_CHINESE_REJECTED instead, so callers keep going until the table ends.
    return lIndex + 1 < table.count ? 1 : 0;
}

int32_t aoCalWordDepth(const uint8_t* pCanvas, int32_t lCharW, int32_t lCharH, int32_t lStride,
                       AOWord& word)
{
    // The sizes are clamped to 0..AO_CHINESE_MAX_CELLS, which keeps every index inside the
    // per-line arrays below.
    const int32_t columns = std::clamp<int32_t>(lCharW, 0, AO_CHINESE_MAX_CELLS);
    const int32_t rows = std::clamp<int32_t>(lCharH, 0, AO_CHINESE_MAX_CELLS);
    int32_t hRuns[AO_CHINESE_RUN_BINS] = {}, vRuns[AO_CHINESE_RUN_BINS] = {};
    int32_t rowInk[AO_CHINESE_MAX_CELLS] = {}, columnInk[AO_CHINESE_MAX_CELLS] = {};
    int32_t total = 0, hCount = 0, vCount = 0;
    const auto ink = [&](int32_t row, int32_t column) {
        return pCanvas[int64_t{row} * lStride + column] == AO_BW_INK;
    };
    // Runs along one line of cells: ink per line and the run lengths; a run
    // also ends at the line's last cell.
    const auto scan = [&](int32_t lines, int32_t length, bool across, int32_t* lineInk,
                          int32_t* bins, int32_t& count) {
        for (int32_t a = 0; a < lines; ++a) {
            int32_t run = 0;
            for (int32_t b = 0; b < length; ++b) {
                // Across scans row a along its columns; otherwise the scan runs down column a
                // along its rows.
                const bool inked = across ? ink(a, b) : ink(b, a);
                if (inked) {
                    ++lineInk[a];
                    ++run;
                }
                if (run > 0 && (!inked || b == length - 1)) {
                    ++bins[std::min(run, AO_CHINESE_RUN_BINS - 1)];
                    ++count;
                    run = 0;
                }
            }
        }
    };
    // Both scans cover the same rows × columns, so rowInk and columnInk each sum to total.
    scan(rows, columns, true, rowInk, hRuns, hCount);
    scan(columns, rows, false, columnInk, vRuns, vCount);
    for (int32_t y = 0; y < rows; ++y)
        total += rowInk[y];

    // The rows and columns by which the ink reaches a third and two thirds.
    const int32_t quota = total / 3;
    int32_t columnSum = 0, rowSum = 0, yCuts = 0, xCuts = 0;
    // Column ink sets yCut and row ink sets xCut. Subtracting the quota after each cut puts the
    // next cut where the next third is reached: with quota 30 and column ink 10, 25, 20, the first
    // cut is at 1 with 5 carried over. Both cuts of each pair are always found. With fewer than 3
    // ink cells the quota is 0 and the cuts are cells 0 and 1.
    for (int32_t i = 0; i < AO_CHINESE_MAX_CELLS && (yCuts < 2 || xCuts < 2); ++i) {
        columnSum += columnInk[i];
        if (columnSum >= quota && yCuts < 2) {
            word.yCut[yCuts++] = i;
            columnSum -= quota;
        }
        rowSum += rowInk[i];
        if (rowSum >= quota && xCuts < 2) {
            word.xCut[xCuts++] = i;
            rowSum -= quota;
        }
    }

    // The run length by which half the runs of each direction are counted.
    const int32_t hHalf = hCount >> 1, vHalf = vCount >> 1;
    // With 0 or 1 runs the half is 0, the sum never starts and that direction keeps kNoDepth, 30.
    int32_t depthH = kNoDepth, depthV = kNoDepth, hSum = 0, vSum = 0;
    for (int32_t l = 0; l < AO_CHINESE_RUN_BINS; ++l) {
        // Example: 10 runs give a half of 5. With 2 runs of length 1 and 4 of length 2, the sum
        // reaches 6 at l = 2, so the depth is 2.
        if (hSum < hHalf) {
            hSum += hRuns[l];
            if (hSum >= hHalf)
                depthH = l;
        }
        if (vSum < vHalf) {
            vSum += vRuns[l];
            if (vSum >= vHalf)
                depthV = l;
        }
        // The loop stops once both sums pass their halves, since both depths are set by then.
        if (hSum > hHalf && vSum > vHalf)
            break;
    }
    // Close depths take the larger, so 3 and 6 give 6. Depths far apart take the smaller, so 3 and
    // 30 give 3.
    if (std::abs(depthH - depthV) <= kDepthSpread)
        return std::max(depthH, depthV);
    return std::min(depthH, depthV);
}

extern "C" {

int32_t AOChineseInit(int32_t lWidth, int32_t lHeight, int32_t lBytesPerRow, int32_t lMode,
                      int32_t /*lUnused1*/, int32_t lColumnOffset, int32_t lRowOffset,
                      int32_t /*lUnused2*/, const AOPContourTable* pTable, double dAngle,
                      uint8_t* pSource, uint8_t** ppGray, uint8_t** ppCanvas, uint8_t** ppSecond,
                      uint8_t** ppWork, int32_t* pSize, int32_t* pSize2, uint32_t** ppSine,
                      uint32_t** ppCosine, uint32_t** ppRows, uint32_t*** pppWeights)
{
    // Any null pointer gives AO_CHINESE_NO_TABLES, the same code as a table that cannot be sized.
    if (pSource == nullptr || pTable == nullptr || ppGray == nullptr || ppCanvas == nullptr ||
        ppSecond == nullptr || ppWork == nullptr || pSize == nullptr || pSize2 == nullptr ||
        ppSine == nullptr || ppCosine == nullptr || ppRows == nullptr || pppWeights == nullptr)
        return AO_CHINESE_NO_TABLES;
    return aoChineseInit(lWidth, lHeight, lBytesPerRow, lMode, lColumnOffset, lRowOffset, *pTable,
                         dAngle, pSource, ppGray, ppCanvas, ppSecond, ppWork, pSize, pSize2, ppSine,
                         ppCosine, ppRows, pppWeights);
}

int32_t AOChineseTerminate(uint8_t** ppGray, uint8_t** ppCanvas, uint32_t** ppSine,
                           uint32_t*** pppWeights)
{
    aoChineseTerminate(ppGray, ppCanvas, ppSine, pppWeights);
    return 0;
}

int32_t GetACharacter(const uint32_t* pSine, const uint32_t* pCosine, const uint32_t* pRows,
                      uint32_t** ppWeights, const uint8_t* pGray, uint8_t* pCanvas,
                      int32_t lColumnOffset, int32_t lRowOffset, int32_t /*lUnused*/,
                      const AOPContourTable* pTable, int32_t lWidth, int32_t lHeight, int32_t lSize,
                      int32_t* pCharW, int32_t* pCharH, double dAngle, int32_t lIndex)
{
    // Any null pointer rejects the character just as aoGetACharacter's own tests do, so a caller's
    // loop simply moves on.
    if (pSine == nullptr || pCosine == nullptr || pRows == nullptr || ppWeights == nullptr ||
        pGray == nullptr || pCanvas == nullptr || pTable == nullptr || pCharW == nullptr ||
        pCharH == nullptr)
        return AO_CHINESE_REJECTED;
    return aoGetACharacter(pSine, pCosine, pRows, ppWeights, pGray, pCanvas, lColumnOffset,
                           lRowOffset, *pTable, lWidth, lHeight, lSize, pCharW, pCharH, dAngle,
                           lIndex);
}

int32_t CalWordDepth(const uint8_t* pCanvas, int32_t lCharW, int32_t lCharH, int32_t lStride,
                     AOWord* pWord)
{
    // A null pointer gets kNoDepth, the same value a character without ink yields.
    if (pCanvas == nullptr || pWord == nullptr)
        return kNoDepth;
    // Rows closer than the read row would overlap, and a negative stride
    // would read before the canvas.
    const int32_t columns = std::clamp<int32_t>(lCharW, 0, AO_CHINESE_MAX_CELLS);
    if (lCharH > 0 && lStride < columns)
        return kNoDepth;
    return aoCalWordDepth(pCanvas, lCharW, lCharH, lStride, *pWord);
}

int32_t AOChineseProc(uint8_t* pSource, int32_t lRowOffset, int32_t lColumnOffset,
                      int32_t /*lUnused1*/, AOPContourTable* pTable, int32_t lWidth,
                      int32_t lHeight, int32_t lBytesPerRow, int32_t lMode, int32_t /*lUnused2*/,
                      double dAngle, int32_t* pWideAngleArr)
{
    // Without its inputs the call returns 0 and leaves the counters unchanged.
    if (pSource == nullptr || pTable == nullptr || pWideAngleArr == nullptr)
        return 0;
    MDBG(AO_CHINESE_LOG_LEVEL, "", "", "[%s:%d] %s in \n", kSource, kEntryIn, kSource);

    uint8_t *gray = nullptr, *canvas = nullptr, *second = nullptr, *work = nullptr;
    int32_t s = 0, s2 = 0;
    uint32_t *sine = nullptr, *cosine = nullptr, *rows = nullptr, **weights = nullptr;
    // If the set-up fails nothing is allocated, the loop never runs, nothing is freed and the call
    // returns 0.
    const bool ready = aoChineseInit(lWidth, lHeight, lBytesPerRow, lMode, lColumnOffset,
                                     lRowOffset, *pTable, dAngle, pSource, &gray, &canvas, &second,
                                     &work, &s, &s2, &sine, &cosine, &rows, &weights) == 0;
    const int32_t width = WorkingWidth(lWidth, lMode);

    int32_t result = 0;
    AOWord word{};
    // Contours are tried in table order. The cut-out, the depth and the stroke step all work in
    // the one canvas made by the set-up.
    for (int32_t index = 0; ready && index < pTable->count; ++index) {
        int32_t charW = 0, charH = 0;
        const int32_t more =
            aoGetACharacter(sine, cosine, rows, weights, gray, canvas, lColumnOffset, lRowOffset,
                            *pTable, width, lHeight, s, &charW, &charH, dAngle, index);
        if (more == AO_CHINESE_REJECTED)
            continue;
        MDBG(AO_CHINESE_LOG_LEVEL, "", "", "[%s:%d] #num %d \n", kSource, kEntryNum, index);
        // The word is reset before each character, since aoCalWordDepth writes only its cut
        // fields.
        aoInitialAOWord(&word);
        const int32_t depth = aoCalWordDepth(canvas, charW, charH, s, word);
        int32_t votes[4] = {};
        // result keeps only the last scored character's value, and that value is what the call
        // returns.
        result = g_aoChineseStrokeProc(canvas, second, work, charW, charH, s, depth, charW + 2,
                                       charH + 2, s, &word, votes, index);
        bool stop = false;
        if (result > 0) {
            // Turn b's votes go to the angle that turns the text upright.
            for (int32_t b = 0; b < 4 && !stop; ++b) {
                // b = 0 votes for 0, b = 1 for 270, b = 2 for 180 and b = 3 for 90, so
                // pWideAngleArr is indexed at those four angles only.
                int32_t& counter = pWideAngleArr[(360 - 90 * b) % 360];
                counter = Add(counter, votes[b]);
                // Once one counter passes AO_CHINESE_STOP, this character's remaining turns are
                // not added and the page loop ends.
                stop = counter > AO_CHINESE_STOP;
            }
        }
        // more == 0 means the last contour was just cut out.
        if (stop || more == 0)
            break;
    }

    for (int32_t angle = 0; angle < 360; angle += 90)
        MDBG(AO_CHINESE_LOG_LEVEL, "", "", "[%s:%d] WideAngleArr[%d]=%d \n", kSource, kEntryCounter,
             angle, pWideAngleArr[angle]);
    if (ready) {
        // Only BW and RGB modes made a gray copy. For other modes gray is pSource and is not
        // freed.
        const bool copied = lMode == AO_CHINESE_MODE_BW || lMode == AO_CHINESE_MODE_RGB;
        aoChineseTerminate(copied ? &gray : nullptr, &canvas, &sine, &weights);
    }
    MDBG(AO_CHINESE_LOG_LEVEL, "", "", "[%s:%d] %s Out \n", kSource, kEntryOut, kSource);
    return result;
}

}  // extern "C"
