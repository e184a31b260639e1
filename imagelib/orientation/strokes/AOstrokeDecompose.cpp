// StrokeDecompose: one two-valued character image into strokes, in four
// steps. The planes (edge maps and run values) come first; a first pass
// finds the horizontal and vertical strokes, a second pass the left- and
// right-falling ones, whose ends are then looked at for joining straight
// strokes; last, the word counts its long strokes by zone and the strokes
// that reach into each side's margin.
//
// The image holds at most 256 x 256 pixels (coordinates are 8 bits). The
// work area holds nine planes of height x stride bytes; nothing else is
// allocated.
#include "orientation/strokes/AOstrokeDecompose.h"
#include "orientation/strokes/AOstrokeSteps.h"

#include <cstring>

namespace {

constexpr int32_t kMargin = 8;  // pixels of a side's border margin

enum AoThird : int32_t { AO_THIRD_FIRST, AO_THIRD_MIDDLE, AO_THIRD_LAST };
enum AoSide : int32_t { AO_SIDE_TOP, AO_SIDE_BOTTOM, AO_SIDE_LEFT, AO_SIDE_RIGHT };

int32_t aoClassColumn(uint8_t ori)
{
    switch (ori) {
    case AO_ORI_HORIZONTAL:
        return 0;
    case AO_ORI_VERTICAL:
        return 1;
    case AO_ORI_LEFT_FALLING:
        return 2;
    case AO_ORI_RIGHT_FALLING:
        return 3;
    default:
        return -1;
    }
}

// The word's zone and border counters (8 bits, wrapping), by the third of
// the rows and columns that the stroke's middle point lies in.
void aoCountStrokes(const AoDecomposition& d)
{
    AOWord& word = *d.word;
    std::memset(word.zoneCount, 0, sizeof word.zoneCount);
    std::memset(word.borderCount, 0, sizeof word.borderCount);
    for (int32_t id = 0; id < d.count; ++id) {
        const AOStroke& s = d.strokes[id];
        const int32_t c = aoClassColumn(s.ori);
        if (c < 0)
            continue;
        const int32_t middle = s.pointCount / 2;
        const int32_t xm = s.list_x[middle], ym = s.list_y[middle];
        const int32_t row = xm < word.xCut[0]    ? AO_THIRD_FIRST
                            : xm >= word.xCut[1] ? AO_THIRD_LAST
                                                 : AO_THIRD_MIDDLE;
        const int32_t column = ym >= word.yCut[1]  ? AO_THIRD_LAST
                               : ym < word.yCut[0] ? AO_THIRD_FIRST
                                                   : AO_THIRD_MIDDLE;
        if (s.runLength >= 3 * d.n)
            ++word.zoneCount[row][column][c];
        if (s.runLength <= d.n)
            continue;
        if (row != AO_THIRD_LAST && s.minX <= kMargin - 1 && s.maxX > kMargin - 2)
            ++word.borderCount[AO_SIDE_TOP][c];
        if (row != AO_THIRD_FIRST && s.minX < d.height - kMargin &&
            s.maxX >= d.height - kMargin - 1)
            ++word.borderCount[AO_SIDE_BOTTOM][c];
        if (column != AO_THIRD_LAST && s.minY <= kMargin - 1 && s.maxY > kMargin - 2)
            ++word.borderCount[AO_SIDE_LEFT][c];
        if (column != AO_THIRD_FIRST && s.minY < d.width - kMargin &&
            s.maxY >= d.width - kMargin - 1)
            ++word.borderCount[AO_SIDE_RIGHT][c];
    }
}

}  // namespace

int32_t aoStrokeDecompose(uint8_t* pImage, uint8_t* pWork, AOStroke* pStrokes,
                          int32_t* pStrokeCount, AOWord* pWord, int32_t lWidth, int32_t lHeight,
                          int32_t lStride, int32_t lWidthEstimate)
{
    if (pStrokeCount != nullptr)
        *pStrokeCount = 0;
    if (pWord == nullptr)
        return 0;
    AoDecomposition d;
    d.image = pImage;
    d.work = pWork;
    d.strokes = pStrokes;
    d.word = pWord;
    d.width = lWidth;
    d.height = lHeight;
    d.stride = lStride;
    d.n = lWidthEstimate;
    const bool usable = pImage != nullptr && pWork != nullptr && pStrokes != nullptr &&
                        aoStrokeImageFits(lWidth, lHeight, lStride);
    if (usable) {
        aoBuildStrokePlanes(d);
        aoTraceStraightStrokes(d);
        d.firstPassCount = d.count;
        if (!d.Full())
            aoTraceSlantedStrokes(d);
    }
    if (pStrokeCount != nullptr)
        *pStrokeCount = d.count;
    aoCountStrokes(d);
    return 0;
}

extern "C" {

int32_t StrokeDecompose(uint8_t* pImage, uint8_t* pWork, AOStroke* pStrokes, int32_t* pStrokeCount,
                        AOWord* pWord, int32_t lWidth, int32_t lHeight, int32_t lStride,
                        int32_t lWidthEstimate, int32_t /*lCharIndex*/)
{
    return aoStrokeDecompose(pImage, pWork, pStrokes, pStrokeCount, pWord, lWidth, lHeight, lStride,
                             lWidthEstimate);
}

}  // extern "C"
