/*
 * Builds the picture sequences a sheet feeder delivers, each from MakeScannerPage: a run of pages
 * sharing one spec but each with its own seed and angle, a duplex pair whose rear is the front
 * mirrored, and one page split into two strips at a line that only the lowest document corner
 * crosses. The pair and the split reuse the front page's picture, corners and coverage rather than
 * rendering again.
 */
#include "FeederSequence.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "FixtureRandom.h"
#include "FixtureScene.h"
#include "PictureLayout.h"

namespace qtxtest {

std::vector<ScannerPage> SuccessivePages(const ScannerPageSpec& first, int count,
                                         double maxAngleDeg)
{
    std::vector<ScannerPage> pages;
    FixtureRandom rng(first.seed);
    // The angle is drawn as a whole number of tenths: maxAngleDeg 2.0 gives tenths 20,
    // Uniform(-20, 20) might return -13, so the page gets -1.3 degrees.
    const int tenths = static_cast<int>(std::lround(maxAngleDeg * 10.0));
    for (int n = 0; n < count; ++n) {
        ScannerPageSpec spec = first;
        // Page seeds come from SubSeed with stream 100 + n, while the angles come from rng seeded
        // with first.seed, so the angles of a run do not depend on the page seeds.
        spec.seed = SubSeed(first.seed, 100 + static_cast<uint64_t>(n));
        spec.angleDeg = rng.Uniform(-tenths, tenths) / 10.0;
        pages.push_back(MakeScannerPage(spec));
    }
    return pages;
}

DuplexPair MakeDuplexPair(const ScannerPageSpec& spec)
{
    DuplexPair pair;
    pair.front = MakeScannerPage(spec);
    pair.rear.spec = spec;
    pair.rear.image = MirrorLeftRight(pair.front.image);
    pair.rear.angleDeg = -pair.front.angleDeg;
    // MirrorQuad reorders the corners so they stay TL, TR, BR, BL in the mirrored picture.
    pair.rear.corners = MirrorQuad(pair.front.corners, pair.front.image.width);
    if (!pair.front.coverage.empty()) {
        // The coverage is wrapped as a one-component picture to reuse MirrorLeftRight; an empty
        // coverage stays empty on the rear.
        RawImage mask{pair.front.image.width, pair.front.image.height, 1, pair.front.coverage};
        pair.rear.coverage = MirrorLeftRight(mask).pixels;
    }
    return pair;
}

CornerOverrun CutBelowLowerCorner(const ScannerPage& page, int cutLine)
{
    if (std::fabs(page.angleDeg) < kCornerOverrunLeastAngleDeg)
        throw std::invalid_argument("skew below 1.5 degrees: " + page.spec.Describe());
    Quad byDepth = page.corners;
    // Rows grow downwards, so after sorting by y, byDepth[3] is the lowest corner and byDepth[2]
    // the second lowest.
    std::sort(byDepth.begin(), byDepth.end(), [](Point a, Point b) { return a.y < b.y; });
    const Point lowest = byDepth[3];
    const double second = byDepth[2].y;
    const int end = static_cast<int>(std::ceil(lowest.y));
    if (cutLine < 0)
        cutLine = static_cast<int>((second + lowest.y) / 2.0);
    // The cut must lie at or below the second corner's last row, above the lowest corner's last
    // row and inside the page. Example: second y 200.4 and lowest y 230.0 give a default cut of
    // 215, which passes since 215 >= 201 and 215 < 230, and cornerLines is 15.
    if (cutLine < std::ceil(second) || cutLine >= end || end > page.image.height)
        throw std::invalid_argument("no cut with only the lowest corner below it at line " +
                                    std::to_string(cutLine) + ": " + page.spec.Describe());
    CornerOverrun out;
    out.cutLine = cutLine;
    out.cornerLines = end - cutLine;
    out.lowestCorner = lowest;
    out.strip = Lines(page.image, 0, cutLine);
    out.next = Lines(page.image, cutLine, page.image.height - cutLine);
    return out;
}

}  // namespace qtxtest
