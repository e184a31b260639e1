// CdcsDocumentCorners - the document's corners once the carrier-sheet
// analysis has cropped it inside the sheet.
//
//   cdcsSetCSParameters   least extents, extra crops, the merge margin,
//                         source pixels and the request lines
//
// Works on the selected record set's CDCInfo: the border points come in as
// sample pixels and leave as source pixels of the strip (width x height).
// A rear side whose crop refers to the front, analysed right after its
// front, takes the front's corners mirrored across the width instead.
#pragma once

// Least top-to-bottom and left-to-right extents (inch) of a document on a
// recognised sheet; without a sheet both are the engine's least document
// edge (kCdcMinimumDocumentInch).
constexpr float kCdcsSheetLeastHeightInch = 0.9f;
constexpr float kCdcsSheetLeastWidthInch = 1.0f;

// CDC_SUCCESS, or CDC_WARNING (document too small: the side's nNeedReset
// set, the short direction's points and dBottomGap as they came, request
// lines 0). margin (inch) widens every side when merging. invert is not
// used. requestLines may be null.
int cdcsSetCSParameters(int rear, int sheetType, int invert, int merge, int width, int height,
                        int* requestLines, double margin);
