/*
 * Computes the merged image's size and, for each side, the placement that cdcsGetCSMergeImage
 * draws by. Each side is sized after its own quarter turn. The two are composed side by side or
 * stacked at merge angle 0. Both areas and image rectangles are then turned by the merge angle. A
 * walk per side, a start pixel and two byte steps, reads the source in the combined turn. out is
 * zeroed first, so every failure leaves an empty layout.
 */
#include "crop/carrier/CdcsMergeLayout.h"

#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"
#include "frame/Geometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

bool IsQuarterTurn(int32_t degrees)
{
    return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

int32_t AddTurns(int32_t a, int32_t b)
{
    // Inputs are quarter turns, so the sum stays within 0..540. Example: 270 + 180 = 450 gives 90.
    return (a + b) % 360;
}

struct Size {
    int64_t w, h;
};

Size Turned(const CSImage& side, int32_t turn)
{
    // A 90 or 270 turn swaps width and height.
    if (turn == 90 || turn == 270)
        return {side.lHeight, side.lWidth};
    return {side.lWidth, side.lHeight};
}

LFRect Box(int64_t x, int64_t y, int64_t w, int64_t h)
{
    return {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + w),
            static_cast<int32_t>(y + h)};
}

// A rectangle inside a container of cw x ch after the container is turned
// clockwise by turn.
LFRect TurnClockwise(const LFRect& r, int64_t cw, int64_t ch, int32_t turn)
{
    // Example for 90 in a 100 x 50 container: the rectangle at x 10, y 5, 20 x 10 becomes left 50
    // - 5 - 10 = 35, top 10, 10 wide, 20 high, inside the turned 50 x 100 container.
    const int64_t x = r.left, y = r.top, w = r.Width(), h = r.Height();
    switch (turn) {
    case 90:
        return Box(ch - y - h, x, h, w);
    case 180:
        return Box(cw - x - w, ch - y - h, w, h);
    case 270:
        return Box(y, cw - x - w, h, w);
    default:
        return r;
    }
}

struct Walk {
    int32_t startX, startY, stepX, stepY;
};

// Example at 90: the walk starts at the bottom-left source pixel. The negative line step moves up
// one line per output pixel, and the step of b moves one column right per output line. This is a
// clockwise turn.
Walk WalkFor(const CSImage& side, int32_t b, int32_t turn)
{
    const int32_t w = side.lWidth, h = side.lHeight, st = side.lBytesPerLine;
    switch (turn) {
    case 90:
        return {0, h - 1, -st, b};
    case 180:
        return {w - 1, h - 1, -b, -st};
    case 270:
        return {w - 1, 0, st, -b};
    default:
        return {0, 0, b, st};
    }
}

void SetWalk(CSPlacement& p, const Walk& walk)
{
    p.lStartX = walk.startX;
    p.lStartY = walk.startY;
    p.lStepX = walk.stepX;
    p.lStepY = walk.stepY;
}

// One side at merge angle 0: its area in the composite of cw x ch and its
// image in the area's top-left corner, both turned by the merge angle.
void Place(CSPlacement& p, const LFRect& area, Size image, int64_t cw, int64_t ch, int32_t merge)
{
    const LFRect turnedArea = TurnClockwise(area, cw, ch, merge);
    const LFRect turnedImage =
        TurnClockwise(Box(0, 0, image.w, image.h), area.Width(), area.Height(), merge);
    p.lAreaX = turnedArea.left;
    p.lAreaY = turnedArea.top;
    p.lAreaWidth = static_cast<int32_t>(turnedArea.Width());
    p.lAreaHeight = static_cast<int32_t>(turnedArea.Height());
    p.lLeft = turnedImage.left;
    p.lTop = turnedImage.top;
    p.lRight = turnedImage.right;
    p.lBottom = turnedImage.bottom;
}

bool EmptySide(const CSImage& side)
{
    return side.lWidth < 1 || side.lHeight < 1;
}

// The composite at merge angle 0: side by side (first left) or one above
// the other (first on top), each area as wide or high as the composite.
struct Composite {
    int64_t w, h;
    LFRect firstArea, secondArea;
};

// Example side by side: sides of 100 x 200 and 120 x 150 make 220 x 200. The second area starts at
// x 100 and is 200 high, so fill covers the 50 lines below that image.
Composite Compose(Size f, Size s, bool vertical)
{
    if (vertical) {
        const int64_t w = std::max(f.w, s.w);
        return {w, f.h + s.h, Box(0, 0, w, f.h), Box(0, f.h, w, s.h)};
    }
    const int64_t h = std::max(f.h, s.h);
    return {f.w + s.w, h, Box(0, 0, f.w, h), Box(f.w, 0, s.w, h)};
}

bool FitsInt32(int64_t v)
{
    // The sum of two int32 sizes can exceed int32, so the composite is checked before it is
    // narrowed.
    return v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

int cdcsGetCSSize(CSImageInfo* pInfo, CSImage* pFirst, CSImage* pSecond, CSOutputInfo* pOut,
                  int vertical)
{
    const CdcLogSite exit = CDC_LOG_SITE(kCdcLogSettings, kCdcUnitCsReadData, "Out");
    const CSImageInfo& info = *pInfo;
    const CSImage& first = *pFirst;
    const CSImage& second = *pSecond;
    CSOutputInfo& out = *pOut;
    out = CSOutputInfo{};

    const bool invert = info.IsCSInvert != 0;
    const int32_t firstTurn = invert ? info.nRearRotateAngle : info.nFrontRotateAngle;
    const int32_t secondTurn = invert ? info.nFrontRotateAngle : info.nRearRotateAngle;
    const int32_t merge = info.nMergeRotateAngle;

    // A missing side is reported as waiting for the rear before the sizes are checked.
    if (first.nIsReady == 0 || second.nIsReady == 0) {
        CDC_LOG(kCdcLogError, kCdcUnitCsReadData, "Warning!! Wait rear side.\n");
        return cdcLogResult(exit, CDC_WAIT_REAR_SIDE);
    }
    if (EmptySide(first) || EmptySide(second)) {
        CDC_LOG(kCdcLogError, kCdcUnitCsReadData, "Error!! Wrong parameters.\n");
        return cdcLogResult(exit, CDC_NO_OUTPUT_SIZE);
    }
    // The side angles too: there are walks for quarter turns only.
    if (!IsQuarterTurn(merge) || !IsQuarterTurn(firstTurn) || !IsQuarterTurn(secondTurn)) {
        CDC_LOG(kCdcLogError, kCdcUnitCsReadData, "Error!! Wrong oriented angle.\n");
        return cdcLogResult(exit, CDC_NO_OUTPUT_SIZE);
    }

    const Size f = Turned(first, firstTurn);
    const Size s = Turned(second, secondTurn);
    const Composite c = Compose(f, s, vertical != 0);
    if (!FitsInt32(c.w) || !FitsInt32(c.h)) {
        CDC_LOG(kCdcLogError, kCdcUnitCsReadData, "Error!! Wrong parameters.\n");
        return cdcLogResult(exit, CDC_NO_OUTPUT_SIZE);
    }
    Place(out.first, c.firstArea, f, c.w, c.h, merge);
    Place(out.second, c.secondArea, s, c.w, c.h, merge);
    // On a vertical merge without nFrontVerticalNoFlip, the first side's walk gets an extra 180.
    // Its placement needs no change because a half turn keeps width and height.
    const int32_t flip = vertical != 0 && info.nFrontVerticalNoFlip == 0 ? 180 : 0;
    SetWalk(out.first,
            WalkFor(first, info.lBytesPerPixel, AddTurns(AddTurns(firstTurn, merge), flip)));
    SetWalk(out.second, WalkFor(second, info.lBytesPerPixel, AddTurns(secondTurn, merge)));

    // A quarter merge turn swaps the composite's width and height.
    const bool quarter = merge == 90 || merge == 270;
    const auto width = static_cast<int32_t>(quarter ? c.h : c.w);
    const auto height = static_cast<int32_t>(quarter ? c.w : c.h);
    // out is reset here too, so placements already written are not left behind.
    if (width < 1 || height < 1) {
        out = CSOutputInfo{};
        CDC_LOG(kCdcLogError, kCdcUnitCsReadData, "Error!! No output image.\n");
        return cdcLogResult(exit, CDC_NO_OUTPUT_IMAGE);
    }
    out.nWidth = width;
    out.nHeight = height;
    LFLogArguments(exit, {{"ImageOut->nWidth", width}, {"ImageOut->nHeight", height}});
    return cdcLogResult(exit, CDC_SUCCESS);
}
