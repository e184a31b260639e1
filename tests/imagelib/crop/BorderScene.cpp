/*
 * Builds a test scene for the crop core's border searches and works out the argument values those
 * searches take. The scene owns three buffers: an edge map with a kMargin-pixel margin of zeros on
 * every side, a sample image filled with 200, and one profile block cut into top, left, right and
 * bottom parts. The constructor points the CDCInfo fields into these buffers, so they must not be
 * resized afterwards. Each search method builds a CoreValues for the scene's size, then passes
 * info, the found and shadows slots and the matching profile to the core call.
 */
#include "BorderScene.h"
#include "crop/border/CdcCroppingSide.h"
#include "crop/border/CdcCroppingTopBottom.h"
#include "crop/border/CdcRotatedBorder.h"

#include <algorithm>
#include <cmath>

namespace croptest {

namespace {

// Width of the zero margin around the edge map on each side; MarginClear checks that nothing was
// written there.
constexpr int kMargin = 16;
// Sample resolution in dpi; it is stored in SampleResolution, and every CoreValues figure is
// scaled by it.
constexpr int kR = 100;
constexpr double kEopGap = 0.08;  // what every caller passes outside page mode

// Rounds half up for x >= 0; for negative x the cast truncates toward zero, so -1.7 gives -1.
int32_t Round(double x)
{
    return static_cast<int32_t>(x + 0.5);
}

}  // namespace

CoreValues::CoreValues(int width, int height, bool detectHorizontal, bool pageMode, bool newPage)
{
    // P = Round(8.0) = 8, so P is the same for every scene size.
    const double P = Round(0.08 * kR);
    // A sample under 5 * kR = 500 rows counts as short, which halves sideThreshold and switches
    // windowHits and topWin to their short forms.
    const bool isShort = static_cast<double>(height) / kR < 5.0;
    // These factors are float literals widened to double, so the products below carry float
    // rounding (0.8f is slightly above 0.8); the Round calls absorb it, e.g. 100 * 0.8f * 8 * 0.25
    // gives 160.0000024, which rounds to 160.
    const double kSide = 0.8f;
    const double kExtent = 0.8f;
    const double kTop = 0.16f;
    const double heightK = isShort ? 0.5 : 1.0;
    const double horizK = detectHorizontal ? 0.4 : 0.25;
    const double topK = P * (pageMode && newPage ? 0.32 : 0.4);
    const double topRatio = isShort ? 0.4 : kSide;
    // The cast truncates rather than rounds; listRows and listCols add this margin on both ends of
    // the sample.
    const int half = static_cast<int>(kR * (kEopGap + 0.3));
    listRows = 2 * half + height;
    listCols = 2 * half + width;
    // With P = 8 this gives probe = Round(4) = 4; the floor of 2 only matters if P shrinks.
    probe = std::max(Round(P * 0.5), 2);
    // 100 * 4 * 0.9 * 0.8f is about 288.0000043, truncated to 288.
    minHits = static_cast<int32_t>(kR * probe * 0.9 * kExtent);
    inset = Round(P * 0.3);
    // Long sample without horizontal detection: Round(160) * 1.0 = 160. A short one gives 80; with
    // horizontal detection the factor 0.4 gives 256.
    sideThreshold = Round(Round(kR * kExtent * P * horizK) * heightK);
    // topK is 3.2 here, so a long sample gives Round(256.0000038) = 256 and a short one Round(128)
    // = 128.
    windowHits = isShort ? Round(topK * 0.4 * kR) : Round(topK * kSide * kR);
    topWin = Round(kR * P * 0.4 * topRatio);
    // For a long sample topWin is 256, so rowHits = Round(30.72) = 31.
    rowHits = Round(topWin * 0.12);
    // Long sample: Round(256 * 24 * 0.6 / 8) = Round(460.8) = 461.
    totalHits = Round(topWin * Round(0.24 * kR) * 0.6 / P);
    cornerRun = Round(kR * kTop);
    cornerTolerance = Round(0.04 * kR);
    // 100 rows for a new page, 30 otherwise.
    newPageRows = Round(kR * (newPage ? 1.0 : 0.3));
}

// edgeStep is the width plus both margins; profiles holds W + H + H + W values, laid out in the
// order of the four profile accessors.
BorderScene::BorderScene(int width_, int height_)
    : width(width_), height(height_), edgeStep(width_ + 2 * kMargin),
      edgeBlock(static_cast<size_t>(edgeStep) * (height_ + 2 * kMargin), 0),
      sample(static_cast<size_t>(width_) * height_, 200),
      profiles(2 * static_cast<size_t>(width_ + height_), 0)
{
    info.SampleWidth = width;
    info.SampleHeight = height;
    info.SampleResolution = kR;
    info.nEdgeWidthStep = edgeStep;
    // pEdgeOrigin points past kMargin margin rows and columns, so offsets of up to kMargin in any
    // direction from the map stay inside edgeBlock.
    info.pEdgeOrigin = edgeBlock.data() + kMargin * edgeStep + kMargin;
    info.pSmpImage = sample.data();
    info.nSmpWidthStep = width;
    info.fScaleX = info.fScaleY = 3.0f;
    // By default the document box covers the whole sample.
    SetBox(0, 0, width - 1, height - 1);
}

uint8_t& BorderScene::Edge(int x, int y)
{
    // Coordinates are map coordinates; x and y may run from -kMargin to width or height plus
    // kMargin minus 1, and nothing checks those bounds.
    return edgeBlock[static_cast<size_t>(y + kMargin) * edgeStep + x + kMargin];
}

void BorderScene::SetBox(int left, int top, int right, int bottom)
{
    info.nDocPos_Left = left;
    info.nDocPos_Top = top;
    info.nDocPos_Right = right;
    info.nDocPos_Bottom = bottom;
}

bool BorderScene::MarginClear() const
{
    // Walks the whole block, including the margin, and returns false at the first non-zero byte
    // outside the map.
    for (int y = 0; y < height + 2 * kMargin; ++y)
        for (int x = 0; x < edgeStep; ++x) {
            const bool inside =
                y >= kMargin && y < height + kMargin && x >= kMargin && x < width + kMargin;
            if (!inside && edgeBlock[static_cast<size_t>(y) * edgeStep + x] != 0)
                return false;
        }
    return true;
}

double TangentOf(double angle)
{
    // The factor approximates -pi/180, so this returns tan(-angle in degrees); 10 gives about
    // -0.176.
    return std::tan(angle * -0.01745329);
}

int BorderScene::Left(double angle, int keepShadow, int window, uint32_t auxMask)
{
    // Default CoreValues: no horizontal detection, not page mode. The left search gets only slot 1
    // of found and shadows.
    const CoreValues v(width, height);
    return cdcCroppingLeft(240, auxMask, &info, &found[1], &shadows[1], keepShadow, angle,
                           TangentOf(angle), LeftProfile(), 12, 0.1f, kEopGap, 0.3, v.listRows, 0.6,
                           v.probe, v.minHits, 3, window, 24, v.inset, v.sideThreshold, 12, 2, 3, 2,
                           18, 16, 40);
}

int BorderScene::Right(double angle, int keepShadow)
{
    const CoreValues v(width, height);
    // Same argument list as Left, but on slot 2 with the right profile; the aux mask is fixed at 0
    // and the window at 8.
    return cdcCroppingRight(240, 0, &info, &found[2], &shadows[2], keepShadow, angle,
                            TangentOf(angle), RightProfile(), 12, 0.1f, kEopGap, 0.3, v.listRows,
                            0.6, v.probe, v.minHits, 3, 8, 24, v.inset, v.sideThreshold, 12, 2, 3,
                            2, 18, 16, 40);
}

int BorderScene::Top(double angle, int detectCorner, int detectHorizontal, int lookAbove,
                     int keepShadow, int shadowRows, double cosine, int cornerTolerance)
{
    // lookAbove sets pageMode and clears newPage together, so newPageRows is 30 when looking above
    // and 100 otherwise.
    const CoreValues v(width, height, detectHorizontal != 0, lookAbove != 0, lookAbove == 0);
    return cdcCroppingTop(240, &info, found, shadows, lookAbove, keepShadow, detectCorner,
                          detectHorizontal, cosine, TangentOf(angle), TopProfile(), 12, v.listCols,
                          3, v.newPageRows, 8, 8, 2, v.windowHits, v.cornerRun, v.rowHits,
                          shadowRows, v.totalHits, 12, 12, 2, 5, 4,
                          cornerTolerance >= 0 ? cornerTolerance : v.cornerTolerance, 5, 15, 3, 5,
                          2, 10, 18, 16, 40, 3);
}

int BorderScene::Bottom(double angle, int detectCorner, int detectHorizontal, int keepShadow,
                        int windowRows, double cosine, int cornerTolerance)
{
    // Bottom takes the CoreValues built with only detectHorizontal; it passes topWin where Top
    // passes windowHits.
    const CoreValues v(width, height, detectHorizontal != 0);
    return cdcCroppingBottom(240, &info, found, shadows, keepShadow, detectCorner, detectHorizontal,
                             cosine, TangentOf(angle), BottomProfile(), 12, kEopGap, 0.3,
                             v.listCols, 3, 8, windowRows, 2, v.topWin, v.cornerRun, v.rowHits, 24,
                             v.totalHits, 12, 12, 2, 5, 4,
                             cornerTolerance >= 0 ? cornerTolerance : v.cornerTolerance, 5, 15, 3,
                             5, 2, 10, 18, 16, 40, 3);
}

int BorderScene::Compensate(double angle)
{
    // Works on the map through pEdgeOrigin with all four profile parts, so it sees the same
    // buffers the searches fill.
    return cdcCompensateRotatedBorder(info.pEdgeOrigin, width, height, edgeStep, angle,
                                      TopProfile(), LeftProfile(), RightProfile(), BottomProfile(),
                                      3, 10, 60);
}

}  // namespace croptest
