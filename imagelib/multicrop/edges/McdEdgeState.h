// McdEdgeState - the edge detector of one document region: its entry, its
// working state and the steps of its phases.
//
//   MCDDetectEdgePartition   the entry, called once a region by the region finder
//   McdEdgeCall              the entry's parameters
//   MCDEdgeState             the working state every phase reads and changes
//   mcdEdgeBegin             bounds, centre, label and page tolerances; entry lines
//   mcdEdgeFirstPhase        the first phase, steps below in order:
//     mcdFindExtremePoints   the eight extreme points of the outline
//     mcdMeasureEdgeWidths   the twelve widths of the arcs between them
//     mcdChooseArcs          the arc each side line is fitted to
//     mcdSampleArc, mcdFitSides   samples of that arc and the four fits
//     mcdPlaceOnPage, mcdRefinePoint   the points moved onto the grey page
//     mcdSideAngles          line angles and perpendicularity products
//   mcdEdgeSecondPhase       the second phase:
//     mcdChooseAngle         the sides to trust and the document's angle
//     mcdRebuildLines        the four lines as a rectangle at that angle, or
//     mcdBorderCheck         sides of an upright document pulled in from the border
//   mcdEdgeThirdPhase        the third phase:
//     mcdIntersectCorners, mcdCornersInvalid   corners from the lines; their check
//     mcdPlacePageBox, mcdTightenPageBox, mcdTightenBetweenPoints   the page box
//     mcdProvisionalFrame    bounds in the document's frame (mcdExtentRule,
//                            mcdRoundLow, mcdRoundHigh)
//   mcdFrameSearch           the final angle and frame, searched on the page
//                            (mcdFrameSearchWindow, mcdEdgeSamples)
//   mcdEdgeGiveUp            the end of a region whose points were not found
//   mcdEdgeLogExit, mcdEdgeLogSides   the exit lines; four values a side
//
// Sides are 0 top, 1 right, 2 bottom, 3 left. Map coordinates are those of
// the region map (the 100-dpi test area with a one-pixel frame), page
// coordinates those of the grey page; x grows to the right, y downwards,
// and every conversion to an integer truncates toward zero. The extreme
// points are map coordinates until the first phase moves them onto the
// page; the fitted lines stay in map coordinates until the angle is chosen.
// The phases fit with McdEdgeFit.h and sort with McdCompare.h, both
// included here.
#pragma once

#include "multicrop/edges/McdEdgeFit.h"
#include "multicrop/records/McdCompare.h"

#include <cstdint>

// The parameters of MCDDetectEdgePartition, named as the region finder
// names them. The per-region arrays are the arrays themselves; entry
// serial_num (four entries from 4 x serial_num for the corner and line
// arrays) belongs to the region.
struct McdEdgeCall {
    const uint8_t* label_image = nullptr;  // label_width bytes a row
    int32_t label_width = 0, label_height = 0;
    int32_t* max_x = nullptr;  // map bounds on entry, page bounds at the end
    int32_t* max_y = nullptr;
    int32_t* min_x = nullptr;
    int32_t* min_y = nullptr;
    int32_t serial_num = 0;
    const int32_t* area_label = nullptr;
    double* theta = nullptr;  // radians
    double* point_x = nullptr;
    double* point_y = nullptr;
    int32_t* str_x = nullptr;  // bounds in the document's own turned frame
    int32_t* str_y = nullptr;
    int32_t* end_x = nullptr;
    int32_t* end_y = nullptr;
    double* slope = nullptr;
    double* intercept = nullptr;
    double ScaleRatio_X = 1.0, ScaleRatio_Y = 1.0;  // page pixels a map pixel
    int32_t option = 0;
    double left_reduce_px = 0.0, up_reduce_px = 0.0;  // test-area cuts, map pixels
    double right_reduce_px = 0.0, down_reduce_px = 0.0;
    uint16_t resolution_X = 0, resolution_Y = 0;  // the page's dots per inch
    const uint8_t* gray_image = nullptr;          // xsize bytes a row
    int32_t xsize = 0, ysize = 0;
    uint8_t background_in = 0;
};

// The extreme points in clockwise order around the outline. Point 2k is
// (pt_x[k], pt_y[k]), point 2k + 1 is (pt2_x[k], pt2_y[k]); the arc from
// point p to point p + 1 (mod 8) is arc p.
enum McdEdgePoint : int {
    kMcdPt0,    // top row, leftmost
    kMcdPt2_0,  // top row, rightmost
    kMcdPt1,    // right column, topmost
    kMcdPt2_1,  // right column, bottommost
    kMcdPt2,    // bottom row, rightmost
    kMcdPt2_2,  // bottom row, leftmost
    kMcdPt3,    // left column, bottommost
    kMcdPt2_3,  // left column, topmost
    kMcdEdgePoints
};
constexpr int kMcdAllPointsFound = -1;

// How a side's arc is sampled: along rows or along columns; or not at all,
// keeping the endpoints of its code (NoSamples) or fitting with all four
// endpoint values 0 (NoArc).
enum class McdSampling : uint8_t { NoArc, NoSamples, Rows, Columns };

constexpr int kMcdSides = 4;
constexpr int kMcdEdgeWidths = 12;
constexpr int32_t kMcdLongArc = 40;  // a width above this is long

struct MCDEdgeState {
    McdEdgeCall call;

    // The region: map bounds as they stood on entry, centre and label.
    int32_t L = 0, R = 0, T = 0, B = 0;
    int32_t cx = 0, cy = 0;
    int32_t label = 0;
    // On the page: one millimetre, and how far refinement may move a point.
    int32_t dx = 0, dy = 0;
    int32_t tolX = 0, tolY = 0;
    int32_t start_tick = 0;

    int32_t pt_x[kMcdSides] = {}, pt_y[kMcdSides] = {};
    int32_t pt2_x[kMcdSides] = {}, pt2_y[kMcdSides] = {};
    int32_t edge_width[kMcdEdgeWidths] = {};
    int32_t flag_pt[kMcdSides] = {};  // each side's fit code, 0 to 9
    McdSampling sampling[kMcdSides] = {};
    int32_t vec_x[kMcdFitSamples] = {}, vec_y[kMcdFitSamples] = {};  // the side being fitted

    double slope[kMcdSides] = {};  // map coordinates; kMcdVerticalSlope marks a vertical line
    double intercept[kMcdSides] = {};
    double error[kMcdSides] = {};
    double theta[kMcdSides] = {};                 // each line's angle, radians
    double multi[kMcdSides] = {};                 // perpendicularity of lines k and k + 1 (mod 4)
    int32_t flag_theta_is_right[kMcdSides] = {};  // the sides the angle was taken from
    int32_t flag_use_lines = 0;                   // 1 once the lines are rebuilt at the angle
    // The intercepts as fitted, kept when the angle is chosen.
    double fitted_intercept[kMcdSides] = {};

    int32_t& PointX(int p) { return p % 2 == 0 ? pt_x[p / 2] : pt2_x[p / 2]; }
    int32_t& PointY(int p) { return p % 2 == 0 ? pt_y[p / 2] : pt2_y[p / 2]; }
    int32_t PointX(int p) const { return p % 2 == 0 ? pt_x[p / 2] : pt2_x[p / 2]; }
    int32_t PointY(int p) const { return p % 2 == 0 ? pt_y[p / 2] : pt2_y[p / 2]; }
};

// Finds the four sides of region serial_num and writes its angle (theta,
// radians), corners (point_x, point_y), lines (slope, intercept), bounds in
// its own frame turned by the angle (str_x ... end_y; end exclusive) and
// bounds on the page (min_x ... max_y, inclusive). Returns 0, or -1 when an
// extreme point of the outline was not found: then str_x and str_y are
// -1000, end_x and end_y -10000 and nothing else of the region is written.
// debug_level is not read.
int32_t MCDDetectEdgePartition(const uint8_t* label_image, int32_t label_width,
                               int32_t label_height, int32_t* max_x, int32_t* max_y, int32_t* min_x,
                               int32_t* min_y, int32_t serial_num, const int32_t* area_label,
                               double* theta, double* point_x, double* point_y, int32_t* str_x,
                               int32_t* str_y, int32_t* end_x, int32_t* end_y, double* slope,
                               double* intercept, double ScaleRatio_X, double ScaleRatio_Y,
                               int32_t option, double left_reduce_px, double up_reduce_px,
                               double right_reduce_px, double down_reduce_px, int32_t resolution_X,
                               int32_t resolution_Y, const uint8_t* gray_image, int32_t xsize,
                               int32_t ysize, int32_t debug_level, uint8_t background_in);

// Starts a state for the call: every member 0, the region's bounds, centre
// and label, the page tolerances; takes the start tick and logs the entry.
void mcdEdgeBegin(MCDEdgeState& s, const McdEdgeCall& call);
// Runs the first phase. Returns kMcdAllPointsFound, or the extreme point
// whose search found nothing (the phase then stops at once).
int mcdEdgeFirstPhase(MCDEdgeState& s);
// Marks the region as not found, logs why and the exit lines. Returns -1.
int32_t mcdEdgeGiveUp(const MCDEdgeState& s, int missingPoint);
// The exit line and the run-time line of the detector.
void mcdEdgeLogExit(const MCDEdgeState& s, int line);
// One value a side: "\n  [MCDDetectEdgePartition:<line>]  \n  <name>[0]: %f\n" and so on to
// <name>[3].
void mcdEdgeLogSides(int line, const char* name, const double values[kMcdSides]);

// Each search takes the first line (row or column) holding a pixel of the
// region and in it the first such pixel from the outside. Returns
// kMcdAllPointsFound, or the first point not found (the later ones are
// not searched).
int mcdFindExtremePoints(MCDEdgeState& s);
void mcdMeasureEdgeWidths(MCDEdgeState& s);
// Sets flag_pt and sampling of the four sides, top, right, bottom, left.
void mcdChooseArcs(MCDEdgeState& s);
// Samples side's arc into vec_x, vec_y (22 samples at most, 35 for the top
// side under code 0). Returns the count.
int32_t mcdSampleArc(MCDEdgeState& s, int side);
// Samples and fits the four sides in order.
void mcdFitSides(MCDEdgeState& s);
// A map point placed on the page, with a point in the outer three columns
// or rows pushed out by that side's whole cut first.
void mcdPlaceOnPage(const MCDEdgeState& s, int32_t& x, int32_t& y);
// Moves a placed point onto the document's edge in the grey page within
// one millimetre, when the search finds it there.
void mcdRefinePoint(const MCDEdgeState& s, int point, int32_t& x, int32_t& y);
// Line angles folded into [-pi/4, pi/4] (0 below 0.001) and the products
// multi; clears flag_theta_is_right.
void mcdSideAngles(MCDEdgeState& s);

// What follows the choice of the angle: the lines rebuilt at it, or the
// border check of a document taken as upright.
enum class McdNextPhase : uint8_t { Rebuild, BorderCheck };
struct McdAngleChoice {
    double angle;  // radians, counter-clockwise positive as seen on the page
    McdNextPhase next;
};

// Runs the second phase: chooses the angle, then rebuilds the lines
// (flag_use_lines 1) or runs the border check (flag_use_lines 0). Returns
// the angle handed on; after a box fallback it is 0, except where the
// lowest-error side found no parallel side: then that side's angle, while
// the region's theta entry is 0 and the lines are the box.
double mcdEdgeSecondPhase(MCDEdgeState& s);
// Keeps the fitted intercepts, judges the four lines, sets
// flag_theta_is_right of the sides the angle comes from and chooses the
// angle: the error-weighted mean of sides that agree, one side's angle, or
// 0 with the lines replaced by the box through the extreme points (the
// region's theta entry then 0). Raises every error up to 0.5 to 0.5 when a
// mean is taken.
McdAngleChoice mcdChooseAngle(MCDEdgeState& s);
// Replaces the four lines by a rectangle turned by angle (not 0), each
// side through one of its extreme points; writes angle into the region's
// theta entry and sets flag_use_lines. A line with |slope| >= 130 holds in
// its intercept x cos(angle) - y sin(angle) of its point instead.
void mcdRebuildLines(MCDEdgeState& s, double angle);
// For each side pushed out since the fit and ending within 3 mm of the page
// border, samples the grey page between the two points bounding it and
// pulls the side in to the inner one when the samples are as dark as the
// backing (background_in). Moves the side's intercept and points only.
void mcdBorderCheck(MCDEdgeState& s);

// ---- Third phase: corners, page box, provisional frame ------------------

// Logs the chosen angle and the lines, places the corners (from the lines
// when flag_use_lines is 1, else, and when a corner is unusable, from the
// tightened page box with the region's theta set to 0), negates theta,
// writes the provisional frame bounds and the lines, and logs the exit.
// chosenAngle is the angle the second phase handed on.
void mcdEdgeThirdPhase(MCDEdgeState& s, double chosenAngle);
// Corner k (0 top-right, 1 bottom-right, 2 bottom-left, 3 top-left) where
// line k meets line k + 1, into point_x, point_y; a line at least 130
// steep gives its corners the x of an extreme point.
void mcdIntersectCorners(MCDEdgeState& s);
// A stored corner more than 1000 pixels off the page, or not a number.
bool mcdCornersInvalid(const MCDEdgeState& s);

// A page box, inclusive; written to the region's min_x ... max_y.
struct McdPageBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// The region's map box on the page, kept on it.
McdPageBox mcdPlacePageBox(const MCDEdgeState& s);
// Writes box into the region's bounds and pulls each bound to the
// document's edge within one millimetre, searching across the box.
void mcdTightenPageBox(const MCDEdgeState& s, const McdPageBox& box);
// As mcdTightenPageBox, each bound searched only across its side's extreme
// points and 3 mm beyond.
void mcdTightenBetweenPoints(const MCDEdgeState& s, const McdPageBox& box);

struct McdExtent {
    double low = 0.0, high = 0.0;
};
// The low and high bound of a rectangle from its corners' coordinates
// across the frame: a, b on the low side, c, d on the high one (for
// heights: a, b the top corners). tolerance in pixels.
McdExtent mcdExtentRule(double a, double b, double c, double d, int32_t tolerance);
// Whole-pixel bounds: the low one rounded half up; the high one one past
// the last pixel covered, kept at size - 1 when it lands there.
int32_t mcdRoundLow(double v);
int32_t mcdRoundHigh(double v, int32_t size);
// Negates the region's theta and writes str_x ... end_y from the corners.
void mcdProvisionalFrame(const MCDEdgeState& s);

// ---- The final frame search ---------------------------------------------

constexpr int32_t kMcdMaxEdgeSamples = 210;
// The page window the search scans, inclusive.
struct McdFrameWindow {
    int32_t xs = 0, xe = 0, ys = 0, ye = 0;
};
struct McdEdgeSamples {
    int32_t x[kMcdMaxEdgeSamples] = {}, y[kMcdMaxEdgeSamples] = {};
    int32_t count = 0;
};
// The region's map box widened by 5 map pixels on the page, kept one
// pixel inside the page's edges.
McdFrameWindow mcdFrameSearchWindow(const MCDEdgeState& s);
// The first non-backing position of each scan, in order: each sampled row
// from the left and from the right, then each sampled column from the top
// and from the bottom.
McdEdgeSamples mcdEdgeSamples(const MCDEdgeState& s);
// Tries the angles theta[i] + 0.03 - 0.001 n and writes the best one's
// theta, str_x ... end_y and min_x ... max_y into the region; without a
// sample the region stays as it is.
void mcdFrameSearch(const MCDEdgeState& s);
