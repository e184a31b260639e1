// Stroke decomposition by tracing and joining: the stroke pixels of a
// character's stroke image traced in raster order into paths, each path
// joined onto an earlier stroke that ends next to its start when the two
// agree in shape, or kept as a stroke of its own.
//
//   StrokeDecomposeMaxDist     the scan; at most 1000 strokes
//   strokeConnectByUnClockEx   one path: traced, then joined or stored
//
// The tracer keeps the direction of its last step where it can and
// otherwise tries the neighbours anticlockwise, left to right below it. It
// stops where the label image changes: a pixel of another label is still
// taken, unless it was reached diagonally and its label is 0, which marks
// a gap the path must not cross; that pixel is left for a later path.
// A path ends when it holds the 200 points of a record, and a join that
// would take a stroke past 200 points is not made.
#include "orientation/strokes/AOstrokeSteps.h"
#include "orientation/strokes/AOstrokeTrace.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int32_t kDecomposeIn = 2597;
constexpr int32_t kDecomposeOut = 2795;
constexpr int32_t kConnectIn = 1854;
constexpr int32_t kConnectOut = 2245;
constexpr uint32_t kLogLevel = 1;

constexpr int32_t kRecordBoxStart = 200;
// The stroke-width estimate handed to AssignStrokeEx: no stroke is long
// enough for a bend type.
constexpr int32_t kWidthEstimate = 100;
constexpr int32_t kMaxSteps = AO_STROKE_MAX_POINTS - 1;
// Paths and strokes this short are judged by the shape of their boxes.
constexpr int32_t kShort = 4;
// Slopes are compared in eighths; kSteep stands for an infinite one.
constexpr int32_t kEighths = 8;
constexpr int32_t kSteep = 1000;
constexpr int32_t kSlopeTolerance = 9;

struct AoPathBox {
    int32_t maxX = INT32_MIN, maxY = INT32_MIN, minX = INT32_MAX, minY = INT32_MAX;
    void Add(int32_t x, int32_t y)
    {
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
    }
    // Less tall than wide.
    bool Wide() const { return maxX - minX < maxY - minY; }
};

AoPathBox aoRecordBox(const AOStroke& s)
{
    AoPathBox box;
    box.Add(s.maxX, s.maxY);
    box.Add(s.minX, s.minY);
    return box;
}

int32_t aoX(const AOStroke& s, int32_t i)
{
    return s.list_x[i];
}
int32_t aoY(const AOStroke& s, int32_t i)
{
    return s.list_y[i];
}

// The slopes of the new path (points 0 to steps) and of the earlier
// stroke (its point 0 and the point of the same index, or its last point
// when it has fewer) agree, measured in eighths along the path's flatter
// axis.
bool aoSlopesAgree(const AOStroke& path, int32_t steps, const AOStroke& earlier)
{
    const int32_t rise = aoX(path, steps) - aoX(path, 0);
    const int32_t run = aoY(path, steps) - aoY(path, 0);
    const int32_t k = std::min(steps, earlier.pointCount - 1);
    const int32_t earlierRise = aoX(earlier, k) - aoX(earlier, 0);
    const int32_t earlierRun = aoY(earlier, k) - aoY(earlier, 0);
    int32_t g = std::abs(kEighths * rise / run);
    int32_t n = 0;
    if (g >= 1 && g <= 3) {
        g = std::abs(kEighths * run / rise);
        n = earlierRise == 0 ? kSteep : std::abs(kEighths * earlierRun / earlierRise);
    } else {
        n = earlierRun == 0 ? kSteep : std::abs(kEighths * earlierRise / earlierRun);
    }
    if (n == 0 || g == 0)
        return n == 0 && g == 0;
    if (n == kSteep || g == kSteep)
        return n == kSteep && g == kSteep;
    return std::abs(g - n) <= kSlopeTolerance;
}

// Whether the earlier stroke takes the new path (points 0 to steps).
bool aoJoins(const AOStroke& earlier, const AOStroke& path, int32_t steps, const AoPathBox& pathBox)
{
    const int32_t count = earlier.pointCount;
    if (count < 1 || count + steps + 1 > AO_STROKE_MAX_POINTS)
        return false;
    if (std::abs(aoX(earlier, count - 1) - aoX(path, 0)) > 1 ||
        std::abs(aoY(earlier, count - 1) - aoY(path, 0)) > 1)
        return false;
    if (count <= 1)
        return true;
    if ((steps <= kShort || count <= kShort) && aoRecordBox(earlier).Wide() == pathBox.Wide())
        return true;
    const int32_t run = aoY(path, steps) - aoY(path, 0);
    switch (earlier.ori) {
    case AO_ORI_HORIZONTAL:
        return aoX(path, 1) == aoX(path, 0) || aoX(path, 1) == aoX(path, 2);
    case AO_ORI_VERTICAL:
        return aoY(path, 1) == aoY(path, 0) || aoY(path, 1) == aoY(path, 2);
    case AO_ORI_RIGHT_FALLING:
        return run > 0 && aoSlopesAgree(path, steps, earlier);
    case AO_ORI_LEFT_FALLING:
        return run < 0 && aoSlopesAgree(path, steps, earlier);
    default:
        return false;
    }
}

int32_t aoConnectByUnClockEx(const uint8_t* labels, uint8_t* pImage, int32_t lRow, int32_t lColumn,
                             int32_t width, int32_t height, int32_t stride, AOStroke& s, int32_t id,
                             AOWord& word)
{
    aoStrokeLog(kLogLevel, kConnectIn, "strokeConnectByUnClockEx", AoStrokeLogMark::In);
    const AoTraceImage image(pImage, lRow, lColumn, width, height, stride);
    const auto label = [&](int32_t row, int32_t column) {
        return image.Inside(row, column) ? labels[ptrdiff_t(row) * stride + column] : uint8_t(0);
    };
    const int32_t row = lRow;
    const int32_t col = image.MovedStartColumn(lRow, lColumn);
    InitialStroke(&s, kRecordBoxStart);
    s.list_x[0] = uint8_t(row);
    s.list_y[0] = uint8_t(col);
    const uint8_t startLabel = label(row, col);
    image.At(row, col) = AO_TRACE_START;
    AoPathBox box;
    box.Add(row, col);

    int32_t steps = 0, r = row, c = col;
    AoTraceStep last = AoTraceStep::None;
    while (steps < kMaxSteps && 0 < c && c < width && 0 < r && r < height) {
        // A step to the left prefers nothing.
        AoTraceStep step =
            last != AoTraceStep::Left && last != AoTraceStep::None && image.Free(r, c, last)
                ? last
                : image.FirstFree(r, c);
        if (step == AoTraceStep::None)
            break;
        const AoTraceOffset d = aoTraceOffset(step);
        const uint8_t pixelLabel = label(r + d.dRow, c + d.dColumn);
        const bool labelChanges = steps >= 1 && pixelLabel != startLabel;
        if (labelChanges && aoTraceStepIsDiagonal(step) && pixelLabel == 0)
            break;
        r += d.dRow;
        c += d.dColumn;
        image.At(r, c) = AO_TRACE_TAKEN;
        ++steps;
        s.list_x[steps] = uint8_t(r);
        s.list_y[steps] = uint8_t(c);
        box.Add(r, c);
        last = step;
        if (labelChanges)
            break;
    }

    if (steps == 0) {
        image.At(row, col) = AO_TRACE_DEAD_START;
        return 0;
    }

    // Only a path starting next to pixels already traced may continue an
    // earlier stroke; the latest such stroke that agrees takes it.
    const bool besideTraced = image.Read(lRow, lColumn - 1) != AO_TRACE_BACKGROUND ||
                              image.Read(lRow - 1, lColumn - 1) != AO_TRACE_BACKGROUND ||
                              image.Read(lRow - 1, lColumn) != AO_TRACE_BACKGROUND ||
                              image.Read(lRow - 1, lColumn + 1) != AO_TRACE_BACKGROUND;
    if (id > 0 && besideTraced) {
        for (int32_t j = id - 1; j >= 0; --j) {
            AOStroke& earlier = *(&s - (id - j));
            if (!aoJoins(earlier, s, steps, box))
                continue;
            for (int32_t i = 0; i <= steps; ++i) {
                earlier.list_x[earlier.pointCount + i] = s.list_x[i];
                earlier.list_y[earlier.pointCount + i] = s.list_y[i];
            }
            earlier.pointCount += steps + 1;
            image.At(lRow, lColumn) = AO_TRACE_TAKEN;
            AoPathBox joined = aoRecordBox(earlier);
            joined.Add(box.maxX, box.maxY);
            joined.Add(box.minX, box.minY);
            AssignStrokeEx(&earlier, joined.maxX, joined.maxY, joined.minX, joined.minY,
                           earlier.pointCount, 0, &word, width, kWidthEstimate);
            return 0;
        }
    }
    AssignStrokeEx(&s, box.maxX, box.maxY, box.minX, box.minY, steps + 1, 0, &word, width,
                   kWidthEstimate);
    aoStrokeLog(kLogLevel, kConnectOut, "strokeConnectByUnClockEx", AoStrokeLogMark::Out);
    return 1;
}

}  // namespace

extern "C" {

void StrokeDecomposeMaxDist(const uint8_t* pLabels, uint8_t* pImage, AOStroke* pStrokes,
                            int32_t* pStrokeCount, AOWord* pWord, int32_t lWidth, int32_t lHeight,
                            int32_t lStride)
{
    aoStrokeLog(kLogLevel, kDecomposeIn, "StrokeDecomposeMaxDist", AoStrokeLogMark::In);
    if (pStrokeCount == nullptr)
        return;
    *pStrokeCount = 0;
    if (pLabels == nullptr || pImage == nullptr || pStrokes == nullptr || pWord == nullptr ||
        !aoStrokeImageFits(lWidth, lHeight, lStride))
        return;
    aoInitialAOWord(pWord);
    int32_t k = 0;
    for (int32_t row = 0; row < lHeight; ++row) {
        for (int32_t column = 0; column < lWidth; ++column) {
            uint8_t* pixel = pImage + ptrdiff_t(row) * lStride + column;
            if (*pixel == AO_TRACE_FREE) {
                AOStroke& record = pStrokes[k];
                record.id = k;
                if (aoConnectByUnClockEx(pLabels, pixel, row, column, lWidth, lHeight, lStride,
                                         record, k, *pWord) > 0 &&
                    record.pointCount > 1)
                    ++k;
            }
            // The buffer is full: the image stays the caller's.
            if (k >= AO_STROKE_BUFFER_STROKES) {
                *pStrokeCount = AO_STROKE_BUFFER_STROKES;
                return;
            }
        }
    }
    *pStrokeCount = k;
    aoStrokeLog(kLogLevel, kDecomposeOut, "StrokeDecomposeMaxDist", AoStrokeLogMark::OutSpaced);
}

int32_t strokeConnectByUnClockEx(const uint8_t* pLabels, uint8_t* pImage, int32_t lRow,
                                 int32_t lColumn, int32_t lWidth, int32_t lHeight, int32_t lStride,
                                 AOStroke* pStroke, int32_t lId, AOWord* pWord)
{
    if (pLabels == nullptr || pImage == nullptr || pStroke == nullptr || pWord == nullptr) {
        aoStrokeLog(kLogLevel, kConnectIn, "strokeConnectByUnClockEx", AoStrokeLogMark::In);
        return 0;
    }
    return aoConnectByUnClockEx(pLabels, pImage, lRow, lColumn, lWidth, lHeight, lStride, *pStroke,
                                lId, *pWord);
}

}  // extern "C"
