// MultiCrop - the multi-document crop (prefix mcd; the library's own names
// start MCD). This header offers what the interface calls and nothing else:
// the crop, its work behind the orientation hook, and (McdResults.h) the
// result lists with their access and release helpers. The rest of
// multicrop/ is the module's own; its other exported steps are declared in
// their rooms' headers.
//
// Rooms, by phase (a room uses those above it in this list, never one
// below it):
//
//   records/   what every phase shares: the log levels, unit names and step
//              lines (McdLog.h), the result lists with their access and
//              release helpers (McdResults.h), the qsort comparators
//              (McdCompare.h)
//   prepare/   the page brought to the marked 100-dpi image: grey
//              conversion, scaling and the working images, the test area,
//              the backing mark, dilation and erosion (McdPreparation.h)
//   edges/     one region's edges: the edge-line fit (McdEdgeFit.h), the
//              edge detector's phases (McdEdgeState.h) - side sampling and
//              fits, the angle choice, the lines rebuilt, the border check,
//              corners, page box and frame bounds, the final frame search -
//              and the grey page it refines on (McdGreyPage.h)
//   regions/   the documents of a page: outline tracing, region bounds,
//              nesting, dark stripes, merged pieces, the adjusted crop, and
//              the boundary following that runs the edge detector on each
//              region (McdRegionFinder.h)
//   outputs/   the outputs of the found documents: the per-document
//              producers (McdProducers.h), the context, counted allocation
//              and size log every path shares (McdOutputContext.h), the
//              turns and the orientation hook's call (McdTurns.h), the
//              dispatch with the whole-page copies (McdOutputs.h), the
//              turning paths (McdTurnLists.h, McdFixedTurns.h,
//              McdHookTurns.h, McdPageTurns.h)
//   (top)      the entry, MultiCropDeskew.cpp: preparation, the region
//              finder, then one output path
//
// Files named MCD... carry the unit names the library's log and exports
// use; every other file has the module's prefix, Mcd.
#pragma once

#include "lumenforge.h"
#include "multicrop/records/McdResults.h"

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
