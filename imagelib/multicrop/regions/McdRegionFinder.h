// McdRegionFinder - the documents lying side by side on one page, found in
// the smoothed backing mark: their outlines traced, bounded and sorted
// out, each handed to the edge detector, pieces of one document merged,
// the caller's crop adjustments applied and what is too small dropped.
//
//   MCDBoundaryFollowingAlgorithm   the entry; the crop's driver is its caller
//   McdRegions                      the per-region lists, as the steps see them
//   mcdLeastOutline, mcdStartsRegion, mcdTraceOutline, mcdDiscoverRegions
//                                   finding and tracing the outlines (McdOutlineTrace.cpp)
//   mcdBoundRegions, mcdRemoveRegion, mcdRemoveNested, mcdDropUnfollowed
//                                   bounds from the region map; regions inside others
//   mcdEdgeBand, mcdDropDarkStripes dark stripes along the test area's edges
//   mcdMergePieces                  pieces of one document joined
//   mcdAdjustCrop, mcdDropSmall, mcdClampToPage   the caller's adjustments and the last filters
//
// Map coordinates are those of the region map: the 100-dpi test area with
// a one-pixel frame; x grows to the right, y downwards. Before the edge
// detector runs a region's min_x ... max_y are its outline's bounds on the
// map; afterwards they are the document's bounds on the full-resolution
// page, and str_x ... end_y its bounds in its own frame turned by theta
// (x' = x cos theta + y sin theta, y' = y cos theta - x sin theta).
// Millimetres become pixels as trunc(resolution x (mm / 25.4)).
#pragma once

#include <cstdint>

constexpr int32_t kMcdMaxRegions = 254;  // labels 1 ... 254
constexpr uint8_t kMcdNoOutline = 255;   // a region-map pixel on no traced outline
constexpr uint8_t kMcdObject = 255;      // a document pixel of the mask
constexpr int32_t kMcdStartTables = 256;

// Finds the documents in Erosion_image (label_width x label_height, 255 a
// document pixel) and writes one record a document into the per-region
// lists, allocating each list whose pointer is NULL (zero-filled, counted
// in *memory_size and *max_memory_size). Regions are numbered on from
// *area_num, which the crop's driver sets to 0.
// label_image (the same size) receives the outline of every accepted
// region, labelled 1 ... 254 in the order found. Returns:
//   0   documents found: *area_num of them, every list filled for entries
//       0 ... *area_num - 1 (area_label, point_x, point_y, slope and
//       intercept keep the numbering of the edge-detection calls);
//   1   none: *area_num 0, area_label and the four bound lists released
//       and NULL (the other lists, where allocated, stay the caller's);
//   -2  an allocation failed: every list this call allocated released and
//       its pointer NULL, lists the caller gave kept; *area_num 0.
// scale_image (scale_Width x scale_Height) is read only where the
// dark-stripe probe falls inside it. Arguments 9 and 10 and IsAutoCrop are
// not read; option, the cuts, the page, debug_level and background_in go
// to the edge detector as they are.
int32_t MCDBoundaryFollowingAlgorithm(
    const uint8_t* Erosion_image, int32_t label_width, int32_t label_height, int32_t** max_x,
    int32_t** max_y, int32_t** min_x, int32_t** min_y, uint8_t* label_image, void* unused9,
    void* unused10, double** point_x, double** point_y, int32_t* area_num, int32_t** str_x,
    int32_t** str_y, int32_t** end_x, int32_t** end_y, double** theta, double** slope,
    double** intercept, double ScaleRatio_X, double ScaleRatio_Y, int32_t** area_label,
    int32_t IsAutoCrop, int32_t option, double left_reduce_px, double up_reduce_px,
    double right_reduce_px, double down_reduce_px, int32_t resolution_X, int32_t resolution_Y,
    double between_two_doc_dist_mm, const uint8_t* gray_image, int32_t xsize, int32_t ysize,
    uint32_t* memory_size, uint32_t* max_memory_size, int32_t debug_level, int32_t background_in,
    int32_t loose_mode, const uint8_t* scale_image, int32_t scale_Width, int32_t scale_Height,
    int32_t adjcrop_top, int32_t adjcrop_bottom, int32_t adjcrop_left, int32_t adjcrop_right);

// ---- Discovery ------------------------------------------------------------

// The start point and label of every accepted region, by region number.
struct McdStarts {
    int32_t x[kMcdStartTables] = {};
    int32_t y[kMcdStartTables] = {};
    int32_t label[kMcdStartTables] = {};
};

// The region map and the mask it is traced from; points is the trace's
// point list, traceLimit + 1 entries at least, all 0 between traces.
struct McdTraceMaps {
    const uint8_t* mask = nullptr;
    int32_t width = 0, height = 0;
    uint8_t* labels = nullptr;
    int32_t* points = nullptr;
    int32_t traceLimit = 0;
};

// The moves an outline must exceed: 80 in loose mode, else 5 x resolution
// when the map is the page (ratio exactly 1.0), else 500.
int32_t mcdLeastOutline(bool loose, double ratioX, uint16_t resolutionX);
// 12 x (width + height): the moves a trace may take.
int32_t mcdTraceLimit(int32_t width, int32_t height);
// Whether (x, y) starts a region: a document pixel with backing (0) on its
// left, on no outline yet, with three document pixels to its right and
// under those two rows of three more. The region count is not looked at.
bool mcdStartsRegion(const McdTraceMaps& m, int32_t x, int32_t y);

struct McdTrace {
    int32_t moves = 0;
    bool closed = false;  // came back to its start
};
// Moore tracing on 8-neighbours from (x, y), clockwise (E, SE, S, SW, W,
// NW, N, NE) from the backtrack pixel, which starts as the left neighbour.
// Pixels on no outline yet take label and are stored in points at their
// move number (point y x width + x + 1; the start at entry 0). Ends when
// back at the start or after traceLimit moves.
McdTrace mcdTraceOutline(const McdTraceMaps& m, int32_t x, int32_t y, uint8_t label);
// Scans the rows for starts, at most one a row, while fewer than
// kMcdMaxRegions are recorded; a trace closed in more than leastMoves and
// fewer than traceLimit moves is accepted as region *count (its start and
// label recorded, *count raised), any other has its labels taken back.
void mcdDiscoverRegions(const McdTraceMaps& m, int32_t leastMoves, McdStarts& starts,
                        int32_t* count);

// ---- The region lists -------------------------------------------------------

// The per-region lists the steps after discovery work on; count regions.
struct McdRegions {
    int32_t* area_label = nullptr;
    int32_t *min_x = nullptr, *min_y = nullptr, *max_x = nullptr, *max_y = nullptr;
    int32_t *str_x = nullptr, *str_y = nullptr, *end_x = nullptr, *end_y = nullptr;
    double* theta = nullptr;
    int32_t count = 0;
};

// Which lists a removal moves down: the map bounds with the labels (before
// the edge detection), the nine lists of bounds, frames and angles, or
// those nine with the labels.
enum class McdCompaction : uint8_t { BoundsAndLabels, Frames, FramesAndLabels };
void mcdRemoveRegion(McdRegions& r, int32_t index, McdCompaction lists);
// Removes, in order, every region i for which drop(i) holds.
template <typename Drop>
void mcdRemoveWhere(McdRegions& r, McdCompaction lists, Drop drop)
{
    int32_t i = 0;
    while (i < r.count) {
        if (drop(i))
            mcdRemoveRegion(r, i, lists);
        else
            ++i;
    }
}

// Copies the start tables' labels into area_label and bounds each region
// by the pixels of the map carrying its label, scanned row by row; the
// first pixel found only opens the box at the region's start point. A pixel
// with no region's label becomes kMcdNoOutline. flag2 holds count words.
void mcdBoundRegions(uint8_t* labels, int32_t width, int32_t height, const McdStarts& starts,
                     McdRegions& r, int32_t* flag2);
// Removes every region whose box lies inside an earlier one's widened by a
// pixel, and every earlier region lying so inside a later one.
void mcdRemoveNested(McdRegions& r, McdCompaction lists);
// Removes every region the edge detector could not follow: its frame ends
// before it starts.
void mcdDropUnfollowed(McdRegions& r);

// ---- Dark stripes -----------------------------------------------------------

// 7 mm in map pixels.
int32_t mcdEdgeBand(uint16_t resolution, double ratio);

// The grey 100-dpi page and where the map lies on it: map (x, y) is scaled
// (x - 1 + trunc(left), y - 1 + trunc(up)).
struct McdStripeProbe {
    int32_t mapWidth = 0, mapHeight = 0;
    int32_t bandX = 0, bandY = 0;
    const uint8_t* scale_image = nullptr;
    int32_t scale_Width = 0, scale_Height = 0;
    double left_reduce_px = 0.0, up_reduce_px = 0.0;
};
// Removes every region lying wholly within a band along an edge of the
// map whose middle row and middle column show no scaled pixel above 40.
// Probe positions off the scaled page are not read.
void mcdDropDarkStripes(McdRegions& r, const McdStripeProbe& p);

// ---- After the edge detection ---------------------------------------------

struct McdPage {
    uint16_t resolution_X = 0, resolution_Y = 0;
    int32_t xsize = 0, ysize = 0;
};

// Joins pairs that are pieces of one document, pass after pass, when
// distMm is not 0: aligned one above the other (or side by side) at nearly
// one angle, and close, or shaped like the two pieces of a cut card or
// together like a photo. In loose mode every aligned pair is joined.
void mcdMergePieces(McdRegions& r, const McdPage& page, double distMm, bool loose);

// The caller's crop adjustments in page pixels, added outwards.
struct McdAdjCrop {
    int32_t top = 0, bottom = 0, left = 0, right = 0;
};
// Widens each frame by adj when the result stays above 10 mm each way,
// then keeps it within the page's corners turned into the frame.
void mcdAdjustCrop(McdRegions& r, const McdPage& page, const McdAdjCrop& adj);
// Removes every region whose frame is not above 10 mm both ways.
void mcdDropSmall(McdRegions& r, const McdPage& page);
// Keeps the page bounds on the page.
void mcdClampToPage(McdRegions& r, const McdPage& page);
