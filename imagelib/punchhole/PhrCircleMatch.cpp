// PhrCircleMatch - the best circle around a window of centres (PhrMatch.h).
//
// The cheap tests come first: the eight points at multiples of 45 degrees,
// then the whole ring, and only then the interior disc.
#include "punchhole/PhrMatch.h"

#include <algorithm>

namespace {

constexpr int32_t kSmallestRadius = 15;
constexpr int32_t kRadiusLimit = 40;         // never tried itself
constexpr int32_t kQuickTestMinimum = 1020;  // more than four of eight points
constexpr int32_t kRingTestMinimum = 45900;  // more than 180 of 360 points

}  // namespace

void PHRCircleMatch(int32_t xFrom, int32_t yFrom, int32_t xTo, int32_t yTo, int32_t rMin,
                    int32_t rMax, const uint8_t* edge, const uint8_t* mask, int32_t w, int32_t h,
                    uint8_t bgColor, const PHRCircleTemplate* templates, PHRCircleHole* result)
{
    result->score = 0;
    xFrom = std::max(xFrom, 0);
    yFrom = std::max(yFrom, 0);
    xTo = std::min(xTo, w - 1);
    yTo = std::min(yTo, h - 1);
    const int32_t rFirst = std::max(rMin, kSmallestRadius);
    const int32_t rEnd = std::min(rMax, kRadiusLimit);
    const PhrWeights weights = PhrShapeWeights(bgColor);

    for (int32_t y = yFrom; y <= yTo; ++y) {
        for (int32_t x = xFrom; x <= xTo; ++x) {
            if (edge[static_cast<int64_t>(y) * w + x] != 0)
                continue;
            for (int32_t r = rFirst; r < rEnd; ++r) {
                if (PhrRingSum(templates, r, 0, 315, 45, edge, w, h, x, y) <= kQuickTestMinimum)
                    continue;
                const int32_t ring =
                    PhrRingSum(templates, r, 0, kPhrRingPoints - 1, 1, edge, w, h, x, y);
                if (ring <= kRingTestMinimum)
                    continue;
                const int32_t d = PhrInnerRadius(r);
                const int32_t n = PhrTemplateOf(templates, d).discCount;
                const int32_t innerEdges = PhrDiscSum(templates, d, edge, w, h, x, y);
                const int32_t innerMask = PhrDiscSum(templates, d, mask, w, h, x, y);
                const int32_t score =
                    (-(innerEdges / 255) * weights.edge - (innerMask / 255) * weights.mask) /
                        (2 * n) +
                    ((ring / 255) * weights.outline) / kPhrRingPoints;
                if (score > result->score)
                    *result = PHRCircleHole{x, y, r, score};
            }
        }
    }
}
