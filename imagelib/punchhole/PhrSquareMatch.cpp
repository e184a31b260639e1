// PhrSquareMatch - the best box near an expected one, and the straight-run
// test of an outline (PhrMatch.h).
#include "punchhole/PhrMatch.h"

#include <cstdlib>

namespace {

constexpr int32_t kQuickTestMinimum = 1020;  // more than four of the eight points
constexpr int32_t kInteriorInset = 3;        // pixels between the outline and the interior

// No bounds checks are made. Row and Column sum inclusive ranges of raw 0/255 values, and callers
// keep every coordinate inside the image.
struct EdgeReader {
    const uint8_t* map;
    int32_t w;
    int32_t At(int32_t x, int32_t y) const { return map[static_cast<int64_t>(y) * w + x]; }
    int32_t Row(int32_t y, int32_t x0, int32_t x1) const
    {
        int32_t sum = 0;
        for (int32_t x = x0; x <= x1; ++x)
            sum += At(x, y);
        return sum;
    }
    int32_t Column(int32_t x, int32_t y0, int32_t y1) const
    {
        int32_t sum = 0;
        for (int32_t y = y0; y <= y1; ++y)
            sum += At(x, y);
        return sum;
    }
};

}  // namespace

// Tries every left and top within posRange of the expected corner. Width and height grow together
// by the same offset k, so their difference is kept. Only a strictly higher score replaces the
// result, so ties keep the first box found. When no box scores above 0, the result keeps its old
// coordinates with score 0.
void PHRSquareMatch(int32_t x, int32_t y, int32_t width, int32_t height, int32_t posRange,
                    int32_t sizeRange, const uint8_t* edge, const uint8_t* mask, int32_t w,
                    int32_t h, uint8_t bgColor, PHRSquareHole* result)
{
    result->score = 0;
    const PhrWeights weights = PhrShapeWeights(bgColor);
    const EdgeReader edges{edge, w};
    const EdgeReader masks{mask, w};

    for (int32_t left = x - posRange; left <= x + posRange; ++left) {
        for (int32_t top = y - posRange; top <= y + posRange; ++top) {
            for (int32_t k = 0; k <= 2 * sizeRange; ++k) {
                const int32_t ww = width - sizeRange + k;
                const int32_t hh = height - sizeRange + k;
                const int32_t right = left + ww - 1, bottom = top + hh - 1;
                // Skipping boxes that cross the border is what lets EdgeReader read without
                // checks.
                if (left < 0 || top < 0 || right >= w || bottom >= h)
                    continue;
                const int32_t innerW = ww - 2 * kInteriorInset, innerH = hh - 2 * kInteriorInset;
                // Guards the division by innerW * innerH: a 6-wide box has innerW 0 and is
                // skipped.
                if (innerW < 1 || innerH < 1)
                    continue;
                // Gives the floor of the mean of the two sides: left 10 and ww 7 give right 16 and
                // midX 13.
                const int32_t midX = (2 * left + ww - 1) >> 1, midY = (2 * top + hh - 1) >> 1;
                const int32_t quick = edges.At(left, top) + edges.At(right, top) +
                                      edges.At(left, bottom) + edges.At(right, bottom) +
                                      edges.At(midX, top) + edges.At(midX, bottom) +
                                      edges.At(left, midY) + edges.At(right, midY);
                // This cheap eight-point test runs first, so the full sums are computed only for
                // promising boxes.
                if (quick <= kQuickTestMinimum)
                    continue;
                const int32_t outline =
                    edges.Row(top, left, right) + edges.Row(bottom, left, right) +
                    edges.Column(left, top, bottom) + edges.Column(right, top, bottom);
                int32_t innerEdges = 0, innerMask = 0;
                for (int32_t row = top + kInteriorInset; row <= bottom - kInteriorInset; ++row) {
                    innerEdges += edges.Row(row, left + kInteriorInset, right - kInteriorInset);
                    innerMask += masks.Row(row, left + kInteriorInset, right - kInteriorInset);
                }
                // Row and column sums count the corners twice, which matches the 2 * (ww + hh)
                // divisor. For example, a fully edged 10 x 10 outline gives 40 hits and an outline
                // term of exactly weights.outline.
                const int32_t score =
                    -(((innerMask / 255) * weights.mask + (innerEdges / 255) * weights.edge) /
                      (2 * innerW * innerH)) +
                    ((outline / 255) * weights.outline) / (2 * (ww + hh));
                if (score > result->score)
                    *result = PHRSquareHole{left, right, top, bottom, score};
            }
        }
    }
}

// Counts each triple of consecutive points that runs straight, vertically or horizontally, over
// exactly 2 pixels. It returns 1 only when such triples outnumber half the points: 100 points need
// 51. The count does not wrap around the end of the outline, and fewer than 3 points give 0.
int PHRIsSquareContour(const CONTOURINFO* outline)
{
    const CONTOURPOINT* p = outline->Points;
    const int32_t n = outline->PointCount;
    int32_t straight = 0;
    for (int32_t i = 2; i < n; ++i) {
        const bool vertical =
            p[i - 2].X == p[i - 1].X && p[i - 1].X == p[i].X && std::abs(p[i].Y - p[i - 2].Y) == 2;
        const bool horizontal =
            p[i - 2].Y == p[i - 1].Y && p[i - 1].Y == p[i].Y && std::abs(p[i].X - p[i - 2].X) == 2;
        if (vertical || horizontal)
            ++straight;
    }
    return n < 2 * straight ? 1 : 0;
}
