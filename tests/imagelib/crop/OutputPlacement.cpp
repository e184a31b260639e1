/*
 * Scores where a cropped output lies within the flat document. It searches offsets coarse then
 * fine by the mean absolute difference of the first channel, then measures the overlap of the
 * found window with the trimmed document and counts how deep from the edge the output holds
 * non-paper pixels.
 */
#include "OutputPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace croptest {

namespace {

// Sample spacing of the coarse and the fine pass, and the fine pass's reach
// around the coarse best.
constexpr int kCoarseGrid = 16;
constexpr int kFineGrid = 4;
constexpr int kFineReach = 2;

uint8_t First(const qtxtest::RawImage& img, int x, int y)
{
    return img.pixels[(static_cast<size_t>(y) * img.width + x) * img.components];
}

// Mean absolute difference of the first channel over the grid samples of
// the output that fall inside the flat document; max() when none does.
double MeanDifference(const qtxtest::RawImage& output, const qtxtest::RawImage& flat, int dx,
                      int dy, int grid)
{
    // Output pixel (x, y) is compared with flat pixel (x + dx, y + dy), so the loop bounds keep
    // both inside their images. With dx = -3, the output starts at column 3.
    const int x0 = std::max(0, -dx), y0 = std::max(0, -dy);
    const int x1 = std::min(output.width, flat.width - dx);
    const int y1 = std::min(output.height, flat.height - dy);
    long long sum = 0, count = 0;
    for (int y = y0; y < y1; y += grid)
        for (int x = x0; x < x1; x += grid) {
            sum += std::abs(First(output, x, y) - First(flat, x + dx, y + dy));
            ++count;
        }
    // An offset with no overlap scores max(), so it can never beat an offset that does overlap.
    return count == 0 ? std::numeric_limits<double>::max() : double(sum) / double(count);
}

OutputOffset Best(const qtxtest::RawImage& output, const qtxtest::RawImage& flat, int cx, int cy,
                  int reach, int offsetStep, int grid)
{
    // Because strict < is used below, ties keep the first offset in scan order, and if no offset
    // overlaps the result stays at (cx, cy).
    OutputOffset best{cx, cy, std::numeric_limits<double>::max()};
    for (int dy = cy - reach; dy <= cy + reach; dy += offsetStep)
        for (int dx = cx - reach; dx <= cx + reach; dx += offsetStep) {
            const double d = MeanDifference(output, flat, dx, dy, grid);
            if (d < best.meanDifference)
                best = OutputOffset{dx, dy, d};
        }
    return best;
}

}  // namespace

OutputOffset LocateOutput(const qtxtest::RawImage& output, const qtxtest::RawImage& flat,
                          int expectedX, int expectedY, int radius)
{
    // The coarse pass tests every second offset while sampling every 16th pixel. With expected (3,
    // 3) and radius 15 it tries -12 to 18 in steps of 2. The fine pass then tries all 5 × 5
    // offsets around that best while sampling every 4th pixel.
    const OutputOffset coarse = Best(output, flat, expectedX, expectedY, radius, 2, kCoarseGrid);
    return Best(output, flat, coarse.dx, coarse.dy, kFineReach, 1, kFineGrid);
}

double TrimmedDocumentIou(const OutputOffset& at, int outWidth, int outHeight, double widthPx,
                          double heightPx, double trimPx)
{
    // The trimmed document runs from trimPx to size - trimPx on each axis, and the output window
    // is placed at the found offset.
    const double l = trimPx, t = trimPx, r = widthPx - trimPx, b = heightPx - trimPx;
    const double ol = at.dx, ot = at.dy, orr = at.dx + outWidth, ob = at.dy + outHeight;
    const double iw = std::max(0.0, std::min(r, orr) - std::max(l, ol));
    const double ih = std::max(0.0, std::min(b, ob) - std::max(t, ot));
    const double inter = iw * ih;
    const double uni = (r - l) * (b - t) + double(outWidth) * outHeight - inter;
    // A union of zero or less yields 0, which avoids a division by zero.
    return uni <= 0.0 ? 0.0 : inter / uni;
}

int RingPixelsNotPaper(const qtxtest::RawImage& output, int inset)
{
    const auto notPaper = [&output](int x, int y) {
        const uint8_t* p =
            output.pixels.data() + (static_cast<size_t>(y) * output.width + x) * output.components;
        return std::any_of(p, p + output.components, [](uint8_t v) { return v < kPaperLeast; });
    };
    // Ring bounds for an 8 × 6 output at inset 2 are x 2 to 5 and y 2 to 3. When the inset passes
    // the middle, the ring is empty and 0 is returned.
    const int x0 = inset, y0 = inset, x1 = output.width - 1 - inset, y1 = output.height - 1 - inset;
    if (x1 < x0 || y1 < y0)
        return 0;
    int count = 0;
    for (int x = x0; x <= x1; ++x)
        count += notPaper(x, y0) + (y1 > y0 && notPaper(x, y1));
    for (int y = y0 + 1; y < y1; ++y)
        count += notPaper(x0, y) + (x1 > x0 && notPaper(x1, y));
    return count;
}

int NonPaperRings(const qtxtest::RawImage& output)
{
    int rings = 0;
    // The search stops when 2 × rings reaches the shorter side, because from there on
    // RingPixelsNotPaper has no ring left to test.
    while (2 * rings < std::min(output.width, output.height) &&
           RingPixelsNotPaper(output, rings) > 0)
        ++rings;
    return rings;
}

}  // namespace croptest
