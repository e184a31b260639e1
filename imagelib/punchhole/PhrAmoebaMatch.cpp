// PhrAmoebaMatch - an irregular outline traced in the dark mask is a hole
// when almost no very dark pixel lies within it (PhrMatch.h).
//
// Each row's span runs from the outline's leftmost to its rightmost point
// on that row; the spans are found by walking the outline once per row,
// which for outlines of at most a few hundred points needs no memory.
#include "punchhole/PhrMatch.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int32_t kDarkPixelLimit = 20;  // this many very dark pixels reject the outline
constexpr int32_t kAmoebaScore = 100;

}  // namespace

void PHRAmoebaMatch(const CONTOURPOINT* points, int32_t count, int32_t minX, int32_t minY,
                    int32_t maxX, int32_t maxY, const uint8_t* /*edge*/, const uint8_t* darkMask,
                    int32_t w, int32_t /*h*/, PHRSquareHole* result)
{
    result->score = 0;
    int32_t dark = 0;
    for (int32_t y = minY; y <= maxY && dark < kDarkPixelLimit; ++y) {
        int32_t f = std::numeric_limits<int32_t>::max();
        int32_t g = std::numeric_limits<int32_t>::min();
        for (int32_t i = 0; i < count; ++i) {
            if (points[i].Y == y) {
                f = std::min(f, points[i].X);
                g = std::max(g, points[i].X);
            }
        }
        for (int32_t x = f; x <= g; ++x)
            dark += darkMask[static_cast<int64_t>(y) * w + x] == 0 ? 1 : 0;
    }
    if (dark >= kDarkPixelLimit)
        return;
    *result = PHRSquareHole{minX, maxX, minY, maxY, kAmoebaScore};
}
