// GlyphTrace - a drawn glyph traced as the page driver traces a block:
// the coverage on a white 8-bit page, made two-valued by the library's
// canvas step (ink where coverage >= threshold), its contours found by
// AOP_FindContour and each outer contour given the holes inside its box.
//
//   aot::TracedShape   one outer contour, its box and its number of holes
//   aot::GlyphTracer   the canvas, marks and contour store, kept between
//                      glyphs
//   aot::CoverageOf    a rendered glyph as an 8-bit picture
//   aot::PickSample    the shape a table row is measured from
//
// Canvas coordinates: x to the right, y downwards; the glyph lies kMargin
// samples in from the canvas's top left corner.
#pragma once

#include "GlyphRaster.h"
#include "JpegOracle.h"

#include "orientation/records/AORecords.h"

#include <cstdint>
#include <vector>

namespace aot {

struct TracedShape {
    std::vector<AOPContourPoint> points;  // the outer contour, start point first and last
    AOPContour box{};                     // box, centre, size; points not set
    int32_t holes = 0;
};

// Shapes with fewer points are never matched; the tracer files at most this
// many.
inline constexpr int32_t kMinSamplePoints = 32;
inline constexpr int32_t kMaxSamplePoints = 999;

class GlyphTracer {
public:
    static constexpr int32_t kMargin = 8;

    GlyphTracer();
    ~GlyphTracer();
    GlyphTracer(const GlyphTracer&) = delete;
    GlyphTracer& operator=(const GlyphTracer&) = delete;

    // The shapes of an 8-bit coverage picture (0 paper .. 255 ink), in the
    // outer table's order: each outer contour clear of the canvas edge
    // with its holes (the inner contours inside its box; 20 or more drop
    // the contour). Nothing for a picture without ink or too large for
    // the canvas.
    std::vector<TracedShape> Trace(const qtxtest::RawImage& coverage, int32_t threshold);

private:
    std::vector<uint8_t> page_;
    std::vector<uint8_t> canvas_;
    std::vector<uint8_t> marks_;
    std::vector<AOPContourPoint> points_;
    std::vector<AOPContour> outer_;
    std::vector<AOPContour> inner_;
};

// The glyph's coverage as a grey picture of one component.
qtxtest::RawImage CoverageOf(const qtxtest::GlyphBitmap& glyph);

// The shape with exactly `holes` holes and kMinSamplePoints to
// kMaxSamplePoints points, the one with the largest box when several
// have them (the first of equal boxes); nullptr when none has.
const TracedShape* PickSample(const std::vector<TracedShape>& shapes, int32_t holes);

}  // namespace aot
