// FphrHoles - see the header. A candidate passes a cross and a square of
// dark pixels first; the distances to the first light pixel in the four
// directions then give a box for the general test and say which of the
// two disc templates is worth counting.
#include "punchhole/FphrHoles.h"

#include <initializer_list>

namespace {

// Extents are searched from just outside the cross out to this distance.
constexpr int32_t kCrossArm = 5;
constexpr int32_t kExtentFirst = kCrossArm + 1;
constexpr int32_t kExtentLast = 40;
// The 11 x 11 square may hold light pixels in at most this many columns.
constexpr int32_t kSquareLightColumns = 3;
constexpr int32_t kGeneralMaxSide = 60;

struct Extents {
    int32_t up, down, left, right;  // 0: no light pixel within reach
};

bool Dark(const uint8_t* dark, int32_t W, int32_t x, int32_t y)
{
    return dark[static_cast<int64_t>(y) * W + x] != 0;
}

bool CrossIsDark(const uint8_t* dark, int32_t W, int32_t x, int32_t y)
{
    for (int32_t d = -kCrossArm; d <= kCrossArm; ++d)
        if (!Dark(dark, W, x, y + d) || !Dark(dark, W, x + d, y))
            return false;
    return true;
}

bool SquareIsDark(const uint8_t* dark, int32_t W, int32_t x, int32_t y)
{
    int32_t lightColumns = 0;
    for (int32_t dx = -kCrossArm; dx <= kCrossArm; ++dx) {
        for (int32_t dy = -kCrossArm; dy <= kCrossArm; ++dy) {
            if (!Dark(dark, W, x + dx, y + dy)) {
                ++lightColumns;
                break;
            }
        }
    }
    return lightColumns <= kSquareLightColumns;
}

// Distance of the first light pixel from (x, y) along (sx, sy), 0 when
// none lies within reach inside the map.
int32_t Extent(const uint8_t* dark, int32_t W, int32_t H, int32_t x, int32_t y, int32_t sx,
               int32_t sy)
{
    for (int32_t d = kExtentFirst; d <= kExtentLast; ++d) {
        const int32_t px = x + d * sx, py = y + d * sy;
        if (px < 0 || px >= W || py < 0 || py >= H)
            return 0;
        if (!Dark(dark, W, px, py))
            return d;
    }
    return 0;
}

void Append(FPHRHole* list, int32_t* count, const FPHRHole& hole)
{
    if (*count < kFphrListCapacity)
        list[(*count)++] = hole;
}

// Dark pixels of the n pixels from (x, y) on along (sx, sy), those
// outside the map not counted.
int32_t CountDarkLine(const uint8_t* dark, int32_t W, int32_t H, int32_t x, int32_t y, int32_t sx,
                      int32_t sy, int32_t n)
{
    int32_t count = 0;
    for (int32_t k = 0; k < n; ++k, x += sx, y += sy)
        count += x >= 0 && x < W && y >= 0 && y < H && Dark(dark, W, x, y) ? 1 : 0;
    return count;
}

bool Within(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}

// Box sizes of the common punches, accepted with a lower fill.
bool PunchSized(int32_t wb, int32_t hb)
{
    const int32_t gap = wb > hb ? wb - hb : hb - wb;
    if (gap <= 2 &&
        ((Within(wb, 14, 19) && Within(hb, 14, 19)) || (Within(wb, 22, 27) && Within(hb, 22, 27))))
        return true;
    return (Within(wb, 22, 27) && Within(hb, 31, 36)) || (Within(wb, 31, 36) && Within(hb, 22, 27));
}

// The box from the four extents: few dark pixels on and around its
// outline, a well filled inside.
void TestGeneral(const uint8_t* dark, int32_t W, int32_t H, int32_t x, int32_t y, const Extents& e,
                 FPHRHole* list, int32_t* count)
{
    if (e.up == 0 || e.down == 0 || e.left == 0 || e.right == 0)
        return;
    const int32_t wb = e.left + e.right + 1, hb = e.up + e.down + 1;
    if (wb > kGeneralMaxSide || hb > kGeneralMaxSide)
        return;
    const int32_t x0 = x - e.left, x1 = x + e.right, y0 = y - e.up, y1 = y + e.down;

    int32_t border = 0;
    for (int32_t row : {y0 - 1, y0, y1, y1 + 1})
        border += CountDarkLine(dark, W, H, x0, row, 1, 0, wb);
    for (int32_t column : {x0 - 1, x0, x1, x1 + 1})
        border += CountDarkLine(dark, W, H, column, y0, 0, 1, hb);
    if (border >= 0.4 * (wb + hb))
        return;

    int32_t interior = 0;
    for (int32_t row = y0 + 1; row < y1; ++row)
        interior += CountDarkLine(dark, W, H, x0 + 1, row, 1, 0, wb - 2);
    const int32_t area = (wb - 2) * (hb - 2);
    const bool accept = interior > 0.9 * area || (interior > 0.8 * area && PunchSized(wb, hb));
    if (!accept)
        return;
    Append(list, count,
           FPHRHole{x0, y0, x1, y1, wb, hb, static_cast<double>(interior) / area,
                    static_cast<double>(border) / (4.0 * (wb + hb))});
}

int32_t CountDark(const uint8_t* centre, const int64_t* offsets, int32_t n)
{
    int32_t dark = 0;
    for (int32_t i = 0; i < n; ++i)
        dark += centre[offsets[i]] != 0 ? 1 : 0;
    return dark;
}

// A disc of the template's radius: few dark pixels in the corners of its
// square, nearly all of the disc dark.
void TestDisc(const uint8_t* dark, int32_t W, int32_t x, int32_t y, const FphrDiscTemplate& t,
              double outerLimit, double innerLimit, FPHRHole* list, int32_t* count)
{
    const int32_t r = t.radius;
    if (x <= r - 1 || y <= r - 1 || x > t.maxX || y > t.maxY)
        return;
    const uint8_t* centre = dark + static_cast<int64_t>(y) * W + x;
    const int32_t outer = CountDark(centre, t.outer, t.outerCount);
    if (!(outer < outerLimit))
        return;
    const int32_t inner = CountDark(centre, t.inner, t.innerCount);
    if (!(inner > innerLimit))
        return;
    Append(list, count,
           FPHRHole{x - r, y - r, x + r, y + r, 2 * r + 1, 2 * r + 1,
                    static_cast<double>(inner) / t.innerCount,
                    static_cast<double>(outer) / t.outerCount});
}

}  // namespace

void FphrBuildDiscTemplate(FphrDiscTemplate& t, int32_t radius, int64_t* offsets, int32_t W,
                           int32_t H)
{
    const int32_t limit = radius * radius + 1;
    int32_t innerCount = 0;
    for (int32_t dy = -radius; dy <= radius; ++dy)
        for (int32_t dx = -radius; dx <= radius; ++dx)
            innerCount += dx * dx + dy * dy < limit ? 1 : 0;
    int64_t* inner = offsets;
    int64_t* outer = offsets + innerCount;
    t.radius = radius;
    t.inner = inner;
    t.outer = outer;
    t.innerCount = 0;
    t.outerCount = 0;
    for (int32_t dy = -radius; dy <= radius; ++dy) {
        for (int32_t dx = -radius; dx <= radius; ++dx) {
            const int64_t offset = int64_t{dy} * W + dx;
            if (dx * dx + dy * dy < limit)
                inner[t.innerCount++] = offset;
            else
                outer[t.outerCount++] = offset;
        }
    }
    t.maxX = W - radius - 1;
    t.maxY = H - radius - 1;
}

int32_t FPHRHoleDetect(int32_t x, int32_t y, const uint8_t* dark, int32_t W, int32_t H,
                       const FphrDiscTemplate& large, const FphrDiscTemplate& small,
                       FPHRHole* general, int32_t* generalCount, FPHRHole* smallHoles,
                       int32_t* smallCount, FPHRHole* largeHoles, int32_t* largeCount)
{
    // The cross and the square read up to kCrossArm pixels around the centre.
    if (x < kCrossArm || y < kCrossArm || x >= W - kCrossArm || y >= H - kCrossArm)
        return 0;
    if (!CrossIsDark(dark, W, x, y) || !SquareIsDark(dark, W, x, y))
        return 0;

    const Extents e{Extent(dark, W, H, x, y, 0, -1), Extent(dark, W, H, x, y, 0, 1),
                    Extent(dark, W, H, x, y, -1, 0), Extent(dark, W, H, x, y, 1, 0)};
    // A dark area that reaches the map's border is no hole.
    if (e.left == x || x + e.right == W - 1 || e.up == y || y + e.down == H - 1)
        return 0;

    TestGeneral(dark, W, H, x, y, e, general, generalCount);

    if (Within(e.up, 7, 9) && Within(e.down, 7, 9) && Within(e.left, 7, 9) && Within(e.right, 7, 9))
        TestDisc(dark, W, x, y, small, 18.4, 157.6, smallHoles, smallCount);

    const bool u = Within(e.up, 11, 13), d = Within(e.down, 11, 13);
    const bool l = Within(e.left, 11, 13), r = Within(e.right, 11, 13);
    if ((u || d || (l && r)) && ((u && d) || l || r))
        TestDisc(dark, W, x, y, large, 55.2, 396.9, largeHoles, largeCount);
    return 0;
}
