// GlyphTrace - the page is the glyph's coverage inverted (255 paper,
// 255 - coverage ink) with a margin of paper, so the canvas step's 8-bit
// rule "inkLow < value < inkHigh" with inkLow -1 and inkHigh 256 - threshold
// takes exactly the samples whose coverage reaches the threshold.
#include "GlyphTrace.h"

#include "orientation/preprocess/AOPreprocess.h"

#include <algorithm>
#include <cstring>

namespace aot {

namespace {

// The four edge tests of the character step: a contour touching the
// canvas's inner frame is cut by the block edge.
bool ClearOfEdge(const AOPContour& c)
{
    // Row and column 0 and AO_CANVAS_SIZE - 1 are cleared before tracing, so 1 and AO_CANVAS_SIZE
    // - 2 are the innermost lines a contour can touch.
    const int32_t last = AO_CANVAS_SIZE - 2;
    return c.minX != 1 && c.maxX != last && c.minY != 1 && c.maxY != last;
}

bool Within(const AOPContour& inner, const AOPContour& outer)
{
    // The test compares boxes inclusively. A hole is counted for every outer contour whose box
    // encloses it, not just the nearest.
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY &&
           inner.maxY <= outer.maxY;
}

}  // namespace

// The buffers are sized once to the library's capacities and reused by every Trace call.
GlyphTracer::GlyphTracer()
    : canvas_(AOP_CANVAS_BYTES), marks_(AOP_CANVAS_BYTES), points_(AO_POINT_STORE_CAPACITY),
      outer_(AO_CONTOUR_TABLE_CAPACITY), inner_(AO_CONTOUR_TABLE_CAPACITY)
{}

GlyphTracer::~GlyphTracer() = default;

std::vector<TracedShape> GlyphTracer::Trace(const qtxtest::RawImage& coverage, int32_t threshold)
{
    // The margin is added on each side, so a 40 by 30 glyph gives a 56 by 46 page.
    const int32_t width = coverage.width + 2 * kMargin;
    const int32_t height = coverage.height + 2 * kMargin;
    if (coverage.components != 1 || coverage.width < 1 || coverage.height < 1 ||
        width > AO_CANVAS_SIZE || height > AO_CANVAS_SIZE)
        return {};
    // The page starts as all paper (255), and ink is written inverted, so full coverage becomes 0.
    page_.assign(static_cast<size_t>(width) * height, 255);
    for (int32_t y = 0; y < coverage.height; ++y)
        for (int32_t x = 0; x < coverage.width; ++x)
            page_[static_cast<size_t>(y + kMargin) * width + x + kMargin] = static_cast<uint8_t>(
                255 - coverage.pixels[static_cast<size_t>(y) * coverage.width + x]);

    uint8_t* canvas = canvas_.data();
    if (AOP_LetBlockBeTwoValue(page_.data(), width, height, 8, width, 1, 0, 0, width - 1,
                               height - 1, &canvas, -1, 256 - threshold, AOP_NORMAL_PASS) != 0)
        return {};
    // The page driver clears the frame before each search.
    for (int32_t i = 0; i < AO_CANVAS_SIZE; ++i) {
        // These four writes clear row 0, the last row, column 0 and the last column.
        canvas[i] = 0;
        canvas[(AO_CANVAS_SIZE - 1) * AO_CANVAS_SIZE + i] = 0;
        canvas[i * AO_CANVAS_SIZE] = 0;
        canvas[i * AO_CANVAS_SIZE + AO_CANVAS_SIZE - 1] = 0;
    }
    // The marks persist between glyphs and must start clear for each trace.
    std::fill(marks_.begin(), marks_.end(), 0);
    // Each store starts empty (count 0) with the whole capacity of its buffer.
    AOPContourPointStore store{points_.data(), 0, static_cast<int32_t>(points_.size())};
    AOPContourTable outer{outer_.data(), 0, static_cast<int32_t>(outer_.size())};
    AOPContourTable inner{inner_.data(), 0, static_cast<int32_t>(inner_.size())};
    AOP_FindContour(canvas, 0, AOP_NEIGHBOUR_OFFSETS, marks_.data(), &store, &outer, &inner);

    std::vector<TracedShape> shapes;
    for (int32_t o = 0; o < outer.count; ++o) {
        const AOPContour& c = outer.contours[o];
        if (!ClearOfEdge(c))
            continue;
        int32_t holes = 0;
        for (int32_t i = 0; i < inner.count; ++i)
            holes += Within(inner.contours[i], c) ? 1 : 0;
        if (holes >= AO_SHAPE_HOLES)
            continue;
        TracedShape shape;
        // The points are copied because the store is overwritten by the next Trace call. The box
        // keeps no pointer into the tracer's buffers.
        shape.points.assign(c.points, c.points + c.pointCount);
        shape.box = c;
        shape.box.points = nullptr;
        shape.holes = holes;
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

qtxtest::RawImage CoverageOf(const qtxtest::GlyphBitmap& glyph)
{
    qtxtest::RawImage image;
    image.width = glyph.width;
    image.height = glyph.height;
    image.components = 1;
    image.pixels = glyph.coverage;
    return image;
}

const TracedShape* PickSample(const std::vector<TracedShape>& shapes, int32_t holes)
{
    // The returned pointer refers into shapes, so it is valid only while that vector is unchanged.
    const TracedShape* best = nullptr;
    int64_t bestArea = -1;
    for (const TracedShape& s : shapes) {
        const int32_t n = static_cast<int32_t>(s.points.size());
        if (s.holes != holes || n < kMinSamplePoints || n > kMaxSamplePoints)
            continue;
        const int64_t area = int64_t{s.box.width} * s.box.height;
        if (area > bestArea) {
            best = &s;
            bestArea = area;
        }
    }
    return best;
}

}  // namespace aot
