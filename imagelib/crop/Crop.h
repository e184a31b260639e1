// Crop - the crop-and-deskew engine (prefix cdc; the carrier-sheet path
// m2s and cdcs). This header offers the interface the engine's fronts and
// nothing else; the rest of crop/ is the engine's own.
//
//   CdcFront.h                 the single-document front: busy mark,
//                              one-shot modes, reset, analysis and output
//   carrier/CdcsFront.h        the carrier-sheet front
//   carrier/CdcsMergeTwoSides.h  two scanned sides merged in one call
//   carrier/CdcsMergedRead.h   the merged sheet's output
//
// Rooms, by phase (a room uses those above it in this list, never one
// below it):
//
//   records/   what every phase shares: the engine's records and record
//              sets with their resets, the request and result codes,
//              allocation, the log, fixed point, the scan information of a
//              strip, the per-device rules and their table, the bad-pixel
//              block, the carrier sheet's records
//   strip/     the work on one strip before any border is known:
//              preprocessing, the 100-dpi working images (resampling,
//              sample rows, colour tables, column maps), the edge map and
//              its clean-up, the first extent, the background of each side
//              and its compensation, line pairs, bad sensor columns, the
//              real scan area, the lines carried to the next strip
//   border/    the document's borders: the crop-and-deskew core, the skew
//              angle, the four border searches with their corners, shadow
//              widths and finish, the rear taken from the front, the lines
//              a skewed document reaches into the next strip
//   output/    the output: its size, the renderer, the erosion of a dark
//              border, the fill colour, quarter turns
//   (top)      CdcFront, CdcFrontResult and the two pipelines (CdcPipeline.h:
//              CdcAnalysisPipeline.cpp, CdcOutputPipeline.cpp)
//   carrier/   the carrier-sheet path, a floor above the single-document
//              engine whose front and pipelines it drives: every Cdcs* file
//              and the bottom corners of a document inside a sheet
#pragma once

#include "crop/CdcFront.h"
#include "crop/carrier/CdcsFront.h"
#include "crop/carrier/CdcsMergeTwoSides.h"
#include "crop/carrier/CdcsMergedRead.h"
