// A region map with one labelled region, the per-region arrays the edge
// detector reads and writes, and optionally a grey page, for driving
// MCDDetectEdgePartition and the phases of its working state.
//
// The region is region 1 of three: entries 0 and 2 of every array hold
// sentinels, so a write to the wrong region shows. Regions are drawn
// filled: every search of the detector takes the first region pixel seen
// from outside, so a filled region gives the points and samples of its
// traced outline.
#pragma once

#include "multicrop/edges/McdEdgeState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mcdtest {

constexpr uint8_t kLabel = 7;
constexpr int32_t kRegion = 1;
constexpr int32_t kRegions = 3;
constexpr int32_t kSentinel = 4242;

class EdgeBench {
public:
    EdgeBench(int32_t width, int32_t height);

    // Labels every pixel for which inside(x, y) holds and bounds the region.
    void Draw(const std::function<bool(int32_t x, int32_t y)>& inside);
    // Labels the box [x0, x1] x [y0, y1] (inclusive) and bounds the region.
    void DrawBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Labels a width x height rectangle (map pixels) about its centre,
    // turned by angleDeg counter-clockwise as seen on the map, drawn by the
    // fixture kit's renderer (a pixel belongs when its centre does).
    void DrawTurned(double centreX, double centreY, double width, double height, double angleDeg);

    // A page of xsize x ysize grey bytes at resolution dpi, ratio page pixels
    // a map pixel, and the four test-area cuts (left, top, right, bottom).
    void UsePage(std::vector<uint8_t> grey, int32_t xsize, int32_t ysize, int32_t dpi, double ratio,
                 double left = 0.0, double up = 0.0, double right = 0.0, double down = 0.0);

    McdEdgeCall Call();
    // A state begun on Call().
    MCDEdgeState Begin();
    // The entry on the same arguments.
    int32_t Detect(int32_t debugLevel = 0);

    int32_t width, height;
    std::vector<uint8_t> map;
    std::vector<int32_t> area_label, min_x, min_y, max_x, max_y, str_x, str_y, end_x, end_y;
    std::vector<double> theta, point_x, point_y, slope, intercept;
    std::vector<uint8_t> grey;
    int32_t xsize = 0, ysize = 0, dpi = 300;
    int32_t option = 0;  // the crop's output option
    double ratio = 1.0, cuts[4] = {0.0, 0.0, 0.0, 0.0};
};

// The eight extreme points in clockwise order: pt0, pt2_0, pt1, pt2_1, pt2,
// pt2_2, pt3, pt2_3.
struct PagePoint {
    int32_t x, y;
};
using PagePoints = std::array<PagePoint, kMcdEdgePoints>;
void SetPoints(MCDEdgeState& s, const PagePoints& points);
PagePoints GetPoints(const MCDEdgeState& s);

// Expects each of lines in log, each after the end of the one before.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines);

// A grey page of one backing level with a document box [x0, x1] x [y0, y1]
// (inclusive) of another.
std::vector<uint8_t> BoxPage(int32_t xsize, int32_t ysize, int backing, int document, int32_t x0,
                             int32_t y0, int32_t x1, int32_t y1);

}  // namespace mcdtest
