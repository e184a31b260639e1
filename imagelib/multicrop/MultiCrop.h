// MultiCrop - what the multi-document crop offers (prefix mcd; the
// library's own names start MCD). Everything else in multicrop/ is the
// module's own.
//
//   MCDRGBToGray, MCDScaleImage, MCDReduceTestArea   page preparation
//   MCDMarkBackground                                the backing mark
//   MCDDilation, MCDErosion                          mark smoothing
//   MCD_pOutImage ... MCD_SerialNumber               the result lists
//   MCDGetOutputAngle, MCDGetOutputImage             result access
//   MCDcompare_double, MCDcompare_int                qsort comparators
//   MCDFreeMemory...                                 release helpers
//   MCDLeastSquare, MCDFindBestEdge, MCDFindVerticalEdge   edge-line fitting
//
// Images are one or three bytes a pixel, rows packed without gaps. Every
// list and image of the module is a zero-filled block of AllocateMemory
// and goes back with FreeMemory. Sizes and counts are 32-bit; the lists
// named "Long" hold 32-bit values. All of it is exported; nothing here
// throws.
#pragma once

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// ---- The crop ------------------------------------------------------------

// Finds the documents lying on the black backing of a grey (mode 2) or
// colour (mode 4) page and hands back, through output set B, one image per
// document as option says (0 straightened, 1 one page with a plain
// background, 2 bounding boxes, 3 as 0, or the whole page straightened for
// one document), with each document's angle in degrees in *pAngle when
// that is NULL. Lists that are NULL are allocated; the caller releases
// them with the release helpers. Set A receives set B's list pointers on
// success. Margins and the document distance are millimetres. Returns 0
// (also when the page itself is handed back), 1 for an option without a
// path (the page handed back), 2 when memory ran out, 3 for bad input
// (src NULL, another mode, a backing other than 0, a side outside 1 to
// 32768). pSerialNumber is not used. The orientation options ask the
// library's DetectAngle hook.
LF_API int32_t MultiCropDeskew(int32_t xsize, int32_t ysize, uint8_t* src, int32_t mode,
                               uint16_t resolution_X, uint16_t resolution_Y, int32_t option,
                               uint8_t back_R, uint8_t back_G, uint8_t back_B,
                               uint8_t back_gray_out, uint8_t*** pRetImage, uint32_t** pRetWidth,
                               uint32_t** pRetHeight, int32_t IsAutoCrop, uint8_t background_in,
                               double up_reduce_mm, double down_reduce_mm, double left_reduce_mm,
                               double right_reduce_mm, double between_two_doc_dist_mm,
                               uint32_t debug_level, uint8_t*** pOutImage, uint32_t** pOutWidth,
                               uint32_t** pOutHeight, int32_t* pOutNumber, int32_t* pSerialNumber,
                               float** pAngle, int32_t adjcrop_top, int32_t adjcrop_bottom,
                               int32_t adjcrop_left, int32_t adjcrop_right);

// ---- Page preparation ---------------------------------------------------

// Writes xsize x ysize grey bytes, each the brightest of the RGB pixel's
// three bytes. Returns 0.
LF_API int32_t MCDRGBToGray(const uint8_t* src, int32_t xsize, int32_t ysize, uint8_t* gray);

// Brings a grey page to 100 dpi: the ratio is resolution / 100 above 100
// dpi, else 1.0 (a plain copy); the output is ceil(side / ratio) each way,
// each pixel the mean of a 2 x 2 block read at 16.16 fixed-point steps.
// Allocates *scaleImage when it is NULL (adding its size to *memorySize);
// an existing block is written unchanged in size. Returns 0, or -2 with
// nothing written and *scaleImage NULL when the allocation fails.
LF_API int32_t MCDScaleImage(const uint8_t* gray, int32_t xsize, int32_t ysize,
                             uint16_t resolutionX, uint16_t resolutionY, uint8_t** scaleImage,
                             int32_t* scaleWidth, int32_t* scaleHeight, double* ratioX,
                             double* ratioY, uint32_t* memorySize);

// Cuts the margins off the W x H 100-dpi image. Margins come in
// millimetres already divided by the scale ratio, so that mm / 25.4 x dpi
// gives 100-dpi pixels; the ratios are not read. Writes the rounded
// margins as whole-number offsets (left, top, right, bottom) and the test
// area, allocating *testArea when it is NULL (adding its size to
// *memorySize). Returns 0; 0 with nothing allocated for an area of width or
// height 0; -1 with nothing written for margins that do not fit or are
// below 0; -2 with nothing written when the allocation fails.
LF_API int32_t MCDReduceTestArea(const uint8_t* scaleImage, int32_t W, int32_t H,
                                 uint8_t** testArea, int32_t* testWidth, int32_t* testHeight,
                                 double topMargin, double bottomMargin, double leftMargin,
                                 double rightMargin, int32_t resolutionX, int32_t resolutionY,
                                 double ratioX, double ratioY, double* offLeft, double* offTop,
                                 double* offRight, double* offBottom, uint32_t* memorySize);

// ---- The backing mark ---------------------------------------------------

// Measures the backing level along four scans of the W x H test area and
// marks the (W + 2) x (H + 2) mark image (zero-filled by the caller, a
// one-pixel frame of 0 around the area): 255 document, 0 backing. Returns
// 0, or 1 when no backing was found (the mark stays 0). debugLevel is not
// read.
LF_API int32_t MCDMarkBackground(const uint8_t* testArea, int32_t W, int32_t H, uint8_t* mark,
                                 uint32_t debugLevel);

// ---- Mark smoothing -----------------------------------------------------
// Both read a W x H image of 0 and 255 and write another; pixels in the
// two outermost rows and columns (the ring) are inner pixels' neighbours
// only. Images narrower or lower than 5 are copied. Both return 0.

// An inner 255 pixel spreads to its left and upper neighbours only.
LF_API int32_t MCDDilation(const uint8_t* in, int32_t W, int32_t H, uint8_t* out);
// Removes the right end of every inner horizontal run of 255.
LF_API int32_t MCDErosion(const uint8_t* in, int32_t W, int32_t H, uint8_t* out);

// ---- Result lists -------------------------------------------------------
// The last crop's outputs, NULL and 0 at load. Entry i of the image, width
// and height lists describes output image i (MCD_OutNumber entries); the
// angle list (degrees) is indexed by document. Entries below
// MCD_SerialNumber were handed out and hold NULL.

LF_API extern uint8_t** MCD_pOutImage;
LF_API extern uint32_t* MCD_pOutWidth;
LF_API extern uint32_t* MCD_pOutHeight;
LF_API extern float* MCD_pAngle;
LF_API extern int32_t MCD_OutNumber;
LF_API extern int32_t MCD_SerialNumber;

// Copies MCD_pAngle[index] bit for bit. No checks: the list exists and
// the index is inside it. Returns 0.
LF_API int32_t MCDGetOutputAngle(float* angle, int32_t index);
// Stores entry index of the width, height and image lists, in that order;
// the slot keeps its image. No checks. Returns 0.
LF_API int32_t MCDGetOutputImage(uint8_t** image, uint32_t* width, uint32_t* height, int32_t index);

// Ascending order for qsort: 1, -1, or 0 for equal values (and for a
// difference that is not a number).
LF_API int32_t MCDcompare_double(const void* a, const void* b);
LF_API int32_t MCDcompare_int(const void* a, const void* b);

// Each releases *list with FreeMemory and sets it to NULL; calling again
// is harmless. Each returns 0.
LF_API int32_t MCDFreeMemoryDouble(double** list);
LF_API int32_t MCDFreeMemoryUnsignedChar(uint8_t** block);
LF_API int32_t MCDFreeMemoryFloat(float** list);
LF_API int32_t MCDFreeMemoryLong(int32_t** list);
LF_API int32_t MCDFreeMemoryUnsignedLong(uint32_t** list);
LF_API int32_t MCDFreeMemoryInt(int32_t** list);
LF_API int32_t MCDFreeMemoryUnsignedInt(uint32_t** list);
// Releases entries 0 .. count - 1 (NULL entries are skipped by FreeMemory)
// and then the list itself; nothing when *list is NULL.
LF_API int32_t MCDFreeMemoryUnsignedChar2D(uint8_t*** list, int32_t count);

// ---- Edge-line fitting --------------------------------------------------
// Lines are y = m x + b in the pixels of the region map (x the column, y
// the row). m kMcdVerticalSlope (1000) marks a vertical line, b then
// holding its x; m 0 is a horizontal line whose b is a sample's y.

// Fits a line to count samples (vec_x[k], vec_y[k]) listed in scan order
// and returns m, storing b. Only the samples whose segment to the next
// sample follows the most frequent segment angle are fitted (a vertical
// segment has the angle 10000). Adds the fitted samples' distances from
// the line, and 15 when 9 or fewer were fitted, to *error. On a sloped line
// (0.0016 < |m| < 1000) the end point (*p1x, *p1y) moves onto the first
// sample, and (*p2x, *p2y) onto the last, when the end point lies 1.7 to 10
// pixels off the line and the sample within 1.7 of it; four end-point
// values of 0 are left alone (the four pointers may share one word). At
// most kMcdFitSamples samples are read: a larger count is taken as that
// many. image, width and height are not read. Logs at level 4.
LF_API double MCDLeastSquare(const int32_t* vec_x, const int32_t* vec_y, int32_t count, double* b,
                             double* error, int32_t* p1x, int32_t* p1y, int32_t* p2x, int32_t* p2y,
                             const uint8_t* image, int32_t width, int32_t height);

// One of three candidate positions: the smallest when all three lie within
// tolerance of each other; otherwise, the smallest set aside, the smaller
// of the other two when they lie within tolerance, else the larger.
LF_API int32_t MCDFindBestEdge(int32_t a, int32_t b, int32_t c, int32_t tolerance);

// The largest of a, b and c for mode 1, the smallest for any other mode;
// unused is not read.
LF_API int32_t MCDFindVerticalEdge(int32_t a, int32_t b, int32_t c, int32_t unused, int32_t mode);

}  // extern "C"

// MultiCropDeskew's work, with the orientation hook the caller found bound
// (nullptr: none). The export itself lives with the hook in the interface,
// which hands it in.
int32_t mcdMultiCropDeskew(int32_t xsize, int32_t ysize, uint8_t* src, int32_t mode,
                           uint16_t resolution_X, uint16_t resolution_Y, int32_t option,
                           uint8_t back_R, uint8_t back_G, uint8_t back_B, uint8_t back_gray_out,
                           uint8_t*** pRetImage, uint32_t** pRetWidth, uint32_t** pRetHeight,
                           int32_t IsAutoCrop, uint8_t background_in, double up_reduce_mm,
                           double down_reduce_mm, double left_reduce_mm, double right_reduce_mm,
                           double between_two_doc_dist_mm, uint32_t debug_level,
                           uint8_t*** pOutImage, uint32_t** pOutWidth, uint32_t** pOutHeight,
                           int32_t* pOutNumber, int32_t* pSerialNumber, float** pAngle,
                           int32_t adjcrop_top, int32_t adjcrop_bottom, int32_t adjcrop_left,
                           int32_t adjcrop_right, LF_DETECT_ANGLE_FUNC detectAngle);

// Samples one fit reads at most (the longest side sampling takes 35).
constexpr int32_t kMcdFitSamples = 35;
// The slope that marks a vertical line.
constexpr double kMcdVerticalSlope = 1000.0;
