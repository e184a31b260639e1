// PhrHoleRepair - see the header.
#include "punchhole/PhrHoleRepair.h"

#include "frame/Public.h"
#include "frame/debug.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The comparison is per channel: a single channel differing by 30 or more makes the whole pair
// disagree, even when the other channels match.
constexpr int32_t kDisagreement = 30;  // levels this far apart disagree
// The mask side is 20 mm converted at res. Example: res 300 gives 300 * 20 / 25.4 = 236.2, which
// is truncated to 236 bytes.
constexpr double kMaskMm = 20.0;
constexpr double kMmPerInch = 25.4;

// These are the three mask byte values. Scan walks over 0, stops on 1 and reports no neighbour,
// and stops on 2 and reports that pixel's distance.
constexpr uint8_t kHolePixel = 0;
constexpr uint8_t kOffPage = 1;
constexpr uint8_t kKnownPixel = 2;

// Neighbours in the order of the pattern's pairs.
enum Side { kUp, kDown, kLeft, kRight, kSides };

// The pattern's bits, one per pair of neighbours.
struct Pair {
    Side a, b;
    int32_t bit;
};
// Each bit is cleared when its pair disagrees, so 63 means all six pairs agree. Pattern 25 = 16 +
// 8 + 1 keeps only the pairs up-left, up-right and left-right.
constexpr Pair kPairs[] = {{kUp, kDown, 32},  {kUp, kLeft, 16},   {kUp, kRight, 8},
                           {kDown, kLeft, 4}, {kDown, kRight, 2}, {kLeft, kRight, 1}};
constexpr int32_t kAllAgree = 63;

constexpr uint8_t Uses(bool up, bool down, bool left, bool right)
{
    return static_cast<uint8_t>((up ? 1 << kUp : 0) | (down ? 1 << kDown : 0) |
                                (left ? 1 << kLeft : 0) | (right ? 1 << kRight : 0));
}

// The neighbours a pattern averages: one agreeing pair, or the three
// pairs of one agreeing triple, alone; everything else uses all four.
uint8_t NeighboursOf(int32_t pattern)
{
    // Worked cases: 1 keeps only left-right. 7 = 4 + 2 + 1 keeps the down/left/right triple. 42 =
    // 32 + 8 + 2 keeps up/down/right. 52 = 32 + 16 + 4 keeps up/down/left. Two unrelated agreeing
    // pairs, such as 33, fall to the default and average all four neighbours.
    switch (pattern) {
    case 1:
        return Uses(false, false, true, true);
    case 2:
        return Uses(false, true, false, true);
    case 4:
        return Uses(false, true, true, false);
    case 7:
        return Uses(false, true, true, true);
    case 8:
        return Uses(true, false, false, true);
    case 16:
        return Uses(true, false, true, false);
    case 25:
        return Uses(true, false, true, true);
    case 32:
        return Uses(true, true, false, false);
    case 42:
        return Uses(true, true, false, true);
    case 52:
        return Uses(true, true, true, false);
    default:
        return Uses(true, true, true, true);
    }
}

// Interpolates the channels of one pixel from its neighbours' pixels.
void Interpolate(int32_t x, int32_t y, const int32_t d[kSides], const int32_t weight[kSides],
                 uint8_t* page, int32_t w, int32_t channels)
{
    const int64_t stride = int64_t{w} * channels;
    // The row offset y * stride is computed in 64 bits because stride is int64_t. A direction with
    // distance 0 makes its neighbour pointer equal to here, but a zero weight keeps that direction
    // out of both the comparison and the mean.
    uint8_t* const here = page + y * stride + int64_t{x} * channels;
    const uint8_t* neighbour[kSides] = {here - d[kUp] * stride, here + d[kDown] * stride,
                                        here - int64_t{d[kLeft]} * channels,
                                        here + int64_t{d[kRight]} * channels};
    const auto differ = [&](Side a, Side b) {
        for (int32_t c = 0; c < channels; ++c)
            if (std::abs(neighbour[a][c] - neighbour[b][c]) >= kDisagreement)
                return true;
        return false;
    };
    // Pairs with a zero-weight side keep their bit, so a missing neighbour never counts as
    // disagreeing. Example, gray with up 10, down 200, left 12, right 14: up-down, down-left and
    // down-right differ, so 63 - 32 - 4 - 2 = 25, and only up, left and right are averaged.
    int32_t pattern = kAllAgree;
    for (const Pair& p : kPairs)
        if (weight[p.a] != 0 && weight[p.b] != 0 && differ(p.a, p.b))
            pattern &= ~p.bit;
    const uint8_t used = NeighboursOf(pattern);
    int64_t weights = 0;
    for (int32_t s = 0; s < kSides; ++s)
        if ((used & (1 << s)) != 0)
            weights += weight[s];
    // This is reached only when every selected side has weight 0, for example when the pixel has
    // no known neighbour in any direction.
    if (weights == 0)
        return;  // no known neighbour to take the value from: keep the copy
    for (int32_t c = 0; c < channels; ++c) {
        int64_t sum = 0;
        for (int32_t s = 0; s < kSides; ++s)
            if ((used & (1 << s)) != 0)
                sum += int64_t{weight[s]} * neighbour[s][c];
        // The mean is truncated. Example: up weight 3 at level 100 and left weight 5 at level 200
        // give (300 + 1000) / 8 = 162.
        here[c] = static_cast<uint8_t>(std::min<int64_t>(sum / weights, 255));
    }
}

// A hole's frame in page coordinates, inclusive, clipped to the page and
// its one-pixel surround (columns and rows past that are off the page and
// change no scan), and which of its pixels are hole pixels.
struct Frame {
    int64_t x0, y0, x1, y1;
    int64_t Width() const { return x1 - x0 + 1; }
    int64_t Height() const { return y1 - y0 + 1; }
};

// The frame is clipped to -1..w and -1..h, not to the page itself, so a hole touching the page
// edge keeps a ring position beyond the page. RepairHole marks that ring position kOffPage.
Frame Clipped(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t w, int32_t h)
{
    return Frame{std::max<int64_t>(x0, -1), std::max<int64_t>(y0, -1), std::min<int64_t>(x1, w),
                 std::min<int64_t>(y1, h)};
}

// The test includes the boundary, and it uses 64-bit squares so that large offsets from a hole
// record cannot overflow.
bool InDisc(int64_t px, int64_t py, int64_t cx, int64_t cy, int64_t r)
{
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
}

// The box is grown by one pixel on each side. That extra ring is never covered, so it holds known
// or off-page bytes.
struct BoxHole {
    const PHRSquareHole& e;
    Frame FrameIn(int32_t w, int32_t h) const
    {
        return Clipped(int64_t{e.x0} - 1, int64_t{e.y0} - 1, int64_t{e.x1} + 1, int64_t{e.y1} + 1,
                       w, h);
    }
    bool Covers(int64_t x, int64_t y) const
    {
        return x >= e.x0 && x <= e.x1 && y >= e.y0 && y <= e.y1;
    }
};

// The frame is the disc's bounding square, grown by one pixel through radius + 1.
struct CircleHole {
    const PHRCircleHole& e;
    Frame FrameIn(int32_t w, int32_t h) const
    {
        const int64_t r = int64_t{e.radius} + 1;
        return Clipped(e.x - r, e.y - r, e.x + r, e.y + r, w, h);
    }
    bool Covers(int64_t x, int64_t y) const { return InDisc(x, y, e.x, e.y, e.radius); }
};

// The frame is taken from (x1, y1) to (x2, y2), so it relies on x1 <= x2 and y1 <= y2 as the slot
// record promises.
struct SlotHole {
    const PHREllipseHole& e;
    Frame FrameIn(int32_t w, int32_t h) const
    {
        const int64_t r = int64_t{e.radius} + 1;
        return Clipped(e.x1 - r, e.y1 - r, e.x2 + r, e.y2 + r, w, h);
    }
    bool Covers(int64_t x, int64_t y) const
    {
        if (InDisc(x, y, e.x1, e.y1, e.radius) || InDisc(x, y, e.x2, e.y2, e.radius))
            return true;
        const int64_t r = e.radius;
        // Orientation follows the larger span. Example: ends (10,50) and (40,50) with radius 8
        // have a y span of 0, below the x span of 30, so the slot is horizontal and its band is x
        // 10..40, y 42..58.
        if (int64_t{e.y2} - e.y1 < int64_t{e.x2} - e.x1)  // horizontal
            return x >= e.x1 && x <= e.x2 && y >= e.y1 - r && y <= e.y2 + r;
        return x >= e.x1 - r && x <= e.x2 + r && y >= e.y1 && y <= e.y2;
    }
};

struct DoublePunchHole {
    const PHREllipseHole& e;
    Frame FrameIn(int32_t w, int32_t h) const
    {
        const int64_t r = int64_t{e.radius} + 1;
        // The two ends of a double punch may lie in any order, so the frame is taken from the min
        // and max of each coordinate.
        return Clipped(std::min(e.x1, e.x2) - r, std::min(e.y1, e.y2) - r, std::max(e.x1, e.x2) + r,
                       std::max(e.y1, e.y2) + r, w, h);
    }
    bool Covers(int64_t x, int64_t y) const
    {
        return InDisc(x, y, e.x1, e.y1, e.radius) || InDisc(x, y, e.x2, e.y2, e.radius);
    }
};

// The mask block and its row length.
struct Mask {
    uint8_t* bytes;
    int64_t stride;
};

// The distance to the first non-zero mask byte from (mx, my) in steps of
// (sx, sy): the number of steps when it is a known pixel, else 0.
int32_t Scan(const Mask& mask, int64_t mx, int64_t my, int32_t sx, int32_t sy)
{
    // The loop has no bounds test of its own. It stops only because every frame's outer ring holds
    // a non-zero byte.
    int32_t d = 0;
    uint8_t v;
    do {
        ++d;
        mx += sx, my += sy;
        v = mask.bytes[my * mask.stride + mx];
    } while (v == kHolePixel);
    return v == kKnownPixel ? d : 0;
}

template <typename Hole>
void RepairHole(const Hole& hole, const Mask& mask, uint8_t* page, int32_t w, int32_t h,
                int32_t channels)
{
    const Frame f = hole.FrameIn(w, h);
    // A hole wholly beyond the page's one-pixel surround clips to a negative width or height and
    // is skipped. Example: x0 - 1 = w + 5 becomes x0 = w + 5 while x1 clips to w.
    if (f.Width() < 1 || f.Height() < 1)
        return;
    // The frame's outermost ring never holds a hole pixel, so every scan
    // stops inside the frame.
    for (int64_t my = 0; my < f.Height(); ++my) {
        // Rows are spaced by the stride of the largest frame, so any frame fits inside the block.
        // Only the top-left Width x Height corner is written and read for this hole.
        uint8_t* row = mask.bytes + my * mask.stride;
        const int64_t y = f.y0 + my;
        const bool rowOnPage = y >= 0 && y < h;
        for (int64_t mx = 0; mx < f.Width(); ++mx) {
            const int64_t x = f.x0 + mx;
            // Ring positions are forced to known (or off-page) even where Covers would say hole,
            // because the ring is what guarantees every Scan terminates.
            const bool border = my == 0 || mx == 0 || my == f.Height() - 1 || mx == f.Width() - 1;
            if (!rowOnPage || x < 0 || x >= w)
                row[mx] = kOffPage;
            else
                row[mx] = !border && hole.Covers(x, y) ? kHolePixel : kKnownPixel;
        }
    }
    // Any channel count other than 1 selects the colour routine.
    const auto interpolate = channels == 1 ? PHRGrayInterpolation : PHRColorInterpolation;
    // The ring is skipped because it never holds a hole pixel.
    for (int64_t my = 1; my + 1 < f.Height(); ++my) {
        for (int64_t mx = 1; mx + 1 < f.Width(); ++mx) {
            if (mask.bytes[my * mask.stride + mx] != kHolePixel)
                continue;
            // Scans read only the mask, which stays unchanged while the hole is filled, so filling
            // order inside a hole does not affect the result.
            const int32_t dUp = Scan(mask, mx, my, 0, -1);
            const int32_t dDown = Scan(mask, mx, my, 0, 1);
            const int32_t dLeft = Scan(mask, mx, my, -1, 0);
            const int32_t dRight = Scan(mask, mx, my, 1, 0);
            // An absent direction has distance 0, so it adds nothing to the
            // others' weights.
            const int32_t wUp = dUp != 0 ? dDown + dLeft + dRight : 0;
            // Example: distances up 2, down 6, left 3 and right 0 give weights up 9, down 5, left
            // 8 and right 0, so the nearest neighbour, up, weighs most.
            const int32_t wDown = dDown != 0 ? dUp + dLeft + dRight : 0;
            const int32_t wLeft = dLeft != 0 ? dUp + dDown + dRight : 0;
            const int32_t wRight = dRight != 0 ? dUp + dDown + dLeft : 0;
            interpolate(static_cast<int32_t>(f.x0 + mx), static_cast<int32_t>(f.y0 + my), dUp,
                        dDown, dLeft, dRight, wUp, wDown, wLeft, wRight, page, w, h);
        }
    }
}

// Width and height of the largest frame of a list.
template <typename Hole, typename Record>
void GrowToFrames(const Record* list, int32_t count, int32_t w, int32_t h, int64_t* width,
                  int64_t* height)
{
    // These are the same clipped frames RepairHole builds, so the block sized from them holds
    // every hole's frame.
    for (int32_t i = 0; i < count; ++i) {
        const Frame f = Hole{list[i]}.FrameIn(w, h);
        *width = std::max(*width, f.Width());
        *height = std::max(*height, f.Height());
    }
}

template <typename Hole, typename Record>
void RepairList(const Record* list, int32_t count, const Mask& mask, uint8_t* page, int32_t w,
                int32_t h, int32_t channels)
{
    for (int32_t i = 0; i < count; ++i)
        RepairHole(Hole{list[i]}, mask, page, w, h, channels);
}

}  // namespace

void PHRGrayInterpolation(int32_t x, int32_t y, int32_t dUp, int32_t dDown, int32_t dLeft,
                          int32_t dRight, int32_t wUp, int32_t wDown, int32_t wLeft, int32_t wRight,
                          uint8_t* page, int32_t w, int32_t)
{
    // The array order matches the Side enumeration, because Interpolate indexes these arrays by
    // Side.
    const int32_t d[kSides] = {dUp, dDown, dLeft, dRight};
    const int32_t weight[kSides] = {wUp, wDown, wLeft, wRight};
    Interpolate(x, y, d, weight, page, w, 1);
}

void PHRColorInterpolation(int32_t x, int32_t y, int32_t dUp, int32_t dDown, int32_t dLeft,
                           int32_t dRight, int32_t wUp, int32_t wDown, int32_t wLeft,
                           int32_t wRight, uint8_t* page, int32_t w, int32_t)
{
    const int32_t d[kSides] = {dUp, dDown, dLeft, dRight};
    const int32_t weight[kSides] = {wUp, wDown, wLeft, wRight};
    Interpolate(x, y, d, weight, page, w, 3);
}

int PHRHoleRepair(uint8_t* page, int32_t w, int32_t h, int32_t res, int32_t bytesPerPixel, uint8_t,
                  const PHRCircleHole* circles, int32_t circleCount, const PHRSquareHole* squares,
                  int32_t squareCount, const PHREllipseHole* doublePunches,
                  int32_t doublePunchCount, const PHREllipseHole* ellipses, int32_t ellipseCount,
                  const PHRSquareHole* amoebas, int32_t amoebaCount)
{
    // A 20 mm square holds every round hole's frame; the widest slots
    // need more.
    const int64_t side = static_cast<int64_t>(res * kMaskMm / kMmPerInch);
    // The side is at least 1 byte even at very low res, then grows to the largest clipped frame of
    // any list. Example: res 600 gives 472.
    int64_t width = std::max<int64_t>(side, 1), height = width;
    GrowToFrames<BoxHole>(squares, squareCount, w, h, &width, &height);
    GrowToFrames<CircleHole>(circles, circleCount, w, h, &width, &height);
    GrowToFrames<SlotHole>(ellipses, ellipseCount, w, h, &width, &height);
    GrowToFrames<DoublePunchHole>(doublePunches, doublePunchCount, w, h, &width, &height);
    GrowToFrames<BoxHole>(amoebas, amoebaCount, w, h, &width, &height);
    // One block is allocated once and reused by every hole. Each RepairHole rewrites the part its
    // frame covers before reading it.
    const Mask mask{static_cast<uint8_t*>(LFAllocateSize(
                        nullptr, static_cast<uint64_t>(width) * static_cast<uint64_t>(height), 0)),
                    width};
    if (mask.bytes == nullptr) {
        // This runs before any repair, so the page is still unchanged on this return.
        MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] Error! Allocate memory fail.\n", kPhrRepairUnit,
             __LINE__);
        return ERR_LOWMEMORY;
    }
    // Any bytesPerPixel other than 1 is handled as three channels.
    const int32_t channels = bytesPerPixel == 1 ? 1 : 3;
    // Holes are filled kind by kind in this order. A later overlapping hole reads earlier-filled
    // pixels as known wherever it does not cover them itself.
    RepairList<BoxHole>(squares, squareCount, mask, page, w, h, channels);
    RepairList<CircleHole>(circles, circleCount, mask, page, w, h, channels);
    RepairList<SlotHole>(ellipses, ellipseCount, mask, page, w, h, channels);
    RepairList<DoublePunchHole>(doublePunches, doublePunchCount, mask, page, w, h, channels);
    RepairList<BoxHole>(amoebas, amoebaCount, mask, page, w, h, channels);
    FreeMemory(mask.bytes);
    return 0;
}
