// Debug pictures of the stroke analyser: colour canvases painted over the
// gray character image and handed to the image dump.
//
//   DrawStrokeRGB       a stroke buffer, one colour per direction class,
//                       as "Sketch/<n>stoke.tif" or "SketchS/<n>stoke.tif"
//   DrawMatchCase       rectangle outlines collected on a kept canvas,
//                       dumped as "match.tif" on request
//   DrawStrokeSection   marked pixels in red, as "strokeSection.tif"
//                       (aoDrawStrokeSection for the analyser's own use)
//
// Canvases are rows of 3 x width bytes, red, green, blue; the gray image
// has rows width bytes apart of which the first copyWidth pixels are
// painted. The pictures are built whether dumps are on or not; the dump
// alone decides whether a file is written, and a named sub-folder is not
// created. Points and rectangle pixels outside the canvas are not
// painted. A canvas that cannot be allocated draws nothing; the two kept
// canvases are then not held, and the next call starts afresh.
//
// The kept canvases are process-wide and unguarded: DrawStrokeRGB and
// DrawMatchCase each run on one thread at a time. The library's reset
// releases them (aoReleaseStrokeCanvases).
#include "orientation/Orientation.h"
#include "orientation/strokes/AOstrokeSteps.h"

#include "frame/CreateBuffer.h"
#include "frame/debug.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kSectionIn = 8594;
constexpr int32_t kSectionOut = 8632;
constexpr uint32_t kLogLevel = 1;

constexpr int32_t kDumpMode = 4;  // 24-bit colour
constexpr int32_t kDumpDpi = 200;
constexpr int32_t kReleaseCanvas = 1;   // DrawStrokeRGB mode
constexpr int32_t kNameInSketchS = 2;   // DrawStrokeRGB mode
constexpr int32_t kDrawRectangle = 0;   // DrawMatchCase action
constexpr int32_t kDumpAndRelease = 1;  // DrawMatchCase action
constexpr uint8_t kCanvasFill = 255;    // DrawStrokeRGB's white

struct AoRgb {
    uint8_t r, g, b;
};
constexpr AoRgb kRed{255, 0, 0};

// A canvas of width x height colour pixels.
struct AoCanvas {
    uint8_t* bytes = nullptr;
    int32_t width = 0, height = 0;

    void Paint(int64_t row, int64_t column, AoRgb c) const
    {
        if (row < 0 || row >= height || column < 0 || column >= width)
            return;
        uint8_t* p = bytes + (row * width + column) * 3;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    // The gray image's rows below height and columns below copyWidth.
    void PaintGray(const uint8_t* image, int32_t copyWidth) const
    {
        if (image == nullptr)
            return;
        const int32_t columns = std::min(copyWidth, width);
        for (int64_t row = 0; row < height; ++row)
            for (int64_t column = 0; column < columns; ++column) {
                const uint8_t g = image[row * width + column];
                Paint(row, column, AoRgb{g, g, g});
            }
    }
    void Dump(const char* name) const { MDBG_IMG(bytes, width, height, kDumpMode, kDumpDpi, name); }
};

// A zero-filled canvas of height x 3 x width bytes; false when it cannot
// be had (a size the typed arrays cannot hold counts so).
bool aoTakeCanvas(AoCanvas& canvas, int32_t width, int32_t height)
{
    const int64_t bytes = int64_t(height) * 3 * width;
    if (width < 1 || height < 1 || bytes > INT_MAX)
        return false;
    uint8_t* block = nullptr;
    if (MUCCreateArray(int(bytes), &block) == 0)
        return false;
    canvas = AoCanvas{block, width, height};
    return true;
}

void aoReleaseCanvas(uint8_t*& bytes)
{
    if (bytes != nullptr)
        MUCDeleteArray(&bytes);
    bytes = nullptr;
}

// DrawStrokeRGB's kept canvas and the size it was made for; it only grows.
uint8_t* pbuffer = nullptr;
int32_t gwidth = 0;
int32_t gheight = 0;

// DrawMatchCase's kept canvas, with the size it was made for.
AoCanvas matchCanvas;

AoRgb aoClassColour(uint8_t ori)
{
    switch (ori) {
    case AO_ORI_HORIZONTAL:
        return kRed;
    case AO_ORI_VERTICAL:
        return AoRgb{0, 255, 0};
    case AO_ORI_LEFT_FALLING:
        return AoRgb{0, 0, 255};
    case AO_ORI_RIGHT_FALLING:
        return AoRgb{255, 255, 0};
    case 255:
        return AoRgb{128, 128, 128};
    default:
        return AoRgb{255, 0, 255};
    }
}

AoRgb aoCaseColour(int32_t colour)
{
    switch (colour) {
    case 1:
        return kRed;
    case 2:
        return AoRgb{0, 255, 0};
    case 3:
        return AoRgb{0, 0, 255};
    case 4:
        return AoRgb{255, 255, 0};
    default:
        return AoRgb{0, 0, 0};
    }
}

// Whether the kept canvas can serve width x height; takes a new one when
// none is held or it is too small. An empty size is served by none.
bool aoStrokeCanvasFor(int32_t width, int32_t height, int32_t mode)
{
    if (mode == kReleaseCanvas) {
        aoReleaseCanvas(pbuffer);
        return false;
    }
    if (width < 1 || height < 1)
        return false;
    if (pbuffer != nullptr && width <= gwidth && height <= gheight)
        return true;
    aoReleaseCanvas(pbuffer);
    AoCanvas taken;
    if (!aoTakeCanvas(taken, width, height))
        return false;
    pbuffer = taken.bytes;
    gwidth = width;
    gheight = height;
    return true;
}

// Outline of rows top..bottom and columns left..right, clipped.
void aoPaintOutline(const AoCanvas& canvas, int64_t top, int64_t left, int64_t bottom,
                    int64_t right, AoRgb colour)
{
    if (bottom < top)
        return;
    const int64_t firstColumn = std::max<int64_t>(left, 0);
    const int64_t lastColumn = std::min<int64_t>(right, canvas.width - 1);
    for (const int64_t row : {top, bottom})
        for (int64_t column = firstColumn; column <= lastColumn; ++column)
            canvas.Paint(row, column, colour);
    const int64_t firstRow = std::max<int64_t>(top + 1, 0);
    const int64_t lastRow = std::min<int64_t>(bottom - 1, canvas.height - 1);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        canvas.Paint(row, left, colour);
        canvas.Paint(row, right, colour);
    }
}

}  // namespace

void aoReleaseStrokeCanvases()
{
    aoReleaseCanvas(pbuffer);
    aoReleaseCanvas(matchCanvas.bytes);
    matchCanvas = AoCanvas{};
}

void aoDrawStrokeSection(const uint8_t* pImage, const uint8_t* pMarks, int32_t lCopyWidth,
                         int32_t lHeight, int32_t lWidth)
{
    aoStrokeLog(kLogLevel, kSectionIn, "DrawStrokeSection", AoStrokeLogMark::In);
    AoCanvas canvas;
    if (aoTakeCanvas(canvas, lWidth, lHeight)) {
        canvas.PaintGray(pImage, lCopyWidth);
        const int32_t columns = std::min(lCopyWidth, lWidth);
        for (int64_t row = 0; pMarks != nullptr && row < lHeight; ++row)
            for (int64_t column = 0; column < columns; ++column)
                if (pMarks[row * lWidth + column] != 0)
                    canvas.Paint(row, column, kRed);
        canvas.Dump("strokeSection.tif");
        aoReleaseCanvas(canvas.bytes);
    }
    aoStrokeLog(kLogLevel, kSectionOut, "DrawStrokeSection", AoStrokeLogMark::Out);
}

extern "C" {

void DrawStrokeRGB(const uint8_t* pImage, const AOStroke* pStrokes, int32_t lStrokeCount,
                   int32_t lCopyWidth, int32_t lHeight, int32_t lWidth, int32_t lNumber,
                   int32_t lMode)
{
    char name[40];
    std::snprintf(name, sizeof name,
                  lMode == kNameInSketchS ? "SketchS/%dstoke.tif" : "Sketch/%dstoke.tif", lNumber);
    if (!aoStrokeCanvasFor(lWidth, lHeight, lMode))
        return;

    const AoCanvas canvas{pbuffer, lWidth, lHeight};
    std::memset(canvas.bytes, kCanvasFill, size_t(lHeight) * 3 * size_t(lWidth));
    canvas.PaintGray(pImage, lCopyWidth);
    for (int32_t k = 0; pStrokes != nullptr && k < lStrokeCount; ++k) {
        const AOStroke& s = pStrokes[k];
        const AoRgb colour = aoClassColour(s.ori);
        const int32_t points = std::min(s.pointCount, int32_t(AO_STROKE_MAX_POINTS));
        for (int32_t j = 0; j < points; ++j)
            canvas.Paint(s.list_x[j], s.list_y[j], colour);
    }
    canvas.Dump(name);
}

void DrawMatchCase(const uint8_t* pImage, int32_t lTop, int32_t lLeft, int32_t lBottom,
                   int32_t lRight, int32_t lCopyWidth, int32_t lHeight, int32_t lWidth,
                   int32_t lAction, int32_t lColour)
{
    if (matchCanvas.bytes == nullptr) {
        if (!aoTakeCanvas(matchCanvas, lWidth, lHeight))
            return;
        matchCanvas.PaintGray(pImage, lCopyWidth);
    }
    if (lAction == kDumpAndRelease) {
        // The canvas's own size: a later call may name a larger one.
        matchCanvas.Dump("match.tif");
        aoReleaseCanvas(matchCanvas.bytes);
        matchCanvas = AoCanvas{};
        return;
    }
    if (lAction == kDrawRectangle)
        aoPaintOutline(matchCanvas, lTop, lLeft, lBottom, lRight, aoCaseColour(lColour));
}

void DrawStrokeSection(const uint8_t* pImage, const uint8_t* pMarks, int32_t lCopyWidth,
                       int32_t lHeight, int32_t lWidth)
{
    aoDrawStrokeSection(pImage, pMarks, lCopyWidth, lHeight, lWidth);
}

}  // extern "C"
