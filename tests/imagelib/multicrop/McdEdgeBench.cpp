/*
 * Builds the fixture for the edge-detector tests: a label map with region 1 drawn filled,
 * per-region arrays preset to sentinels, and an optional grey page. Call bundles all of these into
 * one argument set. Every shape goes through Draw, which labels pixels and records the region's
 * bounding box. Begin and Detect both read the bench through Call, so drawing and UsePage must
 * come first. Free helpers copy the eight points in and out of a state, check ordered log text and
 * paint a box page.
 */
#include "McdEdgeBench.h"

#include "FixtureScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace mcdtest {

namespace {

// The scene is given as map sizes divided by this value at this same resolution, so it renders one
// pixel per map pixel. DrawTurned can therefore index the rendered classes with the map's own y *
// width + x.
constexpr double kMapDpi = 100.0;

}  // namespace

// Unlabelled map pixels are 255, other regions' labels 250, and the double arrays hold 4.5 as a
// visible sentinel. point_x, point_y, slope and intercept have four entries per region.
EdgeBench::EdgeBench(int32_t w, int32_t h)
    : width(w), height(h), map(static_cast<size_t>(w) * h, 255), area_label(kRegions, 250),
      min_x(kRegions, kSentinel), min_y(kRegions, kSentinel), max_x(kRegions, kSentinel),
      max_y(kRegions, kSentinel), str_x(kRegions, kSentinel), str_y(kRegions, kSentinel),
      end_x(kRegions, kSentinel), end_y(kRegions, kSentinel), theta(kRegions, 4.5),
      point_x(4 * kRegions, 4.5), point_y(4 * kRegions, 4.5), slope(4 * kRegions, 4.5),
      intercept(4 * kRegions, 4.5)
{
    area_label[kRegion] = kLabel;
}

void EdgeBench::Draw(const std::function<bool(int32_t x, int32_t y)>& inside)
{
    // The bounds start past the map on each side. If no pixel is inside, region 1 keeps left =
    // width and right = -1, an empty box with min above max.
    int32_t l = width, t = height, r = -1, b = -1;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (inside(x, y)) {
                map[static_cast<size_t>(y) * width + x] = kLabel;
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    // Only region 1's bounds are written; entries 0 and 2 keep kSentinel.
    min_x[kRegion] = l;
    max_x[kRegion] = r;
    min_y[kRegion] = t;
    max_y[kRegion] = b;
}

void EdgeBench::DrawBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Parts of the box outside the map are dropped, since Draw visits only map pixels.
    Draw([=](int32_t x, int32_t y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; });
}

void EdgeBench::DrawTurned(double centreX, double centreY, double w, double h, double angleDeg)
{
    qtxtest::Scene scene =
        qtxtest::PlainScene(width / kMapDpi, height / kMapDpi, kMapDpi, kMapDpi, 1, 0);
    qtxtest::SceneLayer layer;
    layer.where = {centreX / kMapDpi, centreY / kMapDpi, w / kMapDpi, h / kMapDpi, angleDeg};
    layer.fill = [](double, double) { return qtxtest::Grey(255); };
    scene.layers.push_back(layer);
    const qtxtest::RenderedScene shown = qtxtest::RenderScene(scene);
    const auto layerClass = static_cast<uint8_t>(qtxtest::PixelClass::Layer);
    // Only pixels the renderer classed as the layer are labelled; the rest stay 255.
    Draw([&](int32_t x, int32_t y) {
        return shown.classes[static_cast<size_t>(y) * width + x] == layerClass;
    });
}

void EdgeBench::UsePage(std::vector<uint8_t> page, int32_t xs, int32_t ys, int32_t resolution,
                        double pageRatio, double left, double up, double right, double down)
{
    grey = std::move(page);
    xsize = xs;
    ysize = ys;
    dpi = resolution;
    ratio = pageRatio;
    cuts[0] = left;
    cuts[1] = up;
    cuts[2] = right;
    cuts[3] = down;
}

// The pointers refer to the bench's own vectors. The bench must outlive any use of the result, and
// the vectors must not be resized meanwhile.
McdEdgeCall EdgeBench::Call()
{
    McdEdgeCall c;
    c.label_image = map.data();
    c.label_width = width;
    c.label_height = height;
    c.max_x = max_x.data();
    c.max_y = max_y.data();
    c.min_x = min_x.data();
    c.min_y = min_y.data();
    c.serial_num = kRegion;
    c.area_label = area_label.data();
    c.theta = theta.data();
    c.point_x = point_x.data();
    c.point_y = point_y.data();
    c.str_x = str_x.data();
    c.str_y = str_y.data();
    c.end_x = end_x.data();
    c.end_y = end_y.data();
    c.slope = slope.data();
    c.intercept = intercept.data();
    c.ScaleRatio_X = ratio;
    c.ScaleRatio_Y = ratio;
    c.option = option;
    c.left_reduce_px = cuts[0];
    c.up_reduce_px = cuts[1];
    c.right_reduce_px = cuts[2];
    c.down_reduce_px = cuts[3];
    // Both axes share one dpi and one ratio; dpi is narrowed to uint16_t here, while Detect passes
    // the int directly.
    c.resolution_X = static_cast<uint16_t>(dpi);
    c.resolution_Y = static_cast<uint16_t>(dpi);
    // An empty page is passed as null.
    c.gray_image = grey.empty() ? nullptr : grey.data();
    c.xsize = xsize;
    c.ysize = ysize;
    return c;
}

MCDEdgeState EdgeBench::Begin()
{
    MCDEdgeState s;
    mcdEdgeBegin(s, Call());
    return s;
}

int32_t EdgeBench::Detect(int32_t debugLevel)
{
    const McdEdgeCall c = Call();
    return MCDDetectEdgePartition(
        c.label_image, c.label_width, c.label_height, c.max_x, c.max_y, c.min_x, c.min_y,
        c.serial_num, c.area_label, c.theta, c.point_x, c.point_y, c.str_x, c.str_y, c.end_x,
        c.end_y, c.slope, c.intercept, c.ScaleRatio_X, c.ScaleRatio_Y, c.option, c.left_reduce_px,
        c.up_reduce_px, c.right_reduce_px, c.down_reduce_px, dpi, dpi, c.gray_image, c.xsize,
        c.ysize, debugLevel, c.background_in);
}

void SetPoints(MCDEdgeState& s, const PagePoints& points)
{
    for (int p = 0; p < kMcdEdgePoints; ++p) {
        s.PointX(p) = points[p].x;
        s.PointY(p) = points[p].y;
    }
}

PagePoints GetPoints(const MCDEdgeState& s)
{
    PagePoints points;
    for (int p = 0; p < kMcdEdgePoints; ++p)
        points[p] = {s.PointX(p), s.PointY(p)};
    return points;
}

// Each search starts just past the previous match, so lines must occur in order and without
// overlap. After a miss, the position stays put and later lines are still checked from there.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n--- log:\n" << log;
        if (found != std::string::npos)
            at = found + line.size();
    }
}

std::vector<uint8_t> BoxPage(int32_t xs, int32_t ys, int backing, int document, int32_t x0,
                             int32_t y0, int32_t x1, int32_t y1)
{
    std::vector<uint8_t> page(static_cast<size_t>(xs) * ys, static_cast<uint8_t>(backing));
    // The loops are clamped to the page, so a box wholly off the page paints nothing.
    for (int32_t y = std::max(y0, 0); y <= std::min(y1, ys - 1); ++y)
        for (int32_t x = std::max(x0, 0); x <= std::min(x1, xs - 1); ++x)
            page[static_cast<size_t>(y) * xs + x] = static_cast<uint8_t>(document);
    return page;
}

}  // namespace mcdtest
