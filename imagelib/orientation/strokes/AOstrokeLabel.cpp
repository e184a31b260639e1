// Direction labels of stroke pixels and the corner of a traced stroke.
//
//   StrokeAnalysis     labels every ink pixel (255) of a character image
//                      with the direction its ink runs longest in
//   strokeAnalysis     the inner point of a stroke farthest from its chord
//   strokeAnalysisEx   the same from a given point on
//
// Run counts. Four private planes hold, per ink pixel, the length of its
// horizontal run (the whole run's length at every pixel of it) and, for
// the vertical and the two diagonal directions, the number of ink pixels
// from the top of its run down to it. Each count is taken over from the
// neighbour visited before (left for horizontal, above for the others),
// so a scan runs only where a run starts. A run that reaches the image's
// edge on ink (the last column for horizontal, row 0 or a side for the
// others) counts 0 all along. Counts are 8-bit and wrap.
#include "orientation/strokes/AOstrokeSteps.h"

#include "frame/CreateBuffer.h"

#include <algorithm>
#include <climits>

namespace {

// Fixed line numbers of the log lines.
constexpr int32_t kAnalysisIn = 8310;
constexpr int32_t kAnalysisOut = 8579;
constexpr int32_t kCornerIn = 2275;
constexpr int32_t kCornerFound = 2303;
constexpr int32_t kCornerNone = 2297;
constexpr int32_t kCornerFromIn = 2331;
constexpr int32_t kCornerFromFound = 2359;
constexpr int32_t kCornerFromNone = 2353;
constexpr uint32_t kLogLevel = 1;

constexpr uint8_t kInk = 255;

// A direction dominates a pixel when its count is above this and above
// each other count; it is labelled from its own threshold on.
constexpr int32_t kDominantAbove = 3;

enum AoRunDirection { kVertical, kHorizontal, kRising, kFalling, kRunDirections };

struct AoDirectionLabel {
    int32_t threshold;
    uint8_t label;
};
// In the order the directions are tested.
constexpr AoDirectionLabel kLabels[kRunDirections] = {
    {9, 30},   // vertical
    {9, 60},   // horizontal
    {5, 90},   // the diagonal up to the right
    {5, 120},  // the diagonal up to the left
};

struct AoRunPlanes {
    uint8_t* plane[kRunDirections] = {};
    ~AoRunPlanes()
    {
        for (uint8_t*& p : plane)
            if (p != nullptr)
                MUCDeleteArray(&p);
    }
};

class AoRunCounter {
public:
    AoRunCounter(const uint8_t* image, AoRunPlanes& planes, int32_t width, int32_t stride)
        : image_(image), planes_(planes), width_(width), stride_(stride)
    {}

    bool Ink(int32_t r, int32_t c) const { return image_[Offset(r, c)] == kInk; }

    // Fills the four counts of the ink pixel (r, c) inside the visited area.
    void Count(int32_t r, int32_t c)
    {
        uint8_t* h = planes_.plane[kHorizontal];
        const int64_t at = Offset(r, c);
        if (h[at - 1] != 0) {
            h[at] = h[at - 1];
        } else {
            int32_t k = c;
            while (k < width_ && Ink(r, k))
                ++k;
            h[at] = k < width_ ? uint8_t(k - c) : 0;
        }
        CountUp(kVertical, r, c, 0);
        CountUp(kRising, r, c, 1);
        CountUp(kFalling, r, c, -1);
    }

    uint8_t At(AoRunDirection d, int32_t r, int32_t c) const
    {
        return planes_.plane[d][Offset(r, c)];
    }

private:
    int64_t Offset(int32_t r, int32_t c) const { return int64_t(r) * stride_ + c; }

    // The count along a run that goes up one row and dc columns a step.
    void CountUp(AoRunDirection d, int32_t r, int32_t c, int32_t dc)
    {
        uint8_t* plane = planes_.plane[d];
        const uint8_t above = plane[Offset(r - 1, c + dc)];
        if (above != 0) {
            plane[Offset(r, c)] = uint8_t(above + 1);
            return;
        }
        int32_t k = r, j = c;
        while (k >= 0 && j >= 0 && j < width_ && Ink(k, j)) {
            --k;
            j += dc;
        }
        plane[Offset(r, c)] = k >= 0 && j >= 0 && j < width_ ? uint8_t(r - k) : 0;
    }

    const uint8_t* image_;
    AoRunPlanes& planes_;
    int32_t width_, stride_;
};

// The label of a pixel with these counts, or 0 for none.
uint8_t aoDirectionLabel(const int32_t (&count)[kRunDirections])
{
    for (int32_t d = 0; d < kRunDirections; ++d) {
        bool dominant = count[d] > kDominantAbove;
        for (int32_t o = 0; o < kRunDirections && dominant; ++o)
            dominant = o == d || count[d] > count[o];
        if (dominant)
            return count[d] >= kLabels[d].threshold ? kLabels[d].label : 0;
    }
    return 0;
}

void aoLabelStrokes(const uint8_t* image, uint8_t* labels, int32_t width, int32_t height,
                    int32_t stride)
{
    // One plane is height x stride bytes, as the typed arrays count them.
    const int64_t planeBytes = int64_t(height) * stride;
    if (image == nullptr || labels == nullptr || width < 1 || stride < width || planeBytes < 1 ||
        planeBytes > INT_MAX)
        return;
    AoRunPlanes planes;
    for (uint8_t*& p : planes.plane)
        if (MUCCreateArray(int(planeBytes), &p) == 0)
            return;
    if (height <= 2 || width <= 2)
        return;

    AoRunCounter counter(image, planes, width, stride);
    for (int32_t r = 1; r <= height - 2; ++r) {
        for (int32_t c = 1; c <= width - 2; ++c) {
            if (!counter.Ink(r, c))
                continue;
            counter.Count(r, c);
            int32_t count[kRunDirections];
            for (int32_t d = 0; d < kRunDirections; ++d)
                count[d] = counter.At(AoRunDirection(d), r, c);
            // A dominant direction below its threshold leaves the pixel as
            // the caller had it.
            const uint8_t label = aoDirectionLabel(count);
            if (label != 0)
                labels[int64_t(r) * stride + c] = label;
        }
    }
}

// The corner between point from and the last point; see the header.
bool aoFindCorner(const AOStroke& s, int32_t from, int32_t* pIndex)
{
    const int32_t n = std::min(s.pointCount, int32_t(AO_STROKE_MAX_POINTS));
    if (from < 0 || from + 1 >= n - 1)
        return false;
    const int32_t ax = s.list_x[from], ay = s.list_y[from];
    const int32_t bx = s.list_x[n - 1], by = s.list_y[n - 1];
    int32_t best = 0, bestIndex = 0;
    for (int32_t i = from + 1; i <= n - 2; ++i) {
        const int32_t x = s.list_x[i], y = s.list_y[i];
        int32_t w = aoGetAreaByPoint(ax, ay, bx, by, x, y);
        if (x == s.maxX || x == s.minX || y == s.maxY || y == s.minY)
            w += w / 5;
        if (w > best) {
            best = w;
            bestIndex = i;
        }
    }
    if (best == 0)
        return false;
    *pIndex = bestIndex;
    return true;
}

int32_t aoCornerSearch(const AOStroke* pStroke, int32_t* pIndex, int32_t from, const char* name,
                       int32_t lineIn, int32_t lineFound, int32_t lineNone)
{
    aoStrokeLog(kLogLevel, lineIn, name, AoStrokeLogMark::In);
    int32_t index = 0;
    const bool found = pStroke != nullptr && aoFindCorner(*pStroke, from, &index);
    if (found && pIndex != nullptr)
        *pIndex = index;
    aoStrokeLog(kLogLevel, found ? lineFound : lineNone, name, AoStrokeLogMark::Out);
    return found ? 1 : 0;
}

}  // namespace

extern "C" {

void StrokeAnalysis(const uint8_t* pImage, uint8_t* pLabels, int32_t lWidth, int32_t lHeight,
                    int32_t lStride)
{
    aoStrokeLog(kLogLevel, kAnalysisIn, "StrokeAnalysis", AoStrokeLogMark::In);
    aoLabelStrokes(pImage, pLabels, lWidth, lHeight, lStride);
    aoStrokeLog(kLogLevel, kAnalysisOut, "StrokeAnalysis", AoStrokeLogMark::Out);
}

int32_t strokeAnalysis(const AOStroke* pStroke, int32_t* pIndex)
{
    return aoCornerSearch(pStroke, pIndex, 0, "strokeAnalysis", kCornerIn, kCornerFound,
                          kCornerNone);
}

int32_t strokeAnalysisEx(const AOStroke* pStroke, int32_t* pIndex, int32_t lFrom)
{
    return aoCornerSearch(pStroke, pIndex, lFrom, "strokeAnalysisEx", kCornerFromIn,
                          kCornerFromFound, kCornerFromNone);
}

}  // extern "C"
