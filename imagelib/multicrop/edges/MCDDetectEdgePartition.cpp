// MCDDetectEdgePartition - the edge detector of one document region.
//
//   MCDDetectEdgePartition   the entry
//   mcdEdgeBegin, mcdEdgeFirstPhase, mcdEdgeSecondPhase, mcdEdgeThirdPhase
//   mcdEdgeGiveUp, mcdEdgeLogExit, mcdEdgeLogSides
//
// The detector runs in phases on one MCDEdgeState. The first phase finds
// the outline's eight extreme points in the region map, chooses the arc
// each side line is fitted to, fits the four lines, moves the points onto
// the grey page and refines them there, and measures the lines' angles.
// The second phase chooses the document's angle from the lines it trusts;
// a tilted document gets its lines rebuilt as a turned rectangle, an
// upright one (or one that fell back to its box) the border check. What
// the choice led to decides, not the angle handed on: a box fallback may
// hand on the angle of a side it did not trust. The third phase turns the
// lines into corners (or, when they are not to be trusted, takes the
// region's box on the page, pulled in to the document's edges) and the
// corners into provisional bounds in the document's frame. Last, a search
// on the grey page around the region settles the final angle and bounds.
// Every line it logs goes to the default log at kMcdLogEdge with the
// prefix kMcdEdgePrefix, under the unit name MCDDetectEdgePartition; the
// run-time line at the run-time level.
#include "multicrop/edges/McdEdgeState.h"

#include "multicrop/records/McdLog.h"

namespace {

constexpr double kMcdInchPerMm = 1.0 / 25.4;
constexpr double kMcdRefineReachMm = 1.5;  // how far refinement may move a point, beyond 1 pixel

// The eight points in their clockwise order, one line each.
#define MCD_EDGE_POINTS_FORMAT                                                                     \
    "  ( pt_x[0]  , pt_y[0]  ) : ( %d , %d )\n  ( pt2_x[0] , pt2_y[0] ) : ( %d , %d )\n"           \
    "  ( pt_x[1]  , pt_y[1]  ) : ( %d , %d )\n  ( pt2_x[1] , pt2_y[1] ) : ( %d , %d )\n"           \
    "  ( pt_x[2]  , pt_y[2]  ) : ( %d , %d )\n  ( pt2_x[2] , pt2_y[2] ) : ( %d , %d )\n"           \
    "  ( pt_x[3]  , pt_y[3]  ) : ( %d , %d )\n  ( pt2_x[3] , pt2_y[3] ) : ( %d , %d )\n"
#define MCD_EDGE_POINTS_ARGS(s)                                                                    \
    s.pt_x[0], s.pt_y[0], s.pt2_x[0], s.pt2_y[0], s.pt_x[1], s.pt_y[1], s.pt2_x[1], s.pt2_y[1],    \
        s.pt_x[2], s.pt_y[2], s.pt2_x[2], s.pt2_y[2], s.pt_x[3], s.pt_y[3], s.pt2_x[3], s.pt2_y[3]

// What the region finder is told when a point was not found, by point.
constexpr const char* kMcdMissingPoint[kMcdEdgePoints] = {
    "Didn't find out pt_x[0] point!", "Didn't find out pt2_x[0] point!",
    "Didn't find out pt_x[1] point!", "Didn't find out pt2_x[1] point!",
    "Didn't find out pt_x[2] point!", "Didn't find out pt2_x[2] point!",
    "Didn't find out pt_x[3] point!", "Didn't find out pt2_x[3] point!",
};
constexpr int32_t kMcdNotFoundStart = -1000;
constexpr int32_t kMcdNotFoundEnd = -10000;
// The crop's option whose box is tightened between the sides' extreme points.
constexpr int32_t kMcdOptionCopies = 2;

void mcdLogPoints(const MCDEdgeState& s)
{
    MDBG(kMcdLogEdge, "", kMcdEdgePrefix, "\n  [%s:%d]  \n" MCD_EDGE_POINTS_FORMAT, kMcdUnitEdge,
         __LINE__, MCD_EDGE_POINTS_ARGS(s));
    const int32_t* w = s.edge_width;
    MDBG(kMcdLogEdge, "", kMcdEdgePrefix,
         "\n  [%s:%d]  \n  edge_width[0]  : %d\n  edge_width[1]  : %d\n  edge_width[2]  : %d\n"
         "  edge_width[3]  : %d\n  edge_width[4]  : %d\n  edge_width[5]  : %d\n"
         "  edge_width[6]  : %d\n  edge_width[7]  : %d\n  edge_width[8]  : %d\n"
         "  edge_width[9]  : %d\n  edge_width[10]  : %d\n  edge_width[11]  : %d\n",
         kMcdUnitEdge, __LINE__, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10],
         w[11]);
}

}  // namespace

void mcdEdgeBegin(MCDEdgeState& s, const McdEdgeCall& call)
{
    s = MCDEdgeState{};
    s.call = call;
    const int32_t i = call.serial_num;
    s.L = call.min_x[i];
    s.R = call.max_x[i];
    s.T = call.min_y[i];
    s.B = call.max_y[i];
    s.label = call.area_label[i];
    s.cx = static_cast<int32_t>(s.L + (s.R - s.L) * 0.5);
    s.cy = static_cast<int32_t>(s.T + (s.B - s.T) * 0.5);
    s.dx = static_cast<int32_t>(call.resolution_X * kMcdInchPerMm);
    s.dy = static_cast<int32_t>(call.resolution_Y * kMcdInchPerMm);
    s.tolX = static_cast<int32_t>(call.resolution_X * kMcdRefineReachMm / 25.4 + 1 +
                                  call.left_reduce_px * call.ScaleRatio_X);
    s.tolY = static_cast<int32_t>(call.resolution_Y * kMcdRefineReachMm / 25.4 + 1 +
                                  call.up_reduce_px * call.ScaleRatio_Y);
    MGetTickCount(&s.start_tick);
    MDBG(kMcdLogEdge, "", kMcdEdgePrefix, "\n  =>In %s <MCDDetect> \n  [%s:%d]  \n",
         "MCDDetectEdgePartition", kMcdUnitEdge, __LINE__);
    MDBG(kMcdLogEdge, "", kMcdEdgePrefix, "\n  [%s:%d]  \n  (serial_num) : %d\n", kMcdUnitEdge,
         __LINE__, i);
}

int mcdEdgeFirstPhase(MCDEdgeState& s)
{
    const int missing = mcdFindExtremePoints(s);
    if (missing != kMcdAllPointsFound)
        return missing;
    mcdMeasureEdgeWidths(s);
    mcdLogPoints(s);
    mcdChooseArcs(s);
    mcdFitSides(s);
    for (int p = 0; p < kMcdEdgePoints; ++p) {
        mcdPlaceOnPage(s, s.PointX(p), s.PointY(p));
        mcdRefinePoint(s, p, s.PointX(p), s.PointY(p));
    }
    MDBG(kMcdLogEdge, "", kMcdEdgePrefix,
         "\n  [%s:%d]  \n  coordinate based on raw_image:  \n" MCD_EDGE_POINTS_FORMAT, kMcdUnitEdge,
         __LINE__, MCD_EDGE_POINTS_ARGS(s));
    mcdSideAngles(s);
    mcdEdgeLogSides(__LINE__, "multi", s.multi);
    mcdEdgeLogSides(__LINE__, "theta", s.theta);
    mcdEdgeLogSides(__LINE__, "slope", s.slope);
    mcdEdgeLogSides(__LINE__, "error", s.error);
    return kMcdAllPointsFound;
}

double mcdEdgeSecondPhase(MCDEdgeState& s)
{
    const McdAngleChoice choice = mcdChooseAngle(s);
    if (choice.next == McdNextPhase::Rebuild) {
        mcdRebuildLines(s, choice.angle);
    } else {
        s.flag_use_lines = 0;
        mcdBorderCheck(s);
    }
    return choice.angle;
}

void mcdEdgeThirdPhase(MCDEdgeState& s, double chosenAngle)
{
    const McdEdgeCall& c = s.call;
    const int32_t i = c.serial_num;
    MDBG(kMcdLogEdge, "", kMcdEdgePrefix, "\n  [%s:%d]  \n  angle(%d): %f (%f)\n", kMcdUnitEdge,
         __LINE__, i, chosenAngle, chosenAngle * 180.0f / 3.1415926);
    mcdEdgeLogSides(__LINE__, "slope", s.slope);
    mcdEdgeLogSides(__LINE__, "intercept", s.intercept);
    double flags[kMcdSides];
    for (int k = 0; k < kMcdSides; ++k)
        flags[k] = s.flag_theta_is_right[k];
    mcdEdgeLogSides(__LINE__, "flag_theta_is_right", flags);

    double* px = c.point_x + 4 * i;
    double* py = c.point_y + 4 * i;
    if (s.flag_use_lines != 0) {
        mcdIntersectCorners(s);
        MDBG(kMcdLogEdge, "", kMcdEdgePrefix,
             "\n  [%s:%d]  \n  four intersection point:\n  01_(x,y) : ( %f , %f )\n"
             "  12_(x,y) : ( %f , %f )\n  23_(x,y) : ( %f , %f )\n  30_(x,y) : ( %f , %f )\n",
             kMcdUnitEdge, __LINE__, px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3]);
    }
    const bool invalid = mcdCornersInvalid(s);
    const McdPageBox box = mcdPlacePageBox(s);
    mcdTightenPageBox(s, box);
    if (invalid || s.flag_use_lines == 0) {
        // The document is taken as upright, its corners those of the box.
        c.theta[i] = 0.0;
        const double left = c.min_x[i], top = c.min_y[i], right = c.max_x[i], bottom = c.max_y[i];
        const double cornerX[kMcdSides] = {right, right, left, left};
        const double cornerY[kMcdSides] = {top, bottom, bottom, top};
        for (int k = 0; k < kMcdSides; ++k) {
            px[k] = cornerX[k];
            py[k] = cornerY[k];
        }
    } else if (c.option == kMcdOptionCopies) {
        mcdTightenBetweenPoints(s, box);
    }
    mcdProvisionalFrame(s);
    for (int k = 0; k < kMcdSides; ++k) {
        c.slope[4 * i + k] = s.slope[k];
        c.intercept[4 * i + k] = s.intercept[k];
    }
    mcdEdgeLogExit(s, __LINE__);
}

void mcdEdgeLogSides(int line, const char* name, const double values[kMcdSides])
{
    MDBG(kMcdLogEdge, "", kMcdEdgePrefix,
         "\n  [%s:%d]  \n  %s[0]: %f\n  %s[1]: %f\n  %s[2]: %f\n  %s[3]: %f\n", kMcdUnitEdge, line,
         name, values[0], name, values[1], name, values[2], name, values[3]);
}

void mcdEdgeLogExit(const MCDEdgeState& s, int line)
{
    MDBG(kMcdLogEdge, "", kMcdEdgePrefix, "\n  <=Out %s <MCDDetect> \n [%s:%d]  \n",
         "MCDDetectEdgePartition", kMcdUnitEdge, line);
    mcdLogElapsed(kMcdEdgePrefix, kMcdUnitEdge, line, s.start_tick);
}

int32_t mcdEdgeGiveUp(const MCDEdgeState& s, int missingPoint)
{
    const McdEdgeCall& c = s.call;
    const int32_t i = c.serial_num;
    c.str_x[i] = kMcdNotFoundStart;
    c.str_y[i] = kMcdNotFoundStart;
    c.end_x[i] = kMcdNotFoundEnd;
    c.end_y[i] = kMcdNotFoundEnd;
    MDBG(kMcdLogEdge, "", kMcdEdgePrefix, "\n  [%s:%d]  \n  %s\n", kMcdUnitEdge, __LINE__,
         kMcdMissingPoint[missingPoint]);
    mcdEdgeLogExit(s, __LINE__);
    return -1;
}

int32_t MCDDetectEdgePartition(const uint8_t* label_image, int32_t label_width,
                               int32_t label_height, int32_t* max_x, int32_t* max_y, int32_t* min_x,
                               int32_t* min_y, int32_t serial_num, const int32_t* area_label,
                               double* theta, double* point_x, double* point_y, int32_t* str_x,
                               int32_t* str_y, int32_t* end_x, int32_t* end_y, double* slope,
                               double* intercept, double ScaleRatio_X, double ScaleRatio_Y,
                               int32_t option, double left_reduce_px, double up_reduce_px,
                               double right_reduce_px, double down_reduce_px, int32_t resolution_X,
                               int32_t resolution_Y, const uint8_t* gray_image, int32_t xsize,
                               int32_t ysize, int32_t debug_level, uint8_t background_in)
{
    static_cast<void>(debug_level);
    McdEdgeCall call;
    call.label_image = label_image;
    call.label_width = label_width;
    call.label_height = label_height;
    call.max_x = max_x;
    call.max_y = max_y;
    call.min_x = min_x;
    call.min_y = min_y;
    call.serial_num = serial_num;
    call.area_label = area_label;
    call.theta = theta;
    call.point_x = point_x;
    call.point_y = point_y;
    call.str_x = str_x;
    call.str_y = str_y;
    call.end_x = end_x;
    call.end_y = end_y;
    call.slope = slope;
    call.intercept = intercept;
    call.ScaleRatio_X = ScaleRatio_X;
    call.ScaleRatio_Y = ScaleRatio_Y;
    call.option = option;
    call.left_reduce_px = left_reduce_px;
    call.up_reduce_px = up_reduce_px;
    call.right_reduce_px = right_reduce_px;
    call.down_reduce_px = down_reduce_px;
    call.resolution_X = static_cast<uint16_t>(resolution_X);
    call.resolution_Y = static_cast<uint16_t>(resolution_Y);
    call.gray_image = gray_image;
    call.xsize = xsize;
    call.ysize = ysize;
    call.background_in = background_in;

    MCDEdgeState s;
    mcdEdgeBegin(s, call);
    const int missing = mcdEdgeFirstPhase(s);
    if (missing != kMcdAllPointsFound)
        return mcdEdgeGiveUp(s, missing);
    const double angle = mcdEdgeSecondPhase(s);
    mcdEdgeThirdPhase(s, angle);
    mcdFrameSearch(s);
    return 0;
}
